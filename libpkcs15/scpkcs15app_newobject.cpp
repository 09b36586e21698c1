// Creating objects from attribute templates: certificates and data objects
// with their value files, and the private and public key records that key
// generation and import fill. A directory file these need and the
// application lacks gets a file of its own below the application DF and
// a record in EF(ODF).
#include "libpkcs15/scpkcs15app.h"

#include <functional>

#include "libpkcs15/objectattr.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

// Given both to SetCreationTemplate and to the Prepare calls, so directory files and value files
// are created in the same mode.
constexpr int kCreateWithReferences = 3;
// As a mask it makes SetFlagsValue define the whole flag word instead of a part of it.
constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;
// The value file of a new certificate or data object record.
template <class List>
ScStatus prepareNewValueFile(SCPkcs15PathObjectInfo &dirFile, ASNobject *record, std::uint64_t access)
{
    // The cast is unchecked: the caller has to pair List with the matching directory file tag, as
    // CreateCertificateObject and CreateDataObject do.
    return static_cast<List &>(dirFile).PrepareNewFile(record, kCreateWithReferences, access,
                                                       dirFile.GetCreationTemplate());
}

bool listed(std::uint32_t id, std::initializer_list<std::uint32_t> ids)
{
    for (std::uint32_t one : ids)
        if (one == id)
            return true;
    return false;
}

}  // namespace

// The answer chooses between the access words below. A lookup that fails counts as no SO PIN.
bool SCPkcs15App::HasSoPin()
{
    ASNobject *so = nullptr;
    return GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so) == SC_OK && so != nullptr;
}

// Reads the identifier of a PIN object and relabels the attribute, so the same bytes can be set on
// another record as the reference to its protecting PIN. Apart from SC_E_NO_MEMORY, errors become
// SC_E_PKCS15_UNSUPPORTED_OBJECT.
ScStatus SCPkcs15App::AuthIdOf(const ASNobject *pinObject, SCPkcs15ObjectAttribute &authId)
{
    SCPkcs15PathObjectInfo *list = FindObjectList(pinObject);
    if (list == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    authId.SetType(static_cast<std::int32_t>(SC_PKCS15_ATTR_AUTH_OBJECT_ID));
    const ScStatus rv = list->GetAttribute(pinObject, &authId);
    if (rv == SC_E_NO_MEMORY)
        return rv;
    if (rv < 0)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    authId.SetType(static_cast<std::int32_t>(SC_PKCS15_ATTR_AUTH_ID));
    return SC_OK;
}

// Links the record to the PIN of its directory file, or to the user PIN if the file has none. With
// neither, the call fails, so a private object is not left without a protecting PIN.
ScStatus SCPkcs15App::SetProtectingPin(SCPkcs15PathObjectInfo &dirFile, ASNobject *record)
{
    const ASNobject *pin = dirFile.GetAuthObject();
    if (pin == nullptr) {
        ASNobject *user = nullptr;
        const ScStatus found = GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user);
        if (found == SC_E_NO_MEMORY)
            return found;
        pin = found == SC_OK ? user : nullptr;
    }
    if (pin == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    SCPkcs15ObjectAttribute authId;
    const ScStatus rv = AuthIdOf(pin, authId);
    if (rv != SC_OK)
        return rv;
    return dirFile.SetAttribute(&authId, record);
}

// Makes the directory file in memory, picks its file id below the application DF and adds its
// EF(ODF) record. EF(ODF) itself is written later by CommitNewDirectoryFiles; until then an entry
// in m_newDirectoryFiles lets DropNewDirectoryFile undo the addition.
ScStatus SCPkcs15App::AddDirectoryFile(std::uint8_t tag, SCPkcs15PathObjectInfo **out, std::uint16_t firstId)
{
    *out = nullptr;
    SCPath appPath;
    ScStatus rv = GetApplicationPath(appPath);
    if (rv != SC_OK)
        return rv;
    try {
        // Room for the entry is made before anything changes, so the push_back at the end needs no
        // reallocation and cannot run out of memory with the list and EF(ODF) already altered.
        m_newDirectoryFiles.reserve(m_newDirectoryFiles.size() + 1);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    SCPkcs15PathObjectInfo *dirFile = NewDirectoryFile(tag);
    if (dirFile == nullptr)
        return SC_E_NO_MEMORY;
    DirectoryFileList &list = DirectoryFiles(tag);
    rv = dirFile->AllocateFileId(firstId, appPath.GetIds(), appPath.GetCount());
    SCPkcs15OdfRecord *odfRecord = nullptr;
    SCPath path;
    if (rv == SC_OK) {
        if (dirFile->GetAbsolutePath(path))
            odfRecord = m_odf.AddRecord(tag, path.GetIds(), path.GetCount());
        if (odfRecord == nullptr)
            rv = SC_E_NO_MEMORY;
    }
    if (rv != SC_OK) {
        // No EF(ODF) record has to be undone here: rv is an error only if the file id was not
        // allocated or no record was obtained.
        list.DeleteAt(list.Find(dirFile));
        return rv;
    }
    ASNobject *userPin = nullptr;
    // The user PIN becomes the default for SetProtectingPin. The directory file of the
    // authentication objects is left out, and a missing user PIN is no error.
    if (tag != SC_PKCS15_ODF_AUTH_OBJECTS && GetAuthObjectInfo(SC_PKCS15_USER_PIN, &userPin) == SC_OK)
        dirFile->SetAuthObject(userPin);
    // A new file: nothing to load, so that the records added stay.
    dirFile->SetStateBits(SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_STATUS_KNOWN);
    m_odf.SetStateBits(SC_PKCS15_STATE_MODIFIED);
    m_newDirectoryFiles.push_back({dirFile, odfRecord, tag});
    *out = dirFile;
    return SC_OK;
}

// True from AddDirectoryFile until a successful commit or a drop. A failed commit keeps the
// entries, so the rollback still recognises its files.
bool SCPkcs15App::IsNewDirectoryFile(const SCPkcs15PathObjectInfo *dirFile) const
{
    for (const NewDirectoryFileEntry &entry : m_newDirectoryFiles)
        if (entry.file == dirFile)
            return true;
    return false;
}

// Undoes AddDirectoryFile: the file on the card, the EF(ODF) record, the place in the list and the
// entry. For a file that is not listed as new it does nothing, so directory files the card already
// had are left alone.
void SCPkcs15App::DropNewDirectoryFile(SCPkcs15PathObjectInfo *dirFile)
{
    for (auto it = m_newDirectoryFiles.begin(); it != m_newDirectoryFiles.end(); ++it) {
        if (it->file != dirFile)
            continue;
        // Written already when the failure came later: taken off the card again.
        if (m_pCard != nullptr && dirFile->GetRecordList() != nullptr && dirFile->GetRecordList()->IsEmpty())
            dirFile->DeleteFile();
        // After a failed CommitNewDirectoryFiles this pointer is null, because the record was
        // already removed there.
        m_odf.RemoveRecord(it->record);
        DirectoryFileList &list = DirectoryFiles(it->tag);
        const ListPosition at = list.Find(dirFile);
        if (at != nullptr)
            list.DeleteAt(at);
        // erase invalidates the iterator, so the loop has to end here.
        m_newDirectoryFiles.erase(it);
        return;
    }
}

// Writes EF(ODF) with the records of the new directory files. Callers do this after writing the
// directory files themselves, so EF(ODF) does not name a file before it has been written. Without
// new files nothing is written.
ScStatus SCPkcs15App::CommitNewDirectoryFiles()
{
    if (m_newDirectoryFiles.empty())
        return SC_OK;
    const ScStatus rv = m_odf.WriteFile(nullptr, 0, nullptr);
    if (rv == SC_OK) {
        m_odf.ClearStateBits(SC_PKCS15_STATE_MODIFIED);
        m_newDirectoryFiles.clear();
        return SC_OK;
    }
    // EF(ODF) put back as it was, without the new records.
    for (NewDirectoryFileEntry &entry : m_newDirectoryFiles) {
        m_odf.RemoveRecord(entry.record);
        entry.record = nullptr;
    }
    // The result is left aside and the first failure returned. The entries stay in
    // m_newDirectoryFiles, so the caller's rollback can still drop the files.
    m_odf.WriteFile(nullptr, 0, nullptr);
    return rv;
}

// Finds the directory file for a tag or adds one. `created` is true only if this call added it,
// and tells the caller whether a later failure must also drop the file.
ScStatus SCPkcs15App::DirectoryFileForNewObject(std::uint8_t tag, std::uint32_t options,
                                                SCPkcs15PathObjectInfo **out, bool &created)
{
    created = false;
    *out = FindDirectoryFile(tag, options & SC_PKCS15_OPTION_ADMIN);
    if (*out != nullptr)
        return SC_OK;
    if (options & SC_PKCS15_OPTION_NO_NEW_DIRECTORY_FILE)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    const ScStatus rv = AddDirectoryFile(tag, out);
    created = rv == SC_OK;
    return rv;
}

// Depends on the admin option and on whether an SO PIN exists at the time of the call. Without the
// admin option the words equal those ValueFileAccessWord gives for an object that is not private.
std::uint64_t SCPkcs15App::DirectoryFileAccessWord(std::uint32_t options)
{
    const bool so = HasSoPin();
    if (options & SC_PKCS15_OPTION_ADMIN)
        return so ? 0xBB01 : 0xB001;
    return so ? 0x88F1 : 0x80F1;
}

// The private words differ from the others in the lowest bit only: 0x88F0 against 0x88F1 with an
// SO PIN, 0x80F0 against 0x80F1 without.
std::uint64_t SCPkcs15App::ValueFileAccessWord(bool privateObject)
{
    const bool so = HasSoPin();
    if (privateObject)
        return so ? 0x88F0 : 0x80F0;
    return so ? 0x88F1 : 0x80F1;
}

// Provides the directory file and an empty record of the given type in it. After success the
// caller has to pass the record and `created` to ForgetNewRecord if a later step fails; after a
// failure here nothing is left to undo.
ScStatus SCPkcs15App::NewRecordForObject(std::uint8_t tag, std::uint32_t type, std::uint32_t options,
                                         SCPkcs15PathObjectInfo **dirFile, ASNobject **record, bool &created)
{
    ScStatus rv = DirectoryFileForNewObject(tag, options, dirFile, created);
    if (rv != SC_OK)
        return rv;
    (*dirFile)->SetCreationTemplate(kCreateWithReferences, DirectoryFileAccessWord(options), &m_securityRefs);
    // The creation template is set before this on each call, also for a directory file that
    // existed already, because CreateValueObject hands it on to the value file through
    // GetCreationTemplate.
    rv = (*dirFile)->NewRecord(record, type);
    if (rv != SC_OK && created)
        DropNewDirectoryFile(*dirFile);
    return rv;
}

// The rollback in memory for a record that NewRecordForObject made. The record goes first, as
// DropNewDirectoryFile looks for an empty list. Unlike RemoveNewRecord it does not write the
// directory file again.
void SCPkcs15App::ForgetNewRecord(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, bool created)
{
    dirFile->RemoveRecord(record);
    if (created)
        DropNewDirectoryFile(dirFile);
}

// Reads the class from the template and passes the work to the creator or importer for that class.
// The application must be modifiable.
ScStatus SCPkcs15App::CreateObject(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options)
{
    if ((m_state & SC_PKCS15_APP_MODIFIABLE) == 0)
        return SC_E_WRITE_PROTECTED;
    std::uint32_t type = 0;
    // Zero means that the template has no class, a negative result that its value cannot be used.
    const int found = scPkcs15TemplateInt(templ, SC_PKCS15_ATTR_CLASS, type);
    if (found == 0)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    if (found < 0)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    // Only bits 8 to 23 choose the branch: 0x12345 is compared as 0x12300, so the low byte plays
    // no part yet.
    switch (type & 0xFFFF00) {
    case SC_PKCS15_CLASS_BASE_CERTIFICATE: return CreateCertificateObject(templ, out, options);
    case SC_PKCS15_CLASS_BASE_DATA_OBJECT: return CreateDataObject(templ, out, options);
    case SC_PKCS15_CLASS_BASE_PUBLIC_KEY: return ImportPublicKey(templ, out, options);
    case SC_PKCS15_CLASS_BASE_PRIVATE_KEY: break;
    default: return SC_E_PKCS15_UNSUPPORTED_TYPE;
    }
    if (scPkcs15TemplateInt(templ, SC_PKCS15_ATTR_CLASS, type) < 0)
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    if (type != SC_PKCS15_CLASS_BASE_PRIVATE_KEY && ((type >> 8) & 0xFFFF) != (SC_PKCS15_CLASS_BASE_PRIVATE_KEY >> 8))
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    // A template that gives only the base class leaves the algorithm open, and the application's
    // default key type decides.
    if (type == 0 || type == SC_PKCS15_CLASS_BASE_PRIVATE_KEY)
        type = GetDefaultKeyType(SC_PKCS15_CLASS_BASE_PRIVATE_KEY);
    switch (type) {
    case SC_PKCS15_CLASS_RSA_PRIVATE_KEY: return ImportRsaPrivateKey(templ, out, options);
    case SC_PKCS15_CLASS_DSA_PRIVATE_KEY: return ImportDsaPrivateKey(templ, out, options);
    case SC_PKCS15_CLASS_EC_PRIVATE_KEY: return ImportEcPrivateKey(templ, out, options);
    default: return SC_E_PKCS15_UNSUPPORTED_TYPE;
    }
}

// The common path for certificates and data objects: new record, value file through `fill`, flags,
// protecting PIN, template attributes, then the writes. With `authIdFromTemplate` the template may
// name the PIN itself, and `fill` is expected to have written the value file, so only the
// directory file is written here.
ScStatus SCPkcs15App::CreateValueObject(std::uint8_t tag, const SCPkcs15ObjectAttributeList *templ,
                                        ASNobject **out, std::uint32_t options,
                                        const std::function<ScStatus(SCPkcs15PathObjectInfo &, ASNobject *,
                                                                     std::uint64_t)> &fill,
                                        bool authIdFromTemplate)
{
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
    std::uint32_t flags = PKCS15_OBJECT_FLAG_MODIFIABLE;
    // The mask names the bits the template decides; the others keep the default. With only the
    // private bit in value and mask, the result is private and modifiable; with only the
    // modifiable bit in the mask and value 0, it is 0.
    if (scPkcs15TemplateFlags(templ, SC_PKCS15_ATTR_FLAGS, value, mask))
        flags = (mask & value) | (~mask & PKCS15_OBJECT_FLAG_MODIFIABLE);
    const bool privateObject = (flags & PKCS15_OBJECT_FLAG_PRIVATE) != 0;

    std::uint32_t type = 0;
    scPkcs15TemplateInt(templ, SC_PKCS15_ATTR_CLASS, type);
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    ASNobject *record = nullptr;
    bool created = false;
    ScStatus rv = NewRecordForObject(tag, type, options, &dirFile, &record, created);
    if (rv != SC_OK)
        return rv;
    // From here on each error has to leave through this helper, or the half-filled record would
    // stay in the list.
    const auto fail = [&](ScStatus code) {
        ForgetNewRecord(dirFile, record, created);
        return code;
    };
    rv = fill(*dirFile, record, ValueFileAccessWord(privateObject));
    if (rv != SC_OK)
        return fail(rv);
    SCPkcs15ObjectAttribute flagsAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_FLAGS));
    if (!flagsAttribute.SetFlagsValue(flags, kAllBits))
        return fail(SC_E_NO_MEMORY);
    rv = dirFile->SetAttribute(&flagsAttribute, record);
    if (rv != SC_OK)
        return fail(rv == SC_E_NO_MEMORY ? rv : SC_E_NO_MEMORY);
    // If the template's own PIN identifier is to be used, the attribute loop below sets it and the
    // default PIN is not looked up.
    const bool templateAuthId = authIdFromTemplate && templ != nullptr &&
                                scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_AUTH_ID) != nullptr;
    if (privateObject && !templateAuthId) {
        rv = SetProtectingPin(*dirFile, record);
        if (rv != SC_OK)
            return fail(rv);
    }
    dirFile->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    const bool certificate = tag == SC_PKCS15_ODF_CERTIFICATES && !authIdFromTemplate;
    if (templ != nullptr) {
        // GetNext moves the position on, so the continue statements below cannot stall the loop.
        for (ListPosition position = templ->GetHeadPosition(); position != nullptr;) {
            const SCPkcs15ObjectAttribute *attribute = templ->GetNext(position);
            const auto id = static_cast<std::uint32_t>(attribute->GetType());
            // Class and flags are already in the record, the flags merged with their defaults;
            // copying the raw attribute would bypass that merge. A PIN identifier that is not
            // wanted is skipped, so it cannot replace the one from SetProtectingPin.
            if (id == SC_PKCS15_ATTR_CLASS || id == SC_PKCS15_ATTR_FLAGS ||
                (id == SC_PKCS15_ATTR_AUTH_ID && !authIdFromTemplate))
                continue;
            rv = dirFile->SetAttribute(attribute, record);
            // For a certificate made through this path, a refused subject, issuer or serial number
            // does not end the creation. Other attributes and other errors do.
            if (rv == SC_E_PKCS15_INVALID_ATTR_VALUE && certificate &&
                listed(id, {0xFF000006u, SC_PKCS15_ATTR_CERT_SUBJECT, SC_PKCS15_ATTR_CERT_ISSUER,
                            SC_PKCS15_ATTR_CERT_SERIAL}))
                continue;
            if (rv != SC_OK)
                return fail(rv);
        }
    }
    // If the template gives neither an application name nor an application OID, the name is set
    // with length 0, so the record still receives one of the two.
    if (tag == SC_PKCS15_ODF_DATA_OBJECTS &&
        (templ == nullptr || (templ->Find(static_cast<std::int32_t>(SC_PKCS15_ATTR_DATA_APPLICATION)) == nullptr &&
                              templ->Find(static_cast<std::int32_t>(SC_PKCS15_ATTR_DATA_APPLICATION_OID)) == nullptr))) {
        SCPkcs15ObjectAttribute name(static_cast<std::int32_t>(SC_PKCS15_ATTR_DATA_APPLICATION));
        if (!name.SetValue("", 0))
            return fail(SC_E_NO_MEMORY);
        rv = dirFile->SetAttribute(&name, record);
        if (rv != SC_OK)
            return fail(rv);
    }
    // With the memory-only option the new record stays in the list, but neither it nor a new
    // EF(ODF) record is written here.
    if ((options & SC_PKCS15_OPTION_MEMORY_ONLY) == 0) {
        // The value file's place, for its removal when a later write fails
        // (the record and its value object may be gone by then).
        SCPkcs15PathObjectInfo valueFile(m_pCard);
        SCPkcs15PathObjectInfo *value = nullptr;
        SCPath valuePath;
        // If no path is found, that of valueFile stays empty, which later shows that there is
        // nothing to delete.
        if (dirFile->GetValueObject(record, &value, false) == SC_OK && value != nullptr &&
            value->GetAbsolutePath(valuePath) && valuePath.GetCount() > 0) {
            valueFile.SetPkcs15App(this);
            valueFile.SetPath(valuePath, 0, 0);
        }
        // WriteFile saves the directory file alone, while SaveObject is used where the value file
        // has not been written by `fill`.
        rv = authIdFromTemplate ? dirFile->WriteFile(nullptr, 0, nullptr) : dirFile->SaveObject(record);
        if (rv == SC_OK)
            rv = CommitNewDirectoryFiles();
        if (rv != SC_OK) {
            // A value file that was on the card before this call must survive the rollback;
            // CreateCertificateObjectAt sets the option for that reason.
            if (valueFile.GetPath().GetCount() > 0 && (options & SC_PKCS15_OPTION_EXISTING_VALUE_FILE) == 0)
                valueFile.DeleteFile();
            return fail(NoSpaceResult(rv));
        }
    }
    if (out != nullptr)
        *out = record;
    return SC_OK;
}

ScStatus SCPkcs15App::CreateCertificateObject(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                              std::uint32_t options)
{
    return CreateValueObject(SC_PKCS15_ODF_CERTIFICATES, templ, out, options,
                             prepareNewValueFile<SCPkcs15CertificateList>, false);
}

// Makes a record for a certificate file at a given path instead of creating a file. An empty path
// is refused.
ScStatus SCPkcs15App::CreateCertificateObjectAt(const SCPkcs15ObjectAttributeList *templ, const std::uint16_t *ids,
                                                std::uint16_t count, ASNobject **out)
{
    if (ids == nullptr || count == 0)
        return SC_E_BAD_PARAMS;
    SCPkcs15ObjectAttributeList attributes(0);
    if (templ != nullptr) {
        for (ListPosition position = templ->GetHeadPosition(); position != nullptr;) {
            SCPkcs15ObjectAttribute *attribute = templ->GetNext(position);
            const auto id = static_cast<std::uint32_t>(attribute->GetType());
            // The certificate value is kept out of the copied template, because the content comes
            // from the attached file and must not be set from elsewhere.
            if (id != SC_PKCS15_ATTR_CERT_VALUE && id != 0xFF000002u && !attributes.AddTail(attribute))
                return SC_E_NO_MEMORY;
        }
    }
    // The access word is ignored by the lambda, since no file is created. The captured `ids`
    // pointer is used only while this call runs.
    return CreateValueObject(
        SC_PKCS15_ODF_CERTIFICATES, &attributes, out, SC_PKCS15_OPTION_EXISTING_VALUE_FILE,
        [ids, count](SCPkcs15PathObjectInfo &dirFile, ASNobject *record, std::uint64_t) {
            return static_cast<SCPkcs15CertificateList &>(dirFile).AttachFile(ids, count, record);
        },
        false);
}

ScStatus SCPkcs15App::CreateDataObject(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                       std::uint32_t options)
{
    return CreateValueObject(SC_PKCS15_ODF_DATA_OBJECTS, templ, out, options,
                             prepareNewValueFile<SCPkcs15DataObjectList>, false);
}

// Adds a certificate from its bytes. Unlike CreateCertificateObject it accepts a PIN identifier
// from the template and writes the value file inside the callback, before the directory file.
ScStatus SCPkcs15App::AddCertificate(const std::uint8_t *certificate, std::uint32_t length,
                                     const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options)
{
    if (certificate == nullptr || length == 0)
        return SC_E_BAD_PARAMS;
    return CreateValueObject(
        SC_PKCS15_ODF_CERTIFICATES, templ, out, options,
        [&](SCPkcs15PathObjectInfo &dirFile, ASNobject *record, std::uint64_t access) {
            auto &list = static_cast<SCPkcs15CertificateList &>(dirFile);
            ScStatus rv = list.PrepareNewFile(record, kCreateWithReferences, access, dirFile.GetCreationTemplate());
            if (rv != SC_OK)
                return rv;
            SCPkcs15ObjectAttribute value(static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_VALUE));
            if (!value.SetValue(certificate, length))
                return SC_E_NO_MEMORY;
            rv = list.SetAttribute(&value, record);
            if (rv != SC_OK)
                return rv;
            // The value file is written here: the directory file alone is saved afterwards.
            SCPkcs15PathObjectInfo *file = nullptr;
            rv = list.GetValueObject(record, &file, false);
            // Without a value object, or with the memory-only option, the callback stops here with
            // the status of the lookup, and the certificate stays in memory.
            if (rv != SC_OK || file == nullptr || (options & SC_PKCS15_OPTION_MEMORY_ONLY) != 0)
                return rv;
            return file->WriteFile(nullptr, 0, nullptr);
        },
        true);
}

// Builds the record of a private or public key: type, flags, usage, access conditions, file or key
// reference, PIN and template attributes. The directory file is only marked as modified; writing
// it is left to the caller, for instance through WriteNewKeyRecords. Each failure after
// NewRecordForObject takes the record out again.
ScStatus SCPkcs15App::NewKeyRecord(bool privateKey, const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                   SCPkcs15PathObjectInfo **outFile, std::uint64_t accessFlags, bool native,
                                   std::uint32_t options)
{
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", "scpkcs15app_newobject.cpp");
    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    const std::uint32_t keyClass = privateKey ? SC_PKCS15_CLASS_BASE_PRIVATE_KEY : SC_PKCS15_CLASS_BASE_PUBLIC_KEY;
    std::uint32_t type = 0;
    const int found = scPkcs15TemplateInt(templ, SC_PKCS15_ATTR_CLASS, type);
    if (found < 0)
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    // The class is compared without its low byte, which tells key types apart: 0x1234 and 0x12FF
    // both give 0x12 and count as the same class.
    if (found > 0 && type != 0 && type != keyClass && ((type >> 8) & 0xFFFF) != (keyClass >> 8))
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    // A missing type or a bare base class gets a default: the application's choice for a private
    // key, RSA for a public one.
    if (type == 0 || type == keyClass)
        type = privateKey ? GetDefaultKeyType(keyClass) : SC_PKCS15_CLASS_RSA_PUBLIC_KEY;
    if (!privateKey && type != SC_PKCS15_CLASS_RSA_PUBLIC_KEY && type != SC_PKCS15_CLASS_EC_PUBLIC_KEY)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;

    std::uint32_t value = 0;
    std::uint32_t mask = 0;
    std::uint32_t flags = 0;
    const bool hasFlags = scPkcs15TemplateFlags(templ, SC_PKCS15_ATTR_FLAGS, value, mask);
    if (privateKey) {
        if (!hasFlags)
            value = mask = 0;
        // The template cannot clear the private flag of a private key, as that bit is taken out of
        // the mask. With value 0 and a mask of private and modifiable, only modifiable is cleared
        // and the key stays private. Without template flags both are set.
        const std::uint32_t open = mask & ~PKCS15_OBJECT_FLAG_PRIVATE;
        flags = (value & open) | (~open & (PKCS15_OBJECT_FLAG_PRIVATE | PKCS15_OBJECT_FLAG_MODIFIABLE));
    } else {
        flags = hasFlags ? (mask & value) | (~mask & PKCS15_OBJECT_FLAG_MODIFIABLE) : PKCS15_OBJECT_FLAG_MODIFIABLE;
    }
    const bool privateObject = (flags & PKCS15_OBJECT_FLAG_PRIVATE) != 0;

    // The default usage follows what the card reports it can do. Private keys other than RSA get
    // none here, so theirs comes from the template alone.
    std::uint32_t usage = 0;
    if (privateKey && type == SC_PKCS15_CLASS_RSA_PRIVATE_KEY) {
        if (info.algorithms & 0x10)
            usage |= PKCS15_USAGE_SIGN;
        if (info.algorithms & 0x40)
            usage |= PKCS15_USAGE_DECRYPT;
    } else if (!privateKey && type == SC_PKCS15_CLASS_RSA_PUBLIC_KEY) {
        if (info.algorithms & 0x20)
            usage |= PKCS15_USAGE_VERIFY;
        if (info.algorithms & 0x80)
            usage |= PKCS15_USAGE_ENCRYPT;
    } else if (!privateKey && (info.curveAlgorithms & 0x20) != 0) {
        usage |= PKCS15_USAGE_VERIFY;
    }
    // The template overrides just the bits in its mask: sign and decrypt, with a mask of decrypt
    // and value 0, leave sign.
    if (scPkcs15TemplateFlags(templ, SC_PKCS15_ATTR_KEY_USAGE, value, mask))
        usage = (usage & ~mask) | (mask & value);

    const std::uint8_t tag = privateKey ? SC_PKCS15_ODF_PRIVATE_KEYS : SC_PKCS15_ODF_PUBLIC_KEYS;
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    ASNobject *record = nullptr;
    bool created = false;
    ScStatus rv = NewRecordForObject(tag, type, options, &dirFile, &record, created);
    if (rv != SC_OK)
        return rv;
    const auto fail = [&](ScStatus code) {
        ForgetNewRecord(dirFile, record, created);
        return code;
    };

    // A private key gets the private word whatever its flags say; for a public key the private
    // flag decides.
    std::uint64_t access = ValueFileAccessWord(privateKey || privateObject);
    // A copy, because the PIN reference set below is for this key only and must not reach
    // m_securityRefs, which later objects use.
    SCCardProfile refs(m_securityRefs);
    std::uint32_t consent = 0;
    const SCPkcs15ObjectAttribute *consentPin = nullptr;
    if (privateKey && scPkcs15TemplateInt(templ, SC_PKCS15_ATTR_USER_CONSENT, consent) > 0 && consent != 0) {
        // User consent needs a PIN named in the template. Without an identifier the key is
        // refused, since the default PIN is not used as a substitute.
        consentPin = templ->Find(static_cast<std::int32_t>(SC_PKCS15_ATTR_AUTH_ID));
        std::uint32_t idLength = 0;
        const std::uint8_t *id = consentPin != nullptr ? consentPin->GetValue(idLength) : nullptr;
        if (id == nullptr || idLength == 0)
            return fail(SC_E_PKCS15_UNSUPPORTED_OBJECT);
        // The identifier the template gives for the key is looked up as the identifier of a PIN
        // object, the reverse of the relabelling in AuthIdOf.
        SCPkcs15ObjectAttributeList byId;
        SCPkcs15ObjectAttribute *wanted = byId.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_AUTH_OBJECT_ID));
        if (wanted == nullptr || !wanted->SetValue(id, idLength))
            return fail(SC_E_NO_MEMORY);
        ASNobject *pin = nullptr;
        rv = FindFirstObject(m_authObjects, &byId, &pin, false);
        if (rv == SC_E_NO_MEMORY)
            return fail(rv);
        // 0xFF marks a PIN that was not found. It is refused together with 0, so neither value
        // gets into the references.
        const std::uint8_t reference = rv == SC_OK && pin != nullptr ? GetPinReference(pin) : 0xFF;
        if (rv != SC_OK || pin == nullptr || reference == 0xFF || reference == 0)
            return fail(SC_E_PKCS15_UNSUPPORTED_OBJECT);
        refs.SetRef(SC_PD_OT_PIN, reference);
        // On other card types the word for a consent key changes: 0x80F0 loses 0x40 and gains
        // 0x8000000, which gives 0x80080B0.
        if (m_pCard->GetCardType(nullptr) != static_cast<ScStatus>(SC_CARD_TYPE_COSMOPOLIC))
            access = (access & ~std::uint64_t{0x40}) | 0x8000000;
    } else if (privateKey && m_pCard->GetCardType(nullptr) == static_cast<ScStatus>(SC_CARD_TYPE_CLASSIC) &&
               !HasSoPin()) {
        // Starting from 0x80F0, the word without an SO PIN, this gives 0x480F0.
        access |= 0x40000;
    }

    // A file-held key is marked before its file is chosen: it takes a free file id, not a key reference.
    if (privateKey && !native) {
        SCPkcs15ObjectAttribute notNative(static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_NATIVE));
        if (!notNative.SetBool(false))
            return fail(SC_E_NO_MEMORY);
        rv = dirFile->SetAttribute(&notNative, record);
        if (rv != SC_OK)
            return fail(rv);
    }
    // The casts rely on the tag above being chosen by the same `privateKey` value. Only the
    // private key gets the local `refs`, which may carry the consent PIN.
    if (privateKey)
        rv = static_cast<SCPkcs15PrivateKeyList *>(dirFile)->PrepareNewKey(record, kCreateWithReferences, access,
                                                                            &refs);
    else if (type == SC_PKCS15_CLASS_RSA_PUBLIC_KEY)
        rv = static_cast<SCPkcs15PublicKeyList *>(dirFile)->PrepareNewRsaKey(record, kCreateWithReferences, access,
                                                                              &m_securityRefs);
    else
        rv = static_cast<SCPkcs15PublicKeyList *>(dirFile)->PrepareNewEcKey(record, kCreateWithReferences, access,
                                                                             &m_securityRefs);
    if (rv != SC_OK)
        return fail(rv);

    // The attributes worked out above are gathered first and set in one loop, so a lack of memory
    // while building them shows before any of them is set.
    SCPkcs15ObjectAttributeList attributes;
    SCPkcs15ObjectAttribute *a = attributes.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_FLAGS));
    if (a == nullptr || !a->SetFlagsValue(flags, kAllBits))
        return fail(SC_E_NO_MEMORY);
    if (consentPin != nullptr && (a = attributes.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_USER_CONSENT))) ==
                                     nullptr)
        return fail(SC_E_NO_MEMORY);
    if (consentPin != nullptr && !a->SetIntValue(consent))
        return fail(SC_E_NO_MEMORY);
    if ((a = attributes.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_USAGE))) == nullptr ||
        !a->SetFlagsValue(usage, kAllBits))
        return fail(SC_E_NO_MEMORY);
    if ((a = attributes.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_ACCESS_FLAGS))) == nullptr ||
        !a->SetFlagsValue(static_cast<std::uint32_t>(accessFlags), kAllBits))
        return fail(SC_E_NO_MEMORY);
    for (ListPosition position = attributes.GetHeadPosition(); position != nullptr;) {
        rv = dirFile->SetAttribute(attributes.GetNext(position), record);
        if (rv != SC_OK)
            return fail(rv);
    }
    // With user consent the record refers to the PIN from the template, the same one whose
    // reference went into `refs`. Otherwise private objects get the default PIN, and a public key
    // that is not private gets none.
    if (consentPin != nullptr) {
        rv = dirFile->SetAttribute(consentPin, record);
        if (rv != SC_OK)
            return fail(rv);
    } else if (privateKey || privateObject) {
        rv = SetProtectingPin(*dirFile, record);
        if (rv != SC_OK)
            return fail(rv);
    }
    dirFile->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    if (templ != nullptr) {
        for (ListPosition position = templ->GetHeadPosition(); position != nullptr;) {
            const SCPkcs15ObjectAttribute *attribute = templ->GetNext(position);
            const auto id = static_cast<std::uint32_t>(attribute->GetType());
            // Only the listed attributes are taken from the template; others are passed over
            // without an error. Flags and usage are left out because their merged values are
            // already set.
            const bool applied =
                privateKey ? listed(id, {SC_PKCS15_ATTR_LABEL, 0x101u, 0x105u, 0x106u, 0x107u,
                                         SC_PKCS15_ATTR_PRKEY_SUBJECT, SC_PKCS15_ATTR_PRKEY_IDENTIFIERS})
                           : listed(id, {SC_PKCS15_ATTR_LABEL, 0x101u, 0x105u, 0x106u, 0x107u,
                                         SC_PKCS15_ATTR_PUBLIC_SUBJECT, SC_PKCS15_ATTR_PUBLIC_PARAMETERS,
                                         SC_PKCS15_ATTR_RSA_MODULUS_LENGTH});
            if (!applied)
                continue;
            rv = dirFile->SetAttribute(attribute, record);
            if (rv != SC_OK)
                return fail(rv);
        }
    }
    // The results are set only after full success, so on an error the caller's pointers keep their
    // old values.
    if (out != nullptr)
        *out = record;
    if (outFile != nullptr)
        *outFile = dirFile;
    return SC_OK;
}

ScStatus SCPkcs15App::NewPrivateKeyRecord(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                          SCPkcs15PathObjectInfo **outFile, std::uint64_t accessFlags, bool native,
                                          std::uint32_t options)
{
    return NewKeyRecord(true, templ, out, outFile, accessFlags, native, options);
}

// `native` has no effect here, because NewKeyRecord looks at it for private keys only.
ScStatus SCPkcs15App::NewPublicKeyRecord(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                         SCPkcs15PathObjectInfo **outFile, std::uint64_t accessFlags, bool native,
                                         std::uint32_t options)
{
    return NewKeyRecord(false, templ, out, outFile, accessFlags, native, options);
}
