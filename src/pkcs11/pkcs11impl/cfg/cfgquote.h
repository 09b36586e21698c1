#pragma once

// Quoting of names and values in option files.

#include <cstddef>
#include <string>

// Decodes `text` trimmed of spaces and tabs. Name mode: one quoted string
// filling the whole text, or literal text without double quotes. Value mode:
// quoted parts anywhere between literal text. Inside quoted parts the C
// escapes apply (\" \' \\ \a \b \f \n \r \t \v, 1-3 octal digits, \x with 1-2
// hex digits, any other escaped character stands for itself).
bool CfgUnquote(const char *text, std::size_t length, std::string &out, bool valueMode);
// `out` is the text without spaces; true when one was removed.
bool CfgStripBlanks(const char *text, std::size_t length, std::string &out);

// Bytes below 32 or above 126, a double quote, an apostrophe or a backslash,
// or a space at either end.
bool CfgNeedsQuoting(const char *text, std::size_t length);
// Appends the text as a quoted string that CfgUnquote reads back.
void CfgQuote(const char *text, std::size_t length, std::string &out);

// Where the double quote that ends the quoted part opened at `open` stands
// (a backslash escapes the character after it); npos when it is never closed.
std::size_t CfgQuoteEnd(const char *text, std::size_t length, std::size_t open);
