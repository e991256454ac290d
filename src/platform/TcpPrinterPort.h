#pragma once

#include "platform/PrinterPort.h"

#include <memory>

class QTcpSocket;

// A network label printer (raw port, usually 9100). Connecting, writing and closing each wait at
// most their time: a printer that accepts and then stalls fails the job instead of the station.
class TcpPrinterPort : public PrinterPort {
public:
    // consultarEstado: ask the printer's status (~HS) after connecting and refuse to send when it
    // cannot print or does not answer within the open time.
    TcpPrinterPort(QString host, quint16 port, PrinterPort::Timeouts timeouts, bool consultarEstado = false);
    ~TcpPrinterPort() override;

    void open() override;
    void write(const QByteArray& bytes) override;
    void close() override;
    bool isOpen() const override;

private:
    void verificarEstado();

    QString m_host;
    quint16 m_port;
    PrinterPort::Timeouts m_timeouts;
    bool m_consultarEstado = false;
    std::unique_ptr<QTcpSocket> m_socket;
};
