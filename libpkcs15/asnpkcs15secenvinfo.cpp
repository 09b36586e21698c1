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
    const pkcs15asn::OrderedMember optional[] = {
        {0x06, true, &owner, &wasOwner},
        {0x04, true, &aid, &wasAid},
    };
    return pkcs15asn::readOrderedMembers(in, n - consumed, flags, optional);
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
