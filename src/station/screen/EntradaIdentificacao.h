#pragma once

#include "station/input/KeyboardCodeCollector.h"
#include "station/input/ReaderPacketQueue.h"
#include "station/screen/EntradaManual.h"
#include "station/screen/LeitorSerialEstacao.h"
#include "station/screen/SeletorListas.h"

#include <QObject>
#include <QStringList>
#include <functional>

class ModalDialogTracker;
class QKeyEvent;
class QTimer;
class QWidget;
class TF_ClassificacaoFinal;

// The station screen's identification input: the serial reader port and its indicator, manual
// entry with its permission check, the badge field's keys, the keyboard reader's command codes,
// the hot keys, the reader packets and command codes, and the reader timers. The screen owns it
// and forwards its form-level keys; it owns the serial reader (LeitorSerialEstacao), manual
// entry (EntradaManual) and the lists' hot keys (SeletorListas). The rules it applies live in
// the widget-free classes (ReaderPacket, ReaderCommand, IdentificationText, RegrasEntrada).
class EntradaIdentificacao : public QObject {
    Q_OBJECT
public:
    explicit EntradaIdentificacao(TF_ClassificacaoFinal& form);
    ~EntradaIdentificacao() override;

    using Lista = SeletorListas::Lista;

    // The serial reader's steps (see LeitorSerialEstacao).
    void ligarPorta() { m_leitor->ligarPorta(); }
    void AbrirLeitor() { m_leitor->AbrirLeitor(); }
    void B_PortaClick() { m_leitor->B_PortaClick(); }
    // Manual entry switch (also when automatic mode was toggled).
    void CheckBoxManualClick(bool impressaoAutomatica) { m_manual.CheckBoxManualClick(impressaoAutomatica); }

    // Form-level key handling ahead of the focused control; true consumes the key.
    bool FormKeyPress(QKeyEvent* event, QWidget* controleAtivo);

    // A packet of the serial reader: handled now when the station is free; a label while a
    // dialog that takes one (DialogoLeitura) is on top goes into that dialog; else it waits
    // until no dialog of the station is open (ReaderPacketQueue).
    void ProcessarPacoteLeitor(const QString& pacote);
    // Packets still waiting are dropped (the station closes).
    void descartarPendentes();
    void ExecutarComando(const QString& codigo);

    // Hot keys and their list rules.
    SeletorListas& listas() { return m_listas; }
    // Ctrl+Shift+D: asks for the slaughter date.
    void alterarDataAbate();

    void TimerLeitorUSBTimer();
    void TimerFocoAutomaticoTimer();

    const KeyboardCodeCollector& codigoTeclado() const { return m_coletor; }

    // Occurrence steps that the occurrence panel provides; while unset, the commands that need
    // them stop after moving the focus.
    std::function<void()> adicionarOcorrencia;
    std::function<void(bool)> ativaDesativaModoExclusaoOcorrencia;
    std::function<bool()> modoExclusaoOcorrenciaAtivo; // unset: the station's flag

    // Texts shown by the input.
    static QString mensagemSemPermissao() { return EntradaManual::mensagemSemPermissao(); }
    static QString mensagemConfirmarGenero() { return EntradaManual::mensagemConfirmarGenero(); }
    static QString mensagemOcorrenciaNaoLocalizada();
    static QString mensagemFalhaLeitor(const QString& detalhe)
    {
        return LeitorSerialEstacao::mensagemFalhaLeitor(detalhe);
    }

Q_SIGNALS:
    // A packet or a command code has been handled completely (tests wait for it).
    void pacoteProcessado(const QString& pacote);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* controleAtivo() const;
    bool automatico() const;
    bool podeFocar(QWidget* widget) const;
    bool especiePodeFocar() const;
    bool teclaCracha(QKeyEvent* event);
    bool ocupada();
    bool entregarAoDialogo(const QString& pacote);
    void tratarPacote(const QString& pacote);
    void processarPendentes();
    void recusar(const QString& pacote);
    void avisarRecusadas();
    void processarPacote(const QString& pacote);
    void erro(const QString& texto);

    TF_ClassificacaoFinal& m_form;
    LeitorSerialEstacao* m_leitor;
    SeletorListas m_listas;
    EntradaManual m_manual;
    KeyboardCodeCollector m_coletor;
    ModalDialogTracker* m_dialogos;
    ReaderPacketQueue m_pendentes;
    QTimer* m_espera; // looks again while packets wait for a dialog to close
    bool m_processando = false;
    QStringList m_recusadas; // refused packets the operator has not been told of yet
    bool m_avisandoRecusa = false;
};
