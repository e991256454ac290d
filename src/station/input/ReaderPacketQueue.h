#pragma once

#include <QString>
#include <QStringList>

// Reader packets that arrive while the station cannot take them (a dialog is open, or another
// packet is being handled) wait here and are handled in the order they were read. The queue is
// bounded: a packet beyond the limit is refused, and the operator must be told which labels to
// read again.
class ReaderPacketQueue {
public:
    static constexpr int kLimit = 64;

    enum class Arrival {
        HandleNow, // the station is free and nothing waits before it
        Waits,
        Refused, // the queue is full
    };

    // A packet arrives; `busy`: the station cannot take it now.
    Arrival arrive(const QString& packet, bool busy);

    bool isEmpty() const { return m_packets.isEmpty(); }
    qsizetype size() const { return m_packets.size(); }
    // The oldest waiting packet, left on or taken off the queue; the queue must not be empty.
    const QString& first() const { return m_packets.first(); }
    QString takeFirst() { return m_packets.takeFirst(); }
    void clear() { m_packets.clear(); }

    // The operator's message for labels refused (a few are named, the rest counted).
    static QString refusalMessage(const QStringList& refused);

private:
    QStringList m_packets;
};
