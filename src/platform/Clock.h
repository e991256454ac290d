#pragma once

#include <QDateTime>

// The local computer's clock; tests put a fixed or shifted clock in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The clock the module uses; never null. setCurrent(nullptr) returns to the system clock.
    static const Clock& current();
    static void setCurrent(const Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
