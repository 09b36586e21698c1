#include "libpkcs15/asnpkcs15dirrecord_zerazidire.h"

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15DIRRecord_Zerazidire::ASNPkcs15DIRRecord_Zerazidire(std::uint8_t t) : ASNPkcs15DIRRecord(t) {
    aid.setTag(0x50);
    label.setTag(0x4F);
}

namespace {

// The AID, which must be the PKCS#15 AID itself.
int takeAid(ASNobject &member, ASNany &element) {
    auto &aid = static_cast<ASNoctstr &>(member);
    const int taken = aid.readFromAny(element);
    if (taken == 1 && pkcs15AidKind(aid.valueData(), aid.length) != 1) return EASN_INDEFINITE;
    return taken;
}

}  // namespace

int ASNPkcs15DIRRecord_Zerazidire::read_contents(GenericFile &in, int n) {
    wasLabel = wasDdo = false;
    wasPath = false;
    bool aidRead = false;
    const pkcs15asn::OrderedMember members[] = {
        {0x4F, false, &label, &wasLabel},
        {0x50, false, &aid, &aidRead, takeAid},
        {0x51, false, &path, &wasPath},
        {0x53, false, &ddo, &wasDdo},
    };
    const int r = pkcs15asn::readOrderedMembers(in, n, flags, members);
    if (r != 1) return r;
    return wasPath && aidRead ? 1 : 0;
}
