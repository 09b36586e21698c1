#include "libpkcs15/asnpkcs15dirrecord.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

const std::uint8_t PKCS15_AID[12] = {0xA0, 0x00, 0x00, 0x00, 0x63, 0x50, 0x4B, 0x43, 0x53, 0x2D, 0x31, 0x35};
const std::uint8_t PKCS15_ISO_RID[5] = {0xE8, 0x28, 0xBD, 0x08, 0x0F};

int pkcs15AidKind(const std::uint8_t *aid, int length) {
    if (!aid) return 0;
    if (length == sizeof PKCS15_AID && std::memcmp(aid, PKCS15_AID, sizeof PKCS15_AID) == 0) return 1;
    if (length >= int(sizeof PKCS15_ISO_RID) && std::memcmp(aid, PKCS15_ISO_RID, sizeof PKCS15_ISO_RID) == 0)
        return 2;
    return 0;
}

ASNPkcs15DIRRecord::ASNPkcs15DIRRecord(std::uint8_t t) : ASNsequenceF(t) {
    aid.setTag(0x4F);
    label.setTag(0x50);
    path.setTag(0x51);
}

ASNPkcs15DIRRecord::~ASNPkcs15DIRRecord() = default;

ASNPkcs15DIRRecord &ASNPkcs15DIRRecord::operator=(const ASNPkcs15DIRRecord &other) {
    PKCS15_ASSERT(!( flags & ASN_FLAG_CONST ), "!( flags & ASN_FLAG_CONST )", "asnpkcs15dirrecord");
    if (&other == this) return *this;
    auto &source = const_cast<ASNPkcs15DIRRecord &>(other);
    wasLabel = other.wasLabel;
    wasPath = other.wasPath;
    wasDdo = other.wasDdo;
    aid.copyFrom(source.aid);
    if (wasLabel) label.copyFrom(source.label);
    if (wasPath) path.copyFrom(source.path);
    if (wasDdo) ddo = other.ddo;
    return *this;
}

void ASNPkcs15DIRRecord::clear() {
    aid.clear();
    label.clear();
    path.clear();
    ddo.clear();
    wasLabel = wasPath = wasDdo = false;
}

int ASNPkcs15DIRRecord::read_contents(GenericFile &in, int n) {
    wasLabel = wasPath = wasDdo = false;
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    int r = aid.read(in, n, readFlags);
    if (r <= 0) return r;
    if (aid.tag != 0x4F) {
        aid.setTag(0x4F);
        return 0;
    }
    const int kind = pkcs15AidKind(aid.valueData(), aid.length);
    if (kind == 0) return EASN_INDEFINITE;
    const pkcs15asn::OrderedMember optional[] = {
        {0x50, false, &label, &wasLabel},
        {0x51, false, &path, &wasPath},
        {0x73, false, &ddo, &wasDdo},
    };
    r = pkcs15asn::readOrderedMembers(in, n - r, flags, optional);
    if (r != 1) return r;
    if (!wasPath && kind != 2) return 0;
    if (wasDdo && !(kind == 1 ? ddo.hasOidWithoutAid() : ddo.hasNoUnusedPath())) return 0;
    return 1;
}

void ASNPkcs15DIRRecord::presentMembers(ASNobject **out) {
    int k = 0;
    out[k++] = &aid;
    if (wasLabel) out[k++] = &label;
    if (wasPath) out[k++] = &path;
    if (wasDdo) out[k++] = &ddo;
    out[k] = nullptr;
}

int ASNPkcs15DIRRecord::write_contents(GenericFile &out) {
    ASNobject *members[5];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15DIRRecord::lenOfBody() {
    ASNobject *members[5];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15DIRRecord::hashContents(LaHash *hash) {
    ASNobject *members[5];
    presentMembers(members);
    asnHashMembers(members, hash);
}

bool ASNPkcs15DIRRecord::setPkcs15(const unsigned short *ids, int count, const char *labelText) {
    return set(ids, count, labelText, PKCS15_AID, sizeof PKCS15_AID);
}

bool ASNPkcs15DIRRecord::set(const unsigned short *ids, int count, const char *labelText,
                             const std::uint8_t *aidBytes, unsigned aidLength) {
    if (aidLength > INT_MAX || !aid.setValue(aidBytes, static_cast<int>(aidLength))) return false;
    if (!setPathFileIds(ids, count)) return false;
    if (labelText) {
        try {
            if (!label.setString(labelText)) return false;
        } catch (const std::bad_alloc &) {
            return false;
        }
        wasLabel = true;
    } else {
        label.clear();
        wasLabel = false;
    }
    return true;
}

bool ASNPkcs15DIRRecord::setPathFileIds(const unsigned short *ids, int count) {
    if (!ids || count <= 0) {
        path.clear();
        wasPath = false;
        return true;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.reserve(2 * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(ids[i] >> 8));
            bytes.push_back(static_cast<std::uint8_t>(ids[i]));
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!path.setValue(bytes.data(), static_cast<int>(bytes.size()))) return false;
    wasPath = true;
    return true;
}

int ASNPkcs15DIRRecord::getPathFileIds(unsigned short *ids, int maxIds) {
    if (!wasPath) return 0;
    ASNPkcs15Path asPath;
    if (!asPath.path.setValue(path.valueData(), path.length)) return 0;
    return asPath.getFileIds(ids, maxIds);
}
