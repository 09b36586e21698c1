// SCCard_SetCOS441: card initialisation, directories with their internal
// security file, transparent and RSA key files, resizing and deletion,
// free memory and access conditions.
#include "libsmartcard/sc_card_setcos441.h"

#include "libsmartcard/sc_filehdr_setcos441.h"
#include "libsmartcard/sc_profile.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint16_t kMasterFile = 0x3F00;
// Stands for whatever is selected at the moment, in selections as well as in deletions.
constexpr std::uint16_t kCurrentFile = 0xFFFF;
// CreateDirectory puts a file with this identifier into each directory it makes.
constexpr std::uint16_t kSecurityFile = 0xEF05;
constexpr int kMasterSubdirectories = 10;
constexpr int kDefaultSubdirectories = 127;
constexpr std::uint16_t kMaxNameLength = 16;
// The encoded header must fit the data field of one short command.
constexpr std::uint32_t kMaxFcpLength = 255;
constexpr std::uint16_t kSecurityRecordSize = 28;
constexpr std::uint32_t kMaxResizedSize = 0x8000;
constexpr std::uint32_t kMaxFileSize = 0xFFFF;
constexpr int kSoPinTries = 10;
constexpr std::uint32_t kSystemKeyUsage = 2;
constexpr std::uint32_t kSystemKeyLength = 16;
// The master-file profile types (0x80000010 to 0x8000001A) have this bit.
constexpr std::uint32_t kMasterFileTypeBit = 0x10;
// A second way, next to a negative number, to say that a key file gets no short identifier.
constexpr std::uint8_t kNoShortFileId = 0xFF;
constexpr std::uint32_t kKeyFileExponentBits = 17;
// A resize that deleted the file and could not create it again.
constexpr ScStatus kResizedFileLost = static_cast<ScStatus>(0xE0000027u);
const std::uint8_t kDefaultMasterFileName[] = {'Y', 'C', 'Q', 'W', 'U', 'B'};

// Record count of a directory's internal security file.
ScStatus securityRecordCount(std::uint32_t type)
{
    // The count doubles as a status: callers treat a negative value as an error and anything else
    // as the number of records.
    switch (type) {
    case 0x80000010:
    case 0x80000011:
    case 0x80000012:
    case 0x80000013:
    case 0x80000014:
    case 0x8000001A:
        return 10;
    case 0x80000020:
    case 0x80000021:
    case 0x80000024:
        return 2;
    case 0x80000023:
        return 1;
    default:
        // Types without bit 31 get two records; types with bit 31 that are not listed above are
        // refused.
        return (type & 0x80000000u) == 0 ? 2 : SC_E_UNKNOWN_AC_TEMPLATE;
    }
}

// The header's encoding for CREATE FILE.
struct Fcp {
    // Encode reports failure as a negative length, so a caller must test `length` before it sends
    // `bytes`.
    explicit Fcp(const SCFileHeader &header) { length = header.Encode(bytes, sizeof bytes); }
    std::uint8_t bytes[kMaxFcpLength];
    int length = 0;
};

// Lets a header obtained from a selection be released on each return path, early ones included.
struct HeaderDeleter {
    void operator()(SCFileHeader *header) const { ReleaseHeader(header); }
};
using HeaderPtr = std::unique_ptr<SCFileHeader, HeaderDeleter>;

// Hands a copy of `header` to the caller when one is wanted.
ScStatus handOver(const SCFileHeader &header, SCFileHeader **out)
{
    if (out == nullptr)
        return SC_OK;
    *out = header.Clone();
    // The clone belongs to the caller, who has to release it.
    return *out != nullptr ? SC_OK : SC_E_NO_MEMORY;
}

// Adds the references of `from` that `into` lacks.
bool mergeInto(SCAccessCondition &into, const SCAccessCondition &from)
{
    // Builds a union: {1, 2} with {2, 3} becomes {1, 2, 3}. On failure `into` keeps the references
    // added so far, so a caller must not use it as a complete result.
    for (std::uint32_t i = 0; i < from.GetCount(); ++i)
        if (!into.Contains(from.GetReferences()[i]) && !into.Add(from.GetReferences()[i]))
            return false;
    return true;
}

}  // namespace

// Takes the size in the current directory's header as the free memory and caches it. A negative
// m_freeMemory means unknown, which is why the methods that create or delete files reset it to -1.
// Asking may select a directory, so code that depends on a selected file has to ask first.
ScStatus SCCard_SetCOS441::GetFreeMemory()
{
    if (m_freeMemory >= 0)
        return m_freeMemory;
    SCFileHeader *header = nullptr;
    const ScStatus rv = SelectDirectoryById(kCurrentFile, &header);
    const HeaderPtr held(header);
    // Errors that do not stem from a card status word, such as a lost connection, pass through
    // unchanged. A refusal by the card, or a selection without a header, means that this card does
    // not report its memory.
    if (rv != SC_OK && !scCarriesCardSw(rv))
        return rv;
    if (rv != SC_OK || header == nullptr)
        return SC_E_UNSUPPORTED_FEATURE;
    m_freeMemory = header->GetFileSize();
    return m_freeMemory;
}

ScStatus SCCard_SetCOS441::CreateFromHeader(const SCFileHeader &header)
{
    // Encoding comes before the transaction, so a header that cannot be encoded costs no command.
    const Fcp fcp(header);
    if (fcp.length < 0)
        return fcp.length;
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = CreateFile(fcp.bytes, static_cast<std::uint16_t>(fcp.length));
    // Reset even after a failure, since the next query then asks the card instead of trusting an
    // old number.
    m_freeMemory = -1;
    return rv;
}

// Runs as a chain on `rv`: master file, system key, security officer PIN, user PIN. The first
// failure skips the remaining steps, and nothing already created is removed, so another call would
// then find a master file and answer SC_E_ALREADY_INITIALIZED.
ScStatus SCCard_SetCOS441::InitializeCard(int type, const SCCardProfile *profile, int lifeCycle,
                                          const std::uint8_t *mfName, std::uint32_t mfNameLength,
                                          const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                                          const std::uint8_t *soPin, SCPinCreation *soPinParams,
                                          const std::uint8_t *userPin, SCPinCreation *userPinParams)
{
    // A system key of another length is refused before anything is
    // created, never left out.
    const bool hasSystemKey = systemKey != nullptr && systemKeyLength != 0;
    if (hasSystemKey && systemKeyLength != kSystemKeyLength)
        return SC_E_INVALID_KEY_LENGTH;
    SCCardTransaction transaction(*this, true);
    ScStatus rv = SelectMasterFile(nullptr);
    // Success is the bad case here: a master file that can be selected means the card has been set
    // up before.
    if (rv == SC_OK)
        return SC_E_ALREADY_INITIALIZED;
    // Just "not found" proves an empty card. Any other error leaves the state unknown, and nothing
    // is created.
    if (rv != SC_E_FILE_NOT_FOUND)
        return rv;

    const std::uint8_t *name = kDefaultMasterFileName;
    // The array has no terminating zero, so sizeof is the exact name length, 6.
    std::uint32_t nameLength = sizeof kDefaultMasterFileName;
    if (mfName != nullptr) {
        name = mfName;
        // A length of -1: up to the terminating zero.
        nameLength = mfNameLength != 0xFFFFFFFFu
                         ? mfNameLength
                         : static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char *>(mfName)));
    }
    // The key and the PINs come after this call because it creates the master file together with
    // its security file. Ten subdirectories give a directory size of 22 bytes.
    rv = CreateDirectory(kMasterSubdirectories, kMasterFile, name, nameLength, lifeCycle, type, profile, nullptr);
    // The key reference comes from the profile, so the key is written just when a profile is
    // given; the same holds for both PINs below.
    if (rv == SC_OK && hasSystemKey && profile != nullptr)
        rv = WriteSymmetricKey(profile->GetSysKeyRef(), systemKey, systemKeyLength, kSystemKeyUsage);
    if (rv == SC_OK && profile != nullptr && profile->GetSoPinRef() != SC_PD_UNUSED && soPin != nullptr) {
        SCPinCreation defaults = scDefaultPinCreation();
        // The limit of ten tries applies to the defaults; parameters supplied by the caller are
        // passed on unchanged.
        defaults.pin.maxTries = kSoPinTries;
        rv = CreatePin(profile->GetSoPinRef(), soPinParams != nullptr ? soPinParams : &defaults, soPin, -1, 0);
    }
    if (rv == SC_OK && profile != nullptr && profile->HasUserPin() && userPin != nullptr) {
        SCPinCreation defaults = scDefaultPinCreation();
        rv = CreatePin(profile->GetUserPinRef(), userPinParams != nullptr ? userPinParams : &defaults, userPin, -1,
                       0);
    }
    m_freeMemory = -1;
    return rv;
}

ScStatus SCCard_SetCOS441::EraseCard()
{
    SCCardTransaction transaction(*this, true);
    ScStatus rv = SelectMasterFile(nullptr);
    if (rv != SC_OK)
        return rv;
    // DELETE FILE without data acts on the current file, so the master file has to be selected
    // right before it. A card without a master file returns the selection's error.
    rv = SendCommand(0x00, 0xE4, 0x00, 0x00, nullptr, 0);
    if (rv == SC_OK)
        m_freeMemory = -1;
    return rv;
}

ScStatus SCCard_SetCOS441::TerminateCard()
{
    // INS FE is TERMINATE CARD USAGE in ISO 7816-9, a final step that is not tied to a selected
    // file.
    return SendCommand(0x00, 0xFE, 0x00, 0x00, nullptr, 0);
}

// Builds and checks the complete header first, so bad arguments are reported before the card is
// changed. Then it creates the directory, puts the security file into it, selects the directory
// again and, for master-file types, activates it. A failure after the first creation leaves the
// directory on the card.
ScStatus SCCard_SetCOS441::CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                                           std::uint32_t nameLength, int lifeCycle, int type,
                                           const SCCardProfile *profile, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    const std::uint32_t profileType = static_cast<std::uint32_t>(type);
    const int count = subdirectories == 0 ? kDefaultSubdirectories : subdirectories;
    // The size is two bytes per entry plus one extra entry and must fit 16 bits: 127 entries give
    // 256, and 0x7FFE gives 0xFFFE. One more would wrap to 0.
    if (count < 0 || count > 0x7FFE)
        return SC_E_BAD_PARAMS;
    // Type 0x80000012 has the bit and starts in the creation state whatever `lifeCycle` says; type
    // 0x80000020 lacks it and gets `lifeCycle` directly.
    const bool createdInCreationState = (profileType & kMasterFileTypeBit) != 0;
    SCFileHeader_SetCOS441 fcp;
    if (!fcp.SetFileType(SC_FILE_TYPE_DIRECTORY) || !fcp.SetFileId(fileId) ||
        !fcp.SetFileSize(static_cast<std::uint16_t>((count + 1) * 2)))
        return SC_E_NO_MEMORY;
    // A directory name has at most 16 bytes in ISO 7816; a longer one is cut, not refused.
    if (name != nullptr && nameLength != 0 &&
        !fcp.SetDfName(name, static_cast<std::uint16_t>(std::min<std::uint32_t>(nameLength, kMaxNameLength))))
        return SC_E_NO_MEMORY;
    if (!fcp.SetLifeCycle(createdInCreationState ? SC_LIFE_CYCLE_CREATION : lifeCycle))
        return SC_E_BAD_PARAMS;
    ScStatus rv = fcp.ApplyAccessTemplate(profileType, profile);
    if (rv == SC_OK)
        rv = fcp.SetDirectoryReferenceLists(profileType);
    if (rv != SC_OK)
        return rv;

    SCCardTransaction transaction(*this, true);
    // CreateFromHeader opens a transaction of its own inside this one, so transactions have to
    // nest. The outer one keeps the whole sequence together.
    rv = CreateFromHeader(fcp);
    if (rv != SC_OK)
        return rv;
    // No selection happens in between: the security file ends up in the new directory because the
    // card makes a directory current when it creates it.
    rv = CreateSecurityFile(kSecurityFile, SC_LIFE_CYCLE_ACTIVATED, type, profile);
    // ActivateFile names no file, so the directory is selected again after the security file was
    // created. The same selection supplies the caller's header.
    if (rv == SC_OK)
        rv = SelectDirectoryById(kCurrentFile, header);
    // A caller that asked for the creation state keeps it, for instance to add more files first.
    // The header handed out was obtained before the activation.
    if (rv == SC_OK && createdInCreationState && lifeCycle != SC_LIFE_CYCLE_CREATION)
        rv = ActivateFile();
    m_freeMemory = -1;
    return rv;
}

ScStatus SCCard_SetCOS441::CreateSecurityFile(std::uint16_t fileId, int lifeCycle, int type,
                                              const SCCardProfile *profile)
{
    const std::uint32_t profileType = static_cast<std::uint32_t>(type);
    const ScStatus records = securityRecordCount(profileType);
    if (records < 0)
        return records;
    SCFileHeader_SetCOS441 fcp;
    // The file size is records times 28: 280 bytes for ten records, 56 for two, 28 for one.
    if (!fcp.SetFileType(SC_FILE_TYPE_PIN) ||
        !fcp.SetRecordInfo(kSecurityRecordSize, static_cast<std::uint16_t>(records)) || !fcp.SetFileId(fileId) ||
        !fcp.SetFileSize(static_cast<std::uint16_t>(kSecurityRecordSize * records)))
        return SC_E_NO_MEMORY;
    if (!fcp.SetLifeCycle(lifeCycle))
        return SC_E_BAD_PARAMS;
    // Uses the same type as the directory, so that the record count and the access rules belong to
    // one profile type.
    const ScStatus rv = fcp.ApplyIsfTemplate(profileType, profile);
    if (rv != SC_OK)
        return rv;
    return CreateFromHeader(fcp);
}

ScStatus SCCard_SetCOS441::CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle,
                                            std::uint32_t flags, const SCCardProfile *profile,
                                            SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    // The header's size field has 16 bits.
    if (size > kMaxFileSize)
        return SC_E_NO_SPACE_ON_CARD;
    const ScStatus free = GetFreeMemory();
    // An unknown amount (negative) does not block the creation; the card then decides. The
    // comparison covers the content alone, not the header, so the card may still refuse a file
    // that passes here.
    if (free >= 0 && static_cast<std::uint32_t>(free) < size)
        return SC_E_NO_SPACE_ON_CARD;
    SCFileHeader_SetCOS441 fcp;
    if (!fcp.SetFileId(fileId) || !fcp.SetFileSize(static_cast<std::uint16_t>(size)) ||
        !fcp.SetFileType(SC_FILE_TYPE_TRANSPARENT))
        return SC_E_NO_MEMORY;
    if (!fcp.SetLifeCycle(lifeCycle))
        return SC_E_BAD_PARAMS;
    ScStatus rv = fcp.ApplyAccessTemplate(flags, profile);
    if (rv != SC_OK)
        return rv;
    rv = CreateFromHeader(fcp);
    // The caller receives a copy of the header that was sent, not one read back from the card.
    return rv == SC_OK ? handOver(fcp, header) : rv;
}

ScStatus SCCard_SetCOS441::CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                                         const SCCardProfile *profile, std::uint8_t reference,
                                         SCFileHeader **header)
{
    // Creates private key files alone; GenerateKeyPair and ImportPrivateKey fill them later.
    if (type != SC_FILE_TYPE_RSA_PRIVATE)
        return SC_E_INVALID_FILE_TYPE;
    // 17 exponent bits are what 65537 needs. `reference` becomes the short file identifier: 0xFF
    // means none, and 32 to 254 are refused in CreateRsaKeyFile.
    return CreateRsaKeyFile(bits, kKeyFileExponentBits, fileId, SC_LIFE_CYCLE_ACTIVATED, flags, profile, reference,
                            0, header);
}

ScStatus SCCard_SetCOS441::CreateRsaKeyFile(std::uint32_t bits, std::uint32_t exponentBits, std::uint16_t fileId,
                                            int lifeCycle, std::uint32_t flags, const SCCardProfile *profile,
                                            int shortFileId, int templateOption, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    // These limits also keep the size below within 16 bits.
    if (bits % 8 != 0 || bits < 512 || bits > 1024 || exponentBits < 2 || exponentBits > 128)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    const std::uint32_t n = bits / 8;
    // For 1024 bits and a 17-bit exponent, n is 128 and the size 128 + 192 + 128 + 3 + 58 = 509.
    // Each half of the key is rounded up to 16-byte units, and the exponent to whole bytes.
    const std::uint32_t size =
        32 * ((n / 2 + 15) / 16) + 48 * (((n + 1) / 2 + 15) / 16) + n + (exponentBits + 7) / 8 + 58;
    SCFileHeader_SetCOS441 fcp;
    if (!fcp.SetFileId(fileId) || !fcp.SetFileSize(static_cast<std::uint16_t>(size)) ||
        !fcp.SetFileType(SC_FILE_TYPE_RSA_PRIVATE))
        return SC_E_NO_MEMORY;
    if (!fcp.SetLifeCycle(lifeCycle))
        return SC_E_BAD_PARAMS;
    // Negative and 0xFF both leave the identifier out. Otherwise it has five bits, so 0 to 31
    // pass.
    if (shortFileId >= 0 && shortFileId != kNoShortFileId) {
        if (shortFileId >= 32)
            return SC_E_BAD_PARAMS;
        if (!fcp.SetShortFileId(static_cast<std::uint8_t>(shortFileId)))
            return SC_E_NO_MEMORY;
    }
    ScStatus rv = fcp.ApplyKeyTemplate(flags, profile, templateOption < 0 ? 0 : templateOption);
    if (rv != SC_OK)
        return rv;
    rv = CreateFromHeader(fcp);
    return rv == SC_OK ? handOver(fcp, header) : rv;
}

// The size is changed by deleting the file and creating it again with the same header and a new
// size. The content is not saved: a caller that needs it has to read it before and write it back.
ScStatus SCCard_SetCOS441::ResizeFile(std::uint16_t fileId, std::uint32_t newSize)
{
    if (newSize > kMaxResizedSize)
        return SC_E_NO_SPACE_ON_CARD;
    SCCardTransaction transaction(*this, true);
    // Asked before the file is selected, since the query may itself select a directory and the
    // deletion below acts on the current file.
    const ScStatus free = GetFreeMemory();
    SCFileHeader *selected = nullptr;
    ScStatus rv = SelectEf(fileId, &selected);
    HeaderPtr header(selected);
    if (rv != SC_OK)
        return rv;
    VIDID_ASSERT_TEXT(header != nullptr, "pNewHeader != NULL");
    const std::uint32_t oldSize = header->GetFileSize();
    // An unchanged size returns before the deletion, so the content survives.
    if (oldSize == newSize)
        return SC_OK;
    const std::uint32_t encoded = static_cast<std::uint32_t>(std::max(header->GetEncodedLength(), 0));
    // Header, content and 12 more bytes, rounded up to 64. A 40-byte header with 100 bytes of
    // content needs 192, with 200 bytes 256.
    const std::uint32_t oldNeed = (encoded + oldSize + 75) & ~63u;
    const std::uint32_t newNeed = (encoded + newSize + 75) & ~63u;
    // The space of the old file counts as available, since it is deleted first. In the example
    // above 64 free bytes suffice (64 + 192 = 256), while 50 are refused. Unknown free memory
    // skips the check.
    if (free >= 0 && static_cast<std::uint32_t>(free) + oldNeed < newNeed)
        return SC_E_NO_SPACE_ON_CARD;
    // Point of no return: all checks that can refuse the new size for lack of memory have to stand
    // above this line.
    rv = DeleteChildFile(kCurrentFile);
    m_freeMemory = -1;
    if (rv != SC_OK)
        return rv;
    // The held header is the last description of the deleted file; identifier and access rules are
    // taken from it.
    if (!header->SetFileSize(static_cast<std::uint16_t>(newSize)))
        return SC_E_NO_MEMORY;
    const Fcp fcp(*header);
    if (fcp.length < 0)
        return fcp.length;
    rv = CreateFile(fcp.bytes, static_cast<std::uint16_t>(fcp.length));
    m_freeMemory = -1;
    // 0x6A84 reports too little memory. It gets its own code so the caller learns that the old
    // file is gone as well; other errors pass unchanged.
    return rv == scStatusFromSw(0x6A84) ? kResizedFileLost : rv;
}

ScStatus SCCard_SetCOS441::DeleteFile(std::uint16_t fileId)
{
    SCCardTransaction transaction(*this, true);
    // The base class does the deletion; this override adds the cache reset and the translation of
    // 0x6400. DeleteChildFile follows the same pattern.
    const ScStatus rv = SCCard::DeleteFile(fileId);
    if (rv == SC_OK)
        m_freeMemory = -1;
    return rv == scStatusFromSw(0x6400) ? SC_E_FILE_DEACTIVATED : rv;
}

ScStatus SCCard_SetCOS441::DeleteChildFile(std::uint16_t fileId)
{
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = SCCard::DeleteChildFile(fileId);
    if (rv == SC_OK)
        m_freeMemory = -1;
    return rv == scStatusFromSw(0x6400) ? SC_E_FILE_DEACTIVATED : rv;
}

// Fills each request with the references that guard its operation. Deleting a file, and
// SC_AC_OP_UPDATE_SECOND on a file with a PIN reference, also depend on the parent directory,
// whose header is fetched just for these. Headers already known can be passed in to spare
// selections.
ScStatus SCCard_SetCOS441::GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                               int requestCount, SCFileHeader **headers, int headerCount,
                                               bool keepHeader, const SCCardProfile *profile)
{
    if (count < 0 || (count > 0 && path == nullptr) || requestCount < 0 || (requestCount > 0 && requests == nullptr))
        return SC_E_BAD_PARAMS;
    // The path has to be absolute, starting at 0x3F00, because a header's parent is found by
    // dropping the last element.
    if (count == 0 || path[0] != kMasterFile)
        return SC_E_BAD_USAGE;
    // From here on a count above 0 implies a usable array, which the later accesses rely on.
    if (headers == nullptr)
        headerCount = 0;
    // headers[i] belongs to path[count - 1 - i].
    for (int i = 0; i < headerCount && i < count; ++i)
        if (headers[i] != nullptr && headers[i]->GetFileId() != path[count - 1 - i])
            return SC_E_MISMATCHED_HEADER;

    SCCardTransaction transaction(*this, true);
    SCFileHeader *file = headerCount > 0 ? headers[0] : nullptr;
    // Owns the header just when it was selected here; one supplied by the caller stays the
    // caller's and is not released.
    HeaderPtr ownFile;
    if (file == nullptr) {
        SCFileHeader *selected = nullptr;
        const ScStatus rv = SelectFileByPath(path, count, &selected);
        ownFile.reset(selected);
        VIDID_ASSERT_TEXT(rv != SC_OK || selected != nullptr, "rv != SC_OK || pFileHeader != NULL");
        if (rv != SC_OK)
            return rv;
        file = selected;
    }
    bool needsDirectory = false;
    for (int i = 0; i < requestCount; ++i) {
        const std::uint32_t op = requests[i].GetOperation();
        // One request of this kind is enough. Otherwise the parent is not selected, which saves
        // commands and avoids failing on a directory that is not needed.
        needsDirectory = needsDirectory || op == SC_AC_OP_DELETE_SELF ||
                         (op == SC_AC_OP_UPDATE_SECOND && file->HasPinReference(0));
    }
    SCFileHeader *directory = headerCount > 1 ? headers[1] : nullptr;
    HeaderPtr ownDirectory;
    // With a path of one element the file is the master file, which has no parent; its own rule
    // then applies alone.
    if (needsDirectory && count > 1 && directory == nullptr) {
        SCFileHeader *selected = nullptr;
        const ScStatus rv = SelectDirectoryByPath(path, count - 1, &selected);
        ownDirectory.reset(selected);
        VIDID_ASSERT_TEXT(rv != SC_OK || selected != nullptr, "rv != SC_OK || pDirHeader != NULL");
        if (rv != SC_OK)
            return rv;
        directory = selected;
    }

    ScStatus rv = SC_OK;
    for (int i = 0; i < requestCount && rv == SC_OK; ++i) {
        SCAccessCondition &request = requests[i];
        const std::uint32_t op = request.GetOperation();
        const bool pinFile = op == SC_AC_OP_UPDATE_SECOND && file->HasPinReference(0);
        // The plain case: the file's own header answers. It also covers a deletion without a
        // parent header.
        if ((op != SC_AC_OP_DELETE_SELF && !pinFile) || directory == nullptr) {
            rv = file->GetAccessCondition(&request, profile);
            continue;
        }
        // The directory's deletion rule serves its files as well.
        SCAccessCondition part(SC_AC_OP_DELETE_SELF);
        // The result is collected from empty. If the directory's rule is {1} and the file's
        // deletion rule {2}, the request ends as {1, 2}.
        request.Clear();
        rv = directory->GetAccessCondition(&part, profile);
        // `part` carries one rule at a time, so its references are merged before it is filled
        // again. What the file's rule put into it is merged further down.
        if (rv == SC_OK)
            rv = mergeInto(request, part) ? file->GetAccessCondition(&part, profile) : SC_E_NO_MEMORY;
        // For a PIN file three rules add up: deletion in the directory, deletion of the file and,
        // after the operation is switched, SC_AC_OP_UPDATE_SECOND of the file.
        if (rv == SC_OK && pinFile) {
            rv = mergeInto(request, part) ? SC_OK : SC_E_NO_MEMORY;
            part.SetOperation(SC_AC_OP_UPDATE_SECOND);
            if (rv == SC_OK)
                rv = file->GetAccessCondition(&part, profile);
        }
        if (rv == SC_OK && !mergeInto(request, part))
            rv = SC_E_NO_MEMORY;
    }
    // Release hands the ownership to the caller's array; without it the header is freed on return.
    // A failed request does not prevent this, so `headers` may be filled although the status is an
    // error.
    if (keepHeader && headerCount > 0 && ownFile)
        headers[0] = ownFile.release();
    if (keepHeader && headerCount > 1 && ownDirectory)
        headers[1] = ownDirectory.release();
    return rv;
}
