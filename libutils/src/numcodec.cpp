#include "libutils/src/numcodec.h"

namespace {

template <class T>
T bigEndianValue(const std::uint8_t *bytes, std::int32_t n) {
    T value = 0;
    for (std::int32_t i = 0; bytes && i < n; ++i) value = static_cast<T>(value << 8 | bytes[i]);
    return value;
}

template <class T>
void putBigEndian(T value, std::uint8_t *out) {
    for (int i = sizeof(T) - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<std::uint8_t>(value);
}

void putDigits(int value, int modulus, char *out) {
    value %= modulus;
    if (value < 0) value += modulus;
    for (int i = modulus == 100 ? 1 : 3; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

int digitValue(const char *text, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::uint32_t bigEndianToUInt(const std::uint8_t *bytes, std::int32_t n) { return bigEndianValue<std::uint32_t>(bytes, n); }

std::uint64_t bigEndianToUInt64(const std::uint8_t *bytes, std::int32_t n) {
    return bigEndianValue<std::uint64_t>(bytes, n);
}

void putUInt32BigEndian(std::uint32_t value, std::uint8_t *out) { putBigEndian(value, out); }

void putUInt64BigEndian(std::uint64_t value, std::uint8_t *out) { putBigEndian(value, out); }

const std::uint8_t *skipLeadingZeros(const std::uint8_t *bytes, std::int32_t len, std::int32_t *outLen) {
    if (!bytes || len < 0) {
        if (outLen) *outLen = 0;
        return nullptr;
    }
    std::int32_t i = 0;
    while (i < len && bytes[i] == 0) ++i;
    if (outLen) *outLen = len - i;
    return bytes + i;
}

void twoDigits(int value, char *out) { putDigits(value, 100, out); }

void fourDigits(int value, char *out) { putDigits(value, 10000, out); }

int parseTwoDigits(const char *text) { return digitValue(text, 2); }

int parseFourDigits(const char *text) { return digitValue(text, 4); }

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool isValidDigitDate(const char *text, std::int32_t n) {
    if (!text || n < 8 || n > 16 || n % 2 != 0) return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    const int year = parseFourDigits(text);
    const int month = parseTwoDigits(text + 4);
    const int day = parseTwoDigits(text + 6);
    if (day < 1 || day > daysInMonth(year, month)) return false;
    if (n >= 10 && parseTwoDigits(text + 8) > 23) return false;
    if (n >= 12 && parseTwoDigits(text + 10) > 59) return false;
    if (n >= 14 && parseTwoDigits(text + 12) > 59) return false;
    return true;
}
