#include "data/ServerClockCheck.h"

namespace {
qint64 wallClockSeconds(const QDateTime& value)
{
    // Both sides are read as plain date and time, whatever zone they were tagged with, in whole
    // seconds as the server gives them.
    return QDateTime(value.date(), value.time(), Qt::UTC).toSecsSinceEpoch();
}
} // namespace

bool ServerClockCheck::withinTolerance(const QDateTime& server, const QDateTime& localBefore,
                                       const QDateTime& localAfter)
{
    const qint64 at = wallClockSeconds(server);
    // The least the server can be ahead, and the least it can be behind.
    const qint64 ahead = at - wallClockSeconds(localAfter);
    const qint64 behind = wallClockSeconds(localBefore) - at;
    return ahead <= kToleranceSeconds && behind <= kToleranceSeconds;
}
