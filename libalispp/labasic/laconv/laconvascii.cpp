#include <cctype>
#include <cstring>
#include <functional>
#include <string_view>

#include "labasic/lacommon/lalength.h"
#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"

namespace {

constexpr unsigned int NOT_FOUND = 0xFFFFFFFFu;

const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }

}  // namespace

LaConvASCII::LaConvASCII() { terminate(0); }

LaConvASCII::LaConvASCII(unsigned int capacity) : LaConv(capacity == 0 ? 1 : capacity) { terminate(0); }

LaConvASCII::LaConvASCII(const char *text) { set(text, 1); }

LaConvASCII &LaConvASCII::operator=(const char *text) {
    set(text, 1);
    return *this;
}

void LaConvASCII::terminate(unsigned int textLength) {
    *reserve(textLength, 1) = 0;
    length = textLength + 1;
}

void LaConvASCII::compose(unsigned int keep, const char *text, std::size_t textLength, unsigned int count) {
    const std::less<const char *> before;
    const char *storage = getChars();
    if (textLength != 0 && storage != nullptr && !before(text, storage) && before(text, storage + data.getLength())) {
        // The text lies in this value's own storage, which may move: use a copy.
        const LaOctMem copy(reinterpret_cast<const LaOctet *>(text), static_cast<unsigned int>(textLength));
        compose(keep, reinterpret_cast<const char *>(copy.getBuffer()), textLength, count);
        return;
    }
    if (count != 0 && textLength > (LA_MAX_LENGTH - 1 - keep) / count)
        LA_THROW(LaArgumentRangeException, LA_REASON_LENGTH_OVERFLOW,
                 "void LaConvASCII::compose(unsigned int keep, const char *text, std::size_t textLength, "
                 "unsigned int count)");
    const unsigned int added = static_cast<unsigned int>(textLength * count);
    char *out = reinterpret_cast<char *>(reserve(keep, added + 1));
    for (unsigned int i = 0; i < count; ++i, out += textLength) std::memcpy(out, text, textLength);
    terminate(keep + added);
}

void LaConvASCII::set(const char *text, unsigned int count) {
    text = orEmpty(text);
    compose(0, text, std::strlen(text), count);
}

void LaConvASCII::append(const char *text, unsigned int count) {
    text = orEmpty(text);
    compose(getTextLength(), text, std::strlen(text), count);
}

void LaConvASCII::append(const char *text) { append(text, 1); }

void LaConvASCII::append(const LaConvASCII &other) {
    compose(getTextLength(), other.getChars(), other.getTextLength(), 1);
}

void LaConvASCII::removeLast(unsigned int n) { terminate(n >= length ? 0 : getTextLength() - n); }

unsigned int LaConvASCII::removeWhiteSpaces() {
    char *s = getChars();
    const unsigned int textLength = getTextLength();
    unsigned int kept = 0;
    for (unsigned int i = 0; i < textLength; ++i)
        if (!std::isspace(static_cast<unsigned char>(s[i]))) s[kept++] = s[i];
    terminate(kept);
    return textLength - kept;
}

unsigned int LaConvASCII::remove(const char *text) {
    const std::string_view pattern(orEmpty(text));
    if (pattern.empty()) return 0;
    const LaConvASCII patternCopy(text);  // `text` may lie in this value
    char *s = getChars();
    const unsigned int textLength = getTextLength();
    unsigned int kept = 0, removed = 0, i = 0;
    while (i < textLength) {
        if (textLength - i >= pattern.size() &&
            std::memcmp(s + i, patternCopy.getChars(), pattern.size()) == 0) {
            i += static_cast<unsigned int>(pattern.size());
            ++removed;
        } else {
            s[kept++] = s[i++];
        }
    }
    terminate(kept);
    return removed;
}

unsigned int LaConvASCII::find(const char *text, unsigned int from) const {
    if (from >= length) return NOT_FOUND;
    const std::string_view pattern(orEmpty(text));
    if (pattern.empty()) return getTextLength();
    const std::size_t pos = std::string_view(getChars(), getTextLength()).find(pattern, from);
    return pos == std::string_view::npos ? NOT_FOUND : static_cast<unsigned int>(pos);
}

void LaConvASCII::split(LaConvASCII &left, LaConvASCII &right, const char *separator) const {
    const unsigned int pos = find(separator, 0);
    LaConvASCII after;
    if (pos != NOT_FOUND) {
        const unsigned int start = pos + static_cast<unsigned int>(std::strlen(orEmpty(separator)));
        after.compose(0, getChars() + start, getTextLength() - start, 1);
    }
    left = *this;
    if (pos != NOT_FOUND) left.terminate(pos);
    right = after;
}

unsigned int LaConvASCII::getTextLength() const { return length - 1; }

bool LaConvASCII::operator==(const char *text) const {
    const char *s = getChars();
    return std::string_view(s, strnlen(s, length)) == std::string_view(orEmpty(text));
}

bool LaConvASCII::operator!=(const char *text) const { return !(*this == text); }
