#include "libutils/src/ansicodec.h"

#include <cstring>

#include "codepage/codepage.h"
#include "libutils/src/codecsize.h"
#include "libutils/src/utfcodec.h"

namespace {

// Windows-1250 bytes 0x80-0xFF; the five undefined ones give U+FFFD.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

std::size_t lengthOf(const char *text, std::int32_t len) {
    return len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
}

using Converter = std::int32_t (*)(const char *, std::int32_t, char *, std::int32_t);

// Asks a converter for the needed length, then converts into `out`.
bool convertToString(Converter convert, const char *text, std::int32_t len, std::string &out) {
    out.clear();
    if (!text || lengthOf(text, len) == 0) return true;
    const std::int32_t needed = convert(text, len, nullptr, 0);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    if (convert(text, len, out.data(), needed) != needed) {
        out.clear();
        return false;
    }
    return true;
}

std::int32_t sizeResult(std::int64_t needed, const void *out, std::int32_t outLen) {
    const std::int32_t size = needed < 0 ? 0 : codecsize::checkedSize(needed);
    return out && size > outLen ? -size : size;
}

}  // namespace

std::int32_t ansiToUtf8(const char *text, std::int32_t len, char *out, std::int32_t outLen) {
    if (!text) return 0;
    const std::size_t n = lengthOf(text, len);
    if (n == 0) return 0;
    const std::int64_t units = orvalis::platform::ansiToUtf16(text, n, nullptr, 0);
    if (units <= 0 || codecsize::checkedSize(units) == 0) return 0;
    codecsize::UnitBuffer wide(static_cast<std::size_t>(units));
    if (!wide.ok(static_cast<std::size_t>(units))) return 0;
    orvalis::platform::ansiToUtf16(text, n, wide.data(), wide.size());
    return utf16ToUtf8(wide.data(), static_cast<std::int32_t>(units), out, outLen);
}

std::int32_t utf8ToAnsi(const char *text, std::int32_t len, char *out, std::int32_t outLen) {
    if (!text || utf8Check(text, len) == 0) return 0;
    const std::int32_t units = utf8ToUtf16(text, len, nullptr, 0);
    if (units <= 0) return 0;
    codecsize::UnitBuffer wide(static_cast<std::size_t>(units));
    if (!wide.ok(static_cast<std::size_t>(units))) return 0;
    utf8ToUtf16(text, len, wide.data(), units);
    const std::int64_t needed = orvalis::platform::utf16ToAnsi(wide.data(), wide.size(), nullptr, 0);
    const std::int32_t result = sizeResult(needed, out, outLen);
    if (out && result > 0) orvalis::platform::utf16ToAnsi(wide.data(), wide.size(), out, static_cast<std::size_t>(result));
    return result;
}

std::int32_t utf16BeToAnsi(const void *bytes, std::int32_t count, char *out, std::int32_t outLen) {
    if (!bytes || count <= 0 || count % 2 != 0) return 0;
    const std::int32_t needed = utf16beToUtf8(bytes, count, nullptr, 0);
    if (needed <= 0) return 0;
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    if (utf16beToUtf8(bytes, count, utf8.data(), needed) != needed) return 0;
    return utf8ToAnsi(utf8.data(), needed, out, outLen);
}

std::int32_t cp1250ToUtf8(const char *text, std::int32_t len, char *out, std::int32_t outLen) {
    if (!text) return 0;
    const std::size_t n = lengthOf(text, len);
    std::int64_t needed = 0;
    std::int64_t written = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const char16_t unit = byte < 0x80 ? byte : kCp1250High[byte - 0x80];
        char encoded[3];
        const std::int32_t size = utf16ToUtf8(&unit, 1, encoded, sizeof encoded);
        if (out && written == needed && written + size <= outLen) {
            std::memcpy(out + written, encoded, static_cast<std::size_t>(size));
            written += size;
        }
        needed += size;
    }
    return sizeResult(needed, out, outLen);
}

bool ansiToUtf8String(const char *text, std::int32_t len, std::string &out) {
    return convertToString(ansiToUtf8, text, len, out);
}

bool utf8ToAnsiString(const char *text, std::int32_t len, std::string &out) {
    return convertToString(utf8ToAnsi, text, len, out);
}
