#pragma once

// Texts shared by the certificate and key descriptions: one X.509
// GeneralName as caption and text, the reduction polynomial of a binary
// field, and text from UTF-8 octets.

#include "src/TokenDesk/textconv.h"

#include <cstddef>

class GeneralName;

// Empties both, then fills them by the chosen alternative; a null name
// leaves both empty.
void DescribeGeneralName(GeneralName *name, CString &caption, CString &text);

// x^m + x^k1 + x^k2 + x^k3 + 1 (k2 = k3 = 0 for a trinomial) as hex octets
// of m / 8 + 1 bytes; false, `out` untouched, when m > 8191 or a k is not
// below m.
bool GetFieldPolynomialText(CString &out, unsigned m, unsigned k1, unsigned k2, unsigned k3);

// Invalid UTF-8 gives the empty text.
CString Utf8ToText(const void *octets, std::size_t length);
