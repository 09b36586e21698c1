// File path and key reference lookups over the application's lists.
#include "libpkcs15/scpkcs15appinterface.h"

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

constexpr const char *kUnit = "scpkcs15appinterface.cpp";

constexpr std::uint32_t kListOrder[] = {
    SC_PKCS15_LIST_PRIVATE_KEYS,  SC_PKCS15_LIST_PUBLIC_KEYS,          SC_PKCS15_LIST_TRUSTED_PUBLIC_KEYS,
    SC_PKCS15_LIST_SECRET_KEYS,   SC_PKCS15_LIST_CERTIFICATES,         SC_PKCS15_LIST_TRUSTED_CERTIFICATES,
    SC_PKCS15_LIST_USEFUL_CERTIFICATES, SC_PKCS15_LIST_DATA_OBJECTS,   SC_PKCS15_LIST_AUTH_OBJECTS,
};
constexpr std::uint32_t kKeyLists = 0x000F;
// A private key of any algorithm: the two middle octets of its class.
constexpr std::uint32_t kPrivateKeyFamily = 0x00010100;

bool hasPath(SCPkcs15PathObjectInfo &object, const std::uint16_t *absPath, std::uint16_t count)
{
    std::uint16_t n = 0;
    const std::uint16_t *ids = object.GetAbsolutePath(&n);
    if (ids == nullptr || n != count)
        return false;
    for (std::uint16_t i = 0; i < n; ++i)
        if (ids[i] != absPath[i])
            return false;
    return true;
}

}  // namespace

SCPkcs15AppInterface::~SCPkcs15AppInterface() = default;

bool SCPkcs15AppInterface::IsPinVerified(const ASNobject *)
{
    return false;
}

ScStatus SCPkcs15AppInterface::ReverifyPin(const ASNobject *, SCPath *)
{
    return SC_E_PKCS15_NOT_LOGGED_IN;
}

bool SCPkcs15AppInterface::IsReferenceFreeElsewhere(int, const std::uint16_t *, std::uint16_t, const ASNobject *)
{
    return true;
}

ScStatus SCPkcs15AppInterface::FindAuthObjectOf(const ASNobject *, ASNobject **out, bool)
{
    if (out != nullptr)
        *out = nullptr;
    return SC_E_PKCS15_PIN_NOT_FOUND;
}

ScStatus SCPkcs15AppInterface::GetAuthObjectInfo(int, ASNobject **out)
{
    if (out != nullptr)
        *out = nullptr;
    return SC_E_PKCS15_PIN_NOT_FOUND;
}

ScStatus SCPkcs15AppInterface::FindCertificateForKey(const ASNobject *, ASNobject **out, std::uint32_t)
{
    if (out != nullptr)
        *out = nullptr;
    return SC_E_PKCS15_ATTR_NOT_FOUND;
}

ScStatus SCPkcs15AppInterface::FindPublicKeyForKey(const ASNobject *, ASNobject **out, std::uint32_t)
{
    if (out != nullptr)
        *out = nullptr;
    return SC_E_PKCS15_ATTR_NOT_FOUND;
}

bool SCPkcs15AppInterface::DirectoryFileUses(SCPkcs15PathObjectInfo &dirFile, const std::uint16_t *absPath,
                                             std::uint16_t count, const ASNobject *stop, bool keys,
                                             std::uint8_t ref)
{
    if (hasPath(dirFile, absPath, count))
        return true;
    ListPosition position = nullptr;
    for (;;) {
        ASNobject *record = nullptr;
        if (dirFile.FindObject(&position, nullptr, &record, false) != SC_OK || record == nullptr)
            return false;
        if (record == stop)
            return false;
        SCPkcs15PathObjectInfo *value = nullptr;
        if (dirFile.GetValueObject(record, &value, true) != SC_OK || value == nullptr ||
            !hasPath(*value, absPath, count))
            continue;
        if (!keys)
            return true;
        SCPkcs15PathObjectInfo *list = FindObjectList(record);
        if (list == nullptr)
            continue;
        const ScStatus type = list->GetObjectType(record);
        if (type < 0 || (static_cast<std::uint32_t>(type) & 0x00FFFF00u) != kPrivateKeyFamily)
            continue;
        const ScStatus keyRef = GetKeyReference(record);
        if (keyRef == SC_E_PKCS15_ATTR_NOT_FOUND || (keyRef >= 0 && keyRef == ref))
            return true;
    }
}

bool SCPkcs15AppInterface::IsPathUsed(const std::uint16_t *absPath, std::uint16_t count, std::uint32_t mask,
                                      const ASNobject *stop)
{
    PKCS15_ASSERT(absPath != nullptr && count > 1 && absPath[0] == SC_FILE_ID_MASTER_FILE,
                  "absPath && absPathLen > 1 && absPath[0] == SC_FILE_ID_MASTER_FILE", kUnit);
    for (std::uint32_t list : kListOrder) {
        if (!(mask & list))
            continue;
        for (std::size_t i = 0;; ++i) {
            SCPkcs15PathObjectInfo *dirFile = GetDirectoryFile(list, i);
            if (dirFile == nullptr)
                break;
            if (DirectoryFileUses(*dirFile, absPath, count, stop, false, 0))
                return true;
        }
    }
    SCPkcs15PathObjectInfo *tokenInfo = (mask & SC_PKCS15_LIST_TOKENINFO) ? GetTokenInfoFile() : nullptr;
    if (tokenInfo != nullptr && hasPath(*tokenInfo, absPath, count))
        return true;
    SCPkcs15PathObjectInfo *odf = (mask & SC_PKCS15_LIST_ODF) ? GetOdfFile() : nullptr;
    return odf != nullptr && hasPath(*odf, absPath, count);
}

bool SCPkcs15AppInterface::IsKeyPathUsed(std::uint8_t ref, const std::uint16_t *absPath, std::uint16_t count,
                                         std::uint32_t mask, const ASNobject *stop)
{
    PKCS15_ASSERT(absPath != nullptr && count > 1 && absPath[0] == SC_FILE_ID_MASTER_FILE,
                  "absPath && absPathLen > 1 && absPath[0] == SC_FILE_ID_MASTER_FILE", kUnit);
    if (ref == 0 || ref == 0xFF)
        return IsPathUsed(absPath, count, SC_PKCS15_LIST_ALL, stop);
    for (std::uint32_t list : kListOrder) {
        if (!(mask & list & kKeyLists))
            continue;
        for (std::size_t i = 0;; ++i) {
            SCPkcs15PathObjectInfo *dirFile = GetDirectoryFile(list, i);
            if (dirFile == nullptr)
                break;
            if (DirectoryFileUses(*dirFile, absPath, count, stop, true, ref))
                return true;
        }
    }
    if (mask & ~kKeyLists)
        return IsPathUsed(absPath, count, mask & ~kKeyLists, stop);
    return false;
}
