// Erasing an application: its DF with everything in it, the card files
// its objects use, and the directory files one PIN may delete.
#include <new>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_trace.h"

namespace {

constexpr std::uint32_t kAuthObjectClass = 0x000700;

// Files a leftover pass tries below the application DF, in the order they are added.
std::vector<std::uint16_t> leftoverIds()
{
    std::vector<std::uint16_t> ids{0x5200, 0x5201};
    for (std::uint16_t k = 0; k <= 3; ++k)
        for (std::uint16_t base : {0x5300, 0x5400, 0x5600, 0x5500, 0x5700})
            ids.push_back(static_cast<std::uint16_t>(base + k));
    for (std::uint16_t k = 0; k <= 0x27; ++k)
        for (std::uint16_t base : {0x6000, 0x7000, 0x9000, 0xA000, 0x8000})
            ids.push_back(static_cast<std::uint16_t>(base + k));
    return ids;
}

// The direct children of `base` that hold the listed paths.
bool childIds(const SCPathList &list, const SCPath &base, std::vector<std::uint16_t> &out)
{
    std::uint16_t count = 0;
    list.Build(base.GetIds(), base.GetCount(), 0, nullptr, &count);
    try {
        out.assign(count > 512 ? count : 512, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    count = static_cast<std::uint16_t>(out.size() > 0xFFFF ? 0xFFFF : out.size());
    if (!list.Build(base.GetIds(), base.GetCount(), 0, out.data(), &count))
        return false;
    out.resize(count);
    return true;
}

// Card and reader failures that end a walk over the objects.
bool cardGone(ScStatus status)
{
    return status == SC_E_NO_SMARTCARD || status == SC_E_CARD_REMOVED ||
           (status >= SC_E_READER_SUBSYSTEM_NOT_RUNNING && status <= SC_E_READER_NOT_AVAILABLE);
}

bool addPath(SCPathList &list, SCPkcs15PathObjectInfo &object)
{
    std::uint16_t count = 0;
    const std::uint16_t *ids = object.GetAbsolutePath(&count);
    if (ids == nullptr)
        return count == 0;
    return list.AddNew(ids, count);
}

}  // namespace

ScStatus SCPkcs15App::EraseApplicationDir()
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    SCPath appPath;
    ScStatus status = GetApplicationPath(appPath);
    if (status != SC_OK)
        return status;
    SCCardTransaction transaction(*m_pCard, true);
    if ((m_state & SC_PKCS15_APP_LOADED) == 0)
        Refresh(true);
    const std::uint16_t *ids = appPath.GetIds();
    const std::uint16_t count = appPath.GetCount();
    const std::uint16_t last = ids[count - 1];
    auto selectParent = [&]() { return count > 1 ? m_pCard->SelectDirectoryByPath(ids, count - 1, nullptr) : SC_OK; };
    status = selectParent();
    if (status < 0)
        return status;
    status = m_pCard->DeleteFile(last);
    if (status != SC_E_DIR_NOT_EMPTY)
        return status;

    writeCardTraceLine("PKCS#15: Katalog DF(Pkcs15) nie jest pusty - kasowanie rekursywne...");
    SCPathList paths(true);
    status = CollectFilePaths(paths, 0, true);
    if (status != SC_OK)
        return status;
    if (!addPath(paths, m_odf) || !addPath(paths, m_tokenInfo))
        return SC_E_NO_MEMORY;
    std::vector<std::uint16_t> children;
    if (!childIds(paths, appPath, children))
        return SC_E_NO_MEMORY;
    status = selectParent();
    if (status < 0)
        return status;
    status = m_pCard->DeleteDirectoryTree(last, &m_securityRefs, children.data(), static_cast<int>(children.size()));
    if (status != SC_E_DIR_NOT_EMPTY)
        return status;

    writeCardTraceLine("PKCS#15: Katalog DF(Pkcs15) wciąż nie jest pusty - kasowanie ewentualnych pozostałości...");
    SCPath leftover;
    for (std::uint16_t id : leftoverIds()) {
        if (!leftover.Set(ids, count) || !leftover.Append(&id, 1) || !paths.AddNew(leftover.GetIds(), leftover.GetCount()))
            return SC_E_NO_MEMORY;
    }
    if (!childIds(paths, appPath, children))
        return SC_E_NO_MEMORY;
    status = selectParent();
    if (status < 0)
        return status;
    return m_pCard->DeleteDirectoryTree(last, &m_securityRefs, children.data(), static_cast<int>(children.size()));
}

ScStatus SCPkcs15App::CollectFilePaths(SCPathList &list, std::uint32_t objectClass, bool clearFirst)
{
    DirectoryFileList *chosen[9] = {};
    switch (objectClass) {
    case 0: {
        DirectoryFileList *all[] = {&m_privateKeys,         &m_publicKeys,         &m_trustedPublicKeys,
                                    &m_certificates,        &m_trustedCertificates, &m_usefulCertificates,
                                    &m_dataObjects,         &m_authObjects,        &m_secretKeys};
        for (int i = 0; i < 9; ++i)
            chosen[i] = all[i];
        break;
    }
    case 0x000100:
        chosen[0] = &m_privateKeys;
        chosen[1] = &m_publicKeys;
        chosen[2] = &m_trustedPublicKeys;
        chosen[3] = &m_secretKeys;
        break;
    case 0x000200:
        chosen[0] = &m_certificates;
        chosen[1] = &m_trustedCertificates;
        chosen[2] = &m_usefulCertificates;
        break;
    case 0x000600: chosen[0] = &m_dataObjects; break;
    case kAuthObjectClass: chosen[0] = &m_authObjects; break;
    case 0x010100: chosen[0] = &m_privateKeys; break;
    case 0x020100:
        chosen[0] = &m_publicKeys;
        chosen[1] = &m_trustedPublicKeys;
        break;
    case 0x030100: chosen[0] = &m_secretKeys; break;
    default: return SC_E_PKCS15_INVALID_ATTR;
    }

    TypedPointerList<ASNobject> objects(0);
    for (std::uint32_t cls : {objectClass, objectClass == 0 ? kAuthObjectClass : 0xFFFFFFFFu}) {
        if (cls == 0xFFFFFFFFu)
            break;
        SCPkcs15ObjectAttributeList templ;
        SCPkcs15ObjectAttribute *attribute = templ.NewAttribute(SC_PKCS15_ATTR_CLASS);
        if (attribute == nullptr || !attribute->SetIntValue(cls))
            return SC_E_NO_MEMORY;
        const ScStatus found = FindObjects(&templ, objects, false);
        if (found < 0)
            return found;
    }

    if (clearFirst)
        list.Clear();
    for (DirectoryFileList *lists : chosen) {
        if (lists == nullptr)
            break;
        for (ListPosition position = lists->GetHeadPosition(); position != nullptr;)
            if (!addPath(list, *lists->GetNext(position)))
                return SC_E_NO_MEMORY;
    }
    ScStatus result = SC_OK;
    for (ListPosition position = objects.GetHeadPosition(); position != nullptr;) {
        ASNobject *record = objects.GetNext(position);
        SCPkcs15PathObjectInfo *dirFile = FindObjectList(record);
        if (dirFile == nullptr)
            continue;
        SCPkcs15PathObjectInfo *value = nullptr;
        const ScStatus got = dirFile->GetValueObject(record, &value, true);
        if (cardGone(got))
            return got;
        if (got < 0 && got != SC_E_PKCS15_INVALID_HANDLE && result == SC_OK)
            result = got;
        if (!addPath(list, *dirFile) || (value != nullptr && !addPath(list, *value)))
            return SC_E_NO_MEMORY;
    }
    return result;
}

ScStatus SCPkcs15App::DeleteObjectsOfPin(const ASNobject *pinObject, bool includeAuthObjects)
{
    const std::uint16_t reference = static_cast<std::uint16_t>(GetPinReference(pinObject) | 0xC000);
    DirectoryFileList *lists[] = {&m_privateKeys,  &m_publicKeys,         &m_trustedPublicKeys,
                                  &m_certificates, &m_trustedCertificates, &m_usefulCertificates,
                                  &m_dataObjects,  includeAuthObjects ? &m_authObjects : nullptr};
    for (DirectoryFileList *list : lists) {
        if (list == nullptr)
            continue;
        for (ListPosition position = list->GetHeadPosition(); position != nullptr;) {
            SCPkcs15PathObjectInfo *dirFile = list->GetNext(position);
            if ((dirFile->GetState() & SC_PKCS15_STATE_LOADED) == 0) {
                const ScStatus loaded = dirFile->Load(false);
                if (loaded == SC_E_FILE_NOT_FOUND || loaded == SC_E_ACCESS_DENIED)
                    continue;
                if (loaded < 0)
                    return loaded;
            }
            TypedPointerList<ASNobject> *records = dirFile->GetRecordList();
            if (records == nullptr || !CanWriteWithUserPin(*dirFile, nullptr))
                continue;
            if (!dirFile->CanDelete(reference) && !dirFile->CanWrite(reference, nullptr))
                continue;
            bool deletable = true;
            for (ListPosition at = records->GetHeadPosition(); at != nullptr && deletable;) {
                SCPkcs15PathObjectInfo *value = nullptr;
                const ScStatus got = dirFile->GetValueObject(records->GetNext(at), &value, true);
                if (got == SC_E_NO_SMARTCARD || got == SC_E_NO_MEMORY)
                    return got;
                if (value != nullptr && !value->CanDelete(reference))
                    deletable = false;
            }
            if (!deletable)
                continue;
            for (ListPosition at = records->GetHeadPosition(); at != nullptr;) {
                SCPkcs15PathObjectInfo *value = nullptr;
                dirFile->GetValueObject(records->GetNext(at), &value, true);
                if (value == nullptr)
                    continue;
                const ScStatus deleted = value->DeleteFile();
                if (deleted != SC_OK)
                    return deleted;
            }
            const ScStatus deleted = dirFile->DeleteFile();
            if (deleted != SC_OK)
                return deleted;
            dirFile->ClearContents();
            dirFile->MarkMissing();
        }
    }
    return SC_OK;
}
