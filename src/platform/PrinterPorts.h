#pragma once

#include "platform/PrinterPort.h"

#include <memory>

// The printer port names of a workstation ("LPT1".."LPT4", "COM1".."COM4", "PRN", "TSPRN") and
// what they stand for: the device or address that [ports] of the installation settings gives the
// name, or an absolute path or tcp://host:port given as the name itself. "cups" or "cups:QUEUE"
// stands for the printing service; "TSPRN" without a mapping is its default destination.
class PrinterPorts {
public:
    PrinterPorts() = default;
    explicit PrinterPorts(PrinterPort::Timeouts timeouts) : m_timeouts(timeouts) {}
    virtual ~PrinterPorts() = default;

    // A closed port for the name. Throws PrinterPortError (Step::Bind) when nothing maps it.
    virtual std::unique_ptr<PrinterPort> bind(const QString& portName);

    const PrinterPort::Timeouts& timeouts() const { return m_timeouts; }
    void setTimeouts(const PrinterPort::Timeouts& timeouts) { m_timeouts = timeouts; }

    // [printer_status] NAME=1: ask a network printer's status before sending (off by default).
    static bool consultaEstado(const QString& portName);

    // "host:port" of a tcp:// address; false when the text is no such address.
    static bool parseTcpAddress(const QString& device, QString* host, quint16* port);

private:
    PrinterPort::Timeouts m_timeouts;
};
