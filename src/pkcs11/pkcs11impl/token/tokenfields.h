#pragma once

#include <cstdint>

#include "pkcs11.h"

// Fixed-length text fields and value outputs of the tokens.

// Fills the field with blanks and copies the text (`length` negative: up to
// its zero) into its start. A longer text is cut to the field; a well-formed
// UTF-8 text is cut before the character that would be split.
void PadBlankField(CK_UTF8CHAR *field, CK_ULONG size, const char *text, std::int32_t length);

// The 16-byte serialNumber: blanks, then the bytes as upper-case hex digits;
// only the last 8 bytes when all of them do not fit.
void FormatSerialField(CK_CHAR *serialField, const std::uint8_t *data, CK_ULONG length);

// Two-call output of a value (CK_UNAVAILABLE_INFORMATION: the value is not
// available). False for a null length and for a buffer shorter than the
// value; `length` then holds the needed length.
bool CopyOutValue(CK_BYTE *buffer, CK_ULONG *length, const void *value, CK_ULONG valueLength);

// One C_GetAttributeValue answer: false, ulValueLen unavailable, when the
// attribute's buffer is shorter than the value.
bool CopyToAttribute(CK_ATTRIBUTE *attribute, const void *value, CK_ULONG valueLength);
