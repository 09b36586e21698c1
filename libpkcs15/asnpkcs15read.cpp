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

void setExplicitForm(ASNobject &member, bool explicitForm) {
    if (explicitForm) {
        member.setExplicit();
        // The inner element carries its universal tag.
        member.flags &= ~ASN_FLAG_CONTEXT;
    } else {
        member.clearExplicit();
        member.flags |= ASN_FLAG_CONTEXT;
    }
}

}  // namespace pkcs15asn
