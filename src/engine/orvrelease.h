#pragma once

// What the engine hands to a caller and how it is released.

#include <string>

class ASNobject;

// A buffer allocated as an array of bytes: its first `length` bytes are
// zeroed, then it is released. 0, or EORV_API_INV_PAR for a null buffer or a
// negative length.
int orvDeleteBufferAPI(void *buffer, int length);
// An API object or an ASN.1 object, through its virtual destructor. 0, or
// EORV_API_INV_PAR for null.
int orvDeleteObjectAPI(ASNobject *object);

// A new zero-terminated copy of `text` for orvDeleteBuffer; a null `out` is skipped.
void copyTextOut(char **out, const std::string &text);
