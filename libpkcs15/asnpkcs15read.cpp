#include "libpkcs15/asnpkcs15read.h"

namespace pkcs15asn {

namespace {

// True when the element's contents are exactly one element.
bool holdsOneElement(ASNany &element) {
    if (element.contentLen <= 0) return false;
    MemFile in(element.contentData(), element.contentLen, false);
    ASNany inner(TAG_ANY);
    return inner.read(in, element.contentLen, 0) == element.contentLen;
}

}  // namespace

int readElement(GenericFile &in, int budget, std::uint32_t holderFlags, ASNany &element) {
    element.clear();
    element.flags |= ASN_FLAG_CONTEXT;
    return element.read(in, budget, static_cast<std::uint8_t>(holderFlags));
}

int take(ASNobject &member, ASNany &element) {
    if (isExplicitForm(member) && !holdsOneElement(element)) return 0;
    const int r = member.readFromAny(element);
    return r == 1 || r < 0 ? r : 0;
}

int takeEitherForm(ASNobject &member, ASNany &element) {
    const std::uint8_t tag = member.tag;
    const std::uint8_t explTag = member.explTag;
    const std::uint32_t form = member.flags & (ASN_FLAG_EXPLICIT | ASN_FLAG_CONTEXT | ASN_FLAG_CONSTRUCTED);
    const int r = take(member, element);
    if (r != 0) return r;
    // A failed take may have left the element's tag on the member.
    member.tag = tag;
    member.explTag = explTag;
    member.flags = (member.flags & ~(ASN_FLAG_EXPLICIT | ASN_FLAG_CONTEXT | ASN_FLAG_CONSTRUCTED)) | form;
    setExplicitForm(member, !isExplicitForm(member));
    return take(member, element);
}

int readOrderedMembers(GenericFile &in, int budget, std::uint32_t holderFlags, std::span<const OrderedMember> members) {
    int consumed = 0;
    for (std::size_t count = 0; count < members.size() && consumed < budget; ++count) {
        ASNany element(TAG_ANY);
        const int r = readElement(in, budget - consumed, holderFlags, element);
        if (r <= 0) return r;
        std::size_t found = 0;
        while (found < members.size() && members[found].tag != element.tag &&
               !(members[found].constructedToo && (members[found].tag | 0x20) == element.tag))
            ++found;
        if (found == members.size()) return 0;
        for (std::size_t later = found; later < members.size(); ++later)
            if (*members[later].present) return 0;
        const OrderedMember &entry = members[found];
        const int taken = entry.takeMember ? entry.takeMember(*entry.member, element) : entry.member->readFromAny(element);
        if (taken != 1) return taken;
        *entry.present = true;
        consumed += r;
    }
    return consumed == budget ? 1 : 0;
}

void setExplicitForm(ASNobject &member, bool explicitForm) {
    if (explicitForm) {
        member.setExplicit();
        // The inner element carries its universal tag, in the type's own form
        // (an implicit element read before may have been constructed).
        if (member.explTag != TAG_ANY)
            member.tag = static_cast<std::uint8_t>((member.tag & ~0x20) | (member.defaultTag() & 0x20));
        member.flags &= ~ASN_FLAG_CONTEXT;
    } else {
        member.clearExplicit();
        member.flags |= ASN_FLAG_CONTEXT;
    }
}

}  // namespace pkcs15asn
