/*
 * Converts between UTF-8 and UTF-16, and measures and checks UTF-8. UTF-8 input is read through
 * utf8NextCodePoint, so the functions agree on what is valid. The two basic converters first run
 * over the whole input to find the size, and write in a second run once the output is known to be
 * large enough; a failed call therefore leaves the output untouched. The big-endian and string
 * versions prepare their data and build on these two.
 */
#include "libutils/src/utfcodec.h"

#include <cstring>

#include "libutils/src/codecsize.h"

namespace {

// Both codes are negative, so a test for cp < 0 catches either and no code point can be mistaken
// for one.
constexpr std::int32_t kTruncated = -2;
constexpr std::int32_t kInvalid = -1;

std::size_t lengthOf(const char *text, std::int32_t len) {
    return len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
}

std::size_t unitCount(const char16_t *units, std::int32_t count) {
    if (count >= 0) return static_cast<std::size_t>(count);
    std::size_t n = 0;
    while (units[n]) ++n;
    return n;
}

}  // namespace

std::int32_t utf8NextCodePoint(const std::uint8_t *text, std::size_t n, std::size_t &i) {
    // The caller must make sure that i < n; there is no check before this read.
    const std::uint8_t lead = text[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    std::int32_t cp;
    // Narrowing the second byte is enough to refuse overlong forms, surrogates and values above
    // U+10FFFF, so the finished code point needs no range check.
    std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    // C0 and C1 could only start overlong forms of ASCII characters; like stray continuation bytes
    // they end in the last branch, with i still at the lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        // F0 80 to F0 8F would encode values below U+10000, which have shorter forms.
        if (lead == 0xF0) low = 0x90;
        // F4 90 would already be U+110000.
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kInvalid;
    }
    std::size_t at = i + 1;
    for (int k = 0; k < extra; ++k, ++at) {
        // Here i stays at the lead byte, so a loop that ignored this result would never end.
        if (at >= n) return kTruncated;
        const std::uint8_t c = text[at];
        if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xBF)) {
            i = at;
            return kInvalid;
        }
        // Each continuation byte adds six bits: C5 82 starts with 5 and becomes 5 * 64 + 2 =
        // 0x142, the letter "ł".
        cp = cp << 6 | (c & 0x3F);
    }
    i = at;
    return cp;
}

std::int32_t utf8Length(const char *text, std::int32_t len) {
    if (!text) return 0;
    const std::size_t n = lengthOf(text, len);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text);
    std::int64_t points = 0;
    for (std::size_t i = 0; i < n; ++points) {
        const std::int32_t cp = utf8NextCodePoint(bytes, n, i);
        // The complement keeps an error at index 0 (-1) apart from the length 0 of an empty text;
        // an error at index 3 gives -4.
        if (cp == kTruncated) return ~static_cast<std::int32_t>(n);
        if (cp == kInvalid) return ~static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(points);
}

int utf8Check(const char *text, std::int32_t len) {
    if (!text) return 1;
    const std::size_t n = lengthOf(text, len);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text);
    int result = 1;
    for (std::size_t i = 0; i < n;) {
        const std::int32_t cp = utf8NextCodePoint(bytes, n, i);
        if (cp < 0) return 0;
        if (cp >= 0x80) result = 2;
    }
    return result;
}

std::int32_t utf8ToUtf16(const char *text, std::int32_t len, char16_t *out, std::int32_t outCount) {
    if (!text) return 0;
    const std::size_t n = lengthOf(text, len);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text);
    std::int64_t units = 0;
    // Code points above U+FFFF are refused, so one code point is always one unit and no surrogate
    // pairs have to be counted.
    for (std::size_t i = 0; i < n; ++units) {
        const std::int32_t cp = utf8NextCodePoint(bytes, n, i);
        if (cp < 0 || cp > 0xFFFF) return 0;
    }
    const std::int32_t needed = codecsize::checkedSize(units);
    if (!out || needed <= 0) return needed;
    if (needed > outCount) return -needed;
    std::int32_t written = 0;
    // The first pass accepted these same bytes, so the results are not checked again.
    for (std::size_t i = 0; i < n;) out[written++] = static_cast<char16_t>(utf8NextCodePoint(bytes, n, i));
    return needed;
}

std::int32_t utf16ToUtf8(const char16_t *units, std::int32_t count, char *out, std::int32_t outLen) {
    if (!units) return 0;
    const std::size_t n = unitCount(units, count);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    const std::int32_t needed = codecsize::checkedSize(total);
    if (!out || needed <= 0) return needed;
    if (needed > outLen) return -needed;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = units[i];
        // The size pass uses the same limits, 0x80 and 0x800; if they differed, the writes could
        // run past the checked length. For 0x142 the two-byte branch writes C5 82.
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *out++ = static_cast<char>(0xC0 | u >> 6);
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | u >> 12);
            *out++ = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return needed;
}

std::int32_t utf16beToUtf8(const void *bytes, std::int32_t count, char *out, std::int32_t outLen) {
    if (!bytes) return 0;
    const auto *in = static_cast<const std::uint8_t *>(bytes);
    std::size_t n;
    if (count < 0) {
        // The search goes unit by unit, so the zero byte in 00 41 does not end the text.
        n = 0;
        while (in[n] || in[n + 1]) n += 2;
    } else {
        if (count == 0 || count % 2 != 0) return 0;
        n = static_cast<std::size_t>(count);
    }
    codecsize::UnitBuffer units(n / 2);
    if (!units.ok(n / 2)) return 0;
    for (std::size_t i = 0; i < n / 2; ++i)
        units.data()[i] = static_cast<char16_t>(in[2 * i] << 8 | in[2 * i + 1]);
    // The count is passed explicitly, so zero units inside a text of given length are converted
    // too.
    return utf16ToUtf8(units.data(), static_cast<std::int32_t>(n / 2), out, outLen);
}

bool utf8ToWide(const char *text, std::int32_t len, std::u16string &out) {
    out.clear();
    // Empty input is settled first because utf8ToUtf16 answers 0 both for it and for invalid text;
    // afterwards 0 can be treated as failure.
    if (!text || (len < 0 ? *text == '\0' : len == 0)) return true;
    const std::int32_t needed = utf8ToUtf16(text, len, nullptr, 0);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    return utf8ToUtf16(text, len, out.data(), needed) == needed;
}
