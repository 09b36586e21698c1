#pragma once

// Gregorian calendar arithmetic of X509time in 64 bits (internal).

#include <cstdint>

namespace x509civil {

struct DateTime {
    std::int64_t year, month, day, hour, minute, second;
};

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
inline std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

bool isLeapYear(std::int64_t year);
int monthLength(std::int64_t year, std::int64_t month);
// Days from 1970-01-01 of a date with month 1-12 (the day may lie outside
// the month: it counts on from the first).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
// The date of a day count.
void civilFromDays(std::int64_t days, std::int64_t &year, std::int64_t &month, std::int64_t &day);
// Carries seconds into minutes, hours, days, and months into years, then
// days through the month lengths. The year stays well inside 64 bits for
// any 32-bit field values.
void normalise(DateTime &t);

}  // namespace x509civil
