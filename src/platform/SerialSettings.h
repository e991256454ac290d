#pragma once

#include <QSerialPort>
#include <QString>

// Line settings of a serial port, by the port's name ("COM1"...; see InstallationSettings::portDevice).
// The defaults are those of the reader port as designed: COM1, 9600 baud, 8N1, no flow control.
struct SerialSettings {
    QString port = QStringLiteral("COM1");
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    bool operator==(const SerialSettings&) const = default;
};
