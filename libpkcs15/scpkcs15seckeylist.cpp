// EF(SKDF): records, key objects and access of the secret key list.
#include "libpkcs15/scpkcs15seckeylist.h"

#include <new>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15objectattrs.h"

namespace {

// Manages the records of the secret key list and the key objects that stand for values kept in
// separate files. Most calls first resolve the record through OwnRecord, which yields null for one
// the list does not accept. CreateKeyObject makes the object and KeyObject finds it again in
// m_valueObjects, so a successful create has to come before the lookup result is used.
constexpr const char *kUnit = "scpkcs15seckeylist.cpp";

ASNPkcs15Path *valuePath(ASNPkcs15SecretKeyType &record)
{
    // Only a value whose chosen form is the path has one; a key held directly in the record gives
    // null.
    ASNPkcs15ObjectValue<ASNoctstr> *value = record.getValue();
    return value != nullptr && value->m_chosenObject == &value->indirect ? &value->indirect : nullptr;
}

}  // namespace

SCPkcs15SecretKeyList::SCPkcs15SecretKeyList(SCCard *card) : SCPkcs15KeyList(card, 0x30100) {}

SCPkcs15SecretKeyList::~SCPkcs15SecretKeyList() = default;

ScStatus SCPkcs15SecretKeyList::GetObjectType(const ASNobject *record)
{
    // The class comes without the key type in its top byte, unlike the one the class attribute
    // reports.
    return OwnRecord(record) != nullptr ? static_cast<ScStatus>(SC_PKCS15_CLASS_SECRET_KEY)
                                        : SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15SecretKeyList::MapAttributeType(std::uint32_t id)
{
    static constexpr SCPkcs15AttributeAlias aliases[] = {
        {0xFF000002, SC_PKCS15_ATTR_SECRET_VALUE},
        {0xFF000003, SC_PKCS15_ATTR_SECRET_LENGTH},
    };
    return scPkcs15MapAttributeAlias(id, aliases);
}

ASNPkcs15Path *SCPkcs15SecretKeyList::GetRecordPath(ASNobject *record)
{
    // Also asked for records read from the card that are not in the list yet.
    return record != nullptr ? valuePath(*static_cast<ASNPkcs15SecretKeyType *>(record)) : nullptr;
}

ScStatus SCPkcs15SecretKeyList::NewRecord(ASNobject **record, std::uint32_t objectClass)
{
    // Cleared first, so the caller holds no stale pointer on an early return.
    if (record != nullptr)
        *record = nullptr;
    // The top byte of the class is the key type. 0x03030100 means type 3 of class 0x030100, while
    // class 0 is accepted as type 0.
    const std::uint32_t keyType = objectClass >> 24;
    if (objectClass != 0 && ((objectClass & 0x00FFFFFFu) != SC_PKCS15_CLASS_SECRET_KEY || keyType > 15))
        return SC_E_PKCS15_UNSUPPORTED_TYPE;
    const ScStatus loaded = EnsureLoaded();
    if (loaded < 0)
        return loaded;
    // Type 0 is a plain SEQUENCE, the others context tags counted from type 1: type 1 gives A0,
    // type 3 gives A2 and type 15 gives AE.
    const auto tag = static_cast<std::uint8_t>(keyType == 0 ? 0x30 : 0xA0 + keyType - 1);
    auto *created = new (std::nothrow) ASNPkcs15SecretKeyType(tag);
    if (created == nullptr)
        return SC_E_NO_MEMORY;
    if (!created->selectKeyType(static_cast<int>(keyType), keyType == 15 ? 1 : 0, nullptr)) {
        // The record is not in the list yet, so it must be freed here.
        delete created;
        return SC_E_NO_MEMORY;
    }
    return scPkcs15AppendRecord(*this, created, record);
}

SCPkcs15SecretKeyObject *SCPkcs15SecretKeyList::KeyObject(const ASNPkcs15SecretKeyType &record)
{
    // Gives the object already made for this record; nothing is created or loaded.
    return scPkcs15FindValueObject<SCPkcs15SecretKeyObject>(m_valueObjects, &record);
}

ScStatus SCPkcs15SecretKeyList::CreateKeyObject(ASNobject *record)
{
    ASNPkcs15SecretKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    PKCS15_ASSERT(own->getValue() != nullptr, "objValue", kUnit);
    return CreateValueObjectOf<SCPkcs15SecretKeyObject>(*own);
}

ScStatus SCPkcs15SecretKeyList::GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create)
{
    return scPkcs15LookUpValueObject(
        *this, record, object, create, [this](ASNPkcs15SecretKeyType &own) { return KeyObject(own); },
        [this](ASNobject *own) { return CreateKeyObject(own); });
}

ScStatus SCPkcs15SecretKeyList::IsPrivate(const ASNobject *record)
{
    ASNPkcs15SecretKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // The callback judges by the value object: private when it can be neither used nor read with
    // argument 0.
    return scPkcs15RecordPrivate(*this, *own, own->getCommonObjectAttributes(), [](SCPkcs15PathObjectInfo &value) {
        return !value.CanUseKey(0) && !value.CanRead(0);
    });
}

ScStatus SCPkcs15SecretKeyList::IsReadOnly(const ASNobject *record)
{
    ASNPkcs15SecretKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    PKCS15_ASSERT(m_pPkcs15App != nullptr, "m_pPkcs15App != NULL", kUnit);
    return scPkcs15RecordReadOnly(*this, *own, own->getCommonObjectAttributes(), false);
}
