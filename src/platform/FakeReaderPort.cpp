/*
 * Simulates a serial reader in memory, passing fed bytes and unplugging on to the ReaderPort base.
 */
#include "platform/FakeReaderPort.h"

FakeReaderPort::FakeReaderPort(QObject* parent) : ReaderPort(parent) {}

FakeReaderPort::~FakeReaderPort() = default;

bool FakeReaderPort::portaSerialExiste(const QString& portName) const
{
    return !m_unavailable.contains(portName, Qt::CaseInsensitive);
}

void FakeReaderPort::feed(const QByteArray& bytes)
{
    if (m_open)
        deliver(bytes);
}

void FakeReaderPort::unplug()
{
    fail(Failure::Unplugged, QStringLiteral("reader unplugged"));
}

bool FakeReaderPort::doOpen(QString& error)
{
    // Checked before any state changes, so a failed open leaves the open count and last settings
    // as they were.
    if (!m_openError.isEmpty()) {
        error = m_openError;
        return false;
    }
    m_open = true;
    ++m_openCount;
    m_openedWith = settings();
    return true;
}
