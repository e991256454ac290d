/*
 * Runs the life cycle shared by barcode reader ports and leaves the device work to the subclass's
 * doOpen, doClose and doClearBuffers. Bytes handed to deliver() pass through the packet splitter
 * and leave as packetReceived signals. A failure closes the port before it is reported, so a
 * receiver of failed() may open it again at once.
 */
#include "platform/ReaderPort.h"

#include <QPointer>

ReaderPort::ReaderPort(QObject* parent) : QObject(parent) {}

ReaderPort::~ReaderPort() = default;

bool ReaderPort::open()
{
    if (isOpen())
        return true;
    m_splitter.setStopText(QStringLiteral("\r"));
    m_errorString.clear();
    if (!doOpen(m_errorString))
        return false;
    // Bytes that arrived before the opening are dropped before anyone hears of it, so they cannot
    // become part of the first packet.
    clearBuffers();
    Q_EMIT openChanged(true);
    return true;
}

void ReaderPort::close()
{
    if (!isOpen())
        return;
    doClose();
    m_splitter.reset();
    Q_EMIT openChanged(false);
}

void ReaderPort::clearBuffers()
{
    if (isOpen())
        doClearBuffers();
    m_splitter.reset();
}

void ReaderPort::deliver(const QByteArray& bytes)
{
    const QStringList packets = m_splitter.feed(QString::fromLatin1(bytes));
    // A receiver may close or even delete the port; the rest of this arrival is then dropped.
    const QPointer<ReaderPort> self(this);
    for (const QString& packet : packets) {
        // The pointer is tested first: once a receiver has deleted the port, even calling isOpen()
        // would touch freed memory.
        if (!self || !isOpen())
            return;
        Q_EMIT packetReceived(packet);
    }
}

void ReaderPort::fail(Failure failure, const QString& detail)
{
    if (!isOpen())
        return;
    close();
    Q_EMIT failed(failure, detail);
}
