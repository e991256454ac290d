/*
 * Answers the save's questions from the form's controls and carries out its effects on them. Only
 * the reference to the form is kept, so each answer is the state of the controls at the moment of
 * the call, and the form must outlive this object. After a save, resetarTela brings the form back
 * to waiting for the next badge.
 */
#include "station/screen/TelaGravacaoClassificacao.h"

#include "forms/SoundPlayer.h"
#include "forms/TF_Mensagem7.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

TelaGravacaoClassificacao::TelaGravacaoClassificacao(TF_ClassificacaoFinal& form) : m_form(form) {}

QString TelaGravacaoClassificacao::textoCracha() const
{
    return m_form.EditCracha->text();
}

void TelaGravacaoClassificacao::limparCracha()
{
    m_form.EditCracha->clear();
}

void TelaGravacaoClassificacao::focarCracha()
{
    m_form.EditCracha->setFocus();
}

bool TelaGravacaoClassificacao::painelIdadeVisivel() const
{
    // isHidden looks at the panel's own flag; isVisible would also be false whenever the window
    // around it is not shown.
    return !m_form.pnlIdade->isHidden();
}

bool TelaGravacaoClassificacao::campoEnderecoVisivel() const
{
    return m_form.enderecamentoAtivo() && !m_form.DBEditEnderecamento->isHidden();
}

QString TelaGravacaoClassificacao::textoEndereco() const
{
    // Text left in a hidden field, or with addressing off, is reported as empty and so stays out
    // of the save.
    return campoEnderecoVisivel() ? m_form.DBEditEnderecamento->text() : QString();
}

bool TelaGravacaoClassificacao::painelOcorrenciasVisivel() const
{
    return m_form.estacao().Q_Parametros.utilizaApontamentoOcorrencia() &&
           !m_form.pnlOcorrenciasQualidades->isHidden();
}

void TelaGravacaoClassificacao::alerta(const QString& texto, int tamanhoFonte)
{
    TF_Mensagem7::MostrarMensagem(&m_form, texto, tamanhoFonte);
}

void TelaGravacaoClassificacao::limparLeitorUSB()
{
    m_form.estacao().vCodigoBarraUSB.clear();
}

void TelaGravacaoClassificacao::resetarTela()
{
    for (QWidget* seletor :
         {static_cast<QWidget*>(m_form.DBLookupComboBox1), static_cast<QWidget*>(m_form.DBLookupComboBox2),
          static_cast<QWidget*>(m_form.DBLookupComboBox3), static_cast<QWidget*>(m_form.DBLookupComboBox4),
          static_cast<QWidget*>(m_form.DBLookupComboBox5)})
        seletor->hide();
    if (painelIdadeVisivel())
        m_form.cmbIdade->hide();
    m_form.EditCracha->clear();
    // Unchecking runs the manual-entry handler; an unchecked box gets the entry mode again.
    if (m_form.CheckBoxManual->isChecked())
        m_form.CheckBoxManual->setChecked(false);
    else
        m_form.ConfigurarModoEntrada();
    // Focus is set after the entry mode, so the badge field ends up with it whatever the mode
    // change did.
    m_form.EditCracha->setFocus();
    try {
        if (m_form.PlayerOKAtivo())
            SoundPlayer::current().play(m_form.PlayerOKArquivo());
        else
            QApplication::beep();
    } catch (...) {
        // A sound that fails is not the operator's concern.
    }
}
