// Attributes of the public key list.
#include <new>
#include <vector>

#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15pubkeylist.h"

namespace {

constexpr std::uint32_t kFamilyBits = 0xFFFFFF00u;
constexpr std::uint32_t kRsaFamily = 0x01020100u;
constexpr std::uint32_t kEcFamily = 0x04020100u;
constexpr std::uint32_t kExtractable = 0x02;
constexpr std::uint32_t kExtractableLocal = 0x12;

ScStatus storeDer(SCPkcs15ObjectAttribute &attribute, ASNobject &object)
{
    std::vector<std::uint8_t> der;
    try {
        if (object.encode(der) <= 0)
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    return attribute.SetValue(der.data(), static_cast<std::uint32_t>(der.size())) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus storeAccess(SCPkcs15ObjectAttribute &attribute, std::uint32_t flags)
{
    return attribute.SetFlagsValue(flags, 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
}

}  // namespace

ScStatus SCPkcs15PublicKeyList::RsaValue(ASNPkcs15PublicKeyType &record, RSAPublicKey *&key, bool &local,
                                         SCPkcs15ObjectAttribute &attribute)
{
    key = nullptr;
    local = false;
    ASNPkcs15PublicRSAKeyAttributes &rsa = *record.getPublicRSAKeyAttributes();
    if (rsa.value.m_chosenObject == &rsa.value.direct) {
        key = rsa.value.direct.getRawKey();
        return SC_OK;
    }
    if (rsa.value.m_chosenObject != &rsa.value.indirect)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    ScStatus rv = CreateKeyObject(&record);
    if (rv != SC_OK)
        return rv;
    auto *object = static_cast<SCPkcs15PublicRsaKeyObject *>(KeyObject(record));
    const bool known = (object->GetState() & SC_PKCS15_STATE_STATUS_KNOWN) != 0;
    rv = known && object->GetLastStatus() != SC_E_ACCESS_DENIED ? object->GetLastStatus() : object->Load(true);
    if (rv < 0) {
        attribute.SetValue(nullptr, 0);
        return rv;
    }
    key = &object->Value();
    local = object->IsLocal();
    return SC_OK;
}

ScStatus SCPkcs15PublicKeyList::GetRsaAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                                SCPkcs15ObjectAttribute &attribute)
{
    RSAPublicKey *key = nullptr;
    bool local = false;
    const ScStatus rv = RsaValue(record, key, local, attribute);
    if (rv != SC_OK)
        return rv;
    ASNPkcs15PublicRSAKeyAttributes &rsa = *record.getPublicRSAKeyAttributes();
    if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS)
        return storeAccess(attribute, rsa.value.m_chosenObject == &rsa.value.indirect && local ? kExtractableLocal
                                                                                               : kExtractable);
    if (key == nullptr)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    switch (id) {
    case SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS:
        return scPkcs15StoreInteger(attribute, key->modulus);
    case SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT:
        return scPkcs15StoreInteger(attribute, key->publicExponent);
    case SC_PKCS15_ATTR_PUBLIC_KEY_HASH:
        return scPkcs15StoreKeyHash(attribute, key->modulus);
    default:
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
}

ScStatus SCPkcs15PublicKeyList::GetPublicKeyAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                                      SCPkcs15ObjectAttribute &attribute)
{
    if (id == SC_PKCS15_ATTR_PUBLIC_TRUSTED)
        return attribute.SetBool(IsTrusted()) ? SC_OK : SC_E_NO_MEMORY;
    if (id == SC_PKCS15_ATTR_PUBLIC_KEY_HASH)
        return record.getPublicRSAKeyAttributes() != nullptr ? GetRsaAttribute(record, id, attribute)
                                                             : SC_E_PKCS15_ATTR_NOT_FOUND;
    if (id < SC_PKCS15_ATTR_PUBLIC_SUBJECT ||
        (id > SC_PKCS15_ATTR_PUBLIC_KEY_DATA && id != SC_PKCS15_ATTR_PUBLIC_PARAMETERS))
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    ASNPkcs15CommonPublicKeyAttributes *sub = record.getCommonPublicKeyAttributes();
    if (sub == nullptr || (!record.hasSubClassAttributes() && id != SC_PKCS15_ATTR_PUBLIC_KEY_DATA &&
                           id != SC_PKCS15_ATTR_PUBLIC_PARAMETERS))
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    switch (id) {
    case SC_PKCS15_ATTR_PUBLIC_SUBJECT:
        return sub->wasSubjectName ? storeDer(attribute, sub->subjectName) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_PUBLIC_TRUSTED_USAGE:
        return sub->wasTrustedUsage ? storeDer(attribute, sub->trustedUsage) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_PUBLIC_KEY_DATA:
        return sub->wasPublicKeyData ? storeDer(attribute, sub->publicKeyData) : SC_E_PKCS15_ATTR_NOT_FOUND;
    default:
        return sub->wasDomainParameters ? storeDer(attribute, sub->domainParameters) : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
}

ScStatus SCPkcs15PublicKeyList::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    ASNPkcs15PublicKeyType *own = nullptr;
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    const std::uint32_t family = id & kFamilyBits;
    ASNPkcs15PublicRSAKeyAttributes *rsa = own->getPublicRSAKeyAttributes();
    if (family == 0)
        return SCPkcs15KeyList::GetAttribute(record, attribute);
    if (family == SC_PKCS15_ATTR_KEY_FAMILY) {
        ASNPkcs15CommonKeyAttributes *key = commonKeyAttributesOf(*own);
        if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS && rsa != nullptr && key != nullptr && !key->wasAccessFlags)
            return GetRsaAttribute(*own, id, *attribute);
        return GetKeyAttribute(*own, id, *attribute);
    }
    if (family == SC_PKCS15_ATTR_PUBLIC_KEY_FAMILY)
        return GetPublicKeyAttribute(*own, id, *attribute);
    if (rsa != nullptr) {
        if (family != kRsaFamily)
            return SC_E_PKCS15_INVALID_ATTR;
        if (id == SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH)
            return scPkcs15StoreInteger(*attribute, rsa->modulusLength);
        if (id == SC_PKCS15_ATTR_RSA_PUBLIC_KEY_INFO)
            return rsa->wasKeyInfo ? storeDer(*attribute, rsa->keyInfo) : SC_E_PKCS15_ATTR_NOT_FOUND;
        return GetRsaAttribute(*own, id, *attribute);
    }
    if (own->getPublicECKeyAttributes() != nullptr)
        return family == kEcFamily ? SC_OK : SC_E_PKCS15_INVALID_ATTR;
    return SC_E_PKCS15_UNSUPPORTED_ATTR;
}

ScStatus SCPkcs15PublicKeyList::SetPublicKeyAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                                      const SCPkcs15ObjectAttribute &attribute)
{
    if (id == SC_PKCS15_ATTR_PUBLIC_TRUSTED)
        return SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
    ASNPkcs15CommonPublicKeyAttributes *sub = record.getCommonPublicKeyAttributes();
    ASNobject *member = nullptr;
    bool *present = nullptr;
    if (sub != nullptr) {
        switch (id) {
        case SC_PKCS15_ATTR_PUBLIC_SUBJECT: member = &sub->subjectName, present = &sub->wasSubjectName; break;
        case SC_PKCS15_ATTR_PUBLIC_TRUSTED_USAGE: member = &sub->trustedUsage, present = &sub->wasTrustedUsage; break;
        case SC_PKCS15_ATTR_PUBLIC_KEY_DATA: member = &sub->publicKeyData, present = &sub->wasPublicKeyData; break;
        case SC_PKCS15_ATTR_PUBLIC_PARAMETERS:
            member = &sub->domainParameters, present = &sub->wasDomainParameters;
            break;
        default: break;
        }
    }
    if (member == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    std::uint32_t length = 0;
    if (attribute.GetData(length) == nullptr) {
        *present = false;
    } else {
        const ScStatus rv = scPkcs15DecodeMember(attribute, *member, *present);
        if (rv != SC_OK)
            return rv;
        *present = true;
    }
    record.setSubClassAttributesPresent(sub->wasSubjectName || sub->wasTrustedUsage || sub->wasPublicKeyData ||
                                        sub->wasDomainParameters);
    m_state |= SC_PKCS15_STATE_MODIFIED;
    return SC_OK;
}

ScStatus SCPkcs15PublicKeyList::SetRsaValue(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                            const SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15PublicRSAKeyAttributes &rsa = *record.getPublicRSAKeyAttributes();
    RSAPublicKey *target = nullptr;
    SCPkcs15PathObjectInfo *object = nullptr;
    if (rsa.value.m_chosenObject == &rsa.value.direct) {
        ASNPkcs15RSAPublicKeyChoice &direct = rsa.value.direct;
        direct.getRawKey();
        direct.setChosen(&direct.raw);
        target = &direct.raw;
    } else if (rsa.value.m_chosenObject == &rsa.value.indirect) {
        const ScStatus rv = CreateKeyObject(&record);
        if (rv != SC_OK)
            return rv;
        auto *key = static_cast<SCPkcs15PublicRsaKeyObject *>(KeyObject(record));
        object = key;
        target = &key->Value();
    } else {
        return SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
    }
    PKCS15_ASSERT(target != nullptr, "pRsaPubKey != NULL", "scpkcs15pubkeylistattrs.cpp");
    ASNinteger &member = id == SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS ? target->modulus : target->publicExponent;
    const ScStatus rv = scPkcs15SetInteger(attribute, member);
    if (rv != SC_OK)
        return rv;
    if (object != nullptr)
        object->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    else
        m_state |= SC_PKCS15_STATE_MODIFIED;
    return SC_OK;
}

ScStatus SCPkcs15PublicKeyList::SetTypeAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                                 std::uint32_t family, const SCPkcs15ObjectAttribute &attribute)
{
    if (family == SC_PKCS15_ATTR_PUBLIC_KEY_FAMILY)
        return SetPublicKeyAttribute(record, id, attribute);
    ASNPkcs15PublicRSAKeyAttributes *rsa = record.getPublicRSAKeyAttributes();
    if (rsa != nullptr) {
        if (family != kRsaFamily)
            return SC_E_PKCS15_INVALID_ATTR;
        switch (id) {
        case SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH: {
            const ScStatus rv = scPkcs15SetInteger(attribute, rsa->modulusLength);
            if (rv == SC_OK)
                m_state |= SC_PKCS15_STATE_MODIFIED;
            return rv;
        }
        case SC_PKCS15_ATTR_RSA_PUBLIC_KEY_INFO:
            return SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
        case SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS:
        case SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT:
            return SetRsaValue(record, id, attribute);
        default:
            return SC_E_PKCS15_UNSUPPORTED_ATTR;
        }
    }
    if (record.getPublicECKeyAttributes() != nullptr)
        return family == kRsaFamily ? SC_E_PKCS15_UNSUPPORTED_ATTR : SC_E_PKCS15_INVALID_ATTR;
    return SC_E_PKCS15_UNSUPPORTED_ATTR;
}
