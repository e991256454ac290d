/*
 * Brings the station screen from opened to ready in one fixed sequence: data is read first, then
 * the widgets that depend on it are shown, hidden or enabled. Later steps use what earlier ones
 * loaded, such as the parameters that decide the focus timer and the age panel. An exception skips
 * the remaining steps and ends in a message, with the screen left as far as it had got.
 */
#include "station/screen/InicioEstacao.h"

#include "forms/TF_Mensagem7.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

InicioEstacao::InicioEstacao(TF_ClassificacaoFinal& form) : m_form(form) {}

void InicioEstacao::executar()
{
    EstacaoClassificacao& e = m_form.estacao();
    try {
        // Restarted only by the last step, so after a failed start-up the progress timer stays
        // stopped.
        e.progresso.TimerClassificados.stop();
        e.prepararInicio();
        e.lerDataAbate();
        e.abrirLinhaProducao();
        e.lerTipoSequenciaAbate();

        if (e.parametroPeriferico.TerminalSemPortaSerial != 0) {
            m_form.B_Porta->setEnabled(false);
        } else {
            m_form.B_Porta->setEnabled(true);
            m_form.AbrirLeitor();
        }
        // Runs on both branches, so the entry mode is also set on a terminal without a serial
        // port.
        m_form.ConfigurarModoEntrada();

        e.abrirParametros();
        // Stopped first because the parameters just opened may no longer ask for the focus to be
        // kept.
        m_form.TimerFocoAutomatico->stop();
        if (e.Q_Parametros.manterFoco())
            m_form.TimerFocoAutomatico->start();
        m_form.pnlIdade->setVisible(e.Q_Parametros.informarIdade());

        m_form.m_enderecamento = e.usaEnderecamento();
        m_form.pnlEnderecamento->setVisible(m_form.m_enderecamento);
        m_form.lblEnderecamento->setVisible(m_form.m_enderecamento);
        m_form.DBEditEnderecamento->setVisible(m_form.m_enderecamento);
        m_form.GroupBox3->setVisible(m_form.m_enderecamento);
        // Hidden by default; it comes back further down only if the defaults of the last
        // classification could be loaded.
        m_form.DBLookupComboBox5->hide();
        m_form.m_paisComListas = e.paisComListas();
        m_form.ajustarTamanho();

        if (!m_form.InformaGenero())
            m_form.DBLookupComboBox1->hide();

        m_form.lblPortasImpressora->setText(QStringLiteral("Impressora"));
        try {
            e.configurarPortasImpressora();
        } catch (...) {
            // The second port's selector must match the parameters even when the printer set-up
            // fails, because the rethrow skips the same line below.
            m_form.cmbPorta2->setVisible(e.cdsParametroBalanca.porta2Informada());
            throw;
        }
        m_form.cmbPorta2->setVisible(e.cdsParametroBalanca.porta2Informada());

        e.lerUltimoCracha();
        if (e.carregarPadroesUltimaClassificacao()) {
            // Shown whether or not addressing is in use (inside the addressing row it only
            // shows with it).
            m_form.DBLookupComboBox5->show();
            m_form.AbrirListaEnderecos();
        }
        m_form.AtualizaListasClassificacao();
        m_form.ConfigurarPaineis();
        m_form.ConfigurarImpressaoEtiquetas();
        // Only the value 0 leaves quality to the operator; with 1, for instance, both the list and
        // its field are disabled.
        const bool qualidadeManual = e.Q_Parametros.utilizaClassAutoCarcaca() == 0;
        m_form.DBLookupComboBox3->setEnabled(qualidadeManual);
        m_form.DBEditQualidade->setEnabled(qualidadeManual);
        e.progresso.TimerClassificados.start();
    } catch (const AppError& error) {
        TF_Mensagem7::MostrarMensagem(&m_form, error.message(), 12);
    } catch (const std::exception& error) {
        TF_Mensagem7::MostrarMensagem(&m_form, QString::fromUtf8(error.what()), 12);
    }
}
