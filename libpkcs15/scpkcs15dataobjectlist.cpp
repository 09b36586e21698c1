// EF(DODF): records, data files and access of the data-object list.
#include "libpkcs15/scpkcs15dataobjectlist.h"

#include <new>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15valuefile.h"

namespace {

constexpr const char *kUnit = "scpkcs15dataobjectlist.cpp";

bool isPathValue(SCPkcs15DataObject &record)
{
    return record.typeAttributes.m_chosenObject == &record.typeAttributes.indirect;
}

// Records read from the card may have neither an application name nor an OID.
ScStatus allowEmptyContents(SCPkcs15DataObject *record, std::uint32_t)
{
    record->classAttributes.bAllowEmptyContents = true;
    return SC_OK;
}

}  // namespace

SCPkcs15BinaryDataObject::SCPkcs15BinaryDataObject(SCCard *card) : SCPkcs15PathObjectInfo(card) {}

SCPkcs15BinaryDataObject::~SCPkcs15BinaryDataObject() = default;

ScStatus SCPkcs15BinaryDataObject::Decode(GenericFile &in, std::int32_t length)
{
    m_data.Clear();
    if (length <= 0)
        return 0;
    std::int32_t copied = 0;
    if (in.CopyTo(m_data, length, &copied) != 0) {
        m_data.Clear();
        return SC_E_NO_MEMORY;
    }
    return m_data.GetSize();
}

ScStatus SCPkcs15BinaryDataObject::Encode(GenericFile &out)
{
    const std::int32_t size = m_data.GetSize();
    if (size > 0 && out.Write(size, m_data.GetPointer(0)) != 0)
        return SC_E_NO_MEMORY;
    return size;
}

void SCPkcs15BinaryDataObject::ClearContents()
{
    m_data.Clear();
}

void SCPkcs15BinaryDataObject::Reset(bool full)
{
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}

bool SCPkcs15BinaryDataObject::GetData(std::vector<std::uint8_t> &out)
{
    const std::int32_t size = m_data.GetSize();
    try {
        out.assign(size > 0 ? m_data.GetPointer(0) : nullptr, size > 0 ? m_data.GetPointer(0) + size : nullptr);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool SCPkcs15BinaryDataObject::SetData(const std::uint8_t *bytes, std::uint32_t length)
{
    m_data.Clear();
    if (bytes == nullptr || length == 0)
        return true;
    if (length > 0x7FFFFFFFu || m_data.Write(static_cast<std::int32_t>(length), bytes) != 0) {
        m_data.Clear();
        return false;
    }
    return true;
}

SCPkcs15DataObjectList::SCPkcs15DataObjectList(SCCard *card) : SCPkcs15ObjectList(card, 0x600)
{
    m_records.SetHook(allowEmptyContents);
}

SCPkcs15DataObjectList::~SCPkcs15DataObjectList() = default;

ScStatus SCPkcs15DataObjectList::GetObjectType(const ASNobject *record)
{
    SCPkcs15DataObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    switch (own->tag) {
    case 0x30: return static_cast<ScStatus>(SC_PKCS15_CLASS_OPAQUE_DATA_OBJECT);
    case 0xA0: return static_cast<ScStatus>(SC_PKCS15_CLASS_EXTERNAL_DATA_OBJECT);
    case 0xA1: return static_cast<ScStatus>(SC_PKCS15_CLASS_OID_DATA_OBJECT);
    default: return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    }
}

ScStatus SCPkcs15DataObjectList::MapAttributeType(std::uint32_t id)
{
    static constexpr SCPkcs15AttributeAlias aliases[] = {{0xFF000002, SC_PKCS15_ATTR_DATA_VALUE}};
    return scPkcs15MapAttributeAlias(id, aliases);
}

ASNPkcs15Path *SCPkcs15DataObjectList::GetRecordPath(ASNobject *record)
{
    // Also asked for records read from the card that are not in the list yet.
    auto *data = static_cast<SCPkcs15DataObject *>(record);
    return data != nullptr && isPathValue(*data) ? &data->typeAttributes.indirect : nullptr;
}

SCPkcs15BinaryDataObject *SCPkcs15DataObjectList::DataObject(const SCPkcs15DataObject &record)
{
    return scPkcs15FindValueObject<SCPkcs15BinaryDataObject>(m_valueObjects, &record);
}

ScStatus SCPkcs15DataObjectList::CreateValueObject(ASNobject *record)
{
    SCPkcs15DataObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    return CreateValueObjectOf<SCPkcs15BinaryDataObject>(*own);
}

ScStatus SCPkcs15DataObjectList::GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create)
{
    return scPkcs15LookUpValueObject(
        *this, record, object, create, [this](SCPkcs15DataObject &own) { return DataObject(own); },
        [this](ASNobject *own) { return CreateValueObject(own); });
}

ScStatus SCPkcs15DataObjectList::IsPrivate(const ASNobject *record)
{
    SCPkcs15DataObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    return scPkcs15RecordPrivate(*this, *own, &own->commonObjectAttributes,
                                 [](SCPkcs15PathObjectInfo &value) { return !value.CanRead(0); });
}

ScStatus SCPkcs15DataObjectList::IsReadOnly(const ASNobject *record)
{
    SCPkcs15DataObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    PKCS15_ASSERT(m_pPkcs15App != nullptr, "m_pPkcs15App != NULL", kUnit);
    return scPkcs15RecordReadOnly(*this, *own, &own->commonObjectAttributes, false);
}

ScStatus SCPkcs15DataObjectList::AssignFilePath(ASNobject *record, const ASNPkcs15Path *path)
{
    SCPkcs15DataObject *own = OwnRecord(record);
    if (own == nullptr || !isPathValue(*own))
        return SC_E_BAD_USAGE;
    SCPkcs15BinaryDataObject *object = DataObject(*own);
    if (object == nullptr)
        return SC_E_BAD_USAGE;
    const ScStatus rv =
        scPkcs15AssignValueFile(*this, *object, SC_PKCS15_FIRST_DATA_FILE, own->typeAttributes.indirect, path);
    if (rv == SC_OK)
        m_state |= SC_PKCS15_STATE_MODIFIED;
    return rv;
}

ScStatus SCPkcs15DataObjectList::PrepareNewFile(ASNobject *record, int kind, std::uint64_t accessFlags,
                                                const SCCardProfile *secAttrs)
{
    SCPkcs15DataObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    own->typeAttributes.setChosen(&own->typeAttributes.indirect);
    return PrepareNewValueFile<SCPkcs15BinaryDataObject>(*own, own->typeAttributes.indirect, SC_PKCS15_FIRST_DATA_FILE,
                                                         kind, accessFlags, secAttrs);
}
