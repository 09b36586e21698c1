// File selection commands of SCCard.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_filehdr.h"

#include <new>
#include <vector>

namespace {

// Both 3F00 and 0000 lead to the master file in SelectFileById.
constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint16_t kMasterFileAlias = 0x0000;
constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr std::uint16_t kFirstFreeId = 0x0100;
constexpr std::uint16_t kLastFreeId = 0xEFFF;
// 127 ids make 254 path bytes, which still fit a one-byte length field (at most 255).
constexpr int kMaxPathIds = 127;
constexpr std::uint16_t kHeaderResponse = 256;

// 9000 and 61xx select the file.
ScStatus selectionResult(std::uint16_t sw)
{
    // 61xx means that response bytes are still waiting: 0x6110 >> 8 is 0x61, so the select counts
    // as done. Other words go through scStatusFromSw.
    return (sw >> 8) == 0x61 ? SC_OK : scStatusFromSw(sw);
}

bool isReserved(std::uint16_t id)
{
    return id == 0x2F00 || id == kMasterFile;
}

}  // namespace

// Every select in these methods ends here. The caller's header is nulled first, so it is null
// after a failed exchange and also after a successful select that returned no data.
ScStatus SCCard::selectWith(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint16_t lc,
                            SCFileHeader **header)
{
    const bool wantHeader = header != nullptr;
    if (wantHeader)
        *header = nullptr;
    std::uint8_t response[kHeaderResponse];
    std::uint16_t length = kHeaderResponse;
    const ScStatus rv = ExchangeApdu(0x00, 0xA4, p1, p2, lc != 0 ? data : nullptr, lc,
                                     wantHeader ? response : nullptr, wantHeader ? &length : nullptr);
    if (rv != SC_OK)
        return rv;
    if (wantHeader && length > 0) {
        // Decoding comes before the status word is judged, so a decoding error hides the card's
        // own answer, and a header can be set even when the result is an error.
        const ScStatus decoded = DecodeFileHeader(header, response, length);
        if (decoded != SC_OK)
            return decoded;
        // Whichever way the master file was reached, a header with id 3F00 refreshes the cached
        // one.
        if (*header != nullptr && (*header)->GetFileId() == kMasterFile)
            SetCachedMfHeader(*header);
    }
    return selectionResult(GetLastSw());
}

ScStatus SCCard::SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header)
{
    // No ids at all is a valid request, and only then may the pointer be null; SelectParent relies
    // on this.
    if (count < 0 || count > kMaxPathIds || (count > 0 && ids == nullptr))
        return SC_E_BAD_PARAMS;
    std::uint8_t path[2 * kMaxPathIds] = {};
    for (int i = 0; i < count; ++i) {
        // Ids travel high byte first: 0x5015 becomes 50 15.
        path[2 * i] = static_cast<std::uint8_t>(ids[i] >> 8);
        path[2 * i + 1] = static_cast<std::uint8_t>(ids[i]);
    }
    // P2 0C tells the card to send no file information, 00 asks for it.
    return selectWith(p1, header != nullptr ? 0x00 : 0x0C, path, static_cast<std::uint16_t>(2 * count), header);
}

ScStatus SCCard::SelectFileById(std::uint16_t fileId, SCFileHeader **header)
{
    if (fileId == kMasterFileAlias || fileId == kMasterFile)
        return SelectMasterFile(header);
    // FFFF stands for the current file and is sent as an empty path relative to the current
    // directory.
    if (fileId == kCurrentFile)
        return SelectFile(0x09, nullptr, 0, header);
    return SelectFile(0x00, &fileId, 1, header);
}

ScStatus SCCard::SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    // An empty path means the master file, not the current directory.
    if (ids == nullptr || count <= 0 || (count == 1 && ids[0] == kMasterFile))
        return SelectMasterFile(header);
    if (ids[0] == kMasterFile) {
        // P1 08 paths start below the master file, so its id is dropped: 3F00 5015 4401 is sent as
        // 50 15 44 01.
        const ScStatus rv = SelectFile(0x08, ids + 1, count - 1, header);
        if (rv == SC_OK)
            SetCapabilityBits(SC_CARD_CAPS_MF_PATH_OK, SC_CARD_CAPS_MF_PATH_UNTRIED);
        return rv;
    }
    // A path without a leading 3F00 is relative, so its result depends on the directory selected
    // before.
    const ScStatus rv = SelectFile(0x09, ids, count, header);
    if (rv == SC_OK)
        SetCapabilityBits(SC_CARD_CAPS_DF_PATH_OK, SC_CARD_CAPS_DF_PATH_UNTRIED);
    return rv;
}

ScStatus SCCard::SelectDirectoryById(std::uint16_t fileId, SCFileHeader **header)
{
    return SelectFileById(fileId, header);
}

ScStatus SCCard::SelectDirectoryByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    return SelectFileByPath(ids, count, header);
}

ScStatus SCCard::SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                                   SCFileHeader **header)
{
    return selectWith(0x04, p2, aid, aid != nullptr ? length : 0, header);
}

ScStatus SCCard::SelectParent(SCFileHeader **header)
{
    return SelectFile(0x03, nullptr, 0, header);
}

ScStatus SCCard::SelectMasterFile(SCFileHeader **header)
{
    // The transaction lives until return and so spans both attempts.
    SCCardTransaction transaction(*this, true);
    const std::uint16_t mf = kMasterFile;
    ScStatus rv = SelectFile(0x00, &mf, 1, header);
    // Only a refusal by the card itself is worth a second form. File-not-found is final, and so
    // are failures that carry no status word.
    if (scCarriesCardSw(rv) && rv != SC_E_FILE_NOT_FOUND) {
        if (header != nullptr) {
            // The refused attempt may have decoded a header; it is released here because the next
            // select overwrites the pointer.
            ReleaseHeader(*header);
            *header = nullptr;
        }
        // A select by id with no data also addresses the master file.
        rv = SelectFile(0x00, nullptr, 0, header);
    }
    return rv;
}

ScStatus SCCard::SelectEf(std::uint16_t fileId, SCFileHeader **header)
{
    return SelectFile(0x02, &fileId, 1, header);
}

ScStatus SCCard::SelectFileInDirectory(const std::uint16_t *dirIds, int count, std::uint16_t fileId,
                                       SCFileHeader **header)
{
    if (count < 0 || (count > 0 && dirIds == nullptr))
        return SC_E_BAD_PARAMS;
    std::vector<std::uint16_t> path;
    try {
        path.assign(dirIds, dirIds + count);
        path.push_back(fileId);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // The file id is simply the last path element, so a directory path without 3F00 in front stays
    // relative.
    return SelectEfByPath(path.data(), static_cast<int>(path.size()), header);
}

ScStatus SCCard::SelectEfByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    return SelectFileByPath(ids, count, header);
}

ScStatus SCCard::SelectEfQuiet(std::uint16_t fileId)
{
    return SelectEf(fileId, nullptr);
}

// The free id comes back through the status type as a value from 0x0100 to 0xEFFF, so success is
// not SC_OK here.
ScStatus SCCard::FindFreeFileId(const std::uint16_t *dirIds, int count, std::uint16_t start)
{
    if (start < kFirstFreeId || start > kLastFreeId)
        start = kFirstFreeId;
    SCCardTransaction transaction(*this, true);
    // A directory that cannot be selected has no free id to offer.
    ScStatus rv = SelectDirectoryByPath(dirIds, count, nullptr);
    if (rv != SC_OK)
        return SC_E_FILE_NOT_FOUND;
    std::uint16_t candidate = start;
    do {
        if (!isReserved(candidate)) {
            SCFileHeader *header = nullptr;
            rv = SelectFileById(candidate, &header);
            ReleaseHeader(header);
            // Only a clear file-not-found proves the id free; any other error ends the search.
            if (rv == SC_E_FILE_NOT_FOUND)
                return candidate;
            // Selecting an existing candidate may have changed the current directory, so the
            // directory is selected again before the next probe.
            if (rv != SC_OK || SelectDirectoryByPath(dirIds, count, nullptr) != SC_OK)
                return SC_E_FILE_NOT_FOUND;
        }
        // The search wraps from EFFF to 0100 and ends on returning to the start, so each id is
        // tried at most once.
        candidate = candidate == kLastFreeId ? kFirstFreeId : static_cast<std::uint16_t>(candidate + 1);
    } while (candidate != start);
    return SC_E_FILE_NOT_FOUND;
}
