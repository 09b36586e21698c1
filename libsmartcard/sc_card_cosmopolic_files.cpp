// The file commands of SCCard_CosmopolIC: the directory listing,
// directories and binary files, resizing, deletion, reading and access
// conditions.
#include "libsmartcard/sc_card_cosmopolic.h"

#include "libsmartcard/sc_filehdr_cosmopolic.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Sends the card's file commands and turns status words into SC_E codes. Creation builds an
// SCFileHeader_CosmopolIC, applies an access template, encodes it and hands the bytes to
// createFile. Resizing selects the file first and then sends a command that names no file, so both
// steps share one transaction. Creation, deletion and resizing reset m_freeMemory to -1. Access
// conditions are answered from file headers, supplied by the caller or selected from the card, and
// a directory's header may answer for a file in it.
constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr ScStatus kFileExists = static_cast<ScStatus>(0xE000000Bu);
constexpr std::uint32_t kMaxHeader = 40;
constexpr std::uint32_t kMaxListing = 256;
// A listing holds two bytes per file id, so 128 ids fill the 256 bytes of kMaxListing.
constexpr int kMaxListedIds = 128;
constexpr std::uint32_t kMaxFileSize = 0x7FFF;
constexpr std::uint32_t kSmReserve = 32;

using HeaderHolder = std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)>;

}  // namespace

ScStatus SCCard_CosmopolIC::createFile(const std::uint8_t *fcp, int length)
{
    // Callers pass the result of Encode straight in, so a negative length is an error code and
    // goes back unchanged, before the narrowing to 16 bits could turn it into a large length.
    if (length < 0)
        return length;
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = SCCard_GlobalPlatform::CreateFile(fcp, static_cast<std::uint16_t>(length));
    // Reset before the status is looked at, so no figure from before the command survives, whether
    // or not it succeeded.
    m_freeMemory = -1;
    if (rv == scStatusFromSw(0x6A84))
        return SC_E_NO_SPACE_ON_CARD;
    if (rv == scStatusFromSw(0x6A89))
        return kFileExists;
    return rv;
}

// Returns the number of ids in the card's answer, or an error status. That number can exceed what
// was copied: with count 0 and a non-null ids, two bytes are still requested, so the result can be
// 1 with nothing stored. A null ids asks for the count alone.
ScStatus SCCard_CosmopolIC::ListFiles(std::uint16_t *ids, int count)
{
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    const int capacity = std::max(count, 0);
    std::uint32_t wanted = ids != nullptr && capacity < kMaxListedIds ? 2u * static_cast<std::uint32_t>(capacity)
                                                                      : kMaxListing;
    // Rounding the reader's limit down to an even number keeps an id from being cut in half: a
    // limit of 255 becomes 254 bytes, or 127 ids. Room for 10 ids asks for 20 bytes. The floor of
    // 2 keeps the request from being empty.
    wanted = std::max<std::uint32_t>(std::min(wanted, reader->GetMaxResponseLength() & ~1u), 2);
    SCCardTransaction transaction(*this, true);
    std::uint8_t listing[kMaxListing];
    std::uint16_t received = static_cast<std::uint16_t>(wanted);
    const ScStatus rv = ExchangeApdu(0x80, 0x34, 0x00, 0x00, nullptr, 0, listing, &received);
    if (rv != SC_OK)
        return rv;
    // This status word counts as an empty listing, not as a failure.
    if (GetLastSw() == 0x6A82)
        return 0;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    const int listed = received / 2;
    if (ids != nullptr)
        for (int i = 0; i < std::min(listed, capacity); ++i)
            ids[i] = static_cast<std::uint16_t>(listing[2 * i] << 8 | listing[2 * i + 1]);
    return listed;
}

ScStatus SCCard_CosmopolIC::CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *,
                                            std::uint32_t, int, int type, const SCCardProfile *profile,
                                            SCFileHeader **header)
{
    // Cleared for the caller and not filled later: a new directory is not selected here.
    if (header != nullptr)
        *header = nullptr;
    SCFileHeader_CosmopolIC fcp(true);
    if (subdirectories < 0 || !fcp.SetFileType(SC_FILE_TYPE_DIRECTORY) || !fcp.SetFileId(fileId) ||
        !fcp.SetDirectoryCapacity(static_cast<std::uint16_t>(std::min(subdirectories, 0xFFFF))))
        return SC_E_NO_MEMORY;
    const ScStatus rv = fcp.ApplyAccessTemplate(static_cast<std::uint32_t>(type), profile);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxHeader];
    return createFile(encoded, fcp.Encode(encoded, sizeof encoded));
}

ScStatus SCCard_CosmopolIC::DeleteFile(std::uint16_t fileId)
{
    const std::uint8_t id[2] = {static_cast<std::uint8_t>(fileId >> 8), static_cast<std::uint8_t>(fileId)};
    const ScStatus rv = SendCommand(0x00, 0xE4, 0x01, 0x00, id, sizeof id);
    m_freeMemory = -1;
    return rv;
}

// Differs from DeleteFile in P1, 0x02 instead of 0x01, and in refusing 0xFFFF, which stands for
// the current file and so names no child.
ScStatus SCCard_CosmopolIC::DeleteChildFile(std::uint16_t fileId)
{
    if (fileId == kCurrentFile)
        return SC_E_UNSUPPORTED_FEATURE;
    const std::uint8_t id[2] = {static_cast<std::uint8_t>(fileId >> 8), static_cast<std::uint8_t>(fileId)};
    const ScStatus rv = SendCommand(0x00, 0xE4, 0x02, 0x00, id, sizeof id);
    m_freeMemory = -1;
    return rv;
}

ScStatus SCCard_CosmopolIC::CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int, std::uint32_t flags,
                                             const SCCardProfile *profile, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    // The size travels in two bytes.
    if (size > 0xFFFF)
        return SC_E_BAD_PARAMS;
    // A negative result means the free space could not be learned. Creation then goes ahead and
    // the card decides, with 0x6A84 mapped to the same error in createFile.
    const ScStatus free = GetFreeMemory();
    if (free >= 0 && static_cast<std::uint32_t>(free) < size)
        return SC_E_NO_SPACE_ON_CARD;
    SCFileHeader_CosmopolIC fcp(true);
    if (!fcp.SetFileType(SC_FILE_TYPE_TRANSPARENT) || !fcp.SetFileId(fileId) ||
        !fcp.SetFileSize(static_cast<std::uint16_t>(size)))
        return SC_E_NO_MEMORY;
    ScStatus rv = fcp.ApplyAccessTemplate(flags, profile);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxHeader];
    rv = createFile(encoded, fcp.Encode(encoded, sizeof encoded));
    // Without a header pointer the new file is not selected. With one, an error from SelectEf is
    // returned although the file already exists on the card.
    if (rv != SC_OK || header == nullptr)
        return rv;
    return SelectEf(fileId, header);
}

ScStatus SCCard_CosmopolIC::ResizeFile(std::uint16_t fileId, std::uint32_t newSize)
{
    if (newSize > kMaxFileSize)
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, true);
    ScStatus rv = SelectEf(fileId, nullptr);
    if (rv != SC_OK)
        return rv;
    // The new size travels in P1 and P2, high byte first: 0x1234 gives P1 0x12 and P2 0x34. No
    // file id is sent, so the command depends on the selection just made.
    rv = SendCommand(0x80, 0xD4, static_cast<std::uint8_t>(newSize >> 8), static_cast<std::uint8_t>(newSize), nullptr,
                     0);
    m_freeMemory = -1;
    if (rv == scStatusFromSw(0x6981))
        return SC_E_INVALID_FILE_TYPE;
    if (rv == scStatusFromSw(0x6A84))
        return SC_E_NO_SPACE_ON_CARD;
    if (rv == scStatusFromSw(0x6B00))
        return SC_E_BAD_PARAMS;
    return rv;
}

ScStatus SCCard_CosmopolIC::ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length)
{
    return ReadBinaryInChunks(offset, buffer, length,
                              {.maxChunk = 256, .smReserve = kSmReserve, .wrongTypeOn6981 = true});
}

ScStatus SCCard_CosmopolIC::GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                                int requestCount, SCFileHeader **headers, int headerCount,
                                                bool keepHeader, const SCCardProfile *profile)
{
    if (path == nullptr || count <= 0 || path[0] != kMasterFile)
        return SC_E_BAD_USAGE;
    // Gives the caller's header for a position, or null when there is none, when the index is past
    // headerCount, or when the slot holds the SC_FILEHDR_UNAVAILABLE marker, which must not be
    // dereferenced.
    const auto cached = [&](int i) -> SCFileHeader * {
        if (headers == nullptr || i >= headerCount || headers[i] == SC_FILEHDR_UNAVAILABLE)
            return nullptr;
        return headers[i];
    };
    // Headers run from the file upwards while the path runs downwards. For the path 3F00, 5015,
    // 4401, headers[0] must have id 4401 and headers[1] id 5015.
    for (int i = 0; i < std::min(headerCount, count); ++i)
        if (cached(i) != nullptr && cached(i)->GetFileId() != path[count - 1 - i])
            return SC_E_MISMATCHED_HEADER;

    SCCardTransaction transaction(*this, true);
    HeaderHolder ownFile(nullptr, ReleaseHeader), ownDirectory(nullptr, ReleaseHeader);
    SCFileHeader *file = cached(0);
    if (file == nullptr) {
        SCFileHeader *selected = nullptr;
        const ScStatus rv = SelectFileByPath(path, count, &selected);
        // The holder takes the header before the status is checked, so the early return releases
        // it too.
        ownFile.reset(selected);
        if (rv != SC_OK)
            return rv;
        VIDID_ASSERT_TEXT(selected != nullptr, "rv != SC_OK || pFileHeader != NULL");
        file = selected;
    }
    bool needsDirectory = false;
    for (int i = 0; i < requestCount; ++i) {
        const std::uint32_t operation = requests[i].GetOperation();
        // This test has to cover the cases in which the last loop picks the directory; otherwise
        // answering could be null there.
        needsDirectory = needsDirectory || operation == SC_AC_OP_DELETE_SELF ||
                         (operation == SC_AC_OP_WRITE_KEY && file->IsKeyFile());
    }
    SCFileHeader *directory = cached(1);
    if (count >= 2 && needsDirectory && directory == nullptr) {
        SCFileHeader *selected = nullptr;
        const ScStatus rv = SelectDirectoryByPath(path, count - 1, &selected);
        ownDirectory.reset(selected);
        if (rv != SC_OK)
            return rv;
        VIDID_ASSERT_TEXT(selected != nullptr, "rv != SC_OK || pDirHeader != NULL");
        directory = selected;
    }
    // Ownership moves to the caller just for slots that are null. A slot with the unavailable
    // marker stays as it is, and the holder releases that header on return. The raw pointers file
    // and directory remain usable either way.
    if (keepHeader && headers != nullptr) {
        if (ownFile != nullptr && headerCount > 0 && headers[0] == nullptr)
            headers[0] = ownFile.release();
        if (ownDirectory != nullptr && headerCount > 1 && headers[1] == nullptr)
            headers[1] = ownDirectory.release();
    }

    // Done after the headers are at hand, so a failed selection leaves the requests untouched. The
    // next loop reads the operation after Clear and relies on it being kept.
    for (int i = 0; i < requestCount; ++i)
        requests[i].Clear();
    const bool masterFile = count == 1;
    for (int i = 0; i < requestCount; ++i) {
        SCAccessCondition &request = requests[i];
        const std::uint32_t operation = request.GetOperation();
        SCFileHeader *answering = file;
        if (operation == SC_AC_OP_DELETE_SELF) {
            // The master file has no parent to ask, so its request stays cleared.
            if (masterFile)
                continue;
            // A file is deleted by its directory's rule for deleting files in it.
            request.SetOperation(SC_AC_OP_DELETE_CHILD);
            answering = directory;
        } else if (operation == SC_AC_OP_WRITE_KEY && file->IsKeyFile() && !masterFile) {
            answering = directory;
        }
        const ScStatus rv = answering->GetAccessCondition(&request, profile);
        if (rv != SC_OK)
            return rv;
    }
    return SC_OK;
}
