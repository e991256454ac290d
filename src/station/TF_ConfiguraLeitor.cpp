/*
 * Builds a dialog that shows one set of serial settings and gives back an edited copy. The
 * constructor fills six lists and selects the values it was given; configuracao() reads them back
 * over the stored starting values, so a blank port or an unusable speed falls back to what was
 * there before. The same copy comes back after OK and after Cancel, so a caller has to look at the
 * dialog result before using it. Nothing here opens the port or stores the settings.
 */
#include "station/TF_ConfiguraLeitor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {
QComboBox* lista(QWidget* pai, const char* nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    return c;
}

// Values are stored and looked up as int, so enum settings compare as plain numbers. A value with
// no entry leaves the first item selected, and configuracao() then returns that item's value.
void escolher(QComboBox* c, const QVariant& valor)
{
    const int i = c->findData(valor);
    if (i >= 0)
        c->setCurrentIndex(i);
}
} // namespace

TF_ConfiguraLeitor::TF_ConfiguraLeitor(const SerialSettings& atual, QWidget* parent)
    : QDialog(parent), m_atual(atual)
{
    setObjectName(QStringLiteral("F_ConfiguraLeitor"));
    setWindowTitle(QStringLiteral("Configurar Leitor Serial"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    layout->addLayout(campos);

    cmbPorta = lista(this, "cmbPorta");
    cmbPorta->setEditable(true);
    QStringList portas{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!portas.contains(info.systemLocation()))
            portas << info.systemLocation();
    }
    // A configured port outside the list, such as the path of an unplugged device, goes in front
    // so that it can be picked again after another choice.
    if (!portas.contains(atual.port))
        portas.prepend(atual.port);
    cmbPorta->addItems(portas);
    cmbPorta->setCurrentText(atual.port);
    campos->addRow(QStringLiteral("Porta"), cmbPorta);

    cmbVelocidade = lista(this, "cmbVelocidade");
    cmbVelocidade->setEditable(true);
    for (int v : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200})
        cmbVelocidade->addItem(QString::number(v), v);
    // On an editable list this sets the text alone: a speed such as 250000 shows although no entry
    // has it, and the current item can differ from the text.
    cmbVelocidade->setCurrentText(QString::number(atual.baudRate));
    campos->addRow(QStringLiteral("Velocidade"), cmbVelocidade);

    cmbBitsDados = lista(this, "cmbBitsDados");
    for (int v : {5, 6, 7, 8})
        cmbBitsDados->addItem(QString::number(v), v);
    escolher(cmbBitsDados, int(atual.dataBits));
    campos->addRow(QStringLiteral("Bits de dados"), cmbBitsDados);

    cmbBitsParada = lista(this, "cmbBitsParada");
    // The item data is the enum value, not the number in the label: OneAndHalfStop is 3.
    cmbBitsParada->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    cmbBitsParada->addItem(QStringLiteral("1,5"), int(QSerialPort::OneAndHalfStop));
    cmbBitsParada->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
    escolher(cmbBitsParada, int(atual.stopBits));
    campos->addRow(QStringLiteral("Bits de parada"), cmbBitsParada);

    cmbParidade = lista(this, "cmbParidade");
    cmbParidade->addItem(QStringLiteral("Nenhuma"), int(QSerialPort::NoParity));
    cmbParidade->addItem(QStringLiteral("Par"), int(QSerialPort::EvenParity));
    cmbParidade->addItem(QStringLiteral("Ímpar"), int(QSerialPort::OddParity));
    cmbParidade->addItem(QStringLiteral("Marca"), int(QSerialPort::MarkParity));
    cmbParidade->addItem(QStringLiteral("Espaço"), int(QSerialPort::SpaceParity));
    escolher(cmbParidade, int(atual.parity));
    campos->addRow(QStringLiteral("Paridade"), cmbParidade);

    cmbControleFluxo = lista(this, "cmbControleFluxo");
    cmbControleFluxo->addItem(QStringLiteral("Nenhum"), int(QSerialPort::NoFlowControl));
    cmbControleFluxo->addItem(QStringLiteral("Hardware"), int(QSerialPort::HardwareControl));
    cmbControleFluxo->addItem(QStringLiteral("Software"), int(QSerialPort::SoftwareControl));
    escolher(cmbControleFluxo, int(atual.flowControl));
    campos->addRow(QStringLiteral("Controle de fluxo"), cmbControleFluxo);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancela = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancela);
    layout->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancela, &QPushButton::clicked, this, &QDialog::reject);
}

SerialSettings TF_ConfiguraLeitor::configuracao() const
{
    SerialSettings s = m_atual;
    const QString porta = cmbPorta->currentText().trimmed();
    if (!porta.isEmpty())
        s.port = porta;
    bool ok = false;
    // Read from the text, since the current item's data may belong to another speed. "19200" gives
    // 19200; "abc", "0" and "-5" leave the earlier speed.
    const int velocidade = cmbVelocidade->currentText().trimmed().toInt(&ok);
    if (ok && velocidade > 0)
        s.baudRate = velocidade;
    s.dataBits = QSerialPort::DataBits(cmbBitsDados->currentData().toInt());
    s.stopBits = QSerialPort::StopBits(cmbBitsParada->currentData().toInt());
    s.parity = QSerialPort::Parity(cmbParidade->currentData().toInt());
    s.flowControl = QSerialPort::FlowControl(cmbControleFluxo->currentData().toInt());
    return s;
}
