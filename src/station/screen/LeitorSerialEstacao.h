#pragma once

#include <QObject>
#include <QString>

class TF_ClassificacaoFinal;

// The screen's serial reader: the port the screen holds, its indicator (ComLed1), a failure's
// message, the start-up's set-up and "Configurar". Packets go on through pacoteRecebido. The
// identification input owns it.
class LeitorSerialEstacao : public QObject {
    Q_OBJECT
public:
    explicit LeitorSerialEstacao(TF_ClassificacaoFinal& form);

    // Follows the screen's current reader port (call again after it is replaced).
    void ligarPorta();
    // Start-up: a serial reader's port is set up and opened; then the entry mode.
    void AbrirLeitor();
    // "Configurar": closes the port, shows the set-up dialog, opens the port again.
    void B_PortaClick();

    static QString mensagemFalhaLeitor(const QString& detalhe);

Q_SIGNALS:
    void pacoteRecebido(const QString& pacote);

private:
    void acenderLed(bool aceso);
    void falhaLeitor(const QString& detalhe);

    TF_ClassificacaoFinal& m_form;
};
