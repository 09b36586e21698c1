#include "src/core/reportelement.h"

#include <cstring>

#include "src/misc/no_oop.h"

namespace {

bool asciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool asciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

void reportElementName(std::string &name, const char *caption) {
    if (!caption) return;
    bool wordStart = true;
    unsigned char previous = 0;
    name.reserve(name.size() + std::strlen(caption));
    for (const char *p = caption; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        // ASCII stays as it is; only the second octets of Polish letters fold.
        unsigned char c = byte < 0x80 ? byte : transliterateChar(byte, previous);
        previous = byte;
        if (asciiSpace(c)) {
            wordStart = true;
            continue;
        }
        if (!asciiLetter(c) && !asciiDigit(c) && c != '-' && c != '_') continue;
        if (wordStart && asciiLetter(c) && c >= 'a') c = static_cast<unsigned char>(c - 'a' + 'A');
        wordStart = false;
        name += static_cast<char>(c);
    }
}
