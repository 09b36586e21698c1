#pragma once

// The clock of the engine's PIN cache: seconds since 1970. Tests replace it.

#include <cstdint>

using OrvClock = std::int64_t (*)();

std::int64_t orvClockNow();
// A null clock restores the system clock.
void orvSetClock(OrvClock clock);
