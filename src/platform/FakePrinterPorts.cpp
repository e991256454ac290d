/*
 * Simulates printers in memory: bind() hands out ports that record into the FakePrinterPorts that
 * made them and throw at the step set for their name.
 */
#include "platform/FakePrinterPorts.h"

class FakePrinterPort : public PrinterPort {
public:
    FakePrinterPort(FakePrinterPorts& owner, QString name) : m_owner(owner), m_name(std::move(name)) {}

    void open() override
    {
        // Thrown before anything is recorded, so a failed open leaves the port out of the opened
        // list.
        failIf(Step::Open);
        m_open = true;
        m_owner.m_opened << m_name;
    }
    void write(const QByteArray& bytes) override
    {
        failIf(Step::Write);
        m_owner.m_written[m_name] += bytes;
    }
    void close() override
    {
        if (!m_open)
            return;
        // Cleared before the simulated failure, so the port counts as closed even when this
        // throws, and a second close() does nothing.
        m_open = false;
        failIf(Step::Close);
    }
    bool isOpen() const override { return m_open; }

private:
    void failIf(Step step)
    {
        const auto it = m_owner.m_failures.constFind(m_name);
        if (it != m_owner.m_failures.cend() && it.value() == step)
            throw PrinterPortError(step, QStringLiteral("falha simulada"));
    }

    FakePrinterPorts& m_owner;
    QString m_name;
    bool m_open = false;
};

std::unique_ptr<PrinterPort> FakePrinterPorts::bind(const QString& portName)
{
    const auto it = m_failures.constFind(portName);
    if (it != m_failures.cend() && it.value() == PrinterPort::Step::Bind)
        throw PrinterPortError(PrinterPort::Step::Bind, QStringLiteral("falha simulada"));
    return std::make_unique<FakePrinterPort>(*this, portName);
}
