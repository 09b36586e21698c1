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
    int consumed = 0;
    for (int count = 0; count < 3 && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        const int r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        int taken = 0;
        switch (any.tag) {
        case 0x0C:
            if (wasApplicationName || wasApplicationOID || wasIdentifier) return 0;
            taken = applicationName.readFromAny(any);
            wasApplicationName = taken == 1;
            break;
        case 0x06:
            if (wasApplicationOID || wasIdentifier) return 0;
            taken = applicationOID.readFromAny(any);
            wasApplicationOID = taken == 1;
            break;
        case 0x04:
        case 0x24:
            if (wasIdentifier) return 0;
            taken = iD.readFromAny(any);
            wasIdentifier = taken == 1;
            break;
        default:
            return 0;
        }
        if (taken != 1) return taken;
        consumed += r;
    }
    return consumed == n && (bAllowEmptyContents || wasApplicationOID || wasApplicationName) ? 1 : 0;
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
