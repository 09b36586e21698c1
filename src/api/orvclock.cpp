#include "src/api/orvclock.h"

#include <atomic>
#include <ctime>

namespace {

std::int64_t systemClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::atomic<OrvClock> currentClock{systemClock};

}  // namespace

std::int64_t orvClockNow() { return currentClock.load()(); }

void orvSetClock(OrvClock clock) { currentClock.store(clock ? clock : systemClock); }
