#pragma once

// Reading, writing, measuring and hashing the members of the extension
// classes. Null entries of a member list stand for absent members.

#include <initializer_list>

#include "libasn/asnany.h"
#include "libasn/asnbase.h"

namespace extmembers {

// Writes the members in order; 1 or the first result <= 0.
int write(GenericFile &out, std::initializer_list<ASNobject *> members);
int length(std::initializer_list<ASNobject *> members);
void hash(LaHash *hash, std::initializer_list<ASNobject *> members);

// `first` then `second`, filling exactly `n` octets: 1, 0 no match, < 0 failure.
int readPair(GenericFile &in, int n, ASNobject &first, ASNobject &second);

// The next element of any tag within `remaining` octets into `element`;
// the octets read, or a result <= 0.
int readElement(GenericFile &in, int remaining, ASNany &element);

// `member` decoded from `element`: 1, 0 no match (a member that does not
// decode), EASN_MEM.
int takeElement(ASNobject &member, ASNany &element);

}  // namespace extmembers
