#pragma once

// Writing, measuring and hashing the present members of a SEQUENCE type,
// given as a null-terminated array in encoding order.

#include "libasn/asnbase.h"

// 1, or the first write result that is not positive.
int asnWriteMembers(ASNobject *const *members, GenericFile &out);
int asnMembersLength(ASNobject *const *members);
void asnHashMembers(ASNobject *const *members, LaHash *hash);
