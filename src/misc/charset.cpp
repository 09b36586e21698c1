/*
 * Picks a character set code from a given name or from the environment's locale and keeps it in
 * one atomic value shared by the whole process. getCharset sets that value, using charsetFromName
 * for locale texts, and currentCharset reads it.
 */
#include "src/misc/charset.h"

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

std::atomic<std::uint8_t> charsetCode{CHARSET_WINDOWS};

bool oneOf(const char *text, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (::strcasecmp(text, name) == 0) return true;
    return false;
}

}  // namespace

std::uint8_t charsetFromName(const char *locale) {
    if (!locale) return 0;
    // pl_PL.UTF-8 is judged by UTF-8; a text without a full stop, such as C or POSIX, is judged
    // whole.
    const char *dot = std::strrchr(locale, '.');
    const char *part = dot ? dot + 1 : locale;
    if (oneOf(part, {"ISO8859-2", "ISO88592"})) return CHARSET_LATIN2;
    if (oneOf(part, {"UTF8", "UTF-8"})) return CHARSET_UTF8;
    if (oneOf(part, {"windows1250", "cp1250", "windows-1250"})) return CHARSET_WINDOWS;
    if (oneOf(part, {"US-ASCII", "ASCII", "POSIX", "C", "ISO8859-1"})) return CHARSET_ASCII;
    return 0;
}

std::uint8_t getCharset(const char *name) {
    charsetCode = CHARSET_WINDOWS;
    if (name) {
        std::uint8_t code = CHARSET_ASCII;
        if (oneOf(name, {"LATIN2"})) code = CHARSET_LATIN2;
        else if (oneOf(name, {"WINDOWS"})) code = CHARSET_WINDOWS;
        else if (oneOf(name, {"UTF8", "UTF-8"})) code = CHARSET_UTF8;
        charsetCode = code;
        return code;
    }
    // The first variable that is set decides, even when its text is not recognised: then the
    // windows-1250 code stored above stands.
    for (const char *variable : {"LANG", "LANGUAGE", "LC_MESSAGES", "LC_ALL"}) {
        const char *value = std::getenv(variable);
        if (!value) continue;
        const std::uint8_t code = charsetFromName(value);
        if (code != 0) charsetCode = code;
        return charsetCode;
    }
    return CHARSET_WINDOWS;
}

std::uint8_t currentCharset() { return charsetCode; }
