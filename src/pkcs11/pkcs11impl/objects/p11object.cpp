/*
 * Holds the attributes of a PKCS#11 object as an array of records built from the class's layout
 * tables, and implements reading, setting, matching and copying them. A record keeps the raw bytes
 * behind pValue, either in its built-in field or in an owned buffer, and a decoded value in the
 * field. SetAttributes writes the bytes and then calls StoreValue to bring the field up to date,
 * so both steps belong together. Lookups through FindAttribute see only records active at the
 * object's version, while RecordOf sees all of them. Owned buffers and cached template copies are
 * wiped before they are freed.
 */
#include "p11object.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "labasic/lasecure.h"
#include "p11classcheck.h"

namespace {

constexpr CK_ULONG UNAVAILABLE = CK_UNAVAILABLE_INFORMATION;

constexpr P11AttrSpec rootSpecs[] = {
    {CKA_CLASS, P11AttrKind::Ulong, P11StoreRule::Exact, 0, 0, 0, 0},
};

// CKA_COPYABLE starts at version 2.30; at lower versions its record exists with the default but is
// not listed.
constexpr P11AttrSpec storageSpecs[] = {
    {CKA_TOKEN, P11AttrKind::Bool, P11StoreRule::Bool, 0, CK_FALSE, 0, 0},
    {CKA_PRIVATE, P11AttrKind::Bool, P11StoreRule::Bool, 0, CK_FALSE, 0, 0},
    {CKA_MODIFIABLE, P11AttrKind::Bool, P11StoreRule::Bool, 0, CK_TRUE, 0, 0},
    {CKA_LABEL, P11AttrKind::Bytes, P11StoreRule::None, 0, 0, 0, 0},
    {CKA_COPYABLE, P11AttrKind::Bool, P11StoreRule::Bool, 0, CK_TRUE, P11_VERSION_2_30, 0},
};

// Returns null when memory runs out. The empty parentheses zero the buffer.
unsigned char *allocValue(CK_ULONG length) { return new (std::nothrow) unsigned char[length](); }

// Frees only an owned buffer; a value in the built-in field is left alone. The wipe uses
// ulValueLen, so callers must release before they store a new length.
void releaseValue(CPkcs11Attribute &record) {
    if (!record.owned)
        return;
    if (record.pValue && record.ulValueLen != UNAVAILABLE)
        laSecureZero(record.pValue, record.ulValueLen);
    delete[] static_cast<unsigned char *>(record.pValue);
    record.pValue = nullptr;
    record.owned = false;
}

// True if any byte is nonzero, whatever the length: 00 01 is true, 00 00 is false. Null, empty and
// unavailable values are false.
bool valueTrue(const void *value, CK_ULONG length) {
    if (!value || length == 0 || length == UNAVAILABLE)
        return false;
    auto *bytes = static_cast<const unsigned char *>(value);
    for (CK_ULONG i = 0; i < length; ++i)
        if (bytes[i])
            return true;
    return false;
}

// A native number, or a big-endian one of another length; UNAVAILABLE when it
// does not fit.
CK_ULONG readNumber(const void *value, CK_ULONG length) {
    // UNAVAILABLE is a marker and not a size, so it must be caught before it is used as a loop
    // bound.
    if (length == UNAVAILABLE)
        return UNAVAILABLE;
    CK_ULONG result = 0;
    // A value of exactly this size is taken in the byte order of the machine. It is copied because
    // the caller's pointer may not be aligned.
    if (length == sizeof(CK_ULONG)) {
        std::memcpy(&result, value, sizeof result);
        return result;
    }
    auto *bytes = static_cast<const unsigned char *>(value);
    CK_ULONG i = 0;
    // Leading zeros are skipped before the size test, so a padded number still fits. The bytes 01
    // 00 01 give 65537, and a length of 0 gives 0.
    while (i < length && bytes[i] == 0)
        ++i;
    if (length - i > sizeof(CK_ULONG))
        return UNAVAILABLE;
    for (; i < length; ++i)
        result = (result << 8) | bytes[i];
    return result;
}

} // namespace

const P11AttrTable P11_ROOT_ATTRS{rootSpecs};
const P11AttrTable P11_STORAGE_ATTRS{storageSpecs};

// Counts the rows of the layout tables, then makes one record per row in the same order. The
// handle is the object's address, so it is unique only while the object lives.
CPkcs11Object::CPkcs11Object(const P11ClassInfo &info, CK_OBJECT_CLASS objectClass, CK_ULONG ctorValue)
    : info(info), handle(static_cast<CK_OBJECT_HANDLE>(reinterpret_cast<std::uintptr_t>(this))),
      initialClass(objectClass) {
    for (const P11AttrTable &table : info.layout)
        recordCount += table.size();
    records = std::make_unique<CPkcs11Attribute[]>(recordCount);
    CK_ULONG i = 0;
    for (const P11AttrTable &table : info.layout) {
        for (const P11AttrSpec &spec : table) {
            records[i].type = spec.type;
            // The record keeps a pointer to its row, so the tables must outlive the object.
            records[i].spec = &spec;
            ResetRecord(records[i]);
            // Has to follow ResetRecord, which sets such a field to UNAVAILABLE.
            if (spec.flags & P11_ATTR_CTOR_VALUE)
                records[i].field.ul = ctorValue;
            ++i;
        }
    }
    // Relies on the layout starting with the root table, whose only row is CKA_CLASS.
    records[0].field.ul = objectClass;
}

CPkcs11Object::~CPkcs11Object() {
    for (CK_ULONG i = 0; i < recordCount; ++i)
        releaseValue(records[i]);
    ReleaseCache();
}

// Returns a record to its row's default. A byte value becomes empty with a null pointer; the other
// kinds use the built-in field.
void CPkcs11Object::ResetRecord(CPkcs11Attribute &record) {
    releaseValue(record);
    const P11AttrSpec &spec = *record.spec;
    record.field.ul = 0;
    switch (spec.kind) {
    case P11AttrKind::Bytes:
        record.pValue = nullptr;
        record.ulValueLen = 0;
        return;
    case P11AttrKind::Bool:
        record.field.b = static_cast<CK_BBOOL>(spec.def);
        record.ulValueLen = 1;
        break;
    case P11AttrKind::Bool4:
        record.field.u4 = static_cast<std::uint32_t>(spec.def);
        record.ulValueLen = 4;
        break;
    case P11AttrKind::Ulong:
        record.field.ul = (spec.flags & P11_ATTR_CTOR_VALUE) ? UNAVAILABLE : spec.def;
        record.ulValueLen = sizeof(CK_ULONG);
        break;
    }
    // The pointer leads into the record itself, so a record must not be moved or copied to another
    // place. The array is allocated once at its final size for that reason.
    record.pValue = &record.field;
}

void CPkcs11Object::ReleaseCache() {
    for (CK_ATTRIBUTE &entry : cache) {
        // An entry without a pointer may still carry a length, even UNAVAILABLE, so it must be
        // skipped before the wipe.
        if (!entry.pValue)
            continue;
        laSecureZero(entry.pValue, entry.ulValueLen);
        delete[] static_cast<unsigned char *>(entry.pValue);
    }
    cache.clear();
}

CK_OBJECT_CLASS CPkcs11Object::GetClass() const { return records[0].field.ul; }

// Ignores the version, so it also finds records that FindAttribute does not show.
CPkcs11Attribute *CPkcs11Object::RecordOf(CK_ATTRIBUTE_TYPE type) const {
    for (CK_ULONG i = 0; i < recordCount; ++i)
        if (records[i].type == type)
            return &records[i];
    return nullptr;
}

CK_ULONG CPkcs11Object::FieldUlong(CK_ATTRIBUTE_TYPE type) const {
    const CPkcs11Attribute *record = RecordOf(type);
    return record ? record->field.ul : UNAVAILABLE;
}

bool CPkcs11Object::FieldBool(CK_ATTRIBUTE_TYPE type) const {
    const CPkcs11Attribute *record = RecordOf(type);
    if (!record)
        return false;
    return record->spec->kind == P11AttrKind::Bool4 ? record->field.u4 != 0 : record->field.b != 0;
}

// Key classes can narrow this further; listing, counting and lookup all go through it.
bool CPkcs11Object::IsRecordActive(const CPkcs11Attribute &record) const {
    return IsSpecAtLevel(*record.spec, version);
}

CK_ULONG CPkcs11Object::SubtypeValue() const {
    CK_ATTRIBUTE_TYPE type;
    switch (GetClass()) {
    case CKO_CERTIFICATE:
        type = CKA_CERTIFICATE_TYPE;
        break;
    case CKO_HW_FEATURE:
        type = CKA_HW_FEATURE_TYPE;
        break;
    case CKO_PUBLIC_KEY:
    case CKO_PRIVATE_KEY:
    case CKO_SECRET_KEY:
    case CKO_DOMAIN_PARAMETERS:
        type = CKA_KEY_TYPE;
        break;
    default:
        return P11_NO_SUBTYPE;
    }
    const CPkcs11Attribute *record = RecordOf(type);
    // Reads the stored bytes and accepts only a value of native size, so a subtype stored in
    // another length counts as no subtype.
    if (!record || !record->pValue || record->ulValueLen != sizeof(CK_ULONG))
        return P11_NO_SUBTYPE;
    CK_ULONG value;
    std::memcpy(&value, record->pValue, sizeof value);
    return value;
}

bool CPkcs11Object::RecordTrue(const CPkcs11Attribute &record) { return valueTrue(record.pValue, record.ulValueLen); }

// Goes through FindAttribute, so an attribute outside the object's version is false even if its
// record has a true default.
bool CPkcs11Object::RecordTrue(CK_ATTRIBUTE_TYPE type) {
    CPkcs11Attribute *record = nullptr;
    return FindAttribute(type, &record) == CKR_OK && RecordTrue(*record);
}

// The casts are needed because FindAttribute is not const; the lookup itself only reads the
// records.
bool CPkcs11Object::IsTokenObject() const { return const_cast<CPkcs11Object *>(this)->RecordTrue(CKA_TOKEN); }
bool CPkcs11Object::IsPrivate() const { return const_cast<CPkcs11Object *>(this)->RecordTrue(CKA_PRIVATE); }
bool CPkcs11Object::IsModifiable() const { return const_cast<CPkcs11Object *>(this)->RecordTrue(CKA_MODIFIABLE); }
bool CPkcs11Object::IsCopyable() const { return const_cast<CPkcs11Object *>(this)->RecordTrue(CKA_COPYABLE); }

bool CPkcs11Object::IsReadOnly() const {
    CPkcs11Attribute *record = nullptr;
    // A missing or unavailable CKA_MODIFIABLE does not make the object read-only. This is not the
    // inverse of IsModifiable: without the attribute both return false.
    if (const_cast<CPkcs11Object *>(this)->FindAttribute(CKA_MODIFIABLE, &record) != CKR_OK ||
        record->ulValueLen == UNAVAILABLE)
        return false;
    return !RecordTrue(*record);
}

// The returned pointer belongs to the object and is valid until the label is changed or reset. The
// length is cleared first, so it is 0 whenever no label is found.
const void *CPkcs11Object::GetLabelValue(CK_ULONG *length) {
    CPkcs11Attribute *record = nullptr;
    if (length)
        *length = 0;
    if (FindAttribute(CKA_LABEL, &record) != CKR_OK || record->ulValueLen == UNAVAILABLE)
        return nullptr;
    if (length)
        *length = record->ulValueLen;
    return record->pValue;
}

CK_ULONG CPkcs11Object::GetLabelLength() {
    CPkcs11Attribute *record = nullptr;
    return FindAttribute(CKA_LABEL, &record) == CKR_OK ? record->ulValueLen : 0;
}

CK_ULONG CPkcs11Object::GetLabel(void *buffer, CK_ULONG bufferLength) {
    CK_ULONG length = 0;
    const void *value = GetLabelValue(&length);
    if (!value)
        return 0;
    // Copies what fits, adds no terminator and returns the full length. A 10-byte label with a
    // 4-byte buffer copies 4 bytes and returns 10, which tells the caller that it was cut.
    if (buffer)
        std::memcpy(buffer, value, length < bufferLength ? length : bufferLength);
    return length;
}

void CPkcs11Object::Reset() {
    for (CK_ULONG i = 0; i < recordCount; ++i)
        ResetRecord(records[i]);
    // The root row has 0 as its default, so the class must be put back after the records are
    // reset.
    records[0].field.ul = initialClass;
    ReleaseCache();
}

bool CPkcs11Object::IsValidAttribute(CK_ATTRIBUTE_TYPE type) const {
    // The first two tests accept a type without looking at the records, so a true result does not
    // promise that FindAttribute will find it.
    if (IsCommonAttribute(type, version))
        return true;
    if (type == CKA_KALVEX_QUALIFIED_OBJECT && IsQualifiedAttributeValid(info, version))
        return true;
    for (CK_ULONG i = 0; i < recordCount; ++i)
        if (records[i].type == type && IsRecordActive(records[i]))
            return true;
    return false;
}

// The index counts active records only: if the second of three records is inactive, index 1
// returns the third. GetAttributeCount must use the same filter.
CPkcs11Attribute *CPkcs11Object::GetAttributeByIndex(CK_ULONG index) {
    for (CK_ULONG i = 0; i < recordCount; ++i) {
        if (!IsRecordActive(records[i]))
            continue;
        if (index == 0)
            return &records[i];
        --index;
    }
    return nullptr;
}

CK_ULONG CPkcs11Object::GetAttributeCount() const {
    CK_ULONG count = 0;
    for (CK_ULONG i = 0; i < recordCount; ++i)
        if (IsRecordActive(records[i]))
            ++count;
    return count;
}

// Objects hold nothing back by default; CPkcs11ObjectKey overrides this for secret components.
bool CPkcs11Object::IsReadable(CK_ATTRIBUTE_TYPE) const { return true; }

CK_RV CPkcs11Object::FindAttribute(CK_ATTRIBUTE_TYPE type, CPkcs11Attribute **record) {
    CK_ULONG count = GetAttributeCount();
    for (CK_ULONG i = 0; i < count; ++i) {
        CPkcs11Attribute *candidate = GetAttributeByIndex(i);
        // Null here would mean that the count and the index walk disagree about which records are
        // active.
        if (!candidate)
            return CKR_GENERAL_ERROR;
        if (candidate->type == type) {
            if (record)
                *record = candidate;
            return CKR_OK;
        }
    }
    return CKR_ATTRIBUTE_TYPE_INVALID;
}

// Applies the entries in order and stops at the first error; entries before it stay applied.
// Template rules such as fixed attributes are the work of CheckTemplate and are not tested here.
CK_RV CPkcs11Object::SetAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count) {
    if (!templ && count)
        return CKR_ARGUMENTS_BAD;
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE &entry = templ[i];
        CK_ULONG length = entry.ulValueLen;
        // Zero and UNAVAILABLE carry no bytes, so only those two lengths may come with a null
        // pointer.
        bool hasLength = length != 0 && length != UNAVAILABLE;
        if (!entry.pValue && hasLength)
            return CKR_ATTRIBUTE_VALUE_INVALID;
        CPkcs11Attribute *record = nullptr;
        CK_RV rv = FindAttribute(entry.type, &record);
        if (rv != CKR_OK)
            return rv;
        // A value of unchanged length is written over the old one in place, which for a default
        // record is the built-in field.
        if (length != record->ulValueLen) {
            if (hasLength) {
                // The new buffer is obtained before the old one is released, so running out of
                // memory leaves this record as it was.
                unsigned char *buffer = allocValue(length);
                if (!buffer)
                    return CKR_HOST_MEMORY;
                releaseValue(*record);
                record->pValue = buffer;
                record->owned = true;
            } else if (record->owned) {
                releaseValue(*record);
            }
            // Set only after the release above, which needs the old length for its wipe.
            record->ulValueLen = length;
        }
        if (hasLength && record->pValue)
            std::memcpy(record->pValue, entry.pValue, length);
        // Decodes the value into the field. A Bool given as the single byte 05 is first copied
        // into the field and then normalized to CK_TRUE here; given as four bytes, it stays in an
        // owned buffer and only the field holds the decoded flag.
        rv = StoreValue(entry.type, entry.pValue, length);
        if (rv != CKR_OK)
            return rv;
    }
    return CKR_OK;
}

// Handles every entry even after an error, and marks a failed one with the length UNAVAILABLE.
CK_RV CPkcs11Object::GetAttributeValue(CK_ATTRIBUTE *templ, CK_ULONG count) {
    if (!templ && count)
        return CKR_ARGUMENTS_BAD;
    CK_RV result = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ATTRIBUTE &entry = templ[i];
        if (!IsReadable(entry.type)) {
            entry.ulValueLen = UNAVAILABLE;
            // Keeps the first error, so a later one does not replace it.
            if (result == CKR_OK)
                result = CKR_ATTRIBUTE_SENSITIVE;
            continue;
        }
        CPkcs11Attribute *record = nullptr;
        CK_RV rv = FindAttribute(entry.type, &record);
        if (rv != CKR_OK) {
            entry.ulValueLen = UNAVAILABLE;
            if (result == CKR_OK)
                result = rv;
            continue;
        }
        CK_ULONG callerLength = entry.ulValueLen;
        entry.ulValueLen = record->ulValueLen;
        // A null pointer asks for the length alone, which has just been filled in.
        if (!entry.pValue)
            continue;
        if (callerLength < record->ulValueLen) {
            entry.ulValueLen = UNAVAILABLE;
            // Replaces an earlier error, unlike the two cases above: a sensitive entry and a short
            // buffer in one call give CKR_BUFFER_TOO_SMALL in either order.
            result = CKR_BUFFER_TOO_SMALL;
            continue;
        }
        if (record->pValue && record->ulValueLen != UNAVAILABLE)
            std::memcpy(entry.pValue, record->pValue, record->ulValueLen);
    }
    return result;
}

// An empty template matches. Raw bytes and lengths are compared, so a flag stored as one byte
// differs from the same flag given as four. An attribute the object lacks returns its lookup error
// instead of CKR_ATTRIBUTE_DIFFERENT.
CK_RV CPkcs11Object::Match(const CK_ATTRIBUTE *templ, CK_ULONG count) {
    if (!templ && count)
        return CKR_ARGUMENTS_BAD;
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE &entry = templ[i];
        CPkcs11Attribute *record = nullptr;
        CK_RV rv = FindAttribute(entry.type, &record);
        if (rv != CKR_OK)
            return rv;
        if (entry.ulValueLen != record->ulValueLen)
            return CKR_ATTRIBUTE_DIFFERENT;
        if (entry.ulValueLen == 0)
            continue;
        if (!entry.pValue)
            return CKR_ATTRIBUTE_VALUE_INVALID;
        if (entry.ulValueLen == UNAVAILABLE)
            continue;
        if (!record->pValue || std::memcmp(entry.pValue, record->pValue, entry.ulValueLen) != 0)
            return CKR_ATTRIBUTE_DIFFERENT;
    }
    return CKR_OK;
}

// The returned array and its values belong to the object's cache. They last until the next
// GetTemplate, Copy or Reset, or until the object is destroyed. IsReadable is not consulted, so
// secret components are included, which Copy depends on.
CK_RV CPkcs11Object::GetTemplate(CK_ATTRIBUTE **templ, CK_ULONG *count, bool lengthsOnly, bool withExtras) {
    if (!templ || !count)
        return CKR_ARGUMENTS_BAD;
    *templ = nullptr;
    *count = 0;
    ReleaseCache();
    CK_ULONG total = GetAttributeCount();
    try {
        // Reserving room for all entries up front means push_back below does not reallocate or
        // throw while a new buffer is not yet in the cache.
        cache.reserve(total);
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    for (CK_ULONG i = 0; i < total; ++i) {
        const CPkcs11Attribute *record = GetAttributeByIndex(i);
        if (!record)
            return CKR_GENERAL_ERROR;
        if (!withExtras && record->ulValueLen == UNAVAILABLE)
            continue;
        CK_ATTRIBUTE entry{record->type, nullptr, record->ulValueLen};
        // With lengthsOnly, owned values are listed by length with a null pointer, while values in
        // the built-in field are still copied.
        bool copy = record->pValue && record->ulValueLen != 0 && record->ulValueLen != UNAVAILABLE &&
                    !(lengthsOnly && record->owned);
        if (copy) {
            unsigned char *buffer = allocValue(record->ulValueLen);
            if (!buffer) {
                ReleaseCache();
                return CKR_HOST_MEMORY;
            }
            std::memcpy(buffer, record->pValue, record->ulValueLen);
            entry.pValue = buffer;
        }
        cache.push_back(entry);
    }
    *templ = cache.data();
    *count = cache.size();
    return CKR_OK;
}

// Builds a new object from this one's full template at the same version, then applies templ on
// top, so its entries override the copied values.
CK_RV CPkcs11Object::Copy(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject) {
    if (!newObject)
        return CKR_ARGUMENTS_BAD;
    *newObject = nullptr;
    CK_ATTRIBUTE *own = nullptr;
    CK_ULONG ownCount = 0;
    CK_RV rv = GetTemplate(&own, &ownCount, false, false);
    CPkcs11Object *made = nullptr;
    if (rv == CKR_OK)
        rv = Create(own, ownCount, &made, version);
    // Create reads from the cache, so it may be released only now; doing it at once wipes the
    // temporary copies of the values.
    ReleaseCache();
    if (rv == CKR_OK)
        rv = made->SetAttributes(templ, count);
    if (rv != CKR_OK) {
        // Drops the copy together with any entries already applied, so the caller gets either a
        // complete object or null.
        delete made;
        return rv;
    }
    *newObject = made;
    return CKR_OK;
}

// The class and subtype come from the object's current records, not from the template.
CK_RV CPkcs11Object::CheckTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation) {
    return CheckClassTemplate(templ, count, operation, GetClass(), SubtypeValue(), version);
}

// Updates only the decoded field; the raw bytes are the business of SetAttributes. A type without
// a record is ignored.
CK_RV CPkcs11Object::StoreValue(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
    CPkcs11Attribute *record = RecordOf(type);
    if (!record)
        return CKR_OK;
    bool native = value && length == sizeof(CK_ULONG);
    switch (record->spec->store) {
    case P11StoreRule::None:
        return CKR_OK;
    case P11StoreRule::Bool:
        if (record->spec->kind == P11AttrKind::Bool4)
            record->field.u4 = valueTrue(value, length) ? 1 : 0;
        else
            record->field.b = valueTrue(value, length) ? CK_TRUE : CK_FALSE;
        return CKR_OK;
    // Both rules demand a CK_ULONG-sized value and differ only in the error they return.
    case P11StoreRule::Exact:
    case P11StoreRule::ExactInconsistent:
        if (!native)
            return record->spec->store == P11StoreRule::Exact ? CKR_ATTRIBUTE_VALUE_INVALID
                                                              : CKR_TEMPLATE_INCONSISTENT;
        std::memcpy(&record->field.ul, value, sizeof(CK_ULONG));
        return CKR_OK;
    case P11StoreRule::Number:
    case P11StoreRule::Mechanism: {
        CK_ULONG number;
        // A value the size of CK_MECHANISM is read as that structure and gives its mechanism
        // number; other lengths are read as plain numbers.
        if (record->spec->store == P11StoreRule::Mechanism && value && length == sizeof(CK_MECHANISM))
            number = static_cast<const CK_MECHANISM *>(value)->mechanism;
        else if (!value && length != 0)
            number = UNAVAILABLE;
        else
            number = readNumber(value, length);
        // UNAVAILABLE doubles as the failure mark, so that number itself cannot be stored. A null
        // value of length 0 is stored as 0.
        if (number == UNAVAILABLE)
            return CKR_ATTRIBUTE_VALUE_INVALID;
        record->field.ul = number;
        return CKR_OK;
    }
    }
    return CKR_OK;
}

// These overrides read the decoded fields directly and skip the version filter of the base class.
// Below version 2.30 CKA_COPYABLE therefore still gives its default true here, where the base
// lookup would give false.
bool CPkcs11ObjectStorage::IsTokenObject() const { return FieldBool(CKA_TOKEN); }
bool CPkcs11ObjectStorage::IsPrivate() const { return FieldBool(CKA_PRIVATE); }
bool CPkcs11ObjectStorage::IsReadOnly() const { return !FieldBool(CKA_MODIFIABLE); }
bool CPkcs11ObjectStorage::IsModifiable() const { return FieldBool(CKA_MODIFIABLE); }
bool CPkcs11ObjectStorage::IsCopyable() const { return FieldBool(CKA_COPYABLE); }

CK_RV CPkcs11ObjectStorage::CheckTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation) {
    return CheckStorageClassTemplate(templ, count, operation, GetClass(), SubtypeValue(), GetVersion());
}
