#pragma once

// A SEQUENCE of optional members, each explicitly tagged [0], [1], ... in
// order, with a flag telling whether it is there.

#include <span>

#include "libasn/asnbase.h"

namespace taggedmembers {

struct Member {
    ASNobject *wrapper;  // the tagged element
    ASNobject *inner;    // the value within it
    bool *present;
};

// Clears every member and its flag.
void clear(std::span<const Member> members);
// Reads `n` octets of members in tag order, each filling its element
// exactly: 1, 0 no match, or a result < 0.
int read(GenericFile &in, int n, std::span<const Member> members);
// Writes the present members; 1 or the first result <= 0.
int write(GenericFile &out, std::span<const Member> members);
int length(std::span<const Member> members);
void hash(LaHash *hash, std::span<const Member> members);

}  // namespace taggedmembers
