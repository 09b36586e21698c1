#include "libpkcs15/asnpkcs15secretkeytype.h"

#include <new>

#include "libasn/asnany.h"
#include "libasn/asnio.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint8_t kOtherKeyTag = 0xAE;
constexpr std::uint8_t kGenericKeyTag = 0xAF;

// [0]..[13] constructed: the algorithm-tagged generic secret keys.
bool isAlgorithmTag(std::uint8_t id) { return id >= 0xA0 && id <= 0xAD; }

bool hasKeyTypeOid(int keyType) { return keyType == 1 || keyType == 3 || keyType == 5 || keyType == 15; }

// Default lengths of the key types in bits; 0 where the type has none.
int defaultKeyLength(int keyType) {
    switch (keyType) {
    case 3: return 64;
    case 4:
    case 10: return 128;
    case 5: return 192;
    case 11: return 96;
    case 12:
    case 13: return 320;
    default: return 0;
    }
}

struct OidKeyType {
    const char *oid;
    int keyType;
};

constexpr OidKeyType kOidKeyTypes[] = {
    {"1.0.18033.3.2.1", 15},        {"2.16.840.1.101.3.4.1.2", 15}, {"2.16.840.1.101.3.4.1.22", 15},
    {"2.16.840.1.101.3.4.1.42", 15}, {"1.0.18033.3.1.1", 5},         {"1.2.840.113549.3.7", 5},
    {"1.2.840.113549.1.12.1.3", 5}, {"1.2.840.113549.3.3", 1},      {"1.2.840.113549.3.2", 1},
    {"1.2.840.113549.1.12.1.6", 1}, {"1.3.14.3.2.6", 3},            {"1.3.14.3.2.7", 3},
};

}  // namespace

ASNPkcs15SecretKeyType::ASNPkcs15SecretKeyType(std::uint8_t t)
    : ASNobject(t), genericSecretKey(t), genericKey(kGenericKeyTag) {
    if (t == kOtherKeyTag) chosenKind = 1;
}

ASNPkcs15SecretKeyType::~ASNPkcs15SecretKeyType() = default;

std::uint8_t ASNPkcs15SecretKeyType::defaultTag() { return 0x30; }

int ASNPkcs15SecretKeyType::read_contents(GenericFile &, int) {
    throw VididException("ASNPkcs15SecretKeyType::read_contents(): FUNKCJA NIE POWINNA BYĆ WYWOŁYWANA");
}

int ASNPkcs15SecretKeyType::write_contents(GenericFile &) {
    throw VididException("ASNPkcs15SecretKeyType::write_contents(): FUNKCJA NIE POWINNA BYĆ WYWOŁYWANA");
}

int ASNPkcs15SecretKeyType::lenOfBody() {
    throw VididException("ASNPkcs15SecretKeyType::lenOfBody(): FUNKCJA NIE POWINNA BYĆ WYWOŁYWANA");
}

ASNobject &ASNPkcs15SecretKeyType::chosen() {
    switch (chosenKind) {
    case 0: return genericSecretKey;
    case 1: return otherKey;
    case 2: return genericKey;
    default: throw VididException("Nie wybrano obiektu");
    }
}

// ---------------------------------------------------------------- reading

void ASNPkcs15SecretKeyType::markGenericSecretKey(std::uint8_t id) {
    if (id == 0x30) {
        genericSecretKey.flags &= ~ASN_FLAG_CONTEXT;
        genericSecretKey.tag = 0x30;
    } else {
        genericSecretKey.flags |= ASN_FLAG_CONTEXT;
    }
}

int ASNPkcs15SecretKeyType::takeElement(ASNany &any) {
    const std::uint8_t id = any.tag;
    int r = 0;
    if (id == 0x30 || isAlgorithmTag(id)) {
        markGenericSecretKey(id);
        r = genericSecretKey.readFromAny(any);
        if (r == 1) chosenKind = 0;
        return r;
    }
    if (id == kOtherKeyTag) {
        r = otherKey.readFromAny(any);
        if (r == 1) {
            chosenKind = 1;
            return 1;
        }
        if (r != 0) return r;
    } else if (id != kGenericKeyTag) {
        return 0;
    }
    r = genericKey.readFromAny(any);
    if (r == 1) chosenKind = 2;
    return r;
}

int ASNPkcs15SecretKeyType::readMember(GenericFile &in, std::uint8_t id, int budget, std::uint8_t readFlags) {
    if (id == 0x30 || isAlgorithmTag(id)) {
        markGenericSecretKey(id);
        const int r = genericSecretKey.read(in, budget, readFlags);
        if (r > 0) chosenKind = 0;
        return r;
    }
    if (id == kOtherKeyTag) {
        // Read in place, not through a raw element, so that a kept
        // encoding is kept by the member.
        const int start = in.Tell();
        const int r = otherKey.read(in, budget, readFlags);
        if (r > 0) chosenKind = 1;
        if (r != 0) return r;
        if (in.Seek(start) != 0) return EASN_FILE;
    }
    if (id == kOtherKeyTag || id == kGenericKeyTag) {
        const int r = genericKey.read(in, budget, readFlags);
        if (r > 0) chosenKind = 2;
        return r;
    }
    return 0;
}

int ASNPkcs15SecretKeyType::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    asnio::NestingGuard nesting;
    if (nesting.tooDeep()) return 0;
    if (maxLength >= 0 && maxLength < 2) return 0;
    const auto memberFlags = static_cast<std::uint8_t>(readFlags & (ASN_FLAG_CONST | ASN_FLAG_COPY));
    int outer = 0;
    int limit = maxLength;
    bool indefinite = false;
    if (flags & ASN_FLAG_EXPLICIT) {
        std::uint8_t id = 0;
        int r = asnio::readOctet(in, id);
        if (r <= 0) return r;
        if (!(id & 0xC0) || !(id & kConstructedBit) || (id & 0x1F) == 0x1F) return 0;
        if (explTag != TAG_ANY && ((id ^ explTag) & ~kConstructedBit)) return 0;
        int length = maxLength > 0 ? maxLength - 1 : -1;
        r = readLength(in, length);
        if (r <= 0) return r;
        if (!(tag & kConstructedBit)) return 0;
        explTag = id;
        outer = 1 + r;
        indefinite = length < 0;
        if (indefinite) {
            flags |= ASN_FLAG_INDEFINITE;
            limit = maxLength > 0 ? maxLength - outer : -1;
            if (limit >= 0 && limit < 2) return 0;
        } else {
            flags &= ~ASN_FLAG_INDEFINITE;
            if (!asnio::fitsLimit(std::int64_t(outer) + length, maxLength) || !asnio::fits(in, length)) return 0;
            limit = length;
        }
    }
    const int start = in.Tell();
    std::uint8_t id = 0;
    const int peeked = asnio::readOctet(in, id);
    if (peeked < 0 || in.Seek(start) != 0) return EASN_FILE;
    if (peeked == 0) return 0;
    const int r = readMember(in, id, limit, memberFlags);
    if (r <= 0) return r;
    // A definite outer length holds exactly the member.
    if ((flags & ASN_FLAG_EXPLICIT) && !indefinite && r != limit) return 0;
    int total = outer + r;
    if (indefinite) {
        const int end = atEndOfContents(in);
        if (end <= 0) return end;
        total += 2;
    }
    return total;
}

int ASNPkcs15SecretKeyType::readFromAny(ASNany &any) {
    if (flags & ASN_FLAG_EXPLICIT) return 0;
    chosenKind = 0;
    return takeElement(any);
}

// ---------------------------------------------------------------- writing

int ASNPkcs15SecretKeyType::outerHeader(std::uint8_t *header, int innerLength) {
    header[0] = explTag;
    return 1 + encodeLength(header + 1, (flags & ASN_FLAG_INDEFINITE) ? -1 : innerLength);
}

int ASNPkcs15SecretKeyType::write(GenericFile &out) {
    ASNobject &member = chosen();
    if (!(flags & ASN_FLAG_EXPLICIT)) return member.write(out);
    std::uint8_t header[6];
    const int headerOctets = outerHeader(header, member.encodedLength());
    if (out.Write(headerOctets, header) != 0) return EASN_FILE;
    const int r = member.write(out);
    if (r <= 0) return r;
    int total = headerOctets + r;
    if (flags & ASN_FLAG_INDEFINITE) {
        if (writeEndOfContents(out) < 0) return EASN_FILE;
        total += 2;
    }
    return total;
}

int ASNPkcs15SecretKeyType::encodedLength() {
    ASNobject &member = chosen();
    const int inner = member.encodedLength();
    if (!(flags & ASN_FLAG_EXPLICIT)) return inner;
    return (flags & ASN_FLAG_INDEFINITE) ? inner + 4 : inner + 1 + lengthOfLengthField(inner);
}

void ASNPkcs15SecretKeyType::hashEncoding(LaHash *hash) {
    ASNobject &member = chosen();
    if (flags & ASN_FLAG_EXPLICIT) {
        std::uint8_t header[6];
        hashBytes(header, outerHeader(header, member.encodedLength()), hash);
    }
    member.hashEncoding(hash);
    if ((flags & ASN_FLAG_EXPLICIT) && (flags & ASN_FLAG_INDEFINITE)) hashEndOfContents(hash);
}

void ASNPkcs15SecretKeyType::clear() {
    chosenKind = tag == kGenericKeyTag ? 2 : tag == kOtherKeyTag ? 1 : 0;
    genericSecretKey.clear();
    otherKey.clear();
    genericKey.clear();
}

// ---------------------------------------------------------------- key type and value

bool ASNPkcs15SecretKeyType::selectKeyType(int keyType, int kind, const ASNPkcs15Path *path) {
    const bool withOid = hasKeyTypeOid(keyType);
    if (kind == -1) kind = withOid ? 1 : 0;
    if (kind == 0) {
        if (keyType == 15) return false;
    } else if (kind == 1 || kind == 2) {
        if (!withOid) return false;
    } else {
        return false;
    }
    const std::int32_t previous = chosenKind;
    chosenKind = kind;
    ASNPkcs15ObjectValue<ASNoctstr> *value = getValue();
    value->chooseByIndex(0);
    auto *indirect = static_cast<ASNPkcs15Path *>(value->m_chosenObject);
    try {
        if (path)
            *indirect = *path;
        else
            indirect->clear();
    } catch (const std::bad_alloc &) {
        chosenKind = previous;
        return false;
    }
    return true;
}

ASNPkcs15CommonObjectAttributes *ASNPkcs15SecretKeyType::getCommonObjectAttributes() {
    switch (chosenKind) {
    case 0: return &genericSecretKey.commonObjectAttributes;
    case 1: return &otherKey.keyAttr.commonObjectAttributes;
    case 2: return &genericKey.commonObjectAttributes;
    default: return nullptr;
    }
}

ASNPkcs15CommonKeyAttributes *ASNPkcs15SecretKeyType::getCommonKeyAttributes() {
    switch (chosenKind) {
    case 0: return &genericSecretKey.classAttributes;
    case 1: return &otherKey.keyAttr.classAttributes;
    case 2: return &genericKey.classAttributes;
    default: return nullptr;
    }
}

bool ASNPkcs15SecretKeyType::chosenSubClass(bool *&present, ASNPkcs15CommonSecretKeyAttributes *&attributes) {
    switch (chosenKind) {
    case 0:
        present = &genericSecretKey.wasSubClassAttributes;
        attributes = &genericSecretKey.subClassAttributes;
        return true;
    case 1:
        present = &otherKey.keyAttr.wasSubClassAttributes;
        attributes = &otherKey.keyAttr.subClassAttributes;
        return true;
    case 2:
        present = &genericKey.wasSubClassAttributes;
        attributes = &genericKey.subClassAttributes;
        return true;
    default: return false;
    }
}

ASNPkcs15CommonSecretKeyAttributes *ASNPkcs15SecretKeyType::getCommonSecretKeyAttributes() {
    bool *present = nullptr;
    ASNPkcs15CommonSecretKeyAttributes *attributes = nullptr;
    if (!chosenSubClass(present, attributes) || !*present) return nullptr;
    return attributes;
}

ASNPkcs15ObjectValue<ASNoctstr> *ASNPkcs15SecretKeyType::getValue() {
    switch (chosenKind) {
    case 0: return &genericSecretKey.typeAttributes.value;
    case 1: return &otherKey.keyAttr.typeAttributes.value;
    case 2: return &genericKey.typeAttributes.keyAttr;
    default: return nullptr;
    }
}

int ASNPkcs15SecretKeyType::keyTypeFromOid(const ASNobjectId &oid) {
    for (const OidKeyType &entry : kOidKeyTypes)
        if (oid == entry.oid) return entry.keyType;
    return -1;
}

int ASNPkcs15SecretKeyType::keyTypeDefaultLength(int keyType) { return defaultKeyLength(keyType); }

int ASNPkcs15SecretKeyType::getKeyType() {
    switch (chosenKind) {
    case 0: {
        const std::uint8_t t = genericSecretKey.tag;
        if (t == 0x30) return 0;
        if ((t & 0xE0) == 0xA0 && (t & 0x1F) < 14) return (t & 0x1F) + 1;
        return -1;
    }
    case 1: return keyTypeFromOid(otherKey.keyType);
    case 2: return keyTypeFromOid(genericKey.typeAttributes.keyType);
    default: return -1;
    }
}

int ASNPkcs15SecretKeyType::getKeyLength() {
    ASNPkcs15CommonSecretKeyAttributes *attributes = getCommonSecretKeyAttributes();
    if (attributes && attributes->wasKeyLen) return static_cast<int>(attributes->keyLen.toUint64());
    ASNPkcs15ObjectValue<ASNoctstr> *value = getValue();
    if (value && value->chosenIndex() == 1) return static_cast<ASNoctstr *>(value->m_chosenObject)->length * 8;
    return defaultKeyLength(getKeyType());
}
