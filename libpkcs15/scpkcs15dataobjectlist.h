#pragma once

// EF(DODF): the data objects of the application. A record names its
// application and object identifier and holds its value, or (normally)
// points to a transparent file read through an SCPkcs15BinaryDataObject.

#include <cstdint>
#include <vector>

#include "libpkcs15/asnpkcs15commondataobjectattributes.h"
#include "libpkcs15/asnpkcs15dataobjectattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/scpkcs15objectlist.h"
#include "libutils/src/memfile.h"

using SCPkcs15DataObject =
    ASNPkcs15Object<ASNPkcs15CommonDataObjectAttributes, ASNnull, ASNPkcs15DataObjectAttributes>;

// Object classes and attribute ids of data objects.
constexpr std::uint32_t SC_PKCS15_CLASS_OPAQUE_DATA_OBJECT = 0x01000600;
constexpr std::uint32_t SC_PKCS15_CLASS_EXTERNAL_DATA_OBJECT = 0x02000600;
constexpr std::uint32_t SC_PKCS15_CLASS_OID_DATA_OBJECT = 0x03000600;
constexpr std::uint32_t SC_PKCS15_ATTR_DATA_FAMILY = 0x600;
constexpr std::uint32_t SC_PKCS15_ATTR_DATA_VALUE = 0x601;
constexpr std::uint32_t SC_PKCS15_ATTR_DATA_APPLICATION = 0x603;
constexpr std::uint32_t SC_PKCS15_ATTR_DATA_APPLICATION_OID = 0x604;

// The file of a data object, or the window of it that the record's path names.
class SCPkcs15BinaryDataObject : public SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15BinaryDataObject(SCCard *card);
    ~SCPkcs15BinaryDataObject() override;

    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    void ClearContents() override;
    void Reset(bool full) override;

    // A copy of the bytes held; false without memory.
    bool GetData(std::vector<std::uint8_t> &out);
    // The bytes become the data (none: empty); false without memory.
    bool SetData(const std::uint8_t *bytes, std::uint32_t length);

    const ASNobject *GetRecord() const { return m_pRecord; }
    void SetRecord(const ASNobject *record) { m_pRecord = record; }

private:
    MemFile m_data;
    const ASNobject *m_pRecord = nullptr;
};

class SCPkcs15DataObjectList : public SCPkcs15ObjectList<SCPkcs15DataObject> {
public:
    explicit SCPkcs15DataObjectList(SCCard *card);
    ~SCPkcs15DataObjectList() override;

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override;
    ScStatus GetObjectType(const ASNobject *record) override;
    ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create) override;
    ScStatus IsPrivate(const ASNobject *record) override;
    ScStatus IsReadOnly(const ASNobject *record) override;
    ScStatus SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record) override;
    ASNPkcs15Path *GetRecordPath(ASNobject *record) override;
    ScStatus MapAttributeType(std::uint32_t id) override;

    ScStatus CreateValueObject(ASNobject *record);
    ScStatus AssignFilePath(ASNobject *record, const ASNPkcs15Path *path);
    ScStatus PrepareNewFile(ASNobject *record, int kind, std::uint64_t accessFlags, const SCCardProfile *secAttrs);

private:
    SCPkcs15BinaryDataObject *DataObject(const SCPkcs15DataObject &record);
    ScStatus GetValue(SCPkcs15DataObject &record, SCPkcs15ObjectAttribute &attribute);
    ScStatus SetValue(SCPkcs15DataObject &record, const SCPkcs15ObjectAttribute &attribute);
};
