// Loading the application from the card: the paths of EF(ODF) and
// EF(TokenInfo), the profile and read-only decision, the directory-file
// lists and the security references; the card, label and serial number.
#include <cstring>
#include <new>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"

namespace {

// The standard PKCS#15 file ids. Refresh uses them, relative to the application's directory, when
// the DIR record's DDO names no path.
constexpr std::uint16_t kOdfId = 0x5031;
constexpr std::uint16_t kTokenInfoId = 0x5032;

// The file ids of a DDO path into `object`'s path.
ScStatus takePath(ASNPkcs15Path &path, SCPkcs15PathObjectInfo &object)
{
    const int count = path.getFileIds(nullptr, 0);
    // An empty path, or one too long for SCPath, leaves the object's path as it was and is not
    // reported as an error.
    if (count <= 0 || count > 0xFFFF)
        return SC_OK;
    std::vector<unsigned short> ids;
    try {
        ids.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    if (path.getFileIds(ids.data(), count) != count)
        return SC_OK;
    return object.SetPath(SCPath(ids.data(), static_cast<std::uint16_t>(count)), 0, 0) ? SC_OK : SC_E_NO_MEMORY;
}

// Reads the DIR record directly and needs no state bits, so it also answers before the application
// has been loaded.
bool ddoHasOwnProfile(const ASNPkcs15DIRRecord *record)
{
    return record != nullptr && record->wasDdo && record->ddo.wasOid && IsOwnProfileOid(record->ddo.oid);
}

}  // namespace

bool IsOwnProfileOid(const ASNobjectId &oid)
{
    static const char *const kProfiles[] = {
        "1.3.6.1.4.1.32473.2.7.1",   "1.3.6.1.4.1.32473.2.7.2", "1.3.6.1.4.1.32473.2.7.3",
        "1.3.6.1.4.1.32473.2.7.3.1", "1.3.6.1.4.1.32473.2.7.4", "1.3.6.1.4.1.32473.2.7.5",
        "1.3.6.1.4.1.32473.2.5.1",
    };
    // The match is exact and not by prefix, which is why 1.3.6.1.4.1.32473.2.7.3.1 has its own
    // entry beside its parent arc.
    for (const char *profile : kProfiles)
        if (oid == profile)
            return true;
    return false;
}

// Returns 0 for an empty value and -1 for one wider than 64 bits or above `upperBound`, where a
// bound of 0 means none. Negative numbers are not stopped by the bound, so callers have to test
// for results below zero.
std::int64_t scPkcs15ReadInteger(ASNinteger &value, std::int64_t upperBound)
{
    const std::uint8_t *octets = value.valueData();
    const std::uint32_t length = value.length;
    if (length == 0 || octets == nullptr)
        return 0;
    // For 00 00 81 the first octet is skipped, but the second stays because the next one has its
    // top bit set. Two octets remain and give 129; dropping both would turn the number negative.
    std::uint32_t first = 0;
    // Redundant sign octets do not count towards the width.
    while (first + 1 < length && ((octets[first] == 0x00 && (octets[first + 1] & 0x80) == 0) ||
                                  (octets[first] == 0xFF && (octets[first + 1] & 0x80) != 0)))
        ++first;
    if (length - first > 8)
        return -1;
    // Starting from all ones extends the sign of a negative value: a single FF gives -1. For a
    // positive value the start is zero, so 01 00 gives 256, which a bound of 255 turns into -1.
    std::uint64_t bits = (octets[first] & 0x80) != 0 ? ~std::uint64_t{0} : 0;
    for (std::uint32_t i = first; i < length; ++i)
        bits = bits << 8 | octets[i];
    const auto number = static_cast<std::int64_t>(bits);
    if (upperBound != 0 && number > upperBound)
        return -1;
    return number;
}

// The steps build on each other: application path, file paths, EF(TokenInfo), EF(ODF), directory
// lists, security references. SC_OK does not prove that the lists were built; the LOADED bit does.
ScStatus SCPkcs15App::Refresh(bool force)
{
    if (m_pCard == nullptr || m_pDirRecord == nullptr)
        return SC_E_BAD_USAGE;
    // A loaded application is not read again unless forced; only the card's state is checked. If
    // that fails, clearing the bit makes the next call load everything anew.
    if (!force && (m_state & SC_PKCS15_APP_LOADED) != 0) {
        const ScStatus state = m_pCard->GetCardState();
        if (state == SC_OK)
            return SC_OK;
        m_state &= ~SC_PKCS15_APP_LOADED;
        return state;
    }
    SetupCardProfile(m_securityRefs);
    SCPath appPath;
    ScStatus rv = GetApplicationPath(appPath);
    if (rv != SC_OK)
        return rv;
    // The application path has to be in both objects before they are loaded, because the fallback
    // paths below are single file ids.
    if (!m_tokenInfo.SetAppPath(appPath) || !m_odf.SetAppPath(appPath))
        return SC_E_NO_MEMORY;
    // Both bits are worked out again below, so a decision from an earlier load must not survive.
    m_state &= ~(SC_PKCS15_APP_MODIFIABLE | SC_PKCS15_APP_OWN_PROFILE);

    bool tokenInfoTaken = false;
    bool odfTaken = false;
    if (m_pDirRecord->wasDdo) {
        ASNPkcs15DDO &ddo = m_pDirRecord->ddo;
        if (ddo.wasTokenInfoPath) {
            if ((rv = takePath(ddo.tokenInfoPath, m_tokenInfo)) != SC_OK)
                return rv;
            tokenInfoTaken = true;
        }
        if (ddo.wasOdfPath) {
            if ((rv = takePath(ddo.odfPath, m_odf)) != SC_OK)
                return rv;
            odfTaken = true;
        }
        if (ddo.wasOid && IsOwnProfileOid(ddo.oid))
            m_state |= SC_PKCS15_APP_OWN_PROFILE;
    }
    if (!tokenInfoTaken && !m_tokenInfo.SetPath(SCPath(&kTokenInfoId, 1), 0, 0))
        return SC_E_NO_MEMORY;
    if (!odfTaken && !m_odf.SetPath(SCPath(&kOdfId, 1), 0, 0))
        return SC_E_NO_MEMORY;

    // Set before the first load, so the bit stays even when reading EF(TokenInfo) fails.
    m_state |= SC_PKCS15_APP_PATHS_SET;
    rv = m_tokenInfo.Load(false);
    // Only negative results are errors. Failing here ends the refresh, whereas a failing EF(ODF)
    // below only keeps the LOADED bit from being set.
    if (rv < 0)
        return rv;
    // The token's read-only flag outranks the profile. Without it, the application becomes
    // modifiable only if its DDO carries one of the OIDs in IsOwnProfileOid.
    if ((m_tokenInfo.Record().tokenflags.toUint() & PKCS15_TOKEN_READONLY) != 0) {
        m_state &= ~SC_PKCS15_APP_MODIFIABLE;
    } else {
        const bool own = (m_state & SC_PKCS15_APP_LOADED) != 0 ? (m_state & SC_PKCS15_APP_OWN_PROFILE) != 0
                                                               : ddoHasOwnProfile(m_pDirRecord);
        if (own)
            m_state |= SC_PKCS15_APP_MODIFIABLE;
    }

    ScStatus lists = m_odf.Load(false);
    // A missing EF(ODF) is treated like an empty one, and the lists are still built. Any other
    // error skips them and stays in `lists`.
    if (lists >= 0 || lists == SC_E_FILE_NOT_FOUND)
        lists = BuildDirectoryLists();
    // Must follow the directory lists, because the PIN references are looked up in the
    // authentication-object files. The two creation templates then take the finished references.
    ReadSecurityInfo(m_securityRefs);
    m_odf.SetCreationTemplate(m_odf.GetCreateKind(), m_odf.GetAccessFlags(), &m_securityRefs);
    m_tokenInfo.SetCreationTemplate(m_tokenInfo.GetCreateKind(), m_tokenInfo.GetAccessFlags(), &m_securityRefs);
    if (lists == SC_OK)
        m_state |= SC_PKCS15_APP_LOADED;
    return SC_OK;
}

// Each path object keeps its own card pointer, so the new card has to reach both single files and
// every directory file, or some would go on using the old one. State bits are not touched: a
// loaded application still counts as loaded.
void SCPkcs15App::SetCard(SCCard *card)
{
    m_pCard = card;
    m_odf.SetCard(card);
    m_tokenInfo.SetCard(card);
    for (DirectoryFileList *list : {&m_privateKeys, &m_publicKeys, &m_trustedPublicKeys, &m_certificates,
                                    &m_trustedCertificates, &m_usefulCertificates, &m_dataObjects, &m_authObjects,
                                    &m_secretKeys})
        for (ListPosition at = list->GetHeadPosition(); at != nullptr;)
            list->GetNext(at)->SetCard(card);
}

// The label lives in the DIR record and in EF(TokenInfo), and both are changed together. A null
// `label` removes it from both, and a negative `length` means a zero-terminated string.
ScStatus SCPkcs15App::SetLabel(const char *label, int length)
{
    if (m_pDirRecord == nullptr)
        return SC_E_BAD_USAGE;
    ASNPkcs15TokenInfo &tokenInfo = m_tokenInfo.Record();
    if (label != nullptr) {
        const int n = length < 0 ? static_cast<int>(std::strlen(label)) : length;
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(label);
        if (m_pDirRecord->label.setValue(bytes, n) != 1)
            return SC_E_NO_MEMORY;
        m_pDirRecord->wasLabel = true;
        if (tokenInfo.label.setValue(bytes, n) != 1)
            return SC_E_NO_MEMORY;
        tokenInfo.wasLabel = true;
    } else {
        m_pDirRecord->wasLabel = false;
        tokenInfo.wasLabel = false;
    }
    // Only the records in memory have changed so far; this marks EF(TokenInfo) as differing from
    // the card.
    m_tokenInfo.SetStateBits(SC_PKCS15_STATE_MODIFIED);
    return SC_OK;
}

// Returns the number of octets copied, 0 when there is no serial number, or the negated length
// when the buffer is null or too small: 8 octets into a buffer of 4 give -8.
int SCPkcs15App::GetSerialNumber(std::uint8_t *buffer, int size)
{
    // The result of the refresh is not looked at: if it fails, the answer comes from whatever the
    // record holds.
    if ((m_state & SC_PKCS15_APP_LOADED) == 0)
        Refresh(false);
    ASNPkcs15TokenInfo &tokenInfo = m_tokenInfo.Record();
    const auto length = static_cast<int>(tokenInfo.serialNumber.length);
    if (!tokenInfo.wasSerialNumber || length <= 0)
        return 0;
    if (buffer == nullptr || size < length)
        return -length;
    std::memcpy(buffer, tokenInfo.serialNumber.valueData(), static_cast<std::size_t>(length));
    return length;
}

bool SCPkcs15App::IsOwnProfile()
{
    // After loading, the bit set by Refresh answers; before that, the DIR record is consulted.
    if ((m_state & SC_PKCS15_APP_LOADED) != 0)
        return (m_state & SC_PKCS15_APP_OWN_PROFILE) != 0;
    return ddoHasOwnProfile(m_pDirRecord);
}
