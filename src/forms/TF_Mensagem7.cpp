/*
 * Each static pattern builds its own dialog on the stack of the call, fills in its text, starts or
 * stops the station's timer where the pattern needs it, and hands the dialog to executar, which
 * blocks until it closes. While it blocks, F_Mensagem7 points to the dialog, and this is how a
 * timer tick arriving in the modal loop finds it and presses OK. Both buttons record their answer
 * in vConfirmado before closing.
 */
#include "forms/TF_Mensagem7.h"

#include "forms/SoundFiles.h"
#include "forms/SoundPlayer.h"
#include "forms/TEstacaoMensagem.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

QPointer<TF_Mensagem7> F_Mensagem7;

namespace {
// Destroys the dialog at the end of a pattern unless its owner took it along already.
struct Descartar {
    // Turns null by itself when the owner is destroyed while the dialog shows, and deleting null
    // does nothing.
    QPointer<TF_Mensagem7> dialogo;
    ~Descartar() { delete dialogo.data(); }
};

void tamanhoFonte(QWidget* widget, int tamanho)
{
    // Qt accepts only point sizes above 0, so 0 leaves the font as the form set it.
    if (tamanho <= 0)
        return;
    QFont font = widget->font();
    font.setPointSize(tamanho);
    widget->setFont(font);
}
} // namespace

TF_Mensagem7::TF_Mensagem7(QWidget* owner) : QDialog(owner), m_estacao(estacaoDe(owner))
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(SpeedButton1, &QPushButton::clicked, this, &TF_Mensagem7::ok);
    connect(btnCancelar, &QPushButton::clicked, this, &TF_Mensagem7::cancelar);
}

TEstacaoMensagem* TF_Mensagem7::estacaoDe(QWidget* owner)
{
    // Starts at the owner itself, so the nearest station wins; a null owner skips the loop and
    // gives null.
    for (QWidget* w = owner; w; w = w->parentWidget()) {
        if (auto* estacao = dynamic_cast<TEstacaoMensagem*>(w))
            return estacao;
    }
    return nullptr;
}

void TF_Mensagem7::showEvent(QShowEvent* event)
{
    try {
        SoundPlayer::current().play(SoundFiles::erro());
    } catch (...) {
        // The sound never stops a message.
    }
    ComboBox1->setCurrentIndex(0);
    // isHidden asks about the button's own state, whatever its parents show, so the pattern must
    // show or hide Cancel before exec.
    SpeedButton1->move(btnCancelar->isHidden() ? kOkSozinho : kOkComCancelar, SpeedButton1->y());
    // Only an ownerless dialog is centred here: a 600 pixel frame on a 1920 pixel wide area gets
    // its left edge at 660.
    if (!parentWidget()) {
        if (QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void TF_Mensagem7::ok()
{
    vConfirmado = true;
    // The port is handed over before accept, so the station already has it when exec returns to
    // the caller.
    if (!ComboBox1->isHidden() && m_estacao)
        m_estacao->DefinirPorta(ComboBox1->currentText());
    accept();
}

void TF_Mensagem7::cancelar()
{
    // The title bar's close button and Esc reach reject without passing here; vConfirmado is then
    // still false from its initial value.
    vConfirmado = false;
    reject();
}

void TF_Mensagem7::textoPainel(const QString& texto, int tamanho)
{
    Panel1->setText(texto);
    tamanhoFonte(Panel1, tamanho);
}

void TF_Mensagem7::textoGrande(const QString& texto, int tamanho)
{
    Panel1->hide();
    lblMensagem->setFixedHeight(104);
    tamanhoFonte(lblMensagem, tamanho);
    lblMensagem->setText(texto);
    lblMensagem->show();
}

// The reference is to the caller's own guarded pointer, which turns null if the dialog dies during
// exec; that case counts as not confirmed. The caller's Descartar does the deleting, so the
// dialog's controls can still be read after this returns.
bool TF_Mensagem7::executar(const QPointer<TF_Mensagem7>& dialogo)
{
    F_Mensagem7 = dialogo;
    dialogo->exec();
    // Hidden from clang-tidy's analyzer only: it does not follow QWeakPointer's shared count and
    // takes this reset for a second delete.
#ifndef __clang_analyzer__
    F_Mensagem7 = nullptr;
#endif
    return dialogo && dialogo->vConfirmado;
}

void TF_Mensagem7::Aviso(QWidget* owner, const QString& texto, int tamanhoFonte)
{
    Descartar d{new TF_Mensagem7(owner)};
    d.dialogo->textoPainel(texto, tamanhoFonte);
    // Started before executar because exec blocks; a timer already running begins its full
    // interval again.
    if (TEstacaoMensagem* estacao = d.dialogo->m_estacao; estacao && estacao->Timer2())
        estacao->Timer2()->start();
    executar(d.dialogo);
}

void TF_Mensagem7::AvisoFixo(QWidget* owner, const QString& texto, int tamanhoFonte)
{
    Descartar d{new TF_Mensagem7(owner)};
    d.dialogo->textoPainel(texto, tamanhoFonte);
    executar(d.dialogo);
}

void TF_Mensagem7::MostrarMensagem(QWidget* owner, const QString& texto, int tamanho)
{
    try {
        // Created inside the try, so a failure while building the dialog is swallowed too, and a
        // dialog already built is destroyed on the way out.
        Descartar d{new TF_Mensagem7(owner)};
        if (TEstacaoMensagem* estacao = d.dialogo->m_estacao; estacao && estacao->Timer2())
            estacao->Timer2()->stop();
        d.dialogo->textoGrande(texto, tamanho);
        executar(d.dialogo);
    } catch (...) {
        // An alert is the last word of a failed step: nothing it meets may escape.
    }
}

void TF_Mensagem7::AvisoGrande(QWidget* owner, const QString& texto, int tamanho)
{
    Descartar d{new TF_Mensagem7(owner)};
    d.dialogo->textoGrande(texto, tamanho);
    if (TEstacaoMensagem* estacao = d.dialogo->m_estacao; estacao && estacao->Timer2())
        estacao->Timer2()->start();
    executar(d.dialogo);
}

void TF_Mensagem7::AvisoRotulo(QWidget* owner, const QString& texto)
{
    Descartar d{new TF_Mensagem7(owner)};
    d.dialogo->lblMensagem2->setText(texto);
    d.dialogo->lblMensagem2->show();
    executar(d.dialogo);
}

bool TF_Mensagem7::Confirmar(QWidget* owner, const QString& pergunta)
{
    Descartar d{new TF_Mensagem7(owner)};
    // A tick left running by an earlier notice would otherwise answer "yes".
    if (TEstacaoMensagem* estacao = d.dialogo->m_estacao; estacao && estacao->Timer2())
        estacao->Timer2()->stop();
    // Makes Timer2Tick skip this dialog even if the timer is started again while the question
    // shows.
    d.dialogo->m_pergunta = true;
    d.dialogo->pnlParametros->hide();
    d.dialogo->ComboBox1->hide();
    d.dialogo->edtSeq->hide();
    d.dialogo->lblMensagem2->setText(pergunta);
    d.dialogo->lblMensagem2->show();
    d.dialogo->btnCancelar->show();
    return executar(d.dialogo);
}

QString TF_Mensagem7::PerguntarPorta(QWidget* owner, const QString& texto)
{
    Descartar d{new TF_Mensagem7(owner)};
    d.dialogo->m_pergunta = true;
    d.dialogo->textoPainel(texto, 0);
    d.dialogo->ComboBox1->show();
    executar(d.dialogo);
    // The port is returned however the dialog was closed, Cancel included; the result is a null
    // string only when the dialog was destroyed along with its owner.
    return d.dialogo ? d.dialogo->ComboBox1->currentText() : QString();
}

void TF_Mensagem7::Timer2Tick(QTimer* timer2)
{
    // Only the operator answers a question: the yes/no one and the port choice.
    if (F_Mensagem7 && F_Mensagem7->isVisible() && !F_Mensagem7->m_pergunta)
        F_Mensagem7->SpeedButton1->click();
    // Stops after the first tick even when no notice was pressed, so each start gives one tick at
    // most.
    if (timer2)
        timer2->stop();
}
