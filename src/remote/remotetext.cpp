/*
 * Encodes text for URLs and JSON, reads single members out of JSON answers and masks secrets for
 * display. The readers do not parse: they search the body for the quoted name, at whatever depth
 * it stands, and take the value behind its first occurrence. A missing member gives an empty
 * string, false or 0, depending on the reader. Nothing here keeps state between calls.
 */
#include "src/remote/remotetext.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(static_cast<char>(c)) || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendHex(std::string &out, const char *prefix, unsigned value, int digits) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, value);
    out += buffer;
}

// Where the value of member `name` starts: after `"name":`, npos without it.
std::size_t afterKey(std::string_view body, std::string_view name) {
    std::string pattern;
    pattern.reserve(name.size() + 3);
    pattern += '"';
    pattern += name;
    pattern += "\":";
    // The colon must follow the closing quote directly; `"name" :` is not found.
    const std::size_t at = body.find(pattern);
    return at == std::string_view::npos ? at : at + pattern.size();
}

// The digits at `at` with `negative` applied, clamped to the int range.
int digitsValue(std::string_view body, std::size_t at, bool negative) {
    long long value = 0;
    for (; at < body.size() && isDigit(body[at]); ++at) {
        value = value * 10 + (body[at] - '0');
        // Clamping at INT_MAX + 1 in every round keeps long digit runs from overflowing and still
        // leaves room for INT_MIN: 9999999999 ends as 2147483647, -9999999999 as -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Without the cast a byte above 0x7F could be negative and print as eight hex digits; 0xC3
        // has to become %C3.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) out += c;
        else appendHex(out, "%", byte, 2);
    }
    return out;
}

std::string jsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) appendHex(out, "\\u", byte, 4);
                else out += c;
        }
    }
    return out;
}

std::string jsonStringMember(std::string_view body, std::string_view name) {
    const std::size_t value = afterKey(body, name);
    if (value == std::string_view::npos) return {};
    const std::size_t open = body.find('"', value);
    if (open == std::string_view::npos) return {};
    const std::size_t close = body.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(body.substr(open + 1, close - open - 1));
}

bool jsonIntMember(std::string_view body, std::string_view name, int &value) {
    std::size_t at = afterKey(body, name);
    if (at == std::string_view::npos) return false;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n')) ++at;
    // A null member counts as absent and leaves `value` untouched.
    if (body.substr(at, 4) == "null") return false;
    const bool negative = at < body.size() && body[at] == '-';
    value = digitsValue(body, negative ? at + 1 : at, negative);
    return true;
}

int maxFileUploadSize(std::string_view body) {
    constexpr std::string_view kKey = "\"maxFileUploadSize\"";
    std::size_t at = body.find(kKey);
    if (at == std::string_view::npos) return 0;
    at += kKey.size();
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == ':')) ++at;
    long long value = 0;
    bool any = false;
    for (; at < body.size() && isDigit(body[at]); ++at) {
        any = true;
        value = value * 10 + (body[at] - '0');
        // A limit beyond the int range is treated like a missing one, so 2147483648 gives 0, not a
        // clamped value.
        if (value > INT_MAX) return 0;
    }
    return any ? static_cast<int>(value) : 0;
}

namespace {

// Offsets of the UTF-8 characters of `text`.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a character, so a two-byte letter counts once and gets
    // one star.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

}  // namespace

std::string maskSecret(std::string_view secret) { return std::string(characterStarts(secret).size(), '*'); }

std::string maskSessionId(std::string_view id) {
    const std::vector<std::size_t> starts = characterStarts(id);
    // Up to eight characters, the four shown at each end would reveal the whole id. Longer ones
    // keep both ends around a fixed four stars, which hide the length: "abcdefghij" gives
    // "abcd****ghij".
    if (starts.size() <= 8) return std::string(starts.size(), '*');
    std::string out(id.substr(0, starts[4]));
    out += "****";
    out += id.substr(starts[starts.size() - 4]);
    return out;
}
