#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Cuts a stream of received text into packets: the text between a start text and a stop text,
// both excluded; nothing between them is no packet (a stray CR must not reach the command
// dispatcher). With an empty start text every character belongs to a packet. A packet whose
// stop text does not begin within MaxPacket characters is discarded whole: with an empty start
// text up to and including the next stop text, otherwise up to the next start text. The result
// does not depend on how the stream is cut into arrivals (for a non-empty stop text), and at
// most MaxPacket + stop text length characters are ever held.
class PacketSplitter {
public:
    static constexpr qsizetype MaxPacket = 1024;

    const QString& startText() const { return m_start; }
    const QString& stopText() const { return m_stop; }
    // Changing either text drops what is held.
    void setStartText(const QString& text);
    // An empty stop text makes each arrival (after the start text) a packet of its own.
    void setStopText(const QString& text);

    // Drops the held text; the next character waits for the start text again.
    void reset();

    // Takes the next arrival and returns the packets it completes, in order.
    QStringList feed(QStringView text);

    qsizetype heldSize() const { return m_held.size(); }

private:
    enum class State { WaitingStart, InPacket, Discarding };

    QString m_start;
    QString m_stop;
    QString m_held;
    State m_state = State::WaitingStart;
    qsizetype m_scanned = 0; // characters of the held packet known not to begin the stop text
};
