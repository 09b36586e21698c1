#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"

#include <cctype>
#include <cstring>
#include <string>

#include "libutils/src/base64.h"
#include "libutils/src/hexcodec.h"

namespace {

bool equalsIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Removes `prefix` (compared exactly) from the start of `text`.
bool skipPrefix(const char *&text, const char *prefix) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(text, prefix, n) != 0) return false;
    text += n;
    return true;
}

bool skipPrefixIgnoringCase(const char *&text, const char *prefix) {
    const std::size_t n = std::strlen(prefix);
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    text += n;
    return true;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool decodeBase64(const char *text, std::vector<std::uint8_t> &out) {
    std::string significant;
    for (; *text; ++text)
        if (!std::strchr("\t\n\v\r ", *text)) significant += *text;
    if (significant.empty()) {
        out.clear();
        return true;
    }
    switch (significant.size() % 4) {
        case 1: return false;
        case 2: significant += "=="; break;
        case 3: significant += '='; break;
        default: break;
    }
    std::vector<std::uint8_t> bytes(significant.size() / 4 * 3);
    const std::int32_t n = base64Decode(significant.data(), static_cast<std::int32_t>(significant.size()), bytes.data());
    if (n <= 0) return false;
    bytes.resize(static_cast<std::size_t>(n));
    out = std::move(bytes);
    return true;
}

}  // namespace

bool CfgParseBool(const char *text, bool &out) {
    if (!text) return false;
    skipPrefix(text, "bool:");
    for (const char *word : {"1", "y", "yes", "on", "t", "true", "tak"})
        if (equalsIgnoringCase(text, word)) return out = true, true;
    for (const char *word : {"0", "n", "no", "off", "f", "false"})
        if (equalsIgnoringCase(text, word)) return out = false, true;
    return false;
}

bool CfgParseInt(const char *text, std::int32_t &out) {
    if (!text) return false;
    skipPrefix(text, "int:");
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    const char *digits = text;
    std::int64_t magnitude = 0;
    for (; digitValue(*text) < base; ++text)
        if (magnitude <= INT64_C(0x100000000)) magnitude = magnitude * base + digitValue(*text);
    if (text == digits) return false;
    const std::int64_t v = negative ? -magnitude : magnitude;
    auto value = static_cast<std::uint32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    if (*text == 'K' || *text == 'k') {
        value <<= 10;
        ++text;
    } else if (*text == 'M' || *text == 'm') {
        value <<= 20;
        ++text;
    }
    if (*text) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool CfgDecodeBinary(const char *text, std::vector<std::uint8_t> &out) {
    if (!text) return false;
    while (*text && std::strchr(" \t\n\v\f\r", *text)) ++text;
    for (const char *prefix : {"base64:", "base-64:", "b64:"})
        if (skipPrefixIgnoringCase(text, prefix)) return decodeBase64(text, out);
    for (const char *prefix : {"binary:", "bin:", "hex:", "0x", "x"})
        if (skipPrefixIgnoringCase(text, prefix)) break;
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    const std::int32_t n = hexToBinary(text, length, bytes.data(), length);
    if (n < 0) return false;
    bytes.resize(static_cast<std::size_t>(n));
    out = std::move(bytes);
    return true;
}

bool CfgHasNonZeroByte(const std::uint8_t *data, std::size_t length) {
    for (std::size_t i = 0; data && i < length; ++i)
        if (data[i]) return true;
    return false;
}

bool CfgSplitKeyedName(const char *name, const char *opening, const char *closing, std::size_t &baseLength,
                       std::size_t &keyStart, std::size_t &keyLength) {
    if (!name) return false;
    bool found = false;
    for (std::size_t pair = 0; opening[pair] && closing[pair]; ++pair) {
        const char *open = std::strchr(name, opening[pair]);
        if (!open) continue;
        const char *close = std::strchr(open + 1, closing[pair]);
        if (!close) continue;
        std::size_t baseEnd = static_cast<std::size_t>(open - name);
        while (baseEnd > 0 && isBlank(name[baseEnd - 1])) --baseEnd;
        std::size_t start = static_cast<std::size_t>(open - name) + 1, end = static_cast<std::size_t>(close - name);
        while (start < end && isBlank(name[start])) ++start;
        while (end > start && isBlank(name[end - 1])) --end;
        baseLength = baseEnd;
        keyStart = start;
        keyLength = end - start;
        found = true;
    }
    return found;
}
