#include "src/TokenDesk/texttools.h"

#include "libutils/src/ansicodec.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

int Lower(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

std::string Piece(const char *source, long length)
{
    if (source == nullptr)
        return {};
    return length < 0 ? std::string(source) : std::string(source, static_cast<std::size_t>(length));
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Replaces the text by its conversion when that gives something.
void ConvertInPlace(std::string &text, bool (*convert)(const char *, std::int32_t, std::string &))
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    std::string out;
    if (convert(text.data(), static_cast<std::int32_t>(text.size()), out) && !out.empty())
        text = std::move(out);
}

}  // namespace

const char *PolishPlural(unsigned long long n, const char *one, const char *few, const char *many)
{
    if (n == 1)
        return one;
    const unsigned long long last = n % 10;
    if (last >= 2 && last <= 4 && (n % 100) / 10 != 1)
        return few != nullptr ? few : many;
    return many != nullptr ? many : few;
}

int TextCompareNoCase(const char *a, int aLength, const char *b, int bLength)
{
    const std::size_t an = a == nullptr ? 0 : aLength < 0 ? std::strlen(a) : static_cast<std::size_t>(aLength);
    const std::size_t bn = b == nullptr ? 0 : bLength < 0 ? std::strlen(b) : static_cast<std::size_t>(bLength);
    const std::size_t common = an < bn ? an : bn;
    for (std::size_t i = 0; i < common; ++i) {
        const int d = Lower(a[i]) - Lower(b[i]);
        if (d != 0)
            return d;
    }
    return an < bn ? -1 : an > bn ? 1 : 0;
}

long TextFind(const std::string &text, const char *needle, bool ignoreCase)
{
    const std::size_t n = needle != nullptr ? std::strlen(needle) : 0;
    if (n == 0)
        return 0;
    if (text.size() < n)
        return -1;
    for (std::size_t at = 0; at + n <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < n && (ignoreCase ? Lower(text[at + i]) == Lower(needle[i]) : text[at + i] == needle[i]))
            ++i;
        if (i == n)
            return static_cast<long>(at);
    }
    return -1;
}

void TextAssign(std::string &text, const char *source, long length)
{
    text = Piece(source, length);
}

void TextAppend(std::string &text, const char *source, long length)
{
    text += Piece(source, length);
}

void TextPrepend(std::string &text, const char *source, long length)
{
    text.insert(0, Piece(source, length));
}

bool TextFormat(std::string &text, const char *format, ...)
{
    if (format == nullptr) {
        text.clear();
        return false;
    }
    if (std::strchr(format, '%') == nullptr) {
        text = format;
        return true;
    }
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        text.clear();
        return false;
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        text.assign(buffer, static_cast<std::size_t>(n));
        return true;
    }
    std::vector<char> large(static_cast<std::size_t>(n) + 1);
    va_start(args, format);
    const int m = std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    if (m != n) {
        text.clear();
        return false;
    }
    text.assign(large.data(), static_cast<std::size_t>(n));
    return true;
}

int TextReplaceAll(std::string &text, const char *search, const char *replacement, bool ignoreCase)
{
    const std::size_t n = search != nullptr ? std::strlen(search) : 0;
    if (n == 0)
        return 0;
    const std::string with = replacement != nullptr ? replacement : "";
    std::string out;
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string rest = text.substr(at);
        const long found = TextFind(rest, search, ignoreCase);
        if (found < 0)
            break;
        out.append(text, at, static_cast<std::size_t>(found));
        out += with;
        at += static_cast<std::size_t>(found) + n;
        ++count;
    }
    out.append(text, at < text.size() ? at : text.size(), std::string::npos);
    text = std::move(out);
    return count;
}

void TextAbbreviate(std::string &text, int head, int tail)
{
    const std::size_t h = head < 0 ? 16 : static_cast<std::size_t>(head);
    const std::size_t t = tail < 0 ? 16 : static_cast<std::size_t>(tail);
    if (text.size() <= h + t)
        return;
    std::size_t headEnd = h;
    while (headEnd > 0 && IsContinuation(text[headEnd]))
        --headEnd;
    std::size_t tailStart = text.size() - t;
    while (tailStart < text.size() && IsContinuation(text[tailStart]))
        ++tailStart;
    text = text.substr(0, headEnd) + "..." + text.substr(tailStart);
}

void TextUtf8ToAnsi(std::string &text)
{
    ConvertInPlace(text, utf8ToAnsiString);
}

void TextAnsiToUtf8(std::string &text)
{
    ConvertInPlace(text, ansiToUtf8String);
}
