#include "libasn/asnexpl.h"

#include "libutils/src/vidid.h"

int asnReadInnerFromAny(ASNobject &wrapper, ASNobject &inner, ASNany &any) {
    const std::uint32_t flags = wrapper.flags;
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    MemFile in(any.contentData(), any.contentLen, false);
    const int r = inner.read(in, any.contentLen, 0);
    if (r <= 0) return r;
    // A definite wrapper holds exactly its inner element.
    if (!(any.flags & ASN_FLAG_INDEFINITE) && r != any.contentLen) return 0;
    return 1;
}

void asnCopyWrapper(ASNobject &target, const ASNobject &source) {
    const std::uint32_t flags = target.flags;
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    target.tag = source.tag;
    target.explTag = source.explTag;
    target.flags = source.flags & ~(ASN_FLAG_CONST | ASN_FLAG_COPY);
}
