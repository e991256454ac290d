#pragma once

#include "ui_TF_Mensagem7.h"

#include <QDialog>
#include <QPointer>

class QTimer;
class TEstacaoMensagem;

// The station's message dialog. Use the static patterns below; each creates the dialog with the
// given owner, keeps it in F_Mensagem7 while it shows (modal), then destroys it.
//
//   TF_Mensagem7::Aviso(this, text)             notice: starts the owner's Timer2, whose tick
//                                                presses OK (Timer2Tick) unless the operator does
//   TF_Mensagem7::AvisoFixo(this, text, 12)     fixed notice: waits for OK
//   TF_Mensagem7::MostrarMensagem(this, t, 18)  alert in the large label: stops Timer2
//   TF_Mensagem7::AvisoGrande(this, t, 18)      the large label closed by Timer2
//   TF_Mensagem7::AvisoRotulo(this, text)       fixed notice in the word-wrapped label
//   TF_Mensagem7::Confirmar(this, question)     true only when OK was pressed; Timer2 never
//                                                answers it
//   TF_Mensagem7::PerguntarPorta(this, text)    the port shown in ComboBox1 when it closed;
//                                                OK also sets the owner's porta
//
// The owner's Timer2 and porta come through TEstacaoMensagem (see there). A font size of 0 keeps
// the panel's default. The controls come from TF_Mensagem7.ui.
class TF_Mensagem7 : public QDialog, public Ui::TF_Mensagem7 {
    Q_OBJECT
public:
    explicit TF_Mensagem7(QWidget* owner = nullptr);

    bool p_manutencao = false;
    bool p_AposPesagem = false;
    bool vConfirmado = false;

    // Pixel positions of OK: beside Cancel, or centred alone.
    static constexpr int kOkComCancelar = 234;
    static constexpr int kOkSozinho = 296;

    static void Aviso(QWidget* owner, const QString& texto, int tamanhoFonte = 0);
    static void AvisoFixo(QWidget* owner, const QString& texto, int tamanhoFonte = 0);
    static void MostrarMensagem(QWidget* owner, const QString& texto, int tamanho);
    static void AvisoGrande(QWidget* owner, const QString& texto, int tamanho);
    static void AvisoRotulo(QWidget* owner, const QString& texto);
    static bool Confirmar(QWidget* owner, const QString& pergunta);
    static QString PerguntarPorta(QWidget* owner, const QString& texto);

    // Timer2's tick: presses OK of the notice showing, if any (never of a question, the port
    // question included), and switches the timer off.
    static void Timer2Tick(QTimer* timer2);

    // The owner's (or an ancestor's) station interface, or null.
    static TEstacaoMensagem* estacaoDe(QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ok();
    void cancelar();
    void textoPainel(const QString& texto, int tamanhoFonte);
    void textoGrande(const QString& texto, int tamanho);
    // Shows modally as F_Mensagem7 and destroys the dialog; returns vConfirmado.
    static bool executar(const QPointer<TF_Mensagem7>& dialogo);

    TEstacaoMensagem* m_estacao;
    bool m_pergunta = false; // only the operator answers it
};

// The message dialog showing now, or null.
extern QPointer<TF_Mensagem7> F_Mensagem7;
