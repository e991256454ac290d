#include "data/ServerClockCheck.h"


namespace {
qint64 wallClockMs(const QDateTime& value)
{
    // Both sides are read as plain date and time, whatever zone they were tagged with.
    return QDateTime(value.date(), value.time(), Qt::UTC).toMSecsSinceEpoch();
}
} // namespace

bool ServerClockCheck::withinTolerance(const QDateTime& server, const QDateTime& local)
{
    const qint64 difference = wallClockMs(server) - wallClockMs(local);
    return difference <= kToleranceMs && difference >= -kToleranceMs;
}
