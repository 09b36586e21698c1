#pragma once

// Writing, measuring and hashing the members of a SEQUENCE class given as a
// list in encoding order; null entries stand for absent members.

#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnbase.h"
#include "libx509/extmembers.h"

namespace seqmembers {

using List = std::vector<ASNobject *>;

// 1, or the first member result that is not positive.
inline int write(GenericFile &out, const List &members) {
    for (ASNobject *member : members) {
        if (!member) continue;
        const int r = member->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

inline int length(const List &members) {
    int total = 0;
    for (ASNobject *member : members)
        if (member) total += member->encodedLength();
    return total;
}

inline void hash(LaHash *hash, const List &members) {
    for (ASNobject *member : members)
        if (member) member->hashEncoding(hash);
}

// Class of an identifier octet.
inline bool isContextClass(std::uint8_t id) { return (id & 0xC0) == 0x80; }
inline int tagNumber(std::uint8_t id) { return id & 0x1F; }

// `member` decoded from `element`, `present` set only when it decoded:
// 1, 0 no match, EASN_MEM.
inline int takeFlagged(ASNobject &member, bool &present, ASNany &element) {
    const int r = extmembers::takeElement(member, element);
    if (r == 1) present = true;
    return r;
}

// The members in order, filling `length` exactly: 1, 0 no match, < 0 a
// member's failure.
int readInOrder(GenericFile &in, int length, std::uint32_t flags, const List &members);

// The `required` members in order, then, when octets remain, `optional`
// with its own tag (`present` set when it was read): 1 when they fill
// `length` exactly, 0 no match, < 0 a member's failure.
int readTrailingOptional(GenericFile &in, int length, std::uint32_t flags, const List &required,
                         ASNobject &optional, bool &present);

}  // namespace seqmembers

// The write, lenOfBody and hashContents slots of a class whose private
// encodedMembers() lists its members.
#define SEQMEMBERS_SLOTS(Class)                                                                   \
    int Class::write_contents(GenericFile &out) { return seqmembers::write(out, encodedMembers()); } \
    int Class::lenOfBody() { return seqmembers::length(encodedMembers()); }                         \
    void Class::hashContents(LaHash *hash) { seqmembers::hash(hash, encodedMembers()); }
