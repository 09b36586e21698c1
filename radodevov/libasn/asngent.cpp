#include "libasn/asngent.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "libutils/src/vidid.h"

namespace {

// The longest text read: fourteen digits, a fraction and a zone.
constexpr int kMinText = 14;
constexpr int kMaxText = 50;
// Fraction digits that fit the 32-bit fraction value.
constexpr int kMaxFractionDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `count` digits at `text` as a number, or -1 when one is no digit.
int digits(const char *text, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (!isDigit(text[i])) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

bool inRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

ASNgenTime::ASNgenTime(std::uint8_t t) : ASNobject(t < 0x40 ? TAG_GENERAL_TIME : t) {}

ASNgenTime::ASNgenTime(const ASNgenTime &other) : ASNobject(0) {
    flags = 0;
    copyValue(other);
}

std::uint8_t ASNgenTime::defaultTag() { return TAG_GENERAL_TIME; }

void ASNgenTime::clear() {
    year = month = day = hour = minute = second = 0;
    fraction = 0;
    fractionDigits = 1;
    fractionPresent = false;
    zoneHours = zoneMinutes = 0;
}

int ASNgenTime::read_contents(GenericFile &in, int n) {
    fraction = 0;
    fractionDigits = 1;
    fractionPresent = false;
    zoneHours = zoneMinutes = 0;
    if (n < kMinText || n > kMaxText) return 0;
    char text[kMaxText];
    int got = 0;
    if (in.Read(n, text, &got) != 0) return EASN_FILE;
    if (got < n) return 0;
    return parse(text, n);
}

int ASNgenTime::parse(const char *text, int n) {
    const int y = digits(text, 4), mo = digits(text + 4, 2), d = digits(text + 6, 2);
    const int h = digits(text + 8, 2), mi = digits(text + 10, 2), s = digits(text + 12, 2);
    if (y < 0 || s < 0 || !inRange(mo, 1, 12) || !inRange(d, 1, 31) || !inRange(h, 0, 23) || !inRange(mi, 0, 59))
        return 0;
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
    int value = 0;
    int count = 0;
    for (int i = kMinText; i < n; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (fractionPresent || i == n - 1) return 0;
            fractionPresent = true;
        } else if (isDigit(c)) {
            if (++count > kMaxFractionDigits) return 0;
            value = value * 10 + (c - '0');
        } else if (c == 'Z') {
            if (i != n - 1) return 0;
            break;
        } else if (c == '+' || c == '-') {
            if (n - i != 5) return 0;
            const int zh = digits(text + i + 1, 2), zm = digits(text + i + 3, 2);
            if (!inRange(zh, 0, 23) || !inRange(zm, 0, 59)) return 0;
            zoneHours = c == '-' ? -zh : zh;
            zoneMinutes = c == '-' ? -zm : zm;
            break;
        } else {
            return 0;
        }
    }
    fraction = value;
    fractionDigits = count > 0 ? count : 1;
    return 1;
}

std::string ASNgenTime::fractionText() const {
    if (!fractionPresent) return "0";
    char digitsText[16];
    std::snprintf(digitsText, sizeof digitsText, "%.1ld", static_cast<long>(fraction));
    std::string text(digitsText);
    if (static_cast<int>(text.size()) < fractionDigits) text.insert(0, fractionDigits - text.size(), '0');
    return text;
}

std::string ASNgenTime::textForm() const {
    char zone[32] = "Z";
    if (zoneHours != 0 || zoneMinutes != 0)
        std::snprintf(zone, sizeof zone, "%c%.2d%.2d", (zoneHours < 0 || zoneMinutes < 0) ? '-' : '+',
                      zoneHours < 0 ? -zoneHours : zoneHours, zoneMinutes < 0 ? -zoneMinutes : zoneMinutes);
    std::string fractionPart;
    if (fractionPresent) fractionPart.append(1, '.').append(fractionText());
    char text[128];
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d%.2d%.2d%.2d%s%s", year, month, day, hour, minute, second,
                  fractionPart.c_str(), zone);
    return text;
}

void ASNgenTime::format(char *buffer) const {
    const std::string text = textForm();
    const std::size_t n = text.size() < TEXT_SIZE ? text.size() : TEXT_SIZE - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The length of the text written (14, a fraction, Z or a zone for valid values).
int ASNgenTime::lenOfBody() { return static_cast<int>(textForm().size()); }

int ASNgenTime::write_contents(GenericFile &out) {
    const std::string text = textForm();
    return out.Write(static_cast<int>(text.size()), text.data()) == 0 ? 1 : EASN_FILE;
}

void ASNgenTime::hashContents(LaHash *hash) {
    const std::string text = textForm();
    hashBytes(reinterpret_cast<const std::uint8_t *>(text.data()), static_cast<int>(text.size()), hash);
}

int ASNgenTime::setTime(int y, int mo, int d, int h, int mi, int s, int fractionValue, int digitCount) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (y >= 0 && y < 100) y += y >= 50 ? 1900 : 2000;
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
    fractionPresent = fractionValue >= 0 && digitCount > 0;
    fraction = fractionPresent ? fractionValue : 0;
    fractionDigits = fractionPresent ? digitCount : 1;
    zoneHours = zoneMinutes = 0;
    return 1;
}

void ASNgenTime::setNow() {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    setTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

void ASNgenTime::copyValue(const ASNgenTime &other) {
    year = other.year;
    month = other.month;
    day = other.day;
    hour = other.hour;
    minute = other.minute;
    second = other.second;
    fraction = other.fraction;
    fractionDigits = other.fractionDigits;
    fractionPresent = other.fractionPresent;
    zoneHours = other.zoneHours;
    zoneMinutes = other.zoneMinutes;
}

int ASNgenTime::compare(const ASNgenTime &other) const {
    const std::int32_t mine[] = {year, month, day, hour, minute, second};
    const std::int32_t theirs[] = {other.year, other.month, other.day, other.hour, other.minute, other.second};
    for (int i = 0; i < 6; ++i)
        if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
    // Fractions brought to one digit count compare as digit texts.
    std::string a = fractionText(), b = other.fractionText();
    const std::size_t width = a.size() > b.size() ? a.size() : b.size();
    a.append(width - a.size(), '0');
    b.append(width - b.size(), '0');
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool ASNgenTime::equals(const ASNgenTime &other) const { return compare(other) == 0; }

bool ASNgenTime::lessThan(const ASNgenTime &other) const { return compare(other) < 0; }
