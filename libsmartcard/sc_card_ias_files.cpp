// The file commands of SCCard_IAS: selection with the applet selected again
// when another application took the card, directories, binary files,
// resizing, deletion, reading and access conditions.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_filehdr_ias.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr std::uint16_t kMasterFile = 0x3F00;
// Stands for the file already selected. DeleteChildFile and ResizeFile accept it and skip their
// selection; SelectFileById and CreateDirectory refuse it.
constexpr std::uint16_t kCurrentFile = 0xFFFF;
// A SELECT answered with 6A86 is taken as a sign that another application is selected on the card.
constexpr ScStatus kAppletLost = scStatusFromSw(0x6A86);
// Largest size in bytes, 32767, for creating and resizing; it also keeps the casts to 16 bits from
// losing anything.
constexpr std::uint32_t kMaxSize = 0x7FFF;
constexpr std::uint32_t kMaxDirectoryHeader = 64;
constexpr std::uint32_t kMaxFileHeader = 40;
constexpr std::uint32_t kMaxRecreatedHeader = 256;
constexpr std::uint32_t kMaxChunk = 230;
// 127 ids make 254 bytes, which still fits the single length byte of a short command.
constexpr int kMaxPathIds = 127;
constexpr std::uint16_t kResponseLength = 256;

using HeaderHolder = std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)>;

// Tells whether a selection means the same after the applet has been selected anew. With p1 09,
// the path 3F00 5000 can be repeated, but 5000 alone depends on a directory that is no longer
// current. No ids at all stands for the master file.
bool startsAtMasterFile(std::uint8_t p1, const std::uint16_t *ids, int count)
{
    const bool fromMf = count == 0 || ids[0] == kMasterFile;
    return (p1 == 0x00 || p1 == 0x01 || p1 == 0x02 || p1 == 0x09) && fromMf;
}

bool writesGlobalObjects(std::uint32_t kind)
{
    // CreateDirectory tests the same number that it gives to ApplyAccessTemplate, so one value
    // chooses both the access rules and the objects written afterwards.
    return (kind >= 0x80000010 && kind <= 0x80000014) || kind == 0x8000001A;
}

bool writesLocalObjects(std::uint32_t kind)
{
    return (kind >= 0x80000020 && kind <= 0x80000024) || kind == 0x80000026 || kind == 0x80000077;
}

}  // namespace

ScStatus SCCard_IAS::reselectApplet(ScStatus lost)
{
    const bool trace = (GetTraceFlags() & SC_TRACE_APDU) != 0;
    if (trace)
        TraceError(lost, "COMMAND WARNING: Probably other application deselected IAS applet - re-selecting it again: ");
    const ScStatus rv = SelectDefaultApplication(nullptr);
    // SC_E_FILE_NOT_FOUND is passed on without a trace: it means there is no applet to select, and
    // SelectFile then reports the original 6A86 instead.
    if (rv == SC_OK || rv == SC_E_FILE_NOT_FOUND)
        return rv;
    if (trace)
        TraceError(rv, "COMMAND WARNING: Could't select IAS applet: ");
    return rv;
}

// Sends the ids as one path and, if the card seems to have lost the applet, selects the applet and
// tries once more. The header is decoded before the final status word is judged, so a caller may
// receive a header together with an error and must release it in both cases.
ScStatus SCCard_IAS::SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header)
{
    if (count < 0 || count > kMaxPathIds || (count > 0 && ids == nullptr))
        return SC_E_BAD_PARAMS;
    std::uint8_t path[2 * kMaxPathIds];
    for (int i = 0; i < count; ++i) {
        // Ids go high byte first: 3F00 becomes 3F 00.
        path[2 * i] = static_cast<std::uint8_t>(ids[i] >> 8);
        path[2 * i + 1] = static_cast<std::uint8_t>(ids[i]);
    }
    if (count == 0) {
        path[0] = static_cast<std::uint8_t>(kMasterFile >> 8);
        path[1] = static_cast<std::uint8_t>(kMasterFile);
    }
    // With no ids the path still holds the two bytes of 3F00 set above, hence the minimum of one.
    const std::uint16_t lc = static_cast<std::uint16_t>(2 * std::max(count, 1));
    const bool wantHeader = header != nullptr;
    if (wantHeader)
        *header = nullptr;
    std::uint8_t response[kResponseLength];
    std::uint16_t received = kResponseLength;
    const auto send = [&] {
        // The exchange overwrites received with the answer's length, so the full room must be
        // restored before the second attempt. P2 is 04 to ask for the file's control parameters
        // and 0C for no answer data.
        received = kResponseLength;
        return ExchangeApdu(0x00, 0xA4, p1, wantHeader ? 0x04 : 0x0C, path, lc, wantHeader ? response : nullptr,
                            wantHeader ? &received : nullptr);
    };
    ScStatus rv = send();
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() == 0x6A86) {
        // Without an applet in use the 6A86 is the card's real answer, and selecting again would
        // not help.
        if (GetAppletState() == kStateNoApplet) {
            if (GetTraceFlags() & SC_TRACE_APDU)
                TraceError(kAppletLost, "COMMAND WARNING: No IAS-ECC applet, command SELECT not supported");
            return kAppletLost;
        }
        rv = reselectApplet(kAppletLost);
        if (rv == SC_E_FILE_NOT_FOUND)
            return kAppletLost;
        if (rv != SC_OK)
            return rv;
        // The applet selection has moved the current directory, so a relative path could now reach
        // a different file. The caller is told that the state is lost.
        if (!startsAtMasterFile(p1, ids, count))
            return stateLost();
        rv = send();
        if (rv != SC_OK)
            return rv;
    }
    if (wantHeader && received > 0) {
        const ScStatus decoded = DecodeFileHeader(header, response, received);
        if (decoded != SC_OK)
            return decoded;
        // Keeps the cached master file header in step with the latest one read, whichever path led
        // to it.
        if (*header != nullptr && (*header)->GetFileId() == kMasterFile)
            SetCachedMfHeader(*header);
    }
    const std::uint16_t sw = GetLastSw();
    // 61xx means success with more answer bytes waiting.
    return sw == 0x9000 || (sw >> 8) == 0x61 ? SC_OK : scStatusFromSw(sw);
}

// The same recovery as in SelectFile, wrapped around the base class's selection. Just the master
// file is selected again afterwards, as any other id depends on the directory that was current
// before.
ScStatus SCCard_IAS::SelectFileById(std::uint16_t fileId, SCFileHeader **header)
{
    if (fileId == kCurrentFile) {
        if (GetTraceFlags() & SC_TRACE_APDU)
            TraceError(SC_E_UNSUPPORTED_FEATURE, "Implementation ERROR: Select Current File not available on IAS card");
        return SC_E_UNSUPPORTED_FEATURE;
    }
    SCCardTransaction transaction(*this, true);
    // Kept so that a false alarm can put back the status word from before this call, since the
    // attempt to select the applet replaces it.
    const std::uint16_t before = GetLastSw();
    const ScStatus rv = SCCard_GlobalPlatform::SelectFileById(fileId, header);
    if (rv != kAppletLost)
        return rv;
    const bool trace = (GetTraceFlags() & SC_TRACE_APDU) != 0;
    if (trace)
        TraceError(rv, "COMMAND WARNING: Probably other application deselected IAS applet - re-selecting it again: ");
    const ScStatus reselected = SelectDefaultApplication(nullptr);
    if (reselected == SC_E_FILE_NOT_FOUND) {
        if (trace)
            TraceError(rv, "COMMAND WARNING: OK - false alarm - no IAS applet exist");
        SetLastSw(before);
        return rv;
    }
    if (reselected != SC_OK) {
        if (trace)
            TraceError(reselected, "COMMAND WARNING: Could't select IAS applet: ");
        return reselected;
    }
    if (fileId == kMasterFile)
        return SCCard_GlobalPlatform::SelectFileById(fileId, header);
    return stateLost();
}

ScStatus SCCard_IAS::SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    return SelectFile(0x09, ids, count, header);
}

// Builds the file control parameters, creates the directory and then, for certain kinds, writes
// its security objects. The first parameter is ignored. Those writes need the directory to exist,
// and their status becomes the result.
ScStatus SCCard_IAS::CreateDirectory(int, std::uint16_t fileId, const std::uint8_t *name, std::uint32_t nameLength,
                                     int lifeCycle, int type, const SCCardProfile *profile, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    if (fileId == 0x0000 || fileId == 0x3FFF || fileId == kCurrentFile)
        return SC_E_BAD_PARAMS;
    const bool named = name != nullptr && nameLength != 0;
    // A directory with a name gets descriptor FF; one without gets 38, the ordinary code for a
    // directory.
    const std::uint8_t descriptor = named ? 0xFF : 0x38;
    std::unique_ptr<SCFileHeader_IAS> fcp(new (std::nothrow) SCFileHeader_IAS(true));
    if (fcp == nullptr || !fcp->SetTag(0x82, &descriptor, 1) || !fcp->SetFileId(fileId) ||
        !fcp->SetLifeCycle(lifeCycle) || (named && !fcp->SetDfName(name, static_cast<std::uint16_t>(nameLength))))
        return SC_E_NO_MEMORY;
    const std::uint32_t kind = static_cast<std::uint32_t>(type);
    ScStatus rv = fcp->ApplyAccessTemplate(kind, profile);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxDirectoryHeader];
    rv = createFromFcp(encoded, fcp->EncodeSorted(encoded, sizeof encoded));
    // The copy is handed out even when the creation failed, so the caller must release it whatever
    // the status.
    if (header != nullptr)
        *header = fcp->Clone();
    if (rv != SC_OK)
        return rv;
    if (writesGlobalObjects(kind))
        return WriteGlobalSecurityObjects(profile, nullptr, 0, nullptr, nullptr, 0, nullptr);
    if (writesLocalObjects(kind))
        return WriteLocalSecurityObjects(profile, nullptr, 0, nullptr, nullptr, 0, nullptr);
    return SC_OK;
}

ScStatus SCCard_IAS::DeleteFile(std::uint16_t fileId)
{
    return DeleteChildFile(fileId);
}

ScStatus SCCard_IAS::DeleteChildFile(std::uint16_t fileId)
{
    // The file is selected first and then deleted as the current file, so the base class always
    // gets kCurrentFile. A failed selection stops here and nothing is deleted.
    if (fileId != kCurrentFile) {
        const ScStatus rv = SelectEf(fileId, nullptr);
        if (rv != SC_OK)
            return rv;
    }
    const ScStatus rv = SCCard_GlobalPlatform::DeleteChildFile(kCurrentFile);
    // The remembered figure for free memory no longer holds after a deletion; -1 marks it as
    // unknown.
    if (rv == SC_OK)
        m_freeMemory = -1;
    return rv;
}

// The unnamed life cycle argument has no effect. The new file is selected and its header read back
// only when the caller asks for the header.
ScStatus SCCard_IAS::CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int, std::uint32_t flags,
                                      const SCCardProfile *profile, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    if (size > kMaxSize)
        return SC_E_NO_SPACE_ON_CARD;
    std::unique_ptr<SCFileHeader_IAS> fcp(new (std::nothrow) SCFileHeader_IAS(true));
    if (fcp == nullptr || !fcp->SetFileType(SC_FILE_TYPE_TRANSPARENT) ||
        !fcp->SetFileSize(static_cast<std::uint16_t>(size)) || !fcp->SetFileId(fileId) ||
        !fcp->SetTag(0x88, nullptr, 0))
        return SC_E_NO_MEMORY;
    ScStatus rv = fcp->ApplyAccessTemplate(flags, profile);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxFileHeader];
    rv = createFromFcp(encoded, fcp->Encode(encoded, sizeof encoded));
    if (rv != SC_OK || header == nullptr)
        return rv;
    return SelectEf(fileId, header);
}

// A file shrunk to 0 is deleted and created again where possible; otherwise the card's resize
// command is used. With kCurrentFile no header is read, so the type and size checks do not apply
// and the file is never deleted.
ScStatus SCCard_IAS::ResizeFile(std::uint16_t fileId, std::uint32_t newSize)
{
    if (newSize > kMaxSize)
        return SC_E_NO_SPACE_ON_CARD;
    SCCardTransaction transaction(*this, true);
    SCFileHeader *selected = nullptr;
    if (fileId != kCurrentFile) {
        const ScStatus rv = SelectEf(fileId, &selected);
        if (rv != SC_OK) {
            // SelectFile can fill the header and still report an error, so it is released here
            // too.
            ReleaseHeader(selected);
            return rv;
        }
        if (selected == nullptr)
            return SC_E_UNSUPPORTED_FEATURE;
    }
    HeaderHolder held(selected, ReleaseHeader);
    if (selected != nullptr && selected->GetFileType() != SC_FILE_TYPE_TRANSPARENT)
        return SC_E_INVALID_FILE_TYPE;
    // -1 means unknown and cannot equal a requested size, so the shortcut is taken just when the
    // present size is known.
    const std::int64_t current = selected != nullptr ? selected->GetFileSize() : -1;
    if (current == static_cast<std::int64_t>(newSize))
        return SC_OK;

    bool done = false;
    // The order of these conditions matters: the deletion runs as part of the test and must be
    // reached only for size 0 with a header at hand to rebuild the file from. If the card refuses
    // the deletion, the resize command below is tried instead.
    if (newSize == 0 && selected != nullptr && SCCard_IAS::DeleteChildFile(kCurrentFile) == SC_OK) {
        // Emptied by creating the file again from its own header.
        std::uint8_t encoded[kMaxRecreatedHeader];
        // The header came from a selection, so its size and outer tag are changed to what a
        // creation needs before it is encoded.
        if (!selected->SetFileSize(0) || !selected->SetTemplateTag(SC_TEMPLATE_FCP))
            return SC_E_NO_MEMORY;
        const int encodedLength = selected->Encode(encoded, sizeof encoded);
        if (encodedLength < 0)
            return encodedLength;
        const ScStatus created = CreateFile(encoded, static_cast<std::uint16_t>(encodedLength));
        // Set again although the deletion did so already, because the creation uses memory as
        // well.
        m_freeMemory = -1;
        if (created != SC_OK)
            return created;
        done = true;
    }
    if (!done) {
        const auto resize = [&](std::uint16_t size) {
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
            return SendCommand(0x00, 0x01, 0x00, 0x00, bytes, sizeof bytes);
        };
        ScStatus rv = resize(static_cast<std::uint16_t>(newSize));
        // A card that refuses size 0 with 6A80 is asked for one byte instead, so a successful call
        // for 0 may leave a file of size 1.
        if (rv == scStatusFromSw(0x6A80) && newSize == 0)
            rv = resize(1);
        if (rv != SC_OK)
            return rv;
    }
    // Leaves the resized file selected. For kCurrentFile no header was read, the id is 0 and the
    // selection is not touched.
    const std::uint16_t id = fileId != kCurrentFile ? fileId : selected != nullptr ? selected->GetFileId() : 0;
    return id != 0 ? SelectEf(id, nullptr) : SC_OK;
}

ScStatus SCCard_IAS::ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length)
{
    // Reads at most 230 bytes at a time. Status 6282, the end of the file before all requested
    // bytes, ends the read.
    return ReadBinaryInChunks(
        offset, buffer, length,
        {.maxChunk = kMaxChunk, .smReserveFromContext = true, .wrongTypeOn6981 = true, .endOn6282 = true});
}

// Answers the requests from the file's header, selecting the file only if the caller did not
// supply one. The headers run from the file upwards: for 3F00 5000 4401, headers[0] belongs to
// 4401, headers[1] to 5000 and headers[2] to 3F00.
ScStatus SCCard_IAS::GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                         int requestCount, SCFileHeader **headers, int headerCount, bool keepHeader,
                                         const SCCardProfile *profile)
{
    if (path == nullptr || count <= 0 || path[0] != kMasterFile)
        return SC_E_BAD_USAGE;
    // Empty and unavailable slots are passed over; any other header must match its path id, or
    // access rules of a wrong file would be returned.
    for (int i = 0; headers != nullptr && i < headerCount && i < count; ++i)
        if (headers[i] != nullptr && headers[i] != SC_FILEHDR_UNAVAILABLE &&
            headers[i]->GetFileId() != path[count - 1 - i])
            return SC_E_MISMATCHED_HEADER;
    SCFileHeader *header = headers != nullptr && headerCount > 0 ? headers[0] : nullptr;
    if (header == SC_FILEHDR_UNAVAILABLE)
        header = nullptr;
    // Owns just a header that was selected here and not handed over. One supplied by the caller is
    // never released here.
    HeaderHolder own(nullptr, ReleaseHeader);
    if (header == nullptr) {
        SCFileHeader *selected = nullptr;
        const ScStatus rv = SelectFileByPath(path, count, &selected);
        if (rv != SC_OK) {
            ReleaseHeader(selected);
            return rv;
        }
        VIDID_ASSERT_TEXT(rv != SC_OK || selected != nullptr, "rv != SC_OK || pFileHeader != NULL");
        header = selected;
        // With keepHeader the new header passes to the caller through headers[0], who then has to
        // release it; otherwise it is gone when this method returns.
        if (keepHeader && headers != nullptr && headerCount > 0)
            headers[0] = selected;
        else
            own.reset(selected);
    }
    const bool masterFile = count == 1;
    // All requests are cleared before the first is answered, so an error halfway leaves no old
    // values in the rest.
    for (int i = 0; i < requestCount; ++i)
        requests[i].Clear();
    for (int i = 0; i < requestCount; ++i) {
        // The request for deleting the master file itself stays cleared and is not looked up.
        if (masterFile && requests[i].GetOperation() == SC_AC_OP_DELETE_SELF)
            continue;
        const ScStatus rv = header->GetAccessCondition(&requests[i], profile);
        if (rv != SC_OK)
            return rv;
    }
    return SC_OK;
}
