#include "platform/PacketSplitter.h"

void PacketSplitter::setStartText(const QString& text)
{
    m_start = text;
    reset();
}

void PacketSplitter::setStopText(const QString& text)
{
    m_stop = text;
    reset();
}

void PacketSplitter::reset()
{
    m_held.clear();
    m_state = State::WaitingStart;
    m_scanned = 0;
}

QStringList PacketSplitter::feed(QStringView text)
{
    QStringList packets;
    m_held.append(text);
    // Consumed characters are only counted here and cut once at the end, so a long arrival
    // holding many packets is handled in linear time.
    qsizetype pos = 0;
    for (;;) {
        const QStringView rest = QStringView(m_held).mid(pos);
        if (m_state == State::WaitingStart) {
            if (m_start.isEmpty()) {
                m_state = State::InPacket;
                m_scanned = 0;
                continue;
            }
            const qsizetype at = rest.indexOf(m_start);
            if (at < 0) {
                // Keep a tail that may be the beginning of a start text split across arrivals.
                pos += qMax<qsizetype>(0, rest.size() - (m_start.size() - 1));
                break;
            }
            pos += at + m_start.size();
            m_state = State::InPacket;
            m_scanned = 0;
            continue;
        }
        if (m_state == State::InPacket) {
            if (m_stop.isEmpty()) {
                if (!rest.isEmpty())
                    packets << rest.left(MaxPacket).toString();
                pos += rest.size();
                m_state = State::WaitingStart;
                break;
            }
            // Only a stop text beginning at or before MaxPacket can end this packet.
            const QStringView window = rest.left(MaxPacket + m_stop.size());
            const qsizetype at = window.indexOf(m_stop, m_scanned);
            if (at >= 0 && at <= MaxPacket) {
                if (at > 0)
                    packets << rest.left(at).toString();
                pos += at + m_stop.size();
                m_state = State::WaitingStart;
                continue;
            }
            if (at > MaxPacket || rest.size() >= MaxPacket + m_stop.size()) {
                pos += MaxPacket + 1;
                m_state = m_start.isEmpty() ? State::Discarding : State::WaitingStart;
                continue;
            }
            m_scanned = qMax<qsizetype>(0, rest.size() - (m_stop.size() - 1));
            break;
        }
        // Discarding an overlong packet up to its stop text.
        const qsizetype at = rest.indexOf(m_stop);
        if (at < 0) {
            pos += qMax<qsizetype>(0, rest.size() - (m_stop.size() - 1));
            break;
        }
        pos += at + m_stop.size();
        m_state = State::WaitingStart;
    }
    m_held.remove(0, pos);
    return packets;
}
