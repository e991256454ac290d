/*
 * Keeps an unowned pointer to the current clock, so one given to setCurrent must outlive its use.
 */
#include "platform/Clock.h"

namespace {
const SystemClock systemClock;
const Clock* currentClock = &systemClock;
} // namespace

const Clock& Clock::current()
{
    return *currentClock;
}

void Clock::setCurrent(const Clock* clock)
{
    currentClock = clock ? clock : &systemClock;
}
