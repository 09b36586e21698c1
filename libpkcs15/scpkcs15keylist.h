#pragma once

// The layer the private-key, public-key and secret-key lists share: two
// key records are the same key when their value paths and key references
// agree (and, for keys held in the records, their iD), and the common key
// attributes (ids 0x101-0x107) of every record.

#include <cstdint>

#include "libpkcs15/asnpkcs15commonkeyattributes.h"
#include "libpkcs15/asnpkcs15keychoice.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "libpkcs15/scpkcs15keyobject.h"
#include "libpkcs15/scpkcs15objectlist.h"
#include "libpkcs15/scpkcs15valuefile.h"

// Common key attribute ids.
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_FAMILY = 0x100;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_ID = 0x101;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_USAGE = 0x102;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_NATIVE = 0x103;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_ACCESS_FLAGS = 0x104;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_REFERENCE = 0x105;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_START_DATE = 0x106;
constexpr std::uint32_t SC_PKCS15_ATTR_KEY_END_DATE = 0x107;
// The family of an attribute id: its bits 0xFFFFFF00.
constexpr std::uint32_t SC_PKCS15_ATTR_FAMILY_OF = 0xFFFFFF00;

// The common key attributes of a key record; null when it has none.
template <class Sub, int N>
ASNPkcs15CommonKeyAttributes *commonKeyAttributesOf(ASNPkcs15KeyChoice<Sub, N> &record)
{
    return record.getCommonKeyAttributesOrNull();
}
ASNPkcs15CommonKeyAttributes *commonKeyAttributesOf(ASNPkcs15SecretKeyType &record);

// The key reference of a record: keyReference when present and below
// 2^31 - 1, else -1.
int scPkcs15KeyReferenceOf(ASNPkcs15CommonKeyAttributes *attributes);

// Reads common key attribute `id` (0x101-0x1FF) into `attribute`.
ScStatus scPkcs15GetKeyAttribute(ASNPkcs15CommonKeyAttributes *attributes, std::uint32_t id,
                                 SCPkcs15ObjectAttribute &attribute);
// Writes common key attribute `id`; SC_OK when the record changed or the
// attribute carried nothing to change. The record keeps its value on failure.
ScStatus scPkcs15SetKeyAttribute(ASNPkcs15CommonKeyAttributes *attributes, std::uint32_t id,
                                 const SCPkcs15ObjectAttribute &attribute);

template <class T>
class SCPkcs15KeyList : public SCPkcs15ObjectList<T> {
public:
    using SCPkcs15ObjectList<T>::SCPkcs15ObjectList;

    // 0 when both records denote the same key, else SC_E_PKCS15_DIFFERENT.
    ScStatus CompareRecords(ASNobject *first, ASNobject *second) override
    {
        ASNPkcs15Path *a = this->GetRecordPath(first);
        ASNPkcs15Path *b = this->GetRecordPath(second);
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !SCPkcs15PathObjectInfo::SamePath(*a, *b)))
            return SC_E_PKCS15_DIFFERENT;
        ASNPkcs15CommonKeyAttributes *keyA = commonKeyAttributesOf(*static_cast<T *>(first));
        ASNPkcs15CommonKeyAttributes *keyB = commonKeyAttributesOf(*static_cast<T *>(second));
        if ((keyA == nullptr) != (keyB == nullptr))
            return SC_E_PKCS15_DIFFERENT;
        if (scPkcs15KeyReferenceOf(keyA) != scPkcs15KeyReferenceOf(keyB))
            return SC_E_PKCS15_DIFFERENT;
        // Keys held in their records have nothing else to tell them apart
        // by: without their iD every such key would be taken for the first.
        if (a == nullptr && keyA != nullptr && !keyA->iD.equals(keyB->iD))
            return SC_E_PKCS15_DIFFERENT;
        return SC_OK;
    }

    // The common object attributes (family 0) and the common key
    // attributes here, the list's own families in SetTypeAttribute.
    ScStatus SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record) override
    {
        T *own = nullptr;
        const ScStatus mapped = this->OwnAttributeId(record, *attribute, own);
        if (mapped < 0)
            return mapped;
        const auto id = static_cast<std::uint32_t>(mapped);
        const std::uint32_t family = id & SC_PKCS15_ATTR_FAMILY_OF;
        if (family == 0)
            return SCPkcs15ObjectList<T>::SetAttribute(attribute, record);
        if (family == SC_PKCS15_ATTR_KEY_FAMILY)
            return SetKeyAttribute(*own, id, *attribute);
        return SetTypeAttribute(*own, id, family, *attribute);
    }

protected:
    // Writes attribute `id` of `family`, one of the list's own families.
    virtual ScStatus SetTypeAttribute(T &, std::uint32_t, std::uint32_t, const SCPkcs15ObjectAttribute &)
    {
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
    // The common key attribute `id` of a record of this list.
    ScStatus GetKeyAttribute(T &record, std::uint32_t id, SCPkcs15ObjectAttribute &attribute)
    {
        return scPkcs15GetKeyAttribute(commonKeyAttributesOf(record), id, attribute);
    }
    // Writes it and marks the list modified.
    ScStatus SetKeyAttribute(T &record, std::uint32_t id, const SCPkcs15ObjectAttribute &attribute)
    {
        const ScStatus rv = scPkcs15SetKeyAttribute(commonKeyAttributesOf(record), id, attribute);
        if (rv == SC_OK)
            this->m_state |= SC_PKCS15_STATE_MODIFIED;
        return rv;
    }
    // Takes the key object `object` of `record` (linked to it already) into
    // the value-file objects and wires it; a key reference up to 254
    // becomes the object's.
    ScStatus AddKeyObject(T &record, SCPkcs15KeyObject *object, ASNPkcs15Path *path, bool userPinFallback)
    {
        if (object == nullptr)
            return SC_E_NO_MEMORY;
        const int ref = scPkcs15KeyReferenceOf(commonKeyAttributesOf(record));
        if (ref >= 0 && ref <= 254)
            object->SetKeyReference(static_cast<std::uint8_t>(ref));
        return scPkcs15AddValueObject(*this, this->m_valueObjects, object, path, &record, userPinFallback);
    }
};
