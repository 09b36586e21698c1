// The file commands of SCCard_ClassIC: directories and their default
// objects, binary files, resizing, deletion, reading and access conditions.
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_profile.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr ScStatus kFileExists = static_cast<ScStatus>(0xE000000Bu);
constexpr ScStatus kFileLostOnResize = static_cast<ScStatus>(0xE0000027u);
constexpr std::uint32_t kMaxSpace = 0x7FFF;
constexpr std::uint32_t kMaxDirectoryHeader = 64;
constexpr std::uint32_t kMaxFileHeader = 40;
constexpr std::uint32_t kArrayLength = 9;
constexpr std::uint8_t kObjectDescription = 0x01;
constexpr std::uint32_t kMaxName = 16;
constexpr int kMaxSubdirectories = 126;

// Card memory a transparent file of `size` bytes takes.
std::uint32_t spaceFor(std::uint32_t size)
{
    return size == 0 ? 128 : (size + 127) & ~0x3Fu;
}

using HeaderHolder = std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)>;

bool isMasterFile(const std::uint16_t *path, int count)
{
    return count <= 0 || path == nullptr || (count == 1 && path[0] == kMasterFile);
}

}  // namespace

ScStatus SCCard_ClassIC::createFromHeader(const std::uint8_t *fcp, int length)
{
    if (length < 0)
        return length;
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = CreateFile(fcp, static_cast<std::uint16_t>(length));
    m_freeMemory = -1;
    if (rv == scStatusFromSw(0x6A84))
        return SC_E_NO_SPACE_ON_CARD;
    if (rv == scStatusFromSw(0x6A89))
        return kFileExists;
    return rv;
}

ScStatus SCCard_ClassIC::CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                                         std::uint32_t nameLength, int, int type, const SCCardProfile *profile,
                                         SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    std::unique_ptr<SCFileHeader_ClassIC> fcp(new (std::nothrow) SCFileHeader_ClassIC(true));
    if (fcp == nullptr)
        return SC_E_NO_MEMORY;
    const std::uint16_t capacity =
        subdirectories < 0 || subdirectories > kMaxSubdirectories ? 0 : static_cast<std::uint16_t>(subdirectories);
    if (!fcp->SetFileType(SC_FILE_TYPE_DIRECTORY) || !fcp->SetFileId(fileId) || !fcp->SetDirectoryCapacity(capacity) ||
        !fcp->SetTag(0x85, &kObjectDescription, 1))
        return SC_E_NO_MEMORY;
    const std::uint32_t accessTemplate = static_cast<std::uint32_t>(type);
    ScStatus rv = fcp->ApplyAccessTemplate(accessTemplate, profile);
    if (rv != SC_OK)
        return rv;

    const bool named = name != nullptr && nameLength != 0;
    if (named) {
        // The directory can be removed again until its name is written.
        std::uint16_t acLength = 0;
        const std::uint8_t *ac = fcp->GetSecurityAttributes(&acLength);
        VIDID_ASSERT_TEXT(ac && acLength == kArrayLength, "ac && aclen == 9");
        std::uint8_t creation[kArrayLength];
        std::memcpy(creation, ac, kArrayLength);
        creation[4] = creation[5] = 0x00;
        if (!fcp->SetSecurityAttributes(creation, kArrayLength))
            return SC_E_NO_MEMORY;
    }
    std::uint8_t encoded[kMaxDirectoryHeader];
    rv = createFromHeader(encoded, fcp->EncodeSorted(encoded, sizeof encoded));
    if (rv != SC_OK)
        return rv;

    if (named) {
        rv = fcp->ApplyAccessTemplate(accessTemplate, profile);
        std::uint16_t acLength = 0;
        const std::uint8_t *ac = fcp->GetSecurityAttributes(&acLength);
        if (rv == SC_OK && (ac == nullptr || acLength != kArrayLength))
            rv = SC_E_UNKNOWN_AC_TEMPLATE;
        if (rv == SC_OK) {
            const std::uint32_t n = std::min(nameLength, kMaxName);
            std::uint8_t data[2 + kMaxName + 2 + kArrayLength];
            data[0] = 0x84;
            data[1] = static_cast<std::uint8_t>(n);
            std::memcpy(data + 2, name, n);
            std::uint8_t *access = data + 2 + n;
            access[0] = 0x86;
            access[1] = kArrayLength;
            std::memcpy(access + 2, ac, kArrayLength);
            rv = PutData(0x01, 0x6F, data, static_cast<std::uint16_t>(2 + n + 2 + kArrayLength));
            if (rv == scStatusFromSw(0x6985))
                rv = PutData(0x01, 0x6F, access, 2 + kArrayLength);
            if (rv == SC_E_ACCESS_DENIED)
                rv = SC_OK;
        }
        if (rv != SC_OK) {
            SelectParent(nullptr);
            DeleteFile(fileId);
            return rv;
        }
    }

    static const SCCardProfile none;
    const SCCardProfile *references = profile != nullptr ? profile : &none;
    switch (accessTemplate) {
    case 0x80000010:
    case 0x80000011:
    case 0x80000012:
    case 0x80000013:
    case 0x80000014:
    case 0x8000001A:
        return CreateDefaultMfBSObjects(references, fcp.get(), nullptr, 0, nullptr, -1, nullptr, nullptr, -1, nullptr,
                                        type, nullptr, 0, 0);
    case 0x80000020:
    case 0x80000021:
    case 0x80000022:
    case 0x80000023:
    case 0x80000024:
    case 0x80000026:
        return CreateDfDefaultObjects(references, fcp.get(), nullptr, 0, nullptr, type);
    default:
        return SC_OK;
    }
}

ScStatus SCCard_ClassIC::DeleteFile(std::uint16_t fileId)
{
    const ScStatus rv = SCCard_GlobalPlatform::DeleteFile(fileId);
    if (rv == scStatusFromSw(0x6985))
        return SC_E_DIR_NOT_EMPTY;
    if (rv == SC_OK)
        m_freeMemory = -1;
    return rv;
}

ScStatus SCCard_ClassIC::DeleteChildFile(std::uint16_t fileId)
{
    if (fileId == kCurrentFile)
        return SC_E_UNSUPPORTED_FEATURE;
    const ScStatus rv = SCCard_GlobalPlatform::DeleteChildFile(fileId);
    if (rv == scStatusFromSw(0x6985))
        return SC_E_DIR_NOT_EMPTY;
    if (rv == SC_OK)
        m_freeMemory = -1;
    return rv;
}

ScStatus SCCard_ClassIC::DeleteDirectoryTree(std::uint16_t fileId, const SCCardProfile *profile,
                                             const std::uint16_t *childIds, int childCount)
{
    ScStatus rv = DeleteFile(fileId);
    if (rv != SC_E_DIR_NOT_EMPTY)
        return rv;
    rv = SelectDirectoryById(fileId, nullptr);
    if (rv != SC_OK)
        return rv;
    // Without the directory's profile type every object kind is removed.
    rv = ClearDirectory(profile, childIds, childCount, -1, 0);
    if (rv != SC_OK)
        return rv;
    rv = SelectParent(nullptr);
    if (rv != SC_OK)
        return rv;
    return DeleteFile(fileId);
}

ScStatus SCCard_ClassIC::CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int, std::uint32_t flags,
                                          const SCCardProfile *profile, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    const std::uint32_t needed = spaceFor(size);
    if (needed > kMaxSpace || (m_freeMemory > 0 && static_cast<std::uint32_t>(m_freeMemory) < needed))
        return SC_E_NO_SPACE_ON_CARD;
    std::unique_ptr<SCFileHeader_ClassIC> fcp(new (std::nothrow) SCFileHeader_ClassIC(true));
    if (fcp == nullptr)
        return SC_E_NO_MEMORY;
    if (!fcp->SetFileType(SC_FILE_TYPE_TRANSPARENT) || !fcp->SetFileId(fileId) ||
        !fcp->SetFileSize(static_cast<std::uint16_t>(size != 0 ? size : 1)) ||
        !fcp->SetTag(0x85, &kObjectDescription, 1))
        return SC_E_NO_MEMORY;
    ScStatus rv = fcp->ApplyAccessTemplate(flags, profile);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxFileHeader];
    rv = createFromHeader(encoded, fcp->EncodeSorted(encoded, sizeof encoded));
    if (rv != SC_OK || header == nullptr)
        return rv;
    return SelectEf(fileId, header);
}

ScStatus SCCard_ClassIC::ResizeFile(std::uint16_t fileId, std::uint32_t newSize)
{
    const std::uint32_t needed = spaceFor(newSize);
    if (needed > kMaxSpace)
        return SC_E_NO_SPACE_ON_CARD;
    SCCardTransaction transaction(*this, true);
    const ScStatus free = ReadFreeMemory();
    if (free >= 0)
        m_freeMemory = free;
    SCFileHeader *selected = nullptr;
    ScStatus rv = SelectEf(fileId, &selected);
    HeaderHolder held(selected, ReleaseHeader);
    if (rv != SC_OK)
        return rv;
    if (selected == nullptr)
        return SC_E_UNSUPPORTED_FEATURE;
    if (selected->GetFileType() != SC_FILE_TYPE_TRANSPARENT)
        return SC_E_INVALID_FILE_TYPE;
    const std::uint32_t oldSize = selected->GetFileSize();
    if (oldSize == newSize)
        return SC_OK;
    const std::int64_t growth = static_cast<std::int64_t>(needed) - ((oldSize + 127) & ~0x3Fu);
    if (free >= 0 && growth > free)
        return SC_E_NO_SPACE_ON_CARD;
    rv = DeleteChildFile(fileId);
    if (rv != SC_OK)
        return rv;
    m_freeMemory = -1;
    if (!selected->SetFileSize(static_cast<std::uint16_t>(newSize)) || !selected->SetTemplateTag(SC_TEMPLATE_FCP))
        return SC_E_NO_MEMORY;
    std::uint8_t encoded[kMaxDirectoryHeader];
    rv = createFromHeader(encoded, selected->Encode(encoded, sizeof encoded));
    // The old file is gone: the caller has to restore it.
    return rv == SC_E_NO_SPACE_ON_CARD ? kFileLostOnResize : rv;
}

ScStatus SCCard_ClassIC::ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length)
{
    return ReadBinaryInChunks(offset, buffer, length,
                              {.maxChunk = 256, .smReserveFromContext = true, .wrongTypeOn6981 = true});
}

ScStatus SCCard_ClassIC::GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                             int requestCount, SCFileHeader **headers, int headerCount, bool keepHeader,
                                             const SCCardProfile *profile)
{
    const ScStatus rv = SCCard_GlobalPlatform::GetAccessConditions(path, count, requests, requestCount, headers,
                                                                   headerCount, keepHeader, profile);
    if (rv != SC_OK)
        return rv;
    const bool masterFile = isMasterFile(path, count);
    SCFileHeader *directory = headers != nullptr && headerCount > 1 ? headers[1] : nullptr;
    for (int i = 0; i < requestCount; ++i) {
        if (requests[i].GetOperation() != SC_AC_OP_DELETE_SELF || (!masterFile && directory == nullptr))
            continue;
        requests[i].Clear();
        if (masterFile)
            continue;
        const ScStatus filled = directory->GetAccessCondition(&requests[i], profile);
        if (filled != SC_OK)
            return filled;
    }
    return SC_OK;
}
