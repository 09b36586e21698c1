/*
 * Decodes a reference URI and tells whether the result is a single file name. Decoding comes
 * before the test, so "a%2Fb" is judged as "a/b" and refused.
 */
#include "src/qtgui/referencename.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percentDecoded(std::string_view uri) {
    std::string out;
    out.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // `i + 2` must be a valid index: in "a%41" (size 4) `i` is 1 and 3 < 4, so 4 * 16 + 1 = 65
        // gives "aA", while a trailing "%4" is copied as it is.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const int high = hexDigit(uri[i + 1]);
            const int low = hexDigit(uri[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += uri[i];
    }
    return out;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
        // bytes without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool referenceDocumentName(std::string_view uri, std::string &name) {
    // `name` is overwritten even when the result is false.
    name = percentDecoded(uri);
    return isPlainFileName(name);
}
