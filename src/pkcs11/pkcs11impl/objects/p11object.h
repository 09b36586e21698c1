#pragma once

#include <memory>
#include <vector>

#include "p11attribute.h"
#include "p11template.h"

// A PKCS#11 object held in memory as a set of attribute records. Values the
// object owns are wiped before they are released.
class CPkcs11Object {
public:
    CPkcs11Object(const P11ClassInfo &info, CK_OBJECT_CLASS objectClass, CK_ULONG ctorValue = P11_NO_SUBTYPE);
    virtual ~CPkcs11Object();
    CPkcs11Object(const CPkcs11Object &) = delete;
    CPkcs11Object &operator=(const CPkcs11Object &) = delete;

    virtual bool IsTokenObject() const;
    virtual bool IsPrivate() const;
    virtual bool IsReadOnly() const;
    virtual bool IsModifiable() const;
    virtual bool IsCopyable() const;
    // Copies at most `bufferLength` label bytes when a buffer is given;
    // returns the label length, 0 without a label or when it is unavailable.
    virtual CK_ULONG GetLabel(void *buffer, CK_ULONG bufferLength);
    virtual const void *GetLabelValue(CK_ULONG *length);
    virtual CK_ULONG GetLabelLength();
    virtual void Reset();
    virtual CK_RV SetAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count);
    virtual CK_RV GetAttributeValue(CK_ATTRIBUTE *templ, CK_ULONG count);
    // CKR_OK for a match, CKR_ATTRIBUTE_DIFFERENT for none, else an error.
    virtual CK_RV Match(const CK_ATTRIBUTE *templ, CK_ULONG count);
    virtual CK_RV Copy(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject);
    virtual CK_RV CheckTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation);
    virtual bool IsValidAttribute(CK_ATTRIBUTE_TYPE type) const;
    virtual CPkcs11Attribute *GetAttributeByIndex(CK_ULONG index);
    virtual CK_ULONG GetAttributeCount() const;
    virtual bool IsReadable(CK_ATTRIBUTE_TYPE type) const;
    virtual CK_RV FindAttribute(CK_ATTRIBUTE_TYPE type, CPkcs11Attribute **record);
    virtual CK_RV StoreValue(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length);

    // One entry per attribute in index order, values copied into a cache the
    // object owns until the next call (with `lengthsOnly` owned values are
    // left out, only their lengths given). Without `withExtras` attributes
    // whose value is unavailable are left out.
    CK_RV GetTemplate(CK_ATTRIBUTE **templ, CK_ULONG *count, bool lengthsOnly, bool withExtras);

    // Builds the object a creation template describes (version 0: default).
    static CK_RV Create(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version = 0);

    CK_OBJECT_HANDLE GetObjectHandle() const { return handle; }
    void SetObjectHandle(CK_OBJECT_HANDLE h) { handle = h; }
    CK_OBJECT_CLASS GetClass() const;
    CK_ULONG GetVersion() const { return version; }
    void SetVersion(CK_ULONG v) { version = v ? v : DefaultObjectVersion(); }

protected:
    // The record of `type` whether or not it exists at the level, or null.
    CPkcs11Attribute *RecordOf(CK_ATTRIBUTE_TYPE type) const;
    CK_ULONG FieldUlong(CK_ATTRIBUTE_TYPE type) const;
    bool FieldBool(CK_ATTRIBUTE_TYPE type) const;
    // Whether a record counts at the object's level.
    virtual bool IsRecordActive(const CPkcs11Attribute &record) const;
    // The subtype attribute's value when it holds a native number, else
    // P11_NO_SUBTYPE.
    CK_ULONG SubtypeValue() const;
    // Boolean reading rule over a record's value.
    static bool RecordTrue(const CPkcs11Attribute &record);
    bool RecordTrue(CK_ATTRIBUTE_TYPE type);

    const P11ClassInfo &info;

private:
    void ResetRecord(CPkcs11Attribute &record);
    void ReleaseCache();

    CK_OBJECT_HANDLE handle;
    CK_ULONG version = P11_VERSION_DEFAULT;
    CK_OBJECT_CLASS initialClass;
    std::unique_ptr<CPkcs11Attribute[]> records;
    CK_ULONG recordCount = 0;
    std::vector<CK_ATTRIBUTE> cache;
};

// Common storage attributes: token, private, modifiable, label, copyable.
class CPkcs11ObjectStorage : public CPkcs11Object {
public:
    CPkcs11ObjectStorage(const P11ClassInfo &info, CK_OBJECT_CLASS objectClass,
                         CK_ULONG ctorValue = P11_NO_SUBTYPE)
        : CPkcs11Object(info, objectClass, ctorValue) {}

    bool IsTokenObject() const override;
    bool IsPrivate() const override;
    bool IsReadOnly() const override;
    bool IsModifiable() const override;
    bool IsCopyable() const override;
    CK_RV CheckTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation) override;
};

// Attribute tables of the root and the storage level.
extern const P11AttrTable P11_ROOT_ATTRS;
extern const P11AttrTable P11_STORAGE_ATTRS;
