#include <cctype>
#include <cstring>

#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"

void LaConvASCII::readFile(FILE *file, unsigned int bound) {
    try {
        LaConv::readFile(file, bound);
    } catch (...) {
        terminate(0);  // the storage still holds at least one octet
        throw;
    }
    terminate(length);
}

void LaConvASCII::writeFile(FILE *file) const {
    const char *s = getChars();
    const std::size_t n = strnlen(s, length);
    if (n != 0 && std::fwrite(s, 1, n, file) != n)
        LA_THROW(LaAccessException, "Couldn't write to file.", "void LaConvASCII::writeFile(FILE *file) const");
}

void LaConvASCII::readLine(FILE *file, char comment, char escape) {
    const int commentChar = static_cast<unsigned char>(comment);
    const int escapeChar = static_cast<unsigned char>(escape);
    auto dropRestOfLine = [file] {
        int c;
        do c = std::fgetc(file);
        while (c != EOF && c != '\n');
    };

    terminate(0);
    int c;
    for (;;) {  // blank and comment lines
        c = std::fgetc(file);
        if (c == commentChar)
            dropRestOfLine();
        else if (c == EOF || !std::isspace(c))
            break;
    }

    char chunk[17];  // 16 characters, or 15 and an escaped pair
    unsigned int used = 0;
    auto flush = [&] {
        compose(getTextLength(), chunk, used, 1);
        used = 0;
    };
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (c == commentChar) {
            dropRestOfLine();
            break;
        }
        if (c == escapeChar) {
            const int next = std::fgetc(file);
            if (next == EOF) break;
            if (next == '\n') continue;  // continuation line
            chunk[used++] = static_cast<char>(c);
            chunk[used++] = static_cast<char>(next);
        } else {
            chunk[used++] = static_cast<char>(c);
        }
        if (used >= 16) flush();
    }
    if (used != 0) flush();
}

void LaConvASCII::readLine(FILE *file) { readLine(file, '#', '\\'); }
