#pragma once

// The card manager's texts are UTF-16 strings (CString, Qt's QString); the
// PKCS#11 module and the suite's libraries exchange UTF-8 bytes. These free
// functions convert between the two and write bytes as hexadecimal text.
// A null QString stands for "no text" where an operation tells the two
// apart; every conversion below answers a non-null string.

#include <QString>

#include <cstdint>
#include <string>

using CString = QString;

// The empty text (not null).
CString EmptyCString();

// `length` bytes of UTF-8 (below 0: up to the terminating zero). Null bytes
// or length 0 give the empty text; text the decoder rejects (invalid,
// overlong, or code points above U+FFFF) gives the empty text as well.
CString CStringFromUtf8(const char *utf8, int length);
CString Utf8ToCString(const char *utf8, int length);
// `length` UTF-16 units (below 0: up to the terminating zero).
CString CStringFromWide(const char16_t *wide, int length);
// `length` UTF-16 units (-1: up to the terminating zero) to UTF-8; a null
// pointer or an empty text gives the empty string. An unpaired surrogate
// raises std::runtime_error "Nie można skonwertować napisu".
std::string CStringToUtf8(const char16_t *wide, int length);
std::string CStringToUtf8(const CString &text);
std::string ToUtf8String(const CString &text);

// A fixed-width UTF-8 field of `length` bytes: the text ends at the first
// zero character, blanks stay; invalid UTF-8 gives the empty text.
CString Utf8BytesToCString(const void *bytes, int length);
// The text without the blanks at its end (the padding of a fixed field).
CString WithoutTrailingBlanks(CString text);

// Upper-case hexadecimal pairs with `separator` between bytes ("" none).
std::string BytesToHexString(const void *bytes, std::size_t count, const char *separator = " ");
CString BytesToHexCString(const void *bytes, std::size_t count, const char *separator = " ");
// The same into `out`, which it replaces.
void HexText(const void *bytes, std::size_t count, CString &out, const char *separator = " ");
