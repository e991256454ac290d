/*
 * Shows serial settings in combo boxes and reads the choices back as a new SerialSettings. The
 * constructor first ties a value to each row and then selects the current one; configuracao()
 * works from those row values, except for port and speed, which it reads as text. The dialog
 * neither opens a port nor stores anything: that is left to the caller once it is accepted.
 */
#include "station/input/TF_ConfiguraLeitor.h"

#include <QComboBox>
#include <QPushButton>
#include <QSerialPortInfo>

namespace {
// The lists' captions are in the form; each row carries the value it stands for.
void valores(QComboBox* c, std::initializer_list<int> lista)
{
    // Values are matched to rows by position, so each list must follow the order of the form's
    // captions; reordering one side alone would pair a caption with the wrong setting.
    int i = 0;
    for (int v : lista)
        c->setItemData(i++, v);
}

void escolher(QComboBox* c, const QVariant& valor)
{
    // A value without a row leaves the selection as it was.
    const int i = c->findData(valor);
    if (i >= 0)
        c->setCurrentIndex(i);
}
} // namespace

TF_ConfiguraLeitor::TF_ConfiguraLeitor(const SerialSettings& atual, QWidget* parent)
    : QDialog(parent), m_atual(atual)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QStringList portas{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                       QStringLiteral("COM4")};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!portas.contains(info.systemLocation()))
            portas << info.systemLocation();
    }
    // A current port that is neither COM1 to COM4 nor detected now is still offered, so accepting
    // the dialog unchanged keeps it.
    if (!portas.contains(atual.port))
        portas.prepend(atual.port);
    cmbPorta->addItems(portas);
    cmbPorta->setCurrentText(atual.port);

    // These captions are themselves numbers and become the row values. This must precede escolher,
    // which searches the row values and not the captions.
    for (QComboBox* numeros : {cmbVelocidade, cmbBitsDados}) {
        for (int i = 0; i < numeros->count(); ++i)
            numeros->setItemData(i, numeros->itemText(i).toInt());
    }
    cmbVelocidade->setCurrentText(QString::number(atual.baudRate));
    escolher(cmbBitsDados, int(atual.dataBits));
    valores(cmbBitsParada, {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop});
    escolher(cmbBitsParada, int(atual.stopBits));
    valores(cmbParidade, {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                          QSerialPort::MarkParity, QSerialPort::SpaceParity});
    escolher(cmbParidade, int(atual.parity));
    valores(cmbControleFluxo,
            {QSerialPort::NoFlowControl, QSerialPort::HardwareControl, QSerialPort::SoftwareControl});
    escolher(cmbControleFluxo, int(atual.flowControl));

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancela, &QPushButton::clicked, this, &QDialog::reject);
}

SerialSettings TF_ConfiguraLeitor::configuracao() const
{
    // Starting from the settings received keeps the old port when the text is empty, and the old
    // rate when the speed is not a positive number.
    SerialSettings s = m_atual;
    const QString porta = cmbPorta->currentText().trimmed();
    if (!porta.isEmpty())
        s.port = porta;
    bool ok = false;
    const int velocidade = cmbVelocidade->currentText().trimmed().toInt(&ok);
    if (ok && velocidade > 0)
        s.baudRate = velocidade;
    s.dataBits = QSerialPort::DataBits(cmbBitsDados->currentData().toInt());
    s.stopBits = QSerialPort::StopBits(cmbBitsParada->currentData().toInt());
    s.parity = QSerialPort::Parity(cmbParidade->currentData().toInt());
    s.flowControl = QSerialPort::FlowControl(cmbControleFluxo->currentData().toInt());
    return s;
}
