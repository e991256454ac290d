#pragma once

#include <QDateTime>

// The modal station opens only while the server's clock and this computer's are at most three
// hours (0.125 day) apart, compared as wall-clock times.
class ServerClockCheck {
public:
    static constexpr qint64 kToleranceMs = 3LL * 60 * 60 * 1000;
    static bool withinTolerance(const QDateTime& server, const QDateTime& local);
    static QString message() { return QStringLiteral("Data/hora do servidor é muito diferente do computador local."); }
};
