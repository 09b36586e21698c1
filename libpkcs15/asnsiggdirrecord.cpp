#include "libpkcs15/asnsiggdirrecord.h"

#include <cstring>
#include <new>

#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"

const std::uint8_t SIGG_AID[6] = {0xD2, 0x76, 0x00, 0x00, 0x66, 0x01};

ASNSigGDirRecord::ASNSigGDirRecord(std::uint8_t t) : ASNsequenceF(t) {
    aid.setTag(0x4F);
    label.setTag(0x50);
    path.setTag(0x51);
    ddo.setTag(0x73);
}

ASNSigGDirRecord::~ASNSigGDirRecord() = default;

int ASNSigGDirRecord::read_contents(GenericFile &in, int n) {
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    aid.setTag(0x4F);
    int r = aid.read(in, n, readFlags);
    if (r <= 0) return r;
    if (aid.tag != 0x4F) {
        aid.setTag(0x4F);
        return 0;
    }
    if (aid.length != int(sizeof SIGG_AID) || std::memcmp(aid.valueData(), SIGG_AID, sizeof SIGG_AID) != 0)
        return EASN_INDEFINITE;
    int consumed = r;
    wasLabel = wasDdo = false;
    bool pathRead = false;
    for (int count = 0; count < 3 && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        consumed += r;
        int taken = 1;
        if (any.tag == 0x50) {
            if (wasLabel || pathRead || wasDdo) return 0;
            taken = label.readFromAny(any);
            wasLabel = true;
        } else if (any.tag == 0x51) {
            if (pathRead || wasDdo) return 0;
            taken = path.readFromAny(any);
            pathRead = true;
        } else if ((any.tag & ~0x20) == 0x53) {
            if (wasDdo) return 0;
            taken = ddo.readFromAny(any);
            wasDdo = true;
        }
        if (taken != 1) return taken;
    }
    return pathRead && consumed == n ? 1 : 0;
}

void ASNSigGDirRecord::presentMembers(ASNobject **out) {
    int k = 0;
    out[k++] = &aid;
    if (wasLabel) out[k++] = &label;
    out[k++] = &path;
    if (wasDdo) out[k++] = &ddo;
    out[k] = nullptr;
}

int ASNSigGDirRecord::write_contents(GenericFile &out) {
    ASNobject *members[5];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNSigGDirRecord::lenOfBody() {
    ASNobject *members[5];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNSigGDirRecord::hashContents(LaHash *hash) {
    ASNobject *members[5];
    presentMembers(members);
    asnHashMembers(members, hash);
}

bool ASNSigGDirRecord::setSigG(const char *labelText) {
    static const std::uint8_t sigGPath[4] = {0x3F, 0x00, 0xDF, 0x01};
    if (!aid.setValue(SIGG_AID, sizeof SIGG_AID) || !path.setValue(sigGPath, sizeof sigGPath)) return false;
    if (!labelText) {
        label.clear();
        wasLabel = false;
        return true;
    }
    try {
        if (!label.setString(labelText)) return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    wasLabel = true;
    return true;
}
