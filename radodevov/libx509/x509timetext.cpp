// Content texts of X509time: UTCTime YYMMDDhhmm[ss](Z|+hhmm|-hhmm) and
// GeneralizedTime YYYYMMDDhhmmss[(.|,)f...][Z|+hhmm|-hhmm].

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "libutils/src/vidid.h"
#include "libx509/x509time.h"
#include "libx509/x509timecivil.h"

namespace {

// The fields a parser fills before they are handed to the target.
struct ParsedTime {
    // hasSeconds starts true because parseGeneralizedTime() requires seconds and does not set it;
    // parseUTCTime() sets it from the text.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool hasSeconds = true, hasFraction = false, isUtc = false, hasOffset = false;
    int offsetHours = 0, offsetMinutes = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at `p` within [low, high].
bool twoDigits(const char *p, int low, int high, int &value) {
    // The second character is read only when the first is a digit, so a terminating NUL stops the
    // read.
    if (!isDigit(p[0]) || !isDigit(p[1])) return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return value >= low && value <= high;
}

// Month, day (within the month of `t.year`), hour and minute at `p`.
bool dateAndTime(const char *p, ParsedTime &t) {
    // The order matters: the month must have passed its range check before monthLength() indexes a
    // table with it, and the caller must have set t.year. For 2023, 0229 is refused because
    // February has 28 days.
    return twoDigits(p, 1, 12, t.month) && twoDigits(p + 2, 1, x509civil::monthLength(t.year, t.month), t.day) &&
           twoDigits(p + 4, 0, 23, t.hour) && twoDigits(p + 6, 0, 59, t.minute);
}

// "Z" ending the text, or +hhmm / -hhmm ending it; `p` is the zone's start.
bool zone(const char *p, const char *end, ParsedTime &t) {
    if (end - p == 1 && *p == 'Z') {
        t.isUtc = true;
        return true;
    }
    // Exactly five characters must remain, so text after the zone makes the parse fail.
    if (end - p != 5 || (*p != '+' && *p != '-')) return false;
    if (!twoDigits(p + 1, 0, 23, t.offsetHours) || !twoDigits(p + 3, 0, 59, t.offsetMinutes)) return false;
    // The sign goes on both fields: -0530 becomes -5 and -30, and -0030 becomes 0 and -30, which
    // contentText() can still write with a minus.
    if (*p == '-') {
        t.offsetHours = -t.offsetHours;
        t.offsetMinutes = -t.offsetMinutes;
    }
    t.hasOffset = true;
    return true;
}

// A negative length means NUL-terminated text; its measured length is capped at the largest int.
int textLength(const char *text, int length) {
    if (length >= 0) return length;
    const std::size_t n = std::strlen(text);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// The parsers call this after the whole text is accepted, so a failed parse leaves the target as
// it was.
void store(const ParsedTime &t, X509time &target) {
    target.year = t.year;
    target.month = t.month;
    target.day = t.day;
    target.hour = t.hour;
    target.minute = t.minute;
    target.second = t.second;
    target.fraction = t.fraction;
    target.fractionDigits = t.fractionDigits;
    target.hasSeconds = t.hasSeconds;
    target.hasFraction = t.hasFraction;
    target.isUtc = t.isUtc;
    target.hasOffset = t.hasOffset;
    target.offsetHours = t.offsetHours;
    target.offsetMinutes = t.offsetMinutes;
}

// The format takes the precision first and then the value. Precision is a minimum number of
// digits: 5 with precision 2 gives 05, while a longer number is written in full.
void appendFormatted(std::string &out, const char *format, std::int64_t value, int precision) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, format, precision, value);
    // snprintf returns the length it needed without the NUL, so 32 or more means that the text was
    // cut and a second pass needs a larger buffer.
    if (n < static_cast<int>(sizeof buffer)) {
        out.append(buffer, n);
        return;
    }
    std::string wide(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(wide.data(), wide.size(), format, precision, value);
    out.append(wide.data(), n);
}

void appendNumber(std::string &out, std::int64_t value, int digits) { appendFormatted(out, "%.*" PRId64, value, digits); }

}  // namespace

// Returns the number of characters taken, or 0 when the text is refused. A null target only checks
// the text.
int X509time::parseUTCTime(const char *text, int length, X509time *target) {
    if (!text) return 0;
    const int n = textLength(text, length);
    // The shortest form is YYMMDDhhmmZ with 11 characters, the longest YYMMDDhhmmss+hhmm with 17.
    // The minimum also covers the fixed reads up to text[10].
    if (n < 11 || n > 17) return 0;
    ParsedTime t;
    int yy = 0;
    if (!twoDigits(text, 0, 99, yy)) return 0;
    // 49 becomes 2049 and 50 becomes 1950. The year must be set before dateAndTime() checks the
    // day.
    t.year = yy < 50 ? 2000 + yy : 1900 + yy;
    if (!dateAndTime(text + 2, t)) return 0;
    const char *p = text + 10;
    // A digit after the minutes starts the seconds; anything else must be the zone.
    t.hasSeconds = isDigit(*p);
    if (t.hasSeconds) {
        if (n < 12 || !twoDigits(p, 0, 59, t.second)) return 0;
        p += 2;
    }
    if (!zone(p, text + n, t)) return 0;
    if (target) store(t, *target);
    return n;
}

int X509time::parseGeneralizedTime(const char *text, int length, X509time *target) {
    if (!text) return 0;
    const int n = textLength(text, length);
    if (n < 14) return 0;
    ParsedTime t;
    int century = 0, yy = 0;
    if (!twoDigits(text, 0, 99, century) || !twoDigits(text + 2, 0, 99, yy)) return 0;
    t.year = century * 100 + yy;
    if (!dateAndTime(text + 4, t) || !twoDigits(text + 12, 0, 99, t.second)) return 0;
    const char *p = text + 14;
    const char *end = text + n;
    if (p < end && (*p == '.' || *p == ',')) {
        ++p;
        while (p < end && isDigit(*p)) {
            // At most ten digits are taken, so the value fits 64 bits. The count keeps leading
            // zeros: .050 is stored as 50 with three digits.
            if (++t.fractionDigits > 10) return 0;
            t.fraction = t.fraction * 10 + (*p++ - '0');
        }
        if (t.fractionDigits == 0) return 0;
        t.hasFraction = true;
    }
    // The zone may be absent here, unlike in UTCTime; isUtc and hasOffset then both stay false.
    if (p < end && !zone(p, end, t)) return 0;
    if (target) store(t, *target);
    return n;
}

// Gives 0 for UTCTime, 1 for GeneralizedTime and -1 for neither. The null target makes both calls
// pure checks.
int X509time::classifyTimeText(const char *text, int length) {
    if (parseUTCTime(text, length, nullptr) > 0) return 0;
    if (parseGeneralizedTime(text, length, nullptr) > 0) return 1;
    return -1;
}

std::string X509time::contentText() const {
    std::string out;
    const std::uint8_t type = form();
    if (type == TAG_UTCT_TIME) {
        for (std::int64_t field : {std::int64_t{year % 100}, std::int64_t{month}, std::int64_t{day},
                                   std::int64_t{hour}, std::int64_t{minute}})
            appendNumber(out, field, 2);
        if (hasSeconds) appendNumber(out, second, 2);
    } else if (type == TAG_GENERAL_TIME) {
        appendNumber(out, year, 4);
        for (std::int64_t field : {std::int64_t{month}, std::int64_t{day}, std::int64_t{hour},
                                   std::int64_t{minute}, std::int64_t{second}})
            appendNumber(out, field, 2);
        // A nonzero fraction is written even without hasFraction. The digit count restores leading
        // zeros: 50 with three digits gives .050.
        if (fraction != 0 || hasFraction) {
            out += '.';
            appendNumber(out, fraction, fractionDigits);
        }
    } else {
        throw VididException("X509time::encode(): invalid type of X509time!!!");
    }
    // isUtc wins over an offset. A UTCTime with neither flag still gets a zone from the offset
    // fields, +0000 when both are zero.
    if (isUtc) {
        out += 'Z';
    } else if (hasOffset || type == TAG_UTCT_TIME) {
        // The sign covers both fields, so that -00mm keeps its minus.
        const bool west = offsetHours < 0 || offsetMinutes < 0;
        out += west ? '-' : '+';
        // Widened before the negation, so the smallest int does not overflow.
        appendNumber(out, offsetHours < 0 ? -std::int64_t{offsetHours} : offsetHours, 2);
        appendNumber(out, offsetMinutes < 0 ? -std::int64_t{offsetMinutes} : offsetMinutes, 2);
    }
    return out;
}

// A null buffer asks for the size. A buffer that is too small gets nothing and the needed size
// comes back negated. No NUL is appended.
int X509time::encode(char *buffer, int size) const {
    const std::string content = contentText();
    const int n = static_cast<int>(content.size());
    if (!buffer) return n;
    if (size < n) return -n;
    std::memcpy(buffer, content.data(), content.size());
    return n;
}
