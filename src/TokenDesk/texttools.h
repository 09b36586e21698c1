#pragma once

// The small toolkit of the card manager's multi-line texts: 8-bit strings
// holding UTF-8 (std::string), the Polish plural and abbreviation.

#include <cstddef>
#include <string>

// The noun form for a count: 1 the one-form; a last digit 2-4 outside the
// teens the few-form (the many-form when it is null); else the many-form
// (the few-form when that is null).
const char *PolishPlural(unsigned long long n, const char *one, const char *few, const char *many);

// Compares byte by byte after lower-casing (ASCII); with both lengths given
// the common part first, then the shorter is less. A negative length means
// up to the terminator. <0, 0 or >0.
int TextCompareNoCase(const char *a, int aLength, const char *b, int bLength = -1);
// Position of the first occurrence of `needle`, or -1; an empty needle is
// found at 0, an empty text finds nothing.
long TextFind(const std::string &text, const char *needle, bool ignoreCase = false);

// Assign, append and put in front; the source may lie inside `text`. A null
// source counts as empty; `length` below 0 means up to the terminator.
void TextAssign(std::string &text, const char *source, long length = -1);
void TextAppend(std::string &text, const char *source, long length = -1);
void TextPrepend(std::string &text, const char *source, long length = -1);

// printf-style into `text`; false (text emptied) when the format fails.
bool TextFormat(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Replaces every occurrence left to right, not re-scanning replacements; an
// empty search text changes nothing. The number of replacements.
int TextReplaceAll(std::string &text, const char *search, const char *replacement, bool ignoreCase = false);
// Longer than head + tail (negative: 16 each): the first `head` bytes,
// "..." and the last `tail` bytes; the cuts never split a UTF-8 sequence.
void TextAbbreviate(std::string &text, int head = 16, int tail = 16);

// Between UTF-8 and the ANSI code page; text that does not convert stays.
void TextUtf8ToAnsi(std::string &text);
void TextAnsiToUtf8(std::string &text);
