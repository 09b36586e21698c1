#include "src/pkcs11/pkcs11impl/cfg/cfgquote.h"

#include <cstdint>

#include "libutils/src/hexcodec.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the escape at text[i] (the character after the backslash) and
// returns the index after it.
std::size_t decodeEscape(const char *text, std::size_t length, std::size_t i, std::string &out) {
    const char c = text[i];
    switch (c) {
        case 'a': out += '\a'; return i + 1;
        case 'b': out += '\b'; return i + 1;
        case 'f': out += '\f'; return i + 1;
        case 'n': out += '\n'; return i + 1;
        case 'r': out += '\r'; return i + 1;
        case 't': out += '\t'; return i + 1;
        case 'v': out += '\v'; return i + 1;
        default: break;
    }
    if (c >= '0' && c <= '7') {
        unsigned value = 0;
        std::size_t n = 0;
        for (; n < 3 && i + n < length && text[i + n] >= '0' && text[i + n] <= '7'; ++n)
            value = value * 8 + static_cast<unsigned>(text[i + n] - '0');
        out += static_cast<char>(value & 0xFF);
        return i + n;
    }
    if (c == 'x') {
        unsigned value = 0;
        std::size_t n = 0;
        for (; n < 2 && i + 1 + n < length && hexValue(text[i + 1 + n]) >= 0; ++n)
            value = value * 16 + static_cast<unsigned>(hexValue(text[i + 1 + n]));
        out += n ? static_cast<char>(value) : 'x';
        return i + 1 + n;
    }
    out += c;  // \" \' \\ and any other character
    return i + 1;
}

// Decodes the quoted part opened at text[open]; returns the index after its
// closing quote, or npos when it is not closed.
std::size_t decodeQuoted(const char *text, std::size_t length, std::size_t open, std::string &out) {
    std::size_t i = open + 1;
    while (i < length) {
        if (text[i] == '"') return i + 1;
        if (text[i] == '\\') {
            if (i + 1 >= length) return std::string::npos;
            i = decodeEscape(text, length, i + 1, out);
        } else {
            out += text[i++];
        }
    }
    return std::string::npos;
}

}  // namespace

std::size_t CfgQuoteEnd(const char *text, std::size_t length, std::size_t open) {
    for (std::size_t i = open + 1; i < length; ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string::npos;
}

bool CfgUnquote(const char *text, std::size_t length, std::string &out, bool valueMode) {
    out.clear();
    std::size_t begin = 0, end = length;
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    text += begin;
    length = end - begin;
    if (!valueMode) {
        if (length > 0 && text[0] == '"') return decodeQuoted(text, length, 0, out) == length;
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] == '"') return false;
        out.assign(text, length);
        return true;
    }
    for (std::size_t i = 0; i < length;) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        i = decodeQuoted(text, length, i, out);
        if (i == std::string::npos) return false;
    }
    return true;
}

bool CfgStripBlanks(const char *text, std::size_t length, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] != ' ') out += text[i];
    return out.size() != length;
}

bool CfgNeedsQuoting(const char *text, std::size_t length) {
    if (length > 0 && (text[0] == ' ' || text[length - 1] == ' ')) return true;
    for (std::size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 32 || b > 126 || b == '"' || b == '\'' || b == '\\') return true;
    }
    return false;
}

void CfgQuote(const char *text, std::size_t length, std::string &out) {
    out += '"';
    for (std::size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        switch (b) {
            case 7: out += "\\a"; continue;
            case 8: out += "\\b"; continue;
            case 9: out += "\\t"; continue;
            case 10: out += "\\n"; continue;
            case 11: out += "\\v"; continue;
            case 12: out += "\\f"; continue;
            case 13: out += "\\r"; continue;
            case '"': out += "\\\""; continue;
            case '\'': out += "\\'"; continue;
            case '\\': out += "\\\\"; continue;
            default: break;
        }
        if (b < 32 || b > 127) {
            char digits[2];
            binaryToHex(&b, 1, digits, nullptr);
            out += "\\x";
            out.append(digits, 2);
        } else {
            out += static_cast<char>(b);
        }
    }
    out += '"';
}
