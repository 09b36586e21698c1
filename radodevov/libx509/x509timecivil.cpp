/*
 * Converts Gregorian dates to day counts and back, and brings out-of-range date fields into range.
 * normalise() carries each field upwards, and when the day falls outside its month it goes through
 * daysFromCivil() and civilFromDays(). The code keeps no state.
 */
#include "libx509/x509timecivil.h"

namespace x509civil {

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(std::int64_t year, std::int64_t month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[month - 1];
}

// Eras of 400 years (146097 days) counted from 0000-03-01.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // January and February count as the last months of the previous year, so a leap day ends its
    // year.
    year -= month <= 2;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31, May 61.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t &year, std::int64_t &month, std::int64_t &day) {
    days += 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing: the last day, 146096, gives 145999 / 365 = 399, not
    // 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = yearOfEra + era * 400 + (month <= 2);
}

void normalise(DateTime &t) {
    t.minute += floorDiv(t.second, 60);
    t.second = floorMod(t.second, 60);
    t.hour += floorDiv(t.minute, 60);
    t.minute = floorMod(t.minute, 60);
    t.day += floorDiv(t.hour, 24);
    t.hour = floorMod(t.hour, 24);
    // Must precede the day check, since monthLength() indexes its table by month.
    t.year += floorDiv(t.month - 1, 12);
    t.month = floorMod(t.month - 1, 12) + 1;
    if (t.day < 1 || t.day > monthLength(t.year, t.month))
        civilFromDays(daysFromCivil(t.year, t.month, 1) + t.day - 1, t.year, t.month, t.day);
}

}  // namespace x509civil
