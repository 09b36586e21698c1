#pragma once

// The engine's clock: seconds since 1970, and the waits of its retries.
// Tests replace both.

#include <cstdint>

class ASNgenTime;

using OrvClock = std::int64_t (*)();
using OrvWait = void (*)(std::int32_t milliseconds);

std::int64_t orvClockNow();
// `time` := the clock's current UTC time in whole seconds.
void setClockNow(ASNgenTime &time);
// A null clock restores the system clock.
void orvSetClock(OrvClock clock);

// Blocks the calling thread for `milliseconds`.
void orvClockWait(std::int32_t milliseconds);
// A null wait restores the sleeping one.
void orvSetClockWait(OrvWait wait);
