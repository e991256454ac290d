#pragma once

#include "platform/SerialSettings.h"
#include "ui_TF_ConfiguraLeitor.h"

#include <QDialog>

// The serial reader's set-up dialog ("Configurar"): port, baud rate, data bits, stop bits,
// parity and flow control. The port may be a name the installation maps to a device ("COM1") or
// an absolute device path. The controls come from TF_ConfiguraLeitor.ui.
class TF_ConfiguraLeitor : public QDialog, public Ui::TF_ConfiguraLeitor {
    Q_OBJECT
public:
    explicit TF_ConfiguraLeitor(const SerialSettings& atual, QWidget* parent = nullptr);

    // What the dialog shows now.
    SerialSettings configuracao() const;

private:
    SerialSettings m_atual;
};
