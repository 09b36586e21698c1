// The steps shared by key generation and key import: the key identifiers
// of a new private key record, the records of a new key written with their
// directory files (and EF(ODF) for a new directory file), or the key
// deleted and the records taken out again.
#include "libpkcs15/scpkcs15app.h"

#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15objectlist.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/rsapukey.h"

namespace {

// Deletes the file behind a key record on a best effort basis. A lookup that fails or finds no
// value object ends quietly, and the result of DeleteFile is dropped, so the caller keeps
// reporting the failure that started the rollback. Null arguments stand for a key half that is not
// there.
void deleteKeyOf(SCPkcs15PathObjectInfo *dirFile, ASNobject *record)
{
    if (dirFile == nullptr || record == nullptr)
        return;
    SCPkcs15PathObjectInfo *value = nullptr;
    if (dirFile->GetValueObject(record, &value, false) == SC_OK && value != nullptr)
        value->DeleteFile();
}

// The directory file of a key list merged with the card's, keeping `record`.
ScStatus syncWithCard(SCPkcs15PathObjectInfo *dirFile, ASNobject *record)
{
    // The kind of list is found at run time. A null pointer matches neither cast and ends in
    // SC_OK, so an absent key half counts as merged.
    if (auto *privateKeys = dynamic_cast<SCPkcs15PrivateKeyList *>(dirFile))
        return privateKeys->SyncWithCard(record);
    if (auto *publicKeys = dynamic_cast<SCPkcs15PublicKeyList *>(dirFile))
        return publicKeys->SyncWithCard(record);
    return SC_OK;
}

}  // namespace

ScStatus SCPkcs15App::NoSpaceResult(ScStatus failure)
{
    // A new directory file that found no room at all (6A84) is gone with the rollback.
    return failure == scStatusFromSw(0x6A84) ? SC_E_NO_SPACE_ON_CARD : failure;
}

// Takes the record out again and returns the failure it was given, not the outcome of the
// rollback, so that calls can be chained over both key halves. `written` says whether the
// directory file on the card may hold the record and has to be written once more without it.
ScStatus SCPkcs15App::RemoveNewRecord(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, ScStatus failure,
                                      bool written)
{
    if (dirFile == nullptr || record == nullptr)
        return failure;
    dirFile->RemoveRecord(record);
    // A file the card holds with the record is put back as it was.
    if (written) {
        const ScStatus rewritten = dirFile->WriteFile(nullptr, 0, nullptr);
        // Once the rewrite succeeds the directory file is no longer lost, and only the lack of
        // room is left to report.
        if (rewritten == SC_OK && failure == SC_E_FILE_LOST_NO_ROOM)
            failure = SC_E_NO_SPACE_ON_CARD;
    }
    // Comes after RemoveRecord, because DropNewDirectoryFile deletes the file from the card only
    // when its record list is empty.
    if (IsNewDirectoryFile(dirFile))
        DropNewDirectoryFile(dirFile);
    return failure;
}

// Merges both lists with the card, writes the private file, then the public one, and EF(ODF) last.
// Either pair may be null. On a failure the key files and both records are removed before the code
// is returned.
ScStatus SCPkcs15App::WriteNewKeyRecords(ASNobject *privateRecord, SCPkcs15PathObjectInfo *privateFile,
                                         ASNobject *publicRecord, SCPkcs15PathObjectInfo *publicFile)
{
    ScStatus rv = syncWithCard(privateFile, privateRecord);
    // SC_E_FILE_NOT_FOUND does not stop the work: the writes below go ahead for a directory file
    // that was not found on the card.
    if (rv == SC_OK || rv == SC_E_FILE_NOT_FOUND)
        rv = syncWithCard(publicFile, publicRecord);
    bool privateWritten = false;
    bool publicWritten = false;
    if (rv == SC_OK || rv == SC_E_FILE_NOT_FOUND) {
        rv = privateFile != nullptr ? privateFile->WriteFile(nullptr, 0, nullptr) : SC_OK;
        privateWritten = rv == SC_OK && privateFile != nullptr;
        if (rv == SC_OK && publicFile != nullptr) {
            rv = publicFile->WriteFile(nullptr, 0, nullptr);
            publicWritten = rv == SC_OK;
        }
        if (rv == SC_OK)
            rv = CommitNewDirectoryFiles();
        if (rv == SC_OK)
            return SC_OK;
        // Here both files count as touched, even if the public one was not reached, so the
        // rollback writes each one that exists again.
        if (rv == SC_E_FILE_LOST_NO_ROOM)
            privateWritten = publicWritten = true;
    }
    // The keys go first, since GetValueObject finds a key file through its record, which
    // RemoveNewRecord takes away.
    deleteKeyOf(privateFile, privateRecord);
    deleteKeyOf(publicFile, publicRecord);
    rv = RemoveNewRecord(privateFile, privateRecord, rv, privateWritten);
    return NoSpaceResult(RemoveNewRecord(publicFile, publicRecord, rv, publicWritten));
}

ScStatus SCPkcs15App::SetKeyHash(SCPkcs15PathObjectInfo &dirFile, ASNobject *record, const std::uint8_t *bytes,
                                 std::uint32_t length)
{
    SCPkcs15ObjectAttribute hash(static_cast<std::int32_t>(SC_PKCS15_ATTR_PRKEY_HASH));
    const ScStatus rv = scPkcs15StoreSha1(hash, bytes, length);
    if (rv != SC_OK)
        return rv;
    return dirFile.SetAttribute(&hash, record);
}

// The hash comes from the modulus alone, the identifier from the DER form of the whole key. Both
// are built before either is set, so a failed build leaves the record unchanged. The caller sees
// any failure as SC_E_NO_MEMORY.
ScStatus SCPkcs15App::SetRsaKeyIdentifiers(SCPkcs15PathObjectInfo &dirFile, ASNobject *record, RSAPublicKey &key)
{
    SCPkcs15ObjectAttribute hash(static_cast<std::int32_t>(SC_PKCS15_ATTR_PRKEY_HASH));
    SCPkcs15ObjectAttribute identifier;
    ScStatus rv = scPkcs15StoreKeyHash(hash, key.modulus);
    if (rv == SC_OK && !identifier.SetAsnDer(static_cast<std::int32_t>(SC_PKCS15_ATTR_PRKEY_MAKER_ID), key))
        rv = SC_E_NO_MEMORY;
    if (rv == SC_OK)
        rv = dirFile.SetAttribute(&hash, record);
    if (rv == SC_OK)
        rv = dirFile.SetAttribute(&identifier, record);
    return rv != SC_OK ? SC_E_NO_MEMORY : SC_OK;
}

// Calls `write` to put the key into its value file and only then writes the directory file. With
// the memory-only option, or without a value object, `write` is not called and the record is
// handed out as it is.
ScStatus SCPkcs15App::StoreImportedKey(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, std::uint32_t options,
                                       ASNobject **out,
                                       const std::function<ScStatus(SCPkcs15PathObjectInfo *&value)> &write)
{
    SCPkcs15PathObjectInfo *value = nullptr;
    if ((options & SC_PKCS15_OPTION_MEMORY_ONLY) == 0 &&
        (dirFile->GetValueObject(record, &value, false) != SC_OK || value == nullptr))
        value = nullptr;
    if ((options & SC_PKCS15_OPTION_MEMORY_ONLY) != 0 || value == nullptr) {
        if (out != nullptr)
            *out = record;
        return SC_OK;
    }
    const ScStatus written = write(value);
    if (written != SC_OK) {
        // Tested again because `write` receives the pointer by reference and may have changed it.
        if (value != nullptr)
            value->DeleteFile();
        // The directory file has not been written at this point, hence false.
        return RemoveNewRecord(dirFile, record, written, false);
    }
    const ScStatus rv = WriteNewKeyRecords(record, dirFile, nullptr, nullptr);
    if (rv == SC_OK && out != nullptr)
        *out = record;
    return rv;
}

ScStatus SCPkcs15App::BeginKeyPairGeneration(ASNobject **outPrivate, ASNobject **outPublic, SCCardInfo &info)
{
    // Cleared before the checks, so that the caller finds null after a refusal too.
    if (outPrivate != nullptr)
        *outPrivate = nullptr;
    if (outPublic != nullptr)
        *outPublic = nullptr;
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if ((m_state & SC_PKCS15_APP_MODIFIABLE) == 0)
        return SC_E_WRITE_PROTECTED;
    m_pCard->GetCardInfo(&info);
    return SC_OK;
}

ScStatus SCPkcs15App::NewGeneratedPrivateKey(const SCPkcs15ObjectAttributeList *templ, std::uint32_t options,
                                             NewKeyPair &pair)
{
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    const ScStatus rv =
        NewPrivateKeyRecord(templ, &pair.privateRecord, &dirFile, SC_PKCS15_ACCESS_CARD_KEY_LOCAL, true, options);
    // The cast holds because the private key path of NewKeyRecord works with an
    // SCPkcs15PrivateKeyList.
    if (rv == SC_OK)
        pair.privateList = static_cast<SCPkcs15PrivateKeyList *>(dirFile);
    return rv;
}

// Meant for failures before the directory files are written: false means that neither is written
// again. A half with a null record is passed over.
ScStatus SCPkcs15App::RemoveNewKeyPair(NewKeyPair &pair, ScStatus failure)
{
    failure = RemoveNewRecord(pair.privateList, pair.privateRecord, failure, false);
    return RemoveNewRecord(pair.publicList, pair.publicRecord, failure, false);
}

ScStatus SCPkcs15App::DeliverKeyPair(const NewKeyPair &pair, ASNobject **outPrivate, ASNobject **outPublic)
{
    if (outPrivate != nullptr)
        *outPrivate = pair.privateRecord;
    if (outPublic != nullptr)
        *outPublic = pair.publicRecord;
    return SC_OK;
}
