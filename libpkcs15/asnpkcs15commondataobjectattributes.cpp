#include "libpkcs15/asnpkcs15commondataobjectattributes.h"

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

ASNPkcs15CommonDataObjectAttributes::ASNPkcs15CommonDataObjectAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15CommonDataObjectAttributes::~ASNPkcs15CommonDataObjectAttributes() = default;

void ASNPkcs15CommonDataObjectAttributes::clear() {
    applicationName.clear();
    applicationOID.clear();
    iD.clear();
    wasApplicationName = wasApplicationOID = wasIdentifier = false;
}

int ASNPkcs15CommonDataObjectAttributes::read_contents(GenericFile &in, int n) {
    wasApplicationName = wasApplicationOID = wasIdentifier = false;
    const pkcs15asn::OrderedMember optional[] = {
        {0x0C, false, &applicationName, &wasApplicationName},
        {0x06, false, &applicationOID, &wasApplicationOID},
        {0x04, true, &iD, &wasIdentifier},
    };
    const int r = pkcs15asn::readOrderedMembers(in, n, flags, optional);
    if (r != 1) return r;
    return bAllowEmptyContents || wasApplicationOID || wasApplicationName ? 1 : 0;
}

int ASNPkcs15CommonDataObjectAttributes::presentMembers(ASNobject **out) {
    PKCS15_ASSERT(bAllowEmptyContents || wasApplicationName || wasApplicationOID,
                  "bAllowEmptyContents || wasApplicationName || wasApplicationOID", "asnpkcs15commondataobjectattributes");
    int k = 0;
    if (wasApplicationName) out[k++] = &applicationName;
    if (wasApplicationOID) out[k++] = &applicationOID;
    if (wasIdentifier) out[k++] = &iD;
    out[k] = nullptr;
    return k;
}

int ASNPkcs15CommonDataObjectAttributes::write_contents(GenericFile &out) {
    ASNobject *members[4];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15CommonDataObjectAttributes::lenOfBody() {
    ASNobject *members[4];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15CommonDataObjectAttributes::hashContents(LaHash *hash) {
    ASNobject *members[4];
    presentMembers(members);
    asnHashMembers(members, hash);
}
