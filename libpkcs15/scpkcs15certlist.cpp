// EF(CDF): records, certificate files and access of the certificate list.
#include "libpkcs15/scpkcs15certlist.h"

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15valuefile.h"

namespace {

// Links certificate records to the value objects that stand for their files. The methods first
// resolve the caller's record with OwnRecord, so a record from elsewhere is refused before
// anything is touched, except in GetRecordPath, which makes no such check. A record either holds
// its certificate directly or points to a file by path, and file operations need the path form.
// AttachFile and PrepareNewFile switch the record to that form themselves, while AssignFilePath
// expects the form and the value object to be there already.
constexpr const char *kUnit = "scpkcs15certlist.cpp";

// The choice marks its current alternative by pointer, so comparing addresses tells which one is
// set. A directly held certificate gives false.
bool isPathValue(ASNPkcs15X509CertificateObject &record)
{
    return record.typeAttributes.value.m_chosenObject == &record.typeAttributes.value.indirect;
}

}  // namespace

SCPkcs15CertificateList::SCPkcs15CertificateList(SCCard *card) : SCPkcs15ObjectList(card, 0) {}

SCPkcs15CertificateList::~SCPkcs15CertificateList() = default;

ScStatus SCPkcs15CertificateList::GetObjectType(const ASNobject *record)
{
    return OwnRecord(record) != nullptr ? static_cast<ScStatus>(SC_PKCS15_CLASS_X509_CERTIFICATE)
                                        : SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15CertificateList::MapAttributeType(std::uint32_t id)
{
    // Maps alternative ids to the list's own, for example 0xFF000001 to SC_PKCS15_ATTR_CERT_ID.
    static constexpr SCPkcs15AttributeAlias aliases[] = {
        {0xFF000001, SC_PKCS15_ATTR_CERT_ID},
        {0xFF000002, SC_PKCS15_ATTR_CERT_VALUE},
        {0xFF000004, SC_PKCS15_ATTR_CERT_TRUSTED_USAGE},
        {0xFF000005, SC_PKCS15_ATTR_CERT_IMPLICIT_TRUST},
        {0xFF000006, SC_PKCS15_ATTR_CERT_SUBJECT},
        {0xFF000080, SC_PKCS15_ATTR_CERT_KEY_HASH},
        {0xFF000081, SC_PKCS15_ATTR_CERT_PUBLIC_KEY},
    };
    return scPkcs15MapAttributeAlias(id, aliases);
}

ASNPkcs15Path *SCPkcs15CertificateList::GetRecordPath(ASNobject *record)
{
    // Also asked for records read from the card that are not in the list yet.
    auto *certificate = static_cast<ASNPkcs15X509CertificateObject *>(record);
    // A certificate held in the record itself has no file, hence null. The cast above is
    // unchecked: the caller must pass a certificate record.
    return certificate != nullptr && isPathValue(*certificate) ? &certificate->typeAttributes.value.indirect
                                                               : nullptr;
}

ScStatus SCPkcs15CertificateList::NewRecord(ASNobject **record, std::uint32_t objectClass)
{
    // Cleared before the class is checked, so a refused class leaves null behind and no stale
    // pointer.
    if (record != nullptr)
        *record = nullptr;
    // Within this byte only the bit 0x0200 may be set: 0x01000200 passes, 0x01000100 is refused.
    if (objectClass & 0xFD00)
        return SC_E_PKCS15_UNSUPPORTED_TYPE;
    return SCPkcs15ObjectList::NewRecord(record, objectClass);
}

SCPkcs15X509CertificateObject *SCPkcs15CertificateList::CertificateObject(
    const ASNPkcs15X509CertificateObject &record)
{
    // Gives null while the record has no value object, a case AssignFilePath checks for.
    return scPkcs15FindValueObject<SCPkcs15X509CertificateObject>(m_valueObjects, &record);
}

ScStatus SCPkcs15CertificateList::CreateValueObject(ASNobject *record)
{
    ASNPkcs15X509CertificateObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    return CreateValueObjectOf<SCPkcs15X509CertificateObject>(*own);
}

ScStatus SCPkcs15CertificateList::GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create)
{
    // The shared lookup gets two callbacks, one that finds the object of a record and one that
    // makes it.
    return scPkcs15LookUpValueObject(
        *this, record, object, create, [this](ASNPkcs15X509CertificateObject &own) { return CertificateObject(own); },
        [this](ASNobject *own) { return CreateValueObject(own); });
}

ScStatus SCPkcs15CertificateList::IsPrivate(const ASNobject *record)
{
    ASNPkcs15X509CertificateObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    PKCS15_ASSERT(m_pPkcs15App != nullptr, "m_pPkcs15App != NULL", kUnit);
    // The callback judges by the file: one that exists but cannot be read counts as private, a
    // missing one does not.
    return scPkcs15RecordPrivate(*this, *own, &own->commonObjectAttributes,
                                 [](SCPkcs15PathObjectInfo &value) { return value.Exists() && !value.CanRead(0); });
}

ScStatus SCPkcs15CertificateList::IsReadOnly(const ASNobject *record)
{
    ASNPkcs15X509CertificateObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    return scPkcs15RecordReadOnly(*this, *own, &own->commonObjectAttributes, true);
}

ScStatus SCPkcs15CertificateList::AssignFilePath(ASNobject *record, const ASNPkcs15Path *path)
{
    ASNPkcs15X509CertificateObject *own = OwnRecord(record);
    if (own == nullptr || !isPathValue(*own))
        return SC_E_BAD_USAGE;
    // Looks the object up without creating it, so a record that never got one ends in
    // SC_E_BAD_USAGE.
    SCPkcs15X509CertificateObject *object = CertificateObject(*own);
    if (object == nullptr)
        return SC_E_BAD_USAGE;
    return scPkcs15AssignValueFile(*this, *object, SC_PKCS15_FIRST_CERTIFICATE_FILE,
                                   own->typeAttributes.value.indirect, path);
}

ScStatus SCPkcs15CertificateList::AttachFile(const std::uint16_t *ids, std::uint16_t count, ASNobject *record)
{
    if (record == nullptr)
        return SC_E_BAD_USAGE;
    if (ids == nullptr || count == 0)
        return SC_E_BAD_PARAMS;
    ASNPkcs15X509CertificateObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // From here on the record counts as a path record and GetRecordPath answers for it. The switch
    // is not undone if a later step fails.
    own->typeAttributes.value.setChosen(&own->typeAttributes.value.indirect);
    const ScStatus rv = CreateValueObject(own);
    if (rv != SC_OK)
        return rv;
    // The object is used without a null check; this relies on CreateValueObject having just
    // succeeded for the same record.
    const ScStatus attached =
        scPkcs15AttachValueFile(*CertificateObject(*own), own->typeAttributes.value.indirect, ids, count);
    // A failed attach does not mark the list as modified.
    if (attached == SC_OK)
        m_state |= SC_PKCS15_STATE_MODIFIED;
    return attached;
}

ScStatus SCPkcs15CertificateList::PrepareNewFile(ASNobject *record, int kind, std::uint64_t accessFlags,
                                                 const SCCardProfile *secAttrs)
{
    ASNPkcs15X509CertificateObject *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // As in AttachFile, the path form is chosen first, because the new file's path goes into
    // `indirect`.
    own->typeAttributes.value.setChosen(&own->typeAttributes.value.indirect);
    return PrepareNewValueFile<SCPkcs15X509CertificateObject>(*own, own->typeAttributes.value.indirect,
                                                              SC_PKCS15_FIRST_CERTIFICATE_FILE, kind, accessFlags,
                                                              secAttrs);
}
