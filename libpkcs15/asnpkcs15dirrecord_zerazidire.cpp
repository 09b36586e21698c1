#include "libpkcs15/asnpkcs15dirrecord_zerazidire.h"

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15DIRRecord_Zerazidire::ASNPkcs15DIRRecord_Zerazidire(std::uint8_t t) : ASNPkcs15DIRRecord(t) {
    aid.setTag(0x50);
    label.setTag(0x4F);
}

int ASNPkcs15DIRRecord_Zerazidire::read_contents(GenericFile &in, int n) {
    wasLabel = wasDdo = false;
    wasPath = false;
    bool aidRead = false;
    int consumed = 0;
    for (int count = 0; count < 4 && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        const int r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        int taken = 0;
        switch (any.tag) {
        case 0x4F:
            if (wasLabel || aidRead || wasPath || wasDdo) return 0;
            taken = label.readFromAny(any);
            wasLabel = true;
            break;
        case 0x50:
            if (aidRead || wasPath || wasDdo) return 0;
            taken = aid.readFromAny(any);
            aidRead = true;
            if (taken == 1 && pkcs15AidKind(aid.valueData(), aid.length) != 1) return EASN_INDEFINITE;
            break;
        case 0x51:
            if (wasPath || wasDdo) return 0;
            taken = path.readFromAny(any);
            wasPath = true;
            break;
        case 0x53:
            if (wasDdo) return 0;
            taken = ddo.readFromAny(any);
            wasDdo = true;
            break;
        default:
            return 0;
        }
        if (taken != 1) return taken;
        consumed += r;
    }
    return wasPath && aidRead && consumed == n ? 1 : 0;
}
