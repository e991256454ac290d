/*
 * Runs the printing commands of the station screen, each from its dialog to the label classes that
 * do the work. Reprints go through the shared label object and use the plan it holds, while blank
 * labels and graphics files use just its ports. The station object supplies the parameters, the
 * connection and the last badge and half, and takes back the port and layout chosen for blank
 * labels. Errors end here as a message, so none of the AppErrors caught below reaches the screen's
 * own code.
 */
#include "labels/AcoesEtiquetasEstacao.h"

#include "data/AppError.h"
#include "labels/EtiquetaBranco.h"
#include "labels/GrupoPortasImpressoras.h"
#include "labels/ImpressaoEtiquetasEstacao.h"
#include "labels/ImpressaoGRF.h"
#include "labels/TF_ClassificacaoFinalLayout.h"
#include "labels/TF_ClassificacaoFinalPortasImpressoras.h"
#include "labels/TF_ClassificacaoFinalSegundaVia.h"
#include "labels/TF_ImpressaoGRF7.h"
#include "labels/TImprimeEtqClass.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QMessageBox>
#include <QWidget>

namespace {
const QString kLayout = QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO");
}

AcoesEtiquetasEstacao::AcoesEtiquetasEstacao(QWidget* tela, EstacaoClassificacao& estacao,
                                             ImpressaoEtiquetasEstacao& etiquetas)
    : QObject(tela), m_tela(tela), m_estacao(estacao), m_etiquetas(etiquetas)
{
}

void AcoesEtiquetasEstacao::UltimaEtiqueta()
{
    QString porta;
    const TImprimeEtqClass* job = m_etiquetas.vImpressaoEtq();
    // With a single printer, or before a plan exists, no question is asked and porta stays empty,
    // which stands for the printers of the plan.
    if (job && job->ImpressaoSimultanea) {
        TF_ClassificacaoFinalPortasImpressoras dialogo(m_tela);
        dialogo.RadioGroup1()->adicionarPortas({job->Config[0].Porta, job->Config[1].Porta});
        dialogo.RadioGroup1()->selecionarAmbas();
        if (dialogo.exec() != QDialog::Accepted)
            return;
        porta = dialogo.RadioGroup1()->portaEscolhida();
    }
    try {
        m_etiquetas.UltimaEtiqueta(m_estacao.Q_Parametros, m_estacao.vCracha, m_estacao.vBanda, porta);
    } catch (const SilentAbort&) {
    } catch (const AppError& erro) {
        if (mostrarMensagem)
            mostrarMensagem(erro.message(), 12);
    }
}

void AcoesEtiquetasEstacao::SegundaVia()
{
    // The plan is rebuilt before the dialog is made, because the ports offered below are read from
    // the job's Config. When the rebuild fails the dialog does not open.
    try {
        if (ConfigurarImpressaoEtiquetas)
            ConfigurarImpressaoEtiquetas();
    } catch (const AppError& erro) {
        if (mostrarMensagem)
            mostrarMensagem(erro.message(), 12);
        return;
    }
    TF_ClassificacaoFinalSegundaVia dialogo(m_estacao.conexao(), m_estacao.dataAbate(), m_tela);
    dialogo.chamador = QStringLiteral("F_ClassificacaoFinal");
    const TImprimeEtqClass* job = m_etiquetas.vImpressaoEtq();
    if (job && job->ImpressaoSimultanea)
        dialogo.mostrarPortas({job->Config[0].Porta, job->Config[1].Porta});
    // The dialog calls this for a copy. The result is false only when SilentAbort ended the
    // request; a job that failed with AppError shows its message and still returns true. The
    // lambda holds this object by pointer, which is fine while exec() below blocks.
    dialogo.SegundaVia = [this](const QString& cracha, const QString& porta, const QString& banda) {
        try {
            m_etiquetas.SegundaVia(m_estacao.Q_Parametros, cracha, porta, banda);
        } catch (const SilentAbort&) {
            return false;
        } catch (const AppError& erro) {
            if (mostrarMensagem)
                mostrarMensagem(erro.message(), 12);
        }
        return true;
    };
    dialogo.exec();
}

void AcoesEtiquetasEstacao::EtiquetaBranco()
{
    const ParametrosClassificacao& p = m_estacao.Q_Parametros;
    Connection& conexao = m_estacao.conexao();
    const int layout = p.inteiro(kLayout);
    TF_ClassificacaoFinalLayout dialogo(conexao, m_tela);
    try {
        // A layout that is missing or inactive gives an empty description. A failed lookup is
        // treated alike, so the dialog still opens with the number filled in.
        dialogo.setLayout(layout, EtiquetaBranco::descricaoAtiva(conexao, layout));
    } catch (const AppError&) {
        dialogo.setLayout(layout, QString());
    }
    const bool simultaneas = p.inteiro(QStringLiteral("UTILIZA_ETIQUETAS_SIMULTANEAS")) == 1;
    const QString texto1 = porta1 ? porta1() : QString();
    const QString texto2 = porta2 ? porta2() : QString();
    if (simultaneas) {
        if (!texto1.isEmpty())
            dialogo.adicionarPorta(texto1);
        if (!texto2.isEmpty())
            dialogo.adicionarPorta(texto2);
    }
    const int resultado = dialogo.exec();
    // The port is stored before the result is looked at, so cancelling the dialog also changes it.
    // Without simultaneous labels the dialog has no ports and the text of the first list is used.
    m_estacao.porta = simultaneas ? dialogo.porta() : texto1;
    if (resultado != QDialog::Accepted)
        return;
    // toInt() gives 0 for empty text and for text that is no number, so both end in the message
    // below.
    const int numero = dialogo.layoutTexto().toInt();
    if (numero == 0) {
        if (mostrarMensagem)
            mostrarMensagem(QStringLiteral("É necessário informar o layout!"), 18);
        return;
    }
    m_estacao.layout_impressao = numero;
    // A quantity of 0 prints one copy.
    const int copias = dialogo.quantidade() == 0 ? 1 : dialogo.quantidade();
    try {
        EtiquetaBranco::ImprimirEtiquetaBranco(conexao, m_etiquetas.portas(), m_etiquetas.progresso, numero,
                                               m_estacao.porta, copias, esperaEtiquetaBrancoMs);
    } catch (const AppError& erro) {
        QMessageBox::critical(m_tela, QStringLiteral("Erro"), erro.message());
    }
}

void AcoesEtiquetasEstacao::CarregarGRF()
{
    Connection& conexao = m_estacao.conexao();
    try {
        // The package dialog finds its layout through the rows written here, so this has to
        // succeed before the dialog is made.
        ImpressaoGRF::prepararLayouts(conexao, m_estacao.Q_Parametros.inteiro(kLayout));
    } catch (const AppError& erro) {
        QMessageBox::critical(m_tela, QStringLiteral("Erro"), erro.message());
        return;
    }
    TF_ImpressaoGRF7 dialogo(conexao, m_etiquetas.portas(), m_tela);
    dialogo.exec();
}
