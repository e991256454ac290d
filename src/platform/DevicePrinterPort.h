#pragma once

#include "platform/PrinterPort.h"

// A printer behind a device (/dev/usb/lp0, /dev/ttyUSB0...) or a file. Bytes are written as they
// are, with no setting of the device. The descriptor is non-blocking so that a printer that stops
// taking bytes fails the write when its time is up instead of freezing the station. A file outside
// /dev is created when missing and appended to; a missing device is never created.
class DevicePrinterPort : public PrinterPort {
public:
    DevicePrinterPort(QString path, PrinterPort::Timeouts timeouts);
    ~DevicePrinterPort() override;

    void open() override;
    void write(const QByteArray& bytes) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }

    const QString& path() const { return m_path; }

private:
    QString m_path;
    PrinterPort::Timeouts m_timeouts;
    int m_fd = -1;
};
