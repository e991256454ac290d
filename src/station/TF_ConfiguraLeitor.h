#pragma once

#include "platform/SerialSettings.h"

#include <QDialog>

class QComboBox;
class QPushButton;

// The serial reader's set-up dialog ("Configurar"): port, baud rate, data bits, stop bits,
// parity and flow control. The port may be a name the installation maps to a device ("COM1") or
// an absolute device path.
class TF_ConfiguraLeitor : public QDialog {
    Q_OBJECT
public:
    explicit TF_ConfiguraLeitor(const SerialSettings& atual, QWidget* parent = nullptr);

    // What the dialog shows now.
    SerialSettings configuracao() const;

    QComboBox* cmbPorta;
    QComboBox* cmbVelocidade;
    QComboBox* cmbBitsDados;
    QComboBox* cmbBitsParada;
    QComboBox* cmbParidade;
    QComboBox* cmbControleFluxo;
    QPushButton* btnOk;
    QPushButton* btnCancela;

private:
    SerialSettings m_atual;
};
