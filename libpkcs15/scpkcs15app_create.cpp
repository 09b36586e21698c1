// A new application structure: EF(TokenInfo), EF(ODF), the empty
// directory files and the PIN objects, made in memory and marked for writing.
#include <cstring>
#include <memory>
#include <new>

#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

constexpr const char *kUnit = "scpkcs15app_create.cpp";
constexpr const char *kManufacturer = "Quenzel Sp. z o.o.";
constexpr std::uint64_t kUserDirAccess = 0x88B1;
constexpr std::uint32_t kNewFileState = SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_STATUS_KNOWN;

// Policy bits of CreatePinObject.
constexpr std::uint32_t kPolicyUnblockDisabled = 0x0100;
constexpr std::uint32_t kPolicyChangeDisabled = 0x0200;
constexpr std::uint32_t kPolicyInitialized = 0x0400;
constexpr std::uint32_t kPolicySoPin = 0x1000;
constexpr std::uint32_t kPolicyUnblocking = 0x2000;

std::uint64_t adminAccess(const SCCardProfile &refs)
{
    return refs.GetSoPinRef() == SC_PD_UNUSED ? 0xB001 : 0xBB01;
}

// `base` followed by `ids`.
bool pathBelow(SCPath &out, const SCPath &base, std::initializer_list<std::uint16_t> ids)
{
    return out.Set(base.GetIds(), base.GetCount()) &&
           out.Append(ids.begin(), static_cast<std::uint16_t>(ids.size()));
}

}  // namespace

SCPkcs15PathObjectInfo *SCPkcs15App::NewStructureFile(std::uint8_t tag, const SCPath &path, std::uint64_t access,
                                                      bool odf)
{
    SCPkcs15OdfRecord *record = nullptr;
    if (odf) {
        record = m_odf.AddRecord(tag, path.GetIds(), path.GetCount());
        if (record == nullptr)
            return nullptr;
    }
    SCPkcs15PathObjectInfo *dirFile = NewDirectoryFile(tag);
    if (dirFile == nullptr || !dirFile->SetPath(path, 0, 0)) {
        if (dirFile != nullptr) {
            DirectoryFileList &list = DirectoryFiles(tag);
            list.DeleteAt(list.Find(dirFile));
        }
        m_odf.RemoveRecord(record);
        return nullptr;
    }
    dirFile->SetCreationTemplate(3, access, &m_securityRefs);
    dirFile->SetStateBits(kNewFileState);
    return dirFile;
}

ScStatus SCPkcs15App::CreateStructure(const char *label, const SCCardProfile &refs)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    m_securityRefs = refs;
    SCPath appPath;
    const ScStatus pathStatus = GetApplicationPath(appPath);
    if (pathStatus != SC_OK)
        return pathStatus;
    static const std::uint16_t kTokenInfoId = 0x5032;
    static const std::uint16_t kOdfId = 0x5031;
    if (!m_tokenInfo.SetAppPath(appPath) || !m_odf.SetAppPath(appPath) ||
        !m_tokenInfo.SetPath(SCPath(&kTokenInfoId, 1), 0, 0) || !m_odf.SetPath(SCPath(&kOdfId, 1), 0, 0))
        return SC_E_NO_MEMORY;

    std::uint8_t serial[128];
    const ScStatus serialLength = m_pCard->GetSerialNumber(serial, sizeof(serial));
    m_tokenInfo.Record().clear();
    // A version-0 TokenInfo is read only with its serial number: a card
    // that gives none gets an empty one, so the new structure loads again.
    if (!m_tokenInfo.Record().set(kManufacturer, 0, label, serial,
                                  serialLength > 0 ? static_cast<unsigned>(serialLength) : 0, nullptr, nullptr))
        return SC_E_NO_MEMORY;

    PKCS15_ASSERT(appPath.GetCount() < 39, "pathlen < 39", kUnit);
    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    const bool fixed = (info.flags & 0x10000u) != 0;
    const bool soPin = refs.GetSoPinRef() != SC_PD_UNUSED;
    const std::uint64_t access = adminAccess(refs);

    SCPath path;
    std::uint64_t aodfAccess = access;
    bool ok = true;
    if (!fixed && info.cardType == SC_CARD_TYPE_CLASSIC && !soPin) {
        ok = pathBelow(path, appPath, {0x5000, 0x5200});
        aodfAccess = kUserDirAccess;
    } else {
        ok = pathBelow(path, appPath, {0x5200});
    }
    SCPkcs15PathObjectInfo *aodf = ok ? NewStructureFile(SC_PKCS15_ODF_AUTH_OBJECTS, path, aodfAccess, true) : nullptr;
    if (aodf == nullptr)
        return SC_E_NO_MEMORY;

    static const struct {
        std::uint8_t tag;
        std::uint16_t id;
    } kUserFiles[] = {{SC_PKCS15_ODF_PRIVATE_KEYS, 0x5300},
                      {SC_PKCS15_ODF_PUBLIC_KEYS, 0x5400},
                      {SC_PKCS15_ODF_CERTIFICATES, 0x5600},
                      {SC_PKCS15_ODF_DATA_OBJECTS, 0x5700}};
    for (const auto &file : kUserFiles) {
        ok = fixed ? pathBelow(path, appPath, {file.id}) : pathBelow(path, appPath, {0x5000, file.id});
        if (!ok)
            return SC_E_NO_MEMORY;
        if (fixed) {
            if (m_odf.AddRecord(file.tag, path.GetIds(), path.GetCount()) == nullptr)
                return SC_E_NO_MEMORY;
        } else if (NewStructureFile(file.tag, path, kUserDirAccess, true) == nullptr) {
            return SC_E_NO_MEMORY;
        }
    }
    for (SCPkcs15PathObjectInfo *file : {static_cast<SCPkcs15PathObjectInfo *>(&m_odf),
                                         static_cast<SCPkcs15PathObjectInfo *>(&m_tokenInfo)}) {
        file->SetCreationTemplate(3, access, &m_securityRefs);
        file->SetStateBits(SC_PKCS15_STATE_MODIFIED | kNewFileState);
    }

    const std::uint8_t userRef = refs.GetUserPinRef();
    const std::uint8_t pukRef = refs.GetPin4Ref();
    const std::uint8_t soRef = refs.GetSoPinRef();
    const bool puk = info.cardType == SC_CARD_TYPE_CLASSIC && pukRef != SC_PD_UNUSED;
    const std::uint8_t userProtector = soPin ? 2 : (puk ? 14 : 0);
    static const std::uint16_t kMasterFile = 0x3F00;
    const bool userLocal = userRef >= 0x80;
    PKCS15_ASSERT(!userLocal || appPath.GetCount() <= 40, "pathlen <= 40", kUnit);
    const std::uint16_t *userPath = userLocal ? appPath.GetIds() : &kMasterFile;
    const std::uint16_t userPathLength = userLocal ? appPath.GetCount() : 1;
    ScStatus status = CreatePinObject("PIN użytkownika", userRef, 1, userProtector, 0, 0, nullptr, userPath,
                                      userPathLength, aodf);
    if (status == SC_OK && puk)
        status = CreatePinObject("Kod PUK użytkownika", pukRef, userProtector, 0, 0,
                                 kPolicyUnblocking | kPolicyChangeDisabled, nullptr, userPath, userPathLength, aodf);
    if (status == SC_OK && soPin) {
        const bool soLocal = soRef >= 0x80;
        status = CreatePinObject("PIN administratora", soRef, 2, 0, 0, kPolicySoPin, nullptr,
                                 soLocal ? appPath.GetIds() : &kMasterFile, soLocal ? appPath.GetCount() : 1, aodf);
    }
    if (status != SC_OK)
        return status;
    WriteSecurityInfo(m_tokenInfo.Record(), m_securityRefs);
    return SC_OK;
}

ScStatus SCPkcs15App::CreatePinObject(const char *label, std::uint8_t reference, std::uint8_t authId,
                                      std::uint8_t protectingAuthId, int minLength, std::uint32_t policy,
                                      ASNobject **out, const std::uint16_t *path, std::uint16_t pathLength,
                                      SCPkcs15PathObjectInfo *aodf)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (out != nullptr)
        *out = nullptr;
    SCPath appPath;
    if (path == nullptr && pathLength == 0xFFFF) {
        const ScStatus pathStatus = GetApplicationPath(appPath);
        if (pathStatus != SC_OK)
            return pathStatus;
        path = appPath.GetIds();
        pathLength = appPath.GetCount();
    }
    if (aodf == nullptr)
        aodf = FindDirectoryFile(SC_PKCS15_ODF_AUTH_OBJECTS, SC_PKCS15_DIRFILE_ADMIN);
    if (aodf == nullptr) {
        // A new AODF gets a free file id below the application DF and its
        // EF(ODF) record, and EF(ODF) is written with it, so that the next
        // load finds its PINs.
        const ScStatus created = NewListedDirectoryFile(SC_PKCS15_ODF_AUTH_OBJECTS, 0x5200,
                                                        adminAccess(m_securityRefs), &aodf);
        if (created != SC_OK)
            return created;
    }
    if ((aodf->GetState() & SC_PKCS15_STATE_LOADED) == 0) {
        const ScStatus loaded = aodf->Load(false);
        if (loaded < 0 && loaded != SC_E_FILE_NOT_FOUND)
            return loaded;
    }
    TypedPointerList<ASNobject> *records = aodf->GetRecordList();
    PKCS15_ASSERT(records != nullptr, "pAodf->GetRecordList()", kUnit);
    std::unique_ptr<SCPkcs15PinObject> pin(new (std::nothrow) SCPkcs15PinObject());
    if (pin == nullptr)
        return SC_E_NO_MEMORY;

    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    const bool classic = info.cardType == SC_CARD_TYPE_CLASSIC;
    const bool padded = (info.flags & 0x1000u) != 0 || classic;
    unsigned pinFlags = 0;
    if ((info.flags & 0x8000u) == 0)
        pinFlags |= PKCS15_PIN_CASE_SENSITIVE;
    if (reference >= 0x80)
        pinFlags |= PKCS15_PIN_LOCAL;
    if ((policy & kPolicyChangeDisabled) != 0)
        pinFlags |= PKCS15_PIN_CHANGE_DISABLED;
    if ((policy & kPolicyUnblockDisabled) != 0)
        pinFlags |= PKCS15_PIN_UNBLOCK_DISABLED;
    if ((policy & kPolicyInitialized) != 0)
        pinFlags |= PKCS15_PIN_INITIALIZED;
    if (padded)
        pinFlags |= PKCS15_PIN_NEEDS_PADDING;
    if ((policy & kPolicySoPin) != 0)
        pinFlags |= PKCS15_PIN_SO_PIN;
    else if ((policy & kPolicyUnblocking) != 0)
        pinFlags |= PKCS15_PIN_UNBLOCKING_PIN;
    if ((info.flags & 0x4000u) != 0)
        pinFlags |= PKCS15_PIN_DISABLE_ALLOWED;
    if ((info.flags & 0x2000u) != 0)
        pinFlags |= PKCS15_PIN_EXCHANGE_REF_DATA;

    int maxLength = info.maxPinLength;
    if (info.cardType == SC_CARD_TYPE_COSMOPOLIC && (policy & (kPolicySoPin | kPolicyUnblocking)) != 0)
        maxLength = 16;
    if (classic && maxLength > 64)
        maxLength = 64;
    int minimum = minLength > info.minPinLength ? minLength : info.minPinLength;
    if (minimum > maxLength)
        minimum = maxLength;

    const std::uint8_t protector[] = {protectingAuthId};
    const std::uint8_t own[] = {authId};
    bool set = pin->commonObjectAttributes.set(label, 0x1, protectingAuthId != 0 ? protector : nullptr,
                                               protectingAuthId != 0 ? 1 : 0, 0) &&
               pin->classAttributes.set(own, 1, -1, -1) &&
               pin->typeAttributes.set(pinFlags, PKCS15_PIN_TYPE_UTF8, path, pathLength, minimum,
                                       padded ? maxLength : 0, maxLength, reference, padded ? info.pinPadByte : 0);
    if (set) {
        try {
            // The record keeps the card's minimum, below the type's usual floor too.
            pin->typeAttributes.minLength.setUint64(static_cast<std::uint64_t>(minimum < 0 ? 0 : minimum));
            records->AddTail(pin.get());
        } catch (const std::bad_alloc &) {
            set = false;
        }
    }
    if (!set)
        return SC_E_NO_MEMORY;
    aodf->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    if (out != nullptr)
        *out = pin.get();
    pin.release();
    return SC_OK;
}

ScStatus SCPkcs15App::NewListedDirectoryFile(std::uint8_t tag, std::uint16_t firstId, std::uint64_t access,
                                             SCPkcs15PathObjectInfo **out)
{
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    ScStatus status = AddDirectoryFile(tag, &dirFile, firstId);
    if (status != SC_OK) {
        *out = nullptr;
        return status;
    }
    dirFile->SetCreationTemplate(3, access, &m_securityRefs);
    status = CommitNewDirectoryFiles();
    if (status != SC_OK) {
        DropNewDirectoryFile(dirFile);
        dirFile = nullptr;
    }
    *out = dirFile;
    return status;
}
