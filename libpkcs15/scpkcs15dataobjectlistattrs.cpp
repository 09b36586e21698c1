// Attributes of the data-object list.
#include <new>
#include <vector>

#include "libpkcs15/scpkcs15dataobjectlist.h"
#include "libpkcs15/scpkcs15objectattrs.h"

namespace {

constexpr std::uint32_t kFamilyBits = 0xFFFFFF00u;

bool isPathValue(SCPkcs15DataObject &record)
{
    return record.typeAttributes.m_chosenObject == &record.typeAttributes.indirect;
}
bool isDirectValue(SCPkcs15DataObject &record)
{
    return record.typeAttributes.m_chosenObject == &record.typeAttributes.direct;
}

ScStatus storeBytes(SCPkcs15ObjectAttribute &attribute, const std::vector<std::uint8_t> &bytes)
{
    return attribute.SetValue(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()))
               ? SC_OK
               : SC_E_NO_MEMORY;
}

}  // namespace

ScStatus SCPkcs15DataObjectList::GetValue(SCPkcs15DataObject &record, SCPkcs15ObjectAttribute &attribute)
{
    std::vector<std::uint8_t> bytes;
    if (isDirectValue(record)) {
        try {
            if (record.typeAttributes.direct.encode(bytes) <= 0)
                return SC_E_NO_MEMORY;
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        attribute.SetType(static_cast<std::int32_t>(SC_PKCS15_ATTR_DATA_VALUE));
        return storeBytes(attribute, bytes);
    }
    if (!isPathValue(record))
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    const ScStatus created = CreateValueObject(&record);
    if (created != SC_OK)
        return created;
    SCPkcs15BinaryDataObject *object = DataObject(record);
    if ((object->GetState() & SC_PKCS15_STATE_LOADED) == 0) {
        const ScStatus rv = object->Load(false);
        switch (rv) {
        case SC_E_NOT_FILE:
        case SC_E_FILE_STATUS_UNKNOWN:
        case SC_E_INVALID_FILE_TYPE:
        case SC_E_INVALID_FILE_OFFSET:
        case SC_E_FILE_NOT_FOUND:
            return attribute.SetValue(nullptr, 0) ? SC_OK : SC_E_NO_MEMORY;
        default:
            if (rv < 0)
                return rv;
        }
    }
    if (!object->GetData(bytes))
        return SC_E_NO_MEMORY;
    return storeBytes(attribute, bytes);
}

ScStatus SCPkcs15DataObjectList::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    SCPkcs15DataObject *own = nullptr;
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    if ((id & kFamilyBits) == 0)
        return SCPkcs15ObjectList::GetAttribute(record, attribute);
    if ((id & kFamilyBits) != SC_PKCS15_ATTR_DATA_FAMILY)
        return SC_E_PKCS15_INVALID_ATTR;
    ASNPkcs15CommonDataObjectAttributes &common = own->classAttributes;
    switch (id) {
    case SC_PKCS15_ATTR_DATA_VALUE:
        return GetValue(*own, *attribute);
    case SC_PKCS15_ATTR_DATA_APPLICATION:
        return common.wasApplicationName ? scPkcs15StoreOctets(*attribute, common.applicationName)
                                         : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_DATA_APPLICATION_OID: {
        if (!common.wasApplicationOID)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        std::vector<std::uint8_t> der;
        try {
            if (common.applicationOID.encode(der) <= 0)
                return SC_E_NO_MEMORY;
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        return storeBytes(*attribute, der);
    }
    default:
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
}

ScStatus SCPkcs15DataObjectList::SetValue(SCPkcs15DataObject &record, const SCPkcs15ObjectAttribute &attribute)
{
    if (!isPathValue(record))
        return SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
    const ScStatus created = CreateValueObject(&record);
    if (created != SC_OK)
        return created;
    SCPkcs15BinaryDataObject *object = DataObject(record);
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetData(length);
    if (!object->SetData(bytes, length))
        return SC_E_NO_MEMORY;
    // What the file is to hold: SaveObject writes it.
    object->SetStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    return SC_OK;
}

ScStatus SCPkcs15DataObjectList::SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record)
{
    SCPkcs15DataObject *own = nullptr;
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    if ((id & kFamilyBits) == 0)
        return SCPkcs15ObjectList::SetAttribute(attribute, record);
    if ((id & kFamilyBits) != SC_PKCS15_ATTR_DATA_FAMILY)
        return SC_E_PKCS15_INVALID_ATTR;
    ASNPkcs15CommonDataObjectAttributes &common = own->classAttributes;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute->GetData(length);
    switch (id) {
    case SC_PKCS15_ATTR_DATA_VALUE:
        return SetValue(*own, *attribute);
    case SC_PKCS15_ATTR_DATA_APPLICATION:
        if (!common.applicationName.setValue(bytes != nullptr ? bytes : reinterpret_cast<const std::uint8_t *>(""),
                                             bytes != nullptr ? static_cast<int>(length) : 0))
            return SC_E_NO_MEMORY;
        common.wasApplicationName = bytes != nullptr || !common.wasApplicationOID;
        break;
    case SC_PKCS15_ATTR_DATA_APPLICATION_OID:
        if (bytes == nullptr) {
            common.applicationOID.clear();
            common.wasApplicationOID = false;
        } else {
            const ScStatus rv = scPkcs15DecodeMember(*attribute, common.applicationOID, common.wasApplicationOID);
            if (rv != SC_OK)
                return rv;
            common.wasApplicationOID = true;
            if (common.wasApplicationName && common.applicationName.length == 0)
                common.wasApplicationName = false;
        }
        break;
    default:
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
    m_state |= SC_PKCS15_STATE_MODIFIED;
    return SC_OK;
}
