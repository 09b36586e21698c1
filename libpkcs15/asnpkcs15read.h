#pragma once

// Reading the members of the PKCS#15 records: one raw element at a time,
// read with the record's own flags, and context-tagged members taken in
// the explicit or the implicit form in which they are found.

#include <cstdint>
#include <span>

#include "libasn/asnany.h"
#include "libasn/asnbase.h"

namespace pkcs15asn {

inline bool isContextClass(std::uint8_t id) { return (id & 0xC0) == 0x80; }
inline int tagNumber(std::uint8_t id) { return id & 0x1F; }

// The next element of any tag within `budget` octets into `element`, read
// with the holder's flags byte: the octets read, or a result <= 0.
int readElement(GenericFile &in, int budget, std::uint32_t holderFlags, ASNany &element);

// `member` decoded from `element` in its current tagging: 1, 0 no match,
// < 0 a failure. An explicit member must fill the element with exactly one
// inner element.
int take(ASNobject &member, ASNany &element);

// take; when that is no match the member's tagging is switched (explicit to
// implicit or back) and the element taken again.
int takeEitherForm(ASNobject &member, ASNany &element);

// Puts a context-tagged member (constructed with its context tag) into the
// explicit or the implicit form.
void setExplicitForm(ASNobject &member, bool explicitForm);
inline bool isExplicitForm(const ASNobject &member) { return (member.flags & ASN_FLAG_EXPLICIT) != 0; }

// One optional member of a record: the tag it is found under (with
// `constructedToo` also in its constructed form), the member, its presence
// flag and how it is taken from the element (readFromAny when null).
struct OrderedMember {
    std::uint8_t tag;
    bool constructedToo;
    ASNobject *member;
    bool *present;
    int (*takeMember)(ASNobject &, ASNany &) = nullptr;
};

// Reads the optional members, given in record order, from the `budget`
// octets that follow: at most one element per member, each member at most
// once and none after a later one. 1 when the elements fill the budget
// exactly; 0 on an unknown tag, a member out of order or repeated, or
// octets left over; a member's own result other than 1 as it is.
int readOrderedMembers(GenericFile &in, int budget, std::uint32_t holderFlags, std::span<const OrderedMember> members);

}  // namespace pkcs15asn
