// EF(PuKDF): records, key objects and access of the public key list.
#include "libpkcs15/scpkcs15pubkeylist.h"

#include <new>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15valuefile.h"

namespace {

constexpr const char *kUnit = "scpkcs15pubkeylist.cpp";
constexpr std::uint32_t kFamilyBits = 0xFFFFFF00u;

// The value path of the record's key, null when its value is not a path.
ASNPkcs15Path *valuePath(ASNPkcs15PublicKeyType &record)
{
    if (ASNPkcs15PublicRSAKeyAttributes *rsa = record.getPublicRSAKeyAttributes())
        return rsa->value.m_chosenObject == &rsa->value.indirect ? &rsa->value.indirect : nullptr;
    if (ASNPkcs15PublicECKeyAttributes *ec = record.getPublicECKeyAttributes())
        return ec->value.m_chosenObject == &ec->value.indirect ? &ec->value.indirect : nullptr;
    return nullptr;
}

}  // namespace

SCPkcs15PublicKeyList::SCPkcs15PublicKeyList(SCCard *card) : SCPkcs15KeyList(card, 0x20100) {}

SCPkcs15PublicKeyList::~SCPkcs15PublicKeyList() = default;

void SCPkcs15PublicKeyList::Reset(bool full)
{
    SetTrusted(false);
    SCPkcs15KeyList::Reset(full);
}

ScStatus SCPkcs15PublicKeyList::GetObjectType(const ASNobject *record)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (own->getPublicRSAKeyAttributes() != nullptr)
        return static_cast<ScStatus>(SC_PKCS15_CLASS_RSA_PUBLIC_KEY);
    if (own->getPublicECKeyAttributes() != nullptr)
        return static_cast<ScStatus>(SC_PKCS15_CLASS_EC_PUBLIC_KEY);
    return SC_E_PKCS15_UNSUPPORTED_OBJECT;
}

ScStatus SCPkcs15PublicKeyList::MapAttributeType(std::uint32_t id)
{
    static constexpr SCPkcs15AttributeAlias aliases[] = {
        {0xFF000001, SC_PKCS15_ATTR_KEY_ID},
        {0xFF000004, SC_PKCS15_ATTR_PUBLIC_TRUSTED_USAGE},
        {0xFF000005, SC_PKCS15_ATTR_PUBLIC_TRUSTED},
        {0xFF000006, SC_PKCS15_ATTR_PUBLIC_SUBJECT},
        {0xFF000015, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS},
        {0xFF000016, SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT},
        {0xFF000080, SC_PKCS15_ATTR_PUBLIC_KEY_HASH},
        {0xFF000081, SC_PKCS15_ATTR_PUBLIC_KEY_DATA},
    };
    return scPkcs15MapAttributeAlias(id, aliases);
}

ASNPkcs15Path *SCPkcs15PublicKeyList::GetRecordPath(ASNobject *record)
{
    // Also asked for records read from the card that are not in the list yet.
    return record != nullptr ? valuePath(*static_cast<ASNPkcs15PublicKeyType *>(record)) : nullptr;
}

ScStatus SCPkcs15PublicKeyList::NewRecord(ASNobject **record, std::uint32_t objectClass)
{
    if (record != nullptr)
        *record = nullptr;
    const std::uint32_t kind = objectClass & kFamilyBits;
    if ((objectClass & 0xFF00) != 0 && kind != SC_PKCS15_CLASS_RSA_PUBLIC_KEY && kind != SC_PKCS15_CLASS_EC_PUBLIC_KEY)
        return SC_E_PKCS15_UNSUPPORTED_TYPE;
    const ScStatus loaded = EnsureLoaded();
    if (loaded < 0)
        return loaded;
    return scPkcs15AppendRecord(
        *this, new (std::nothrow) ASNPkcs15PublicKeyType(kind == SC_PKCS15_CLASS_RSA_PUBLIC_KEY ? 0x30 : 0xA0), record);
}

SCPkcs15KeyObject *SCPkcs15PublicKeyList::KeyObject(const ASNPkcs15PublicKeyType &record)
{
    if (auto *rsa = scPkcs15FindValueObject<SCPkcs15PublicRsaKeyObject>(m_valueObjects, &record))
        return rsa;
    return scPkcs15FindValueObject<SCPkcs15PublicEcKeyObject>(m_valueObjects, &record);
}

ScStatus SCPkcs15PublicKeyList::CreateKeyObject(ASNobject *record)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (KeyObject(*own) != nullptr)
        return SC_OK;
    SCPkcs15KeyObject *object = nullptr;
    if (own->getPublicRSAKeyAttributes() != nullptr) {
        auto *rsa = new (std::nothrow) SCPkcs15PublicRsaKeyObject(nullptr);
        if (rsa != nullptr)
            rsa->SetRecord(own);
        object = rsa;
    } else if (own->getPublicECKeyAttributes() != nullptr) {
        auto *ec = new (std::nothrow) SCPkcs15PublicEcKeyObject(nullptr);
        if (ec != nullptr)
            ec->SetRecord(own);
        object = ec;
    } else {
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    }
    return AddKeyObject(*own, object, valuePath(*own), false);
}

ScStatus SCPkcs15PublicKeyList::GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create)
{
    return scPkcs15LookUpValueObject(
        *this, record, object, create, [this](ASNPkcs15PublicKeyType &own) { return KeyObject(own); },
        [this](ASNobject *own) { return CreateKeyObject(own); });
}

ScStatus SCPkcs15PublicKeyList::IsPrivate(const ASNobject *record)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    return scPkcs15FlagPrivate(commonObjectAttributesOf(*own)) == 1 ? 1 : 0;
}

ScStatus SCPkcs15PublicKeyList::IsReadOnly(const ASNobject *record)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    PKCS15_ASSERT(m_pPkcs15App != nullptr, "m_pPkcs15App != NULL", kUnit);
    return scPkcs15RecordReadOnly(*this, *own, commonObjectAttributesOf(*own), false);
}

ScStatus SCPkcs15PublicKeyList::AssignKeyFile(ASNobject *record, const ASNPkcs15Path *path)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    ASNPkcs15Path *recordPath = valuePath(*own);
    SCPkcs15KeyObject *object = KeyObject(*own);
    if (recordPath == nullptr || object == nullptr)
        return SC_E_BAD_USAGE;
    const ScStatus rv = scPkcs15AssignValueFile(*this, *object, SC_PKCS15_FIRST_PUBLIC_KEY_FILE, *recordPath, path);
    if (rv == SC_OK)
        m_state |= SC_PKCS15_STATE_MODIFIED;
    return rv;
}

ScStatus SCPkcs15PublicKeyList::PrepareNewKey(ASNPkcs15PublicKeyType &record, int kind, std::uint64_t accessFlags,
                                              const SCCardProfile *secAttrs)
{
    ScStatus rv = CreateKeyObject(&record);
    if (rv != SC_OK)
        return rv;
    rv = AssignKeyFile(&record, nullptr);
    if (rv != SC_OK)
        return rv;
    SCPkcs15KeyObject *object = KeyObject(record);
    object->SetCreationTemplate(kind, accessFlags, secAttrs);
    object->SetStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    return SC_OK;
}

ScStatus SCPkcs15PublicKeyList::PrepareNewRsaKey(ASNobject *record, int kind, std::uint64_t accessFlags,
                                                 const SCCardProfile *secAttrs)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    ASNPkcs15PublicRSAKeyAttributes *rsa = own->getPublicRSAKeyAttributes();
    if (rsa == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    rsa->value.setChosen(&rsa->value.indirect);
    return PrepareNewKey(*own, kind, accessFlags, secAttrs);
}

ScStatus SCPkcs15PublicKeyList::PrepareNewEcKey(ASNobject *record, int kind, std::uint64_t accessFlags,
                                                const SCCardProfile *secAttrs)
{
    ASNPkcs15PublicKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (own->getPublicECKeyAttributes() == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    return PrepareNewKey(*own, kind, accessFlags, secAttrs);
}
