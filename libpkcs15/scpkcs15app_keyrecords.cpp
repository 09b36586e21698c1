// The last steps shared by key generation and key import: the records of
// a new key written with their directory files (and EF(ODF) for a new
// directory file), or the key deleted and the records taken out again.
#include "libpkcs15/scpkcs15app.h"

#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectlist.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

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

ScStatus SCPkcs15App::RemoveNewRecord(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, ScStatus failure,
                                      bool written)
{
    if (dirFile == nullptr || record == nullptr)
        return failure;
    dirFile->RemoveRecord(record);
    // A file the card holds with the record is put back as it was.
    if (written) {
        const ScStatus rewritten = dirFile->WriteFile(nullptr, 0, nullptr);
        if (rewritten == SC_OK && failure == SC_E_FILE_LOST_NO_ROOM)
            failure = SC_E_NO_SPACE_ON_CARD;
    }
    if (IsNewDirectoryFile(dirFile))
        DropNewDirectoryFile(dirFile);
    return failure;
}

ScStatus SCPkcs15App::WriteNewKeyRecords(ASNobject *privateRecord, SCPkcs15PathObjectInfo *privateFile,
                                         ASNobject *publicRecord, SCPkcs15PathObjectInfo *publicFile)
{
    ScStatus rv = syncWithCard(privateFile, privateRecord);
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
        if (rv == SC_E_FILE_LOST_NO_ROOM)
            privateWritten = publicWritten = true;
    }
    deleteKeyOf(privateFile, privateRecord);
    deleteKeyOf(publicFile, publicRecord);
    rv = RemoveNewRecord(privateFile, privateRecord, rv, privateWritten);
    return NoSpaceResult(RemoveNewRecord(publicFile, publicRecord, rv, publicWritten));
}
