#pragma once

// Reading the members of the PKCS#15 records: one raw element at a time,
// read with the record's own flags, and context-tagged members taken in
// the explicit or the implicit form in which they are found.

#include <cstdint>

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

}  // namespace pkcs15asn
