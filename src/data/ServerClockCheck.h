#pragma once

#include <QDateTime>

// The modal station opens only while the server's clock and this computer's are at most three
// hours (0.125 day) apart, compared as wall-clock times.
class ServerClockCheck {
public:
    static constexpr qint64 kToleranceSeconds = 3LL * 60 * 60;
    // server: read to the whole second, between the local readings localBefore and localAfter.
    // The clocks count as too far apart only when they certainly are: the server's second and the
    // time between the readings give the benefit of the doubt.
    static bool withinTolerance(const QDateTime& server, const QDateTime& localBefore,
                                const QDateTime& localAfter);
    static bool withinTolerance(const QDateTime& server, const QDateTime& local)
    {
        return withinTolerance(server, local, local);
    }
    static QString message()
    {
        return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
    }
};
