#include "libpkcs15/asnpkcs15ddo.h"

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

ASNPkcs15DDO::ASNPkcs15DDO(std::uint8_t t) : ASNsequenceF(t) { aid.setTag(0x4F); }

ASNPkcs15DDO::~ASNPkcs15DDO() = default;

ASNPkcs15DDO &ASNPkcs15DDO::operator=(const ASNPkcs15DDO &other) {
    PKCS15_ASSERT(!( flags & ASN_FLAG_CONST ), "!( flags & ASN_FLAG_CONST )", "asnpkcs15ddo");
    if (&other == this) return *this;
    auto &source = const_cast<ASNPkcs15DDO &>(other);
    wasOid = other.wasOid;
    wasOdfPath = other.wasOdfPath;
    wasTokenInfoPath = other.wasTokenInfoPath;
    wasUnusedPath = other.wasUnusedPath;
    wasAid = other.wasAid;
    if (wasOid) oid = other.oid;
    if (wasOdfPath) odfPath = other.odfPath;
    if (wasTokenInfoPath) tokenInfoPath = other.tokenInfoPath;
    if (wasUnusedPath) unusedPath = other.unusedPath;
    if (wasAid) aid.copyFrom(source.aid);
    return *this;
}

void ASNPkcs15DDO::clear() {
    oid.clear();
    odfPath.clear();
    tokenInfoPath.clear();
    unusedPath.clear();
    aid.clear();
    wasOid = wasOdfPath = wasTokenInfoPath = wasUnusedPath = wasAid = false;
}

int ASNPkcs15DDO::read_contents(GenericFile &in, int n) {
    wasOid = wasOdfPath = wasTokenInfoPath = wasUnusedPath = wasAid = false;
    int consumed = 0;
    for (int count = 0; count < 5 && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        const int r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        int taken = 0;
        switch (any.tag) {
        case 0x06:
            if (wasOid || wasOdfPath || wasTokenInfoPath || wasUnusedPath || wasAid) return 0;
            taken = oid.readFromAny(any);
            wasOid = taken == 1;
            break;
        case 0x30:
            if (wasOdfPath || wasTokenInfoPath || wasUnusedPath || wasAid) return 0;
            taken = odfPath.readFromAny(any);
            wasOdfPath = taken == 1;
            break;
        case 0x80:
        case 0xA0:
            if (wasTokenInfoPath || wasAid) return 0;
            taken = tokenInfoPath.readFromAny(any);
            wasTokenInfoPath = taken == 1;
            break;
        case 0x81:
        case 0xA1:
            if (wasUnusedPath || wasAid) return 0;
            taken = unusedPath.readFromAny(any);
            wasUnusedPath = taken == 1;
            break;
        case 0x4F:
            if (wasAid) return 0;
            taken = aid.readFromAny(any);
            wasAid = taken == 1;
            break;
        default:
            return 0;
        }
        if (taken != 1) return taken;
        consumed += r;
    }
    return consumed == n ? 1 : 0;
}

int ASNPkcs15DDO::presentMembers(ASNobject **out) {
    int k = 0;
    if (wasOid) out[k++] = &oid;
    if (wasOdfPath) out[k++] = &odfPath;
    if (wasTokenInfoPath) out[k++] = &tokenInfoPath;
    if (wasUnusedPath) out[k++] = &unusedPath;
    if (wasAid) out[k++] = &aid;
    out[k] = nullptr;
    return k;
}

int ASNPkcs15DDO::write_contents(GenericFile &out) {
    ASNobject *members[6];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15DDO::lenOfBody() {
    ASNobject *members[6];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15DDO::hashContents(LaHash *hash) {
    ASNobject *members[6];
    presentMembers(members);
    asnHashMembers(members, hash);
}
