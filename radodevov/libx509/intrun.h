#pragma once

// A fixed run of INTEGER members read, written, measured and hashed in
// order (the private-key structures), and the helpers their crypto calls share.

#include <cstdint>

#include "libasn/asnint.h"

class LaHash;

// Each element with the remaining length; 1 only when exactly `length`
// octets are used, else the first result of 0 or below (or 0).
int readIntegerRun(ASNinteger *const *run, int count, GenericFile &in, int length);
int writeIntegerRun(ASNinteger *const *run, int count, GenericFile &out);
int lengthOfIntegerRun(ASNinteger *const *run, int count);
void hashIntegerRun(ASNinteger *const *run, int count, LaHash *hash);
// Value by value (copyFrom) and equality (equals) of two runs.
void copyIntegerRun(ASNinteger *const *to, ASNinteger *const *from, int count);
bool equalIntegerRuns(ASNinteger *const *a, ASNinteger *const *b, int count);

// The value octets without their leading zero octets.
struct IntegerMagnitude {
    const std::uint8_t *data;
    unsigned int length;
};
IntegerMagnitude integerMagnitude(ASNoctstr &value);

// The digest length of a hash id; 0 for an unknown id.
int digestOctetsOf(int hashId);
