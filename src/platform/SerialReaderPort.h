#pragma once

#include "platform/ReaderPort.h"

#include <QSerialPort>

// The reader port on a serial device. The port name maps to a device through
// InstallationSettings::portDevice (an absolute path is its own device). The device is held
// exclusively while open (lock file, TIOCEXCL and flock), with DTR and RTS off.
class SerialReaderPort : public ReaderPort {
    Q_OBJECT
public:
    explicit SerialReaderPort(QObject* parent = nullptr);
    ~SerialReaderPort() override;

    bool isOpen() const override { return m_port.isOpen(); }
    bool portaSerialExiste(const QString& portName) const override;

    // The device the port was last opened on.
    const QString& device() const { return m_device; }

protected:
    bool doOpen(QString& error) override;
    void doClose() override;
    void doClearBuffers() override;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_device;
    bool m_opening = false;
    bool m_failing = false;
    quint64 m_session = 0; // one per successful open
};
