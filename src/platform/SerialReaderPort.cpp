#include "platform/SerialReaderPort.h"

#include "platform/InstallationSettings.h"
#include "platform/SerialDeviceProbe.h"

#include <QPointer>

SerialReaderPort::SerialReaderPort(QObject* parent) : ReaderPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialReaderPort::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialReaderPort::onError);
}

SerialReaderPort::~SerialReaderPort()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialReaderPort::portaSerialExiste(const QString& portName) const
{
    return SerialDeviceProbe::canOpenExclusively(InstallationSettings::portDevice(portName));
}

bool SerialReaderPort::doOpen(QString& error)
{
    const SerialSettings& wanted = settings();
    const QString device = InstallationSettings::portDevice(wanted.port);
    if (device.isEmpty()) {
        error = QStringLiteral("Porta \"%1\" sem dispositivo configurado.").arg(wanted.port);
        return false;
    }
    QString reason;
    if (!SerialDeviceProbe::canOpenExclusively(device, &reason)) {
        error = QStringLiteral("%1: %2").arg(device, reason);
        return false;
    }
    m_device = device;
    m_port.setPortName(device);
    m_port.setBaudRate(wanted.baudRate);
    m_port.setDataBits(wanted.dataBits);
    m_port.setStopBits(wanted.stopBits);
    m_port.setParity(wanted.parity);
    m_port.setFlowControl(wanted.flowControl);

    // Errors while opening are reported by the result, not as failures of an open port.
    m_opening = true;
    if (!m_port.open(QIODevice::ReadWrite)) {
        error = QStringLiteral("%1: %2").arg(device, m_port.errorString());
        m_port.clearError();
        m_opening = false;
        return false;
    }
    if (!SerialDeviceProbe::lockDescriptor(int(m_port.handle()))) {
        m_port.close();
        error = QStringLiteral("%1: locked by another program").arg(device);
        m_opening = false;
        return false;
    }
    // Lines some devices (pseudo-terminals, USB adapters) do not have: failures do not matter.
    m_port.setDataTerminalReady(false);
    if (wanted.flowControl != QSerialPort::HardwareControl)
        m_port.setRequestToSend(false);
    m_port.clearError();
    m_opening = false;
    m_failing = false;
    ++m_session;
    return true;
}

void SerialReaderPort::doClose()
{
    m_port.close();
    m_port.clearError();
}

void SerialReaderPort::doClearBuffers()
{
    m_port.clear(QSerialPort::AllDirections);
}

void SerialReaderPort::onReadyRead()
{
    // A packet's handler may hold a message open for as long as the operator takes; QSerialPort
    // buffers what arrives meanwhile but does not signal it again while this handler runs, so
    // those bytes are read here, in order, once the handler returns.
    const QPointer<SerialReaderPort> self(this);
    while (self && m_port.isOpen() && m_port.bytesAvailable() > 0)
        deliver(m_port.readAll());
}

void SerialReaderPort::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        return;
    default:
        break;
    }
    if (m_opening || m_failing || !m_port.isOpen())
        return;
    // Qt repeats a read error on every pass of the event loop until the port closes, and the
    // port must not close inside Qt's own notification: close on the next pass.
    m_failing = true;
    const Failure failure = (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                             error == QSerialPort::DeviceNotFoundError)
                                ? Failure::Unplugged
                                : Failure::PortError;
    const QString detail = m_port.errorString();
    QMetaObject::invokeMethod(
        this,
        [this, failure, detail, session = m_session] {
            if (session != m_session)
                return; // closed and opened again meanwhile
            m_failing = false;
            fail(failure, detail);
        },
        Qt::QueuedConnection);
}
