#pragma once

// The text of a result code where no engine context is at hand.

#include <cstddef>
#include <string>

// The size of a result text buffer, its terminating zero included.
inline constexpr std::size_t kResultTextSize = 512;

// What orvErrorText gives without a context: the table's message of the
// code; for 37 and 145 the last-error text, which it takes (leaving it
// empty); for 39 the device message without its error number; for a code
// the table lacks "Nieznany kod błędu <code> !!!". Texts that are not the
// table's own stay valid until the next call on the same thread. Null when
// the text cannot be formed.
const char *resultCodeText(int code);

// `text` cut to 511 bytes, zero-terminated in the zeroed `out`.
char *copyResultText(char *out, const std::string &text);
// "Nieznany kod błędu <code> !!!" in the zeroed `out`.
char *unknownCodeText(char *out, int code);
