/*
 * Turns manual badge entry on or off from the state of the screen's checkbox. With the password
 * rule on, ticking the box leads through a login and then a permission query, and only when both
 * succeed is the entry mode set up again. A refusal unticks the box, which brings control back
 * through the same method along its plain branch.
 */
#include "station/screen/EntradaManual.h"

#include "data/AppError.h"
#include "forms/TF_Mensagem7.h"
#include "forms/TF_VerificaSenha.h"
#include "station/input/RegrasEntrada.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

EntradaManual::EntradaManual(TF_ClassificacaoFinal& form) : m_form(form) {}

QString EntradaManual::mensagemSemPermissao()
{
    return QStringLiteral(
        "\rUsuário sem permissão para digitação manual de Crachá! \rVerifique as permissões no "
        "cadastro de funcionário!");
}

QString EntradaManual::mensagemConfirmarGenero()
{
    return QStringLiteral(
        "Atenção Confimar Gênero na classificação está ativo é necessário bipar e etiqueta, "
        "confirmar o gênero e acionar o F9");
}

void EntradaManual::CheckBoxManualClick(bool impressaoAutomatica)
{
    EstacaoClassificacao& e = m_form.estacao();
    // Comes before the enabled check, so the notice appears even while the switch is disabled.
    if (impressaoAutomatica && e.Q_Parametros.confirmarGeneroClasFinal() == 1)
        m_form.aviso(mensagemConfirmarGenero(), 8);
    if (!m_form.CheckBoxManual->isEnabled())
        return;
    if (m_form.CheckBoxManual->isChecked() && e.solicita_senha_class_final == 1) {
        bool conectou = false;
        QString usuario;
        {
            // The inner block destroys the dialog before the permission query, so the result and
            // the user name are copied out first.
            TF_VerificaSenha senha(&m_form, &e.conexao());
            senha.exec();
            conectou = senha.Conectou;
            usuario = senha.Usuario->text();
        }
        bool permite = false;
        if (conectou) {
            try {
                // If the query throws, permite stays false, so the error box is followed by the
                // refusal notice.
                permite = RegrasEntrada::PermiteDigitarCracha(e.conexao(), usuario);
            } catch (const AppError& falha) {
                QMessageBox::critical(&m_form, QStringLiteral("Erro"), falha.message());
            }
        }
        if (conectou && permite) {
            m_form.ConfigurarModoEntrada();
        } else {
            // A cancelled or failed login gets no notice; the switch just goes off.
            if (conectou)
                TF_Mensagem7::AvisoGrande(&m_form, mensagemSemPermissao(), 18);
            // Runs this handler again with manual entry off.
            m_form.CheckBoxManual->setChecked(false);
        }
    } else {
        m_form.ConfigurarModoEntrada();
    }
    m_form.EditCracha->setFocus();
}
