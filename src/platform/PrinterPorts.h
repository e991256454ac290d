#pragma once

#include "platform/PrinterPort.h"

#include <memory>

// The printer port names of a workstation ("PRN", "TSPRN", "LPTn", "COMn", and any other name
// [ports] of the installation settings maps) and what they stand for: the device or address that
// [ports] gives the name. A path or address given as a port name is refused. "cups" or
// "cups:QUEUE" stands for the printing service; "TSPRN" without a mapping is its default
// destination.
class PrinterPorts {
public:
    PrinterPorts() = default;
    explicit PrinterPorts(PrinterPort::Timeouts timeouts) : m_timeouts(timeouts) {}
    virtual ~PrinterPorts() = default;

    // A closed port for the name. Throws PrinterPortError (Step::Bind) when nothing maps it.
    virtual std::unique_ptr<PrinterPort> bind(const QString& portName);

    const PrinterPort::Timeouts& timeouts() const { return m_timeouts; }
    void setTimeouts(const PrinterPort::Timeouts& timeouts) { m_timeouts = timeouts; }

    // Whether a name may be used as a port: PRN, TSPRN, LPTn, COMn or a name [ports] maps.
    static bool nomeConhecido(const QString& portName);
    // The operator's text for a name that is no port.
    static QString textoNomeDesconhecido(const QString& portName);

    // [printer_status] NAME=1: ask a network printer's status before sending (off by default).
    static bool consultaEstado(const QString& portName);

    // "host:port" of a tcp:// address; false when the text is no such address.
    static bool parseTcpAddress(const QString& device, QString* host, quint16* port);

private:
    PrinterPort::Timeouts m_timeouts;
};
