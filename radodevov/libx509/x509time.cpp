#include "libx509/x509time.h"

#include <string>

#include "libasn/asngent.h"
#include "libutils/src/vidid.h"
#include "libx509/x509timecivil.h"

namespace {

bool isUniversal(std::uint8_t tag) { return (tag & 0xC0) == 0; }

int threeWay(std::int64_t a, std::int64_t b) { return (a > b) - (a < b); }

// Scales a fraction by 10 per digit from `digits` up to `target` (saturating).
std::int64_t scaleFraction(std::int64_t fraction, int digits, int target) {
    for (; digits < target && fraction <= INT64_MAX / 10 && fraction >= INT64_MIN / 10; ++digits) fraction *= 10;
    return fraction;
}

// The first difference among the first `count` of year, month, day, hour,
// minute and second.
int compareFields(const X509time &a, const X509time &b, int count) {
    const std::int32_t X509time::*const fields[] = {&X509time::year, &X509time::month, &X509time::day,
                                                     &X509time::hour, &X509time::minute, &X509time::second};
    for (int i = 0; i < count; ++i)
        if (a.*fields[i] != b.*fields[i]) return threeWay(a.*fields[i], b.*fields[i]);
    return 0;
}

// Years 0-99 are two-digit years: below 50 in 2000-2049, else 1950-1999.
std::int64_t expandYear(std::int64_t year) {
    if (year < 0 || year >= 100) return year;
    return year + (year < 50 ? 2000 : 1900);
}

}  // namespace

X509time::X509time(std::uint8_t t) : ASNobject(t == 0 ? TAG_UTCT_TIME : t) {
    if (isUniversal(tag)) VIDID_ASSERT(tag == TAG_UTCT_TIME || tag == TAG_GENERAL_TIME);
    timeType = isUniversal(tag) ? tag : TAG_UTCT_TIME;
}

X509time::X509time(const X509time &other) : ASNobject(other.tag) { copyFields(other); }

X509time &X509time::operator=(const X509time &other) {
    if (this != &other) copyFields(other);
    return *this;
}

X509time::~X509time() = default;

void X509time::copyFields(const X509time &other) {
    std::uint8_t type = other.form();
    if (type == 0) {
        type = TAG_UTCT_TIME;
        tag = TAG_ANY;
        flags |= ASN_FLAG_CONTEXT;
    }
    setForm(type);
    year = other.year;
    month = other.month;
    day = other.day;
    hour = other.hour;
    minute = other.minute;
    second = other.second;
    fraction = other.fraction;
    fractionDigits = other.fractionDigits;
    offsetHours = other.offsetHours;
    offsetMinutes = other.offsetMinutes;
    hasSeconds = other.hasSeconds;
    hasFraction = other.hasFraction;
    isUtc = other.isUtc;
    hasOffset = other.hasOffset;
}

std::uint8_t X509time::form() const {
    if (isUniversal(tag) && (tag == TAG_UTCT_TIME || tag == TAG_GENERAL_TIME)) return tag;
    if (timeType == TAG_UTCT_TIME || timeType == TAG_GENERAL_TIME) return timeType;
    return 0;
}

int X509time::isGeneralized() const {
    const std::uint8_t type = form();
    return type == TAG_GENERAL_TIME ? 1 : type == TAG_UTCT_TIME ? 0 : -1;
}

void X509time::setForm(std::uint8_t type) {
    timeType = type;
    if (isUniversal(tag)) tag = type;
}

void X509time::applyFormRule() {
    if (year < 1950 || year >= 2050) setForm(TAG_GENERAL_TIME);
}

void X509time::clear() {
    year = month = day = hour = minute = second = 0;
    fraction = 0;
    fractionDigits = offsetHours = offsetMinutes = 0;
    hasSeconds = true;
    hasFraction = false;
    isUtc = true;
    hasOffset = false;
}

void X509time::updateText() {}

void X509time::setOffset(int seconds) {
    const int minutes = seconds / 60;
    offsetHours = minutes / 60;
    offsetMinutes = minutes % 60;
    hasOffset = true;
    isUtc = false;
}

void X509time::setFields(int y, int mo, int d, int h, int mi, int s, int tenths, bool utc) {
    clear();
    year = static_cast<std::int32_t>(expandYear(y));
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
    if (tenths != 0) {
        fraction = tenths;
        fractionDigits = 1;
        hasFraction = true;
    }
    if (!utc) setOffset(localZoneOffset(year, month, day, std::int64_t{h} * 3600 + std::int64_t{mi} * 60 + s, false));
    applyFormRule();
}

bool X509time::setCivil(std::int64_t seconds) {
    const std::int64_t days = x509civil::floorDiv(seconds, 86400);
    if (4 * days > 0x2DA7FFFFFFCll) return false;
    const std::int64_t secondsOfDay = x509civil::floorMod(seconds, 86400);
    x509civil::DateTime t{0, 0, 0, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60};
    x509civil::civilFromDays(days, t.year, t.month, t.day);
    if (t.year < -0x7FFFFFFFll) return false;
    t.year = expandYear(t.year);
    return setDateTime(t);
}

void X509time::setSeconds(std::int64_t seconds, bool utc) {
    clear();
    bool inRange = setCivil(seconds);
    int offset = 0;
    if (inRange && !utc) {
        offset = localZoneOffset(year, month, day, std::int64_t{hour} * 3600 + minute * 60 + second, true) / 60 * 60;
        inRange = setCivil(seconds + offset);
    }
    if (!inRange) {
        // A state that isValid refuses.
        clear();
        year = 2000;
        second = 1;
        return;
    }
    if (!utc) setOffset(offset);
    applyFormRule();
}

void X509time::setNow(bool utc) { setSeconds(static_cast<std::int64_t>(std::time(nullptr)), utc); }

void X509time::setFromGeneralizedTime(const ASNgenTime &t) {
    setForm(TAG_GENERAL_TIME);
    clear();
    year = t.year;
    month = t.month;
    day = t.day;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    if (t.zoneHours != 0 || t.zoneMinutes != 0) {
        isUtc = false;
        hasOffset = true;
        offsetHours = t.zoneHours;
        offsetMinutes = t.zoneMinutes;
    }
    if (t.fractionPresent) {
        fraction = t.fraction;
        fractionDigits = t.fractionDigits;
        hasFraction = true;
    }
}

x509civil::DateTime X509time::dateTime() const { return {year, month, day, hour, minute, second}; }

bool X509time::setDateTime(const x509civil::DateTime &t) {
    if (t.year < INT32_MIN || t.year > INT32_MAX) return false;
    year = static_cast<std::int32_t>(t.year);
    month = static_cast<std::int32_t>(t.month);
    day = static_cast<std::int32_t>(t.day);
    hour = static_cast<std::int32_t>(t.hour);
    minute = static_cast<std::int32_t>(t.minute);
    second = static_cast<std::int32_t>(t.second);
    return true;
}

int X509time::zoneOffset() const { return zoneOffsetAt(dateTime()); }

int X509time::zoneOffsetAt(const x509civil::DateTime &t) const {
    if (isUtc) return 0;
    if (!hasOffset && form() != TAG_UTCT_TIME) {
        // Zone rules outside 1970-2999 are those of 2000 anyway.
        const bool fits = t.year >= 1970 && t.year <= 2999;
        return localZoneOffset(fits ? static_cast<int>(t.year) : 2000, static_cast<int>(t.month),
                               static_cast<int>(t.day), t.hour * 3600 + t.minute * 60 + t.second, false);
    }
    return static_cast<int>(std::int64_t{offsetHours} * 3600 + std::int64_t{offsetMinutes} * 60);
}

void X509time::toUTC() {
    x509civil::DateTime t = dateTime();
    if (!isUtc) {
        const std::int64_t offset = zoneOffset();
        t.hour -= offset / 3600;
        t.minute -= offset % 3600 / 60;
        t.second -= offset % 60;
    }
    offsetHours = offsetMinutes = 0;
    isUtc = true;
    hasOffset = false;

    switch (form()) {
        case TAG_UTCT_TIME:
            if (!hasSeconds) t.second = 0;
            hasSeconds = true;
            fraction = 0;
            fractionDigits = 0;
            hasFraction = false;
            break;
        case TAG_GENERAL_TIME:
            while (fractionDigits > 0 && fraction % 10 == 0) {
                fraction /= 10;
                --fractionDigits;
            }
            if (fraction == 0) {
                hasFraction = false;
                fractionDigits = 0;
            }
            break;
        default:
            fractionDigits = 0;
            hasSeconds = true;
            break;
    }
    x509civil::normalise(t);
    setDateTime(t);
}

int X509time::compare(const X509time &other) const {
    X509time a(*this), b(other);
    a.toUTC();
    b.toUTC();
    if (const int fields = compareFields(a, b, 6)) return fields;
    if (a.form() == TAG_UTCT_TIME && b.form() == TAG_UTCT_TIME) return 0;
    if (!a.hasFraction && !b.hasFraction) return 0;
    // The fraction with fewer digits is scaled to the other's digit count.
    return threeWay(scaleFraction(a.fraction, a.fractionDigits, b.fractionDigits),
                    scaleFraction(b.fraction, b.fractionDigits, a.fractionDigits));
}

int X509time::compareWithTimeT(std::int64_t t) const {
    const std::int64_t mine = toTimeT(true);
    if (mine != INVALID_TIME_T) return threeWay(mine, t);

    X509time a(*this), b;
    b.setSeconds(t, true);
    a.toUTC();
    b.toUTC();
    const bool withSeconds = a.form() == TAG_UTCT_TIME && b.form() == TAG_UTCT_TIME && a.hasSeconds && b.hasSeconds;
    return compareFields(a, b, withSeconds ? 6 : 5);
}

std::int64_t X509time::toTimeT(bool normaliseFirst) const {
    x509civil::DateTime t = dateTime();
    if (normaliseFirst) x509civil::normalise(t);
    else if (!isValid(true)) return INVALID_TIME_T;
    if (t.year < 1970 || t.year > 5875200) return INVALID_TIME_T;
    const std::int32_t days = daysSinceEpoch(static_cast<int>(t.year), static_cast<int>(t.month),
                                             static_cast<int>(t.day), nullptr, nullptr, false);
    if (days == INVALID_DAYS) return INVALID_TIME_T;
    const std::int64_t result = std::int64_t{days} * 86400 + t.hour * 3600 + t.minute * 60 + t.second - zoneOffsetAt(t);
    return result < 0 ? INVALID_TIME_T : result;
}

bool X509time::isValid(bool strict) const {
    if (month < 1 || month > 12) return false;
    if (day < 1 || day > x509civil::monthLength(year, month)) return false;
    if (strict && (year < 0 || year > 9999)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    const std::uint8_t type = form();
    if ((type == TAG_UTCT_TIME || hasSeconds) && (second < 0 || second > 59)) return false;
    if (strict && type == TAG_UTCT_TIME && (year < 1950 || year > 2049)) return false;
    if (hasOffset) {
        if (offsetHours < -12 || offsetHours > 14 || offsetMinutes < -59 || offsetMinutes > 59) return false;
        if ((offsetHours > 0 && offsetMinutes < 0) || (offsetHours < 0 && offsetMinutes > 0)) return false;
    }
    if (type != TAG_UTCT_TIME && (fractionDigits > 9 || fraction < 0)) return false;
    return true;
}

std::int32_t X509time::daysSinceEpoch(int y, int mo, int d, int *weekday, int *dayOfYear, bool normaliseFirst) {
    x509civil::DateTime t{y, mo, d, 0, 0, 0};
    if (normaliseFirst) {
        x509civil::normalise(t);
    } else if (mo < 1 || mo > 12 || d < 1 || d > x509civil::monthLength(y, mo)) {
        return INVALID_DAYS;
    }
    if (t.year < -5875200 || t.year > 5875200) return INVALID_DAYS;
    const std::int64_t days = x509civil::daysFromCivil(t.year, t.month, t.day);
    if (weekday) *weekday = static_cast<int>(x509civil::floorMod(days + 4, 7));
    if (dayOfYear) *dayOfYear = static_cast<int>(days - x509civil::daysFromCivil(t.year, 1, 1) + 1);
    return static_cast<std::int32_t>(days);
}

bool X509time::isLeapYear(int y) { return x509civil::isLeapYear(y); }

int X509time::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    const std::uint8_t original = tag;
    // A universal time takes either form: any tag is let through the header
    // and read_contents keeps only 23 and 24.
    if (isUniversal(tag)) tag = TAG_ANY;
    readTagRule = original;
    const int result = ASNobject::read(in, maxLength, readFlags);
    readTagRule = 0;
    if (result <= 0) tag = original;
    return result;
}

int X509time::read_contents(GenericFile &in, int length) {
    if (readTagRule != 0 && readTagRule != TAG_ANY) {
        const bool accepted = isUniversal(readTagRule) ? tag == TAG_UTCT_TIME || tag == TAG_GENERAL_TIME
                                                       : tag == readTagRule;
        if (!accepted) return 0;
    }
    if (length < 0 || length > 128) return 0;
    char text[128];
    int got = 0;
    if (in.Read(length, text, &got) != 0 || got != length) return EASN_FILE;
    const bool parsed = form() == TAG_UTCT_TIME ? parseUTCTime(text, length, this) > 0
                                               : parseGeneralizedTime(text, length, this) > 0;
    return parsed ? 1 : 0;
}

int X509time::write_contents(GenericFile &out) {
    const std::string content = contentText();
    return out.Write(static_cast<int>(content.size()), content.data()) == 0 ? 1 : EASN_FILE;
}

int X509time::lenOfBody() { return static_cast<int>(contentText().size()); }

std::uint8_t X509time::defaultTag() { return timeType; }

void X509time::hashContents(LaHash *hash) {
    const std::string content = contentText();
    hashBytes(reinterpret_cast<const std::uint8_t *>(content.data()), static_cast<int>(content.size()), hash);
}
