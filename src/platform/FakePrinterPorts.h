#pragma once

#include "platform/PrinterPorts.h"

#include <QMap>
#include <QStringList>
#include <optional>

// Printer ports for tests: each name writes into memory (what every open-to-close wrote, in
// order), and a name can be made to fail at one step.
class FakePrinterPorts : public PrinterPorts {
public:
    std::unique_ptr<PrinterPort> bind(const QString& portName) override;

    void failAt(const QString& portName, PrinterPort::Step step) { m_failures.insert(portName, step); }
    // Bytes written to the name, all sessions together.
    QByteArray written(const QString& portName) const { return m_written.value(portName); }
    // One entry per open() that succeeded, in order of names.
    QStringList opened() const { return m_opened; }

private:
    friend class FakePrinterPort;
    QMap<QString, PrinterPort::Step> m_failures;
    QMap<QString, QByteArray> m_written;
    QStringList m_opened;
};
