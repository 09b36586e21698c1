#include "src/core/orvclock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "libasn/asngent.h"

namespace {

std::int64_t systemClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

void sleepingWait(std::int32_t milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::atomic<OrvClock> currentClock{systemClock};
std::atomic<OrvWait> currentWait{sleepingWait};

}  // namespace

std::int64_t orvClockNow() { return currentClock.load()(); }

void setClockNow(ASNgenTime &time) {
    const std::time_t now = static_cast<std::time_t>(orvClockNow());
    std::tm fields{};
    gmtime_r(&now, &fields);
    time.setTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                 fields.tm_sec);
}

void orvSetClock(OrvClock clock) { currentClock.store(clock ? clock : systemClock); }

void orvClockWait(std::int32_t milliseconds) { currentWait.load()(milliseconds); }

void orvSetClockWait(OrvWait wait) { currentWait.store(wait ? wait : sleepingWait); }
