#pragma once

// Releasing what the engine hands to a caller.

class ASNobject;

// A buffer allocated as an array of bytes: its first `length` bytes are
// zeroed, then it is released. 0, or EORV_API_INV_PAR for a null buffer or a
// negative length.
int orvDeleteBuffer(void *buffer, int length);
// An API object or an ASN.1 object, through its virtual destructor. 0, or
// EORV_API_INV_PAR for null.
int orvDeleteObject(ASNobject *object);
