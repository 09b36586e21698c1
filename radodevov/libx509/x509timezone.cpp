// The local time zone of X509time, through the C library (the TZ rules of
// the process). Dates outside 1970-2999 take the rules of 2000.

#include <cerrno>
#include <ctime>

#include "libx509/x509time.h"
#include "libx509/x509timecivil.h"

namespace {

std::int64_t secondsOf(const x509civil::DateTime &t) {
    return x509civil::daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::int64_t secondsOf(const std::tm &tm) {
    return secondsOf(x509civil::DateTime{tm.tm_year + 1900ll, tm.tm_mon + 1ll, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

}  // namespace

// Returns local time minus UTC in seconds. With a zone one hour ahead, local noon is 43200 and its
// instant 39600, giving 3600.
int X509time::localZoneOffset(int year, int month, int day, std::int64_t secondsOfDay, bool fromUtc) {
    x509civil::DateTime t{year, month, day, 0, 0, secondsOfDay};
    x509civil::normalise(t);
    // Tested after normalise(), whose carries can change the year. 2000 is a leap year, so 29
    // February stays valid.
    if (t.year < 1970 || t.year > 2999) t.year = 2000;
    const std::int64_t given = secondsOf(t);

    std::tm tm{};
    if (fromUtc) {
        // localtime_r() need not read TZ itself, so the rules are loaded first.
        tzset();
        const auto instant = static_cast<std::time_t>(given);
        if (!localtime_r(&instant, &tm)) return 0;
        return static_cast<int>(secondsOf(tm) - given);
    }
    tm.tm_year = static_cast<int>(t.year - 1900);
    tm.tm_mon = static_cast<int>(t.month - 1);
    tm.tm_mday = static_cast<int>(t.day);
    tm.tm_hour = static_cast<int>(t.hour);
    tm.tm_min = static_cast<int>(t.minute);
    tm.tm_sec = static_cast<int>(t.second);
    // Lets mktime() decide whether daylight saving time applies.
    tm.tm_isdst = -1;
    // -1 is also a valid instant, one second before 1970, so a cleared errno tells it from
    // failure.
    errno = 0;
    const std::time_t instant = std::mktime(&tm);
    if (instant == static_cast<std::time_t>(-1) && errno != 0) return 0;
    return static_cast<int>(given - static_cast<std::int64_t>(instant));
}
