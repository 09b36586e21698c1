#include "libpkcs15/asnpkcs15secenvinfo.h"

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15SecEnvInfo::ASNPkcs15SecEnvInfo(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15SecEnvInfo::~ASNPkcs15SecEnvInfo() = default;

void ASNPkcs15SecEnvInfo::clear() {
    se.clear();
    owner.clear();
    aid.clear();
    wasOwner = wasAid = false;
}

int ASNPkcs15SecEnvInfo::read_contents(GenericFile &in, int n) {
    wasOwner = wasAid = false;
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    int consumed = se.read(in, n, readFlags);
    if (consumed <= 0) return consumed;
    for (int count = 0; count < 2 && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        const int r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        int taken = 0;
        switch (any.tag) {
        case 0x06:
        case 0x26:
            if (wasOwner || wasAid) return 0;
            taken = owner.readFromAny(any);
            wasOwner = taken == 1;
            break;
        case 0x04:
        case 0x24:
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

void ASNPkcs15SecEnvInfo::presentMembers(ASNobject **out) {
    int k = 0;
    out[k++] = &se;
    if (wasOwner) out[k++] = &owner;
    if (wasAid) out[k++] = &aid;
    out[k] = nullptr;
}

int ASNPkcs15SecEnvInfo::write_contents(GenericFile &out) {
    ASNobject *members[4];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15SecEnvInfo::lenOfBody() {
    ASNobject *members[4];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15SecEnvInfo::hashContents(LaHash *hash) {
    ASNobject *members[4];
    presentMembers(members);
    asnHashMembers(members, hash);
}
