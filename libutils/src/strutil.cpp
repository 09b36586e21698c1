#include "libutils/src/strutil.h"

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
