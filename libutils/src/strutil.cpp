#include "libutils/src/strutil.h"

#include "libutils/src/hexcodec.h"

namespace {

bool isTrimmed(char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void stringToLower(std::string &s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void stringToUpper(std::string &s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void trimString(std::string &s) {
    std::size_t end = s.size();
    while (end > 0 && isTrimmed(s[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && isTrimmed(s[begin])) ++begin;
    s = s.substr(begin, end - begin);
}

void replaceAll(std::string &s, const std::string &from, const std::string &to) {
    if (from.empty()) return;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

std::vector<std::string> splitString(const std::string &text, const std::string &delim) {
    std::vector<std::string> pieces;
    if (delim.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(delim, start);
        const std::size_t end = at == std::string::npos ? text.size() : at;
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (at == std::string::npos) break;
        start = at + delim.size();
    }
    return pieces;
}

std::string escapeLogText(std::string_view text) {
    const auto hexEscape = [](unsigned char byte, std::string &out) {
        char digits[2];
        binaryToHex(&byte, 1, digits, nullptr);
        out += "\\x";
        out.append(digits, 2);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (byte == '\n') out += "\\n";
        else if (byte == '\r') out += "\\r";
        else if (byte == '\t') out += "\\t";
        else if (byte < 0x20 || byte == 0x7F) hexEscape(byte, out);
        else if (byte == '\\' && (next == 'n' || next == 'r' || next == 't' || next == 'x')) hexEscape(byte, out);
        else out += text[i];
    }
    return out;
}
