/*
 * Sorts arriving packets into handle, wait or refuse, and words the message for the refused ones.
 * Waiting packets leave only when the caller takes them off.
 */
#include "station/input/ReaderPacketQueue.h"

namespace {
constexpr int kNamed = 5;
constexpr int kNamedLength = 20;
} // namespace

ReaderPacketQueue::Arrival ReaderPacketQueue::arrive(const QString& packet, bool busy)
{
    // Whatever waits already goes first, free station or not.
    if (!busy && m_packets.isEmpty())
        return Arrival::HandleNow;
    // When full, the newest packet is turned away and those already waiting keep their places.
    if (m_packets.size() >= kLimit)
        return Arrival::Refused;
    m_packets << packet;
    return Arrival::Waits;
}

QString ReaderPacketQueue::refusalMessage(const QStringList& refused)
{
    QStringList named = refused.mid(0, kNamed);
    for (QString& label : named) {
        label = label.trimmed();
        if (label.size() > kNamedLength)
            label = label.left(kNamedLength) + QStringLiteral("...");
    }
    QString list = named.join(QStringLiteral(", "));
    // Seven refused labels give five names and " e mais 2".
    if (refused.size() > kNamed)
        list += QStringLiteral(" e mais %1").arg(refused.size() - kNamed);
    // The list is filled in last, so a "%1" inside a label stays plain text.
    return QStringLiteral("Leitura recusada: há %1 leituras aguardando a estação.\rLeia novamente: %2")
        .arg(kLimit)
        .arg(list);
}
