// Card information and life cycle, file life-cycle and security-environment commands of SCCard.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smctx.h"

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr std::uint32_t kMseChunk = 255;

}  // namespace

ScStatus SCCard::SendCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                             const std::uint8_t *data, std::uint16_t lc)
{
    const ScStatus rv = ExchangeApdu(cla, ins, p1, p2, lc != 0 ? data : nullptr, lc, nullptr, nullptr);
    return rv != SC_OK ? rv : scStatusFromSw(GetLastSw());
}

ScStatus SCCard::GetOsVersion()
{
    return 0;
}

ScStatus SCCard::GetChipVersion()
{
    return 0;
}

ScStatus SCCard::GetCardInfo(SCCardInfo *info)
{
    VIDID_ASSERT(info);
    wipeMemory(info, sizeof *info);
    info->cardType = SC_CARD_TYPE_GENERIC;
    info->variant = -1;
    return SC_OK;
}

ScStatus SCCard::GetCardType(int *variant)
{
    SCCardInfo info;
    const ScStatus rv = GetCardInfo(&info);
    if (rv < 0)
        return rv;
    if (variant != nullptr)
        *variant = info.variant;
    return static_cast<ScStatus>(info.cardType);
}

ScStatus SCCard::GetLifeCycleState()
{
    SCFileHeader *header = nullptr;
    const ScStatus rv = SelectMasterFile(&header);
    if (rv == SC_E_FILE_NOT_FOUND) {
        ReleaseHeader(header);
        return SC_E_CARD_INCORRECTLY_INITIALIZED;
    }
    if (rv != SC_OK) {
        ReleaseHeader(header);
        return rv;
    }
    const int state = header != nullptr ? header->GetLifeCycle() : -1;
    ReleaseHeader(header);
    return state;
}

ScStatus SCCard::GetFreeMemory()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::InstallApplet(const std::uint8_t *, std::uint32_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::InitializeCard(int, const SCCardProfile *, int, const std::uint8_t *, std::uint32_t,
                                const std::uint8_t *, std::uint32_t, const std::uint8_t *, SCPinCreation *,
                                const std::uint8_t *, SCPinCreation *)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::EraseCard()
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::TerminateCard()
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ListFiles(std::uint16_t *, int)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::CreateDirectory(int, std::uint16_t, const std::uint8_t *, std::uint32_t, int, int,
                                 const SCCardProfile *, SCFileHeader **)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::DeleteFile(std::uint16_t fileId)
{
    const std::uint8_t id[2] = {static_cast<std::uint8_t>(fileId >> 8), static_cast<std::uint8_t>(fileId)};
    ScStatus rv = SendCommand(0x00, 0xE4, 0x00, 0x00, id, 2);
    if (rv == scStatusFromSw(0x6B00))
        rv = SendCommand(0x00, 0xE4, 0x01, 0x00, id, 2);
    return rv;
}

ScStatus SCCard::DeleteDirectoryTree(std::uint16_t fileId, const SCCardProfile *profile,
                                     const std::uint16_t *childIds, int childCount)
{
    ScStatus rv = DeleteFile(fileId);
    if (rv != SC_E_DIR_NOT_EMPTY)
        return rv;
    rv = SelectDirectoryById(fileId, nullptr);
    if (rv != SC_OK)
        return rv;
    // Children that do not go at once (a non-empty directory, a refusal)
    // end the loop; deleting the directory then tells the outcome.
    for (int i = 0; childIds != nullptr && i < childCount; ++i)
        if (DeleteChildFile(childIds[i]) != SC_OK)
            break;
    (void)profile;
    rv = SelectParent(nullptr);
    if (rv != SC_OK)
        return rv;
    return DeleteFile(fileId);
}

ScStatus SCCard::CreateFile(const std::uint8_t *fcp, std::uint16_t length)
{
    return SendCommand(0x00, 0xE0, 0x00, 0x00, fcp, length);
}

ScStatus SCCard::CreateBinaryFile(std::uint32_t, std::uint16_t, int, std::uint32_t, const SCCardProfile *,
                                  SCFileHeader **)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::CreateBinaryFileWithData(const std::uint8_t *data, std::uint32_t size, std::uint16_t fileId,
                                          int lifeCycle, std::uint32_t flags, const SCCardProfile *profile,
                                          SCFileHeader **header)
{
    const ScStatus rv = CreateBinaryFile(size, fileId, lifeCycle, flags, profile, header);
    if (rv != SC_OK)
        return rv;
    return UpdateWholeFile(data, size);
}

ScStatus SCCard::CreateKeyFile(int, std::uint32_t, std::uint16_t, std::uint32_t, const SCCardProfile *,
                               std::uint8_t, SCFileHeader **)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ReservedFileOperation()
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ResizeFile(std::uint16_t, std::uint32_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::DeleteChildFile(std::uint16_t fileId)
{
    const std::uint8_t id[2] = {static_cast<std::uint8_t>(fileId >> 8), static_cast<std::uint8_t>(fileId)};
    const bool current = fileId == kCurrentFile;
    ScStatus rv = SendCommand(0x00, 0xE4, 0x00, 0x00, current ? nullptr : id, current ? 0 : 2);
    if (rv == scStatusFromSw(0x6B00))
        rv = SendCommand(0x00, 0xE4, 0x02, 0x00, current ? nullptr : id, current ? 0 : 2);
    return rv == scStatusFromSw(0x6700) ? SC_E_UNSUPPORTED_FEATURE : rv;
}

ScStatus SCCard::DeleteKeyObjects(std::uint8_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::ActivateFile()
{
    return SendCommand(0x00, 0x44, 0x00, 0x00, nullptr, 0);
}

ScStatus SCCard::DeactivateFile()
{
    return SendCommand(0x00, 0x04, 0x00, 0x00, nullptr, 0);
}

ScStatus SCCard::ManageSecurityEnvironment(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                                           std::uint16_t length)
{
    if (data == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    std::uint32_t chunk = kMseChunk;
    if (IsSecureMessagingActive()) {
        const std::uint32_t overhead = GetSmCtx()->GetCommandOverhead(kMseChunk, 0);
        chunk = overhead < kMseChunk ? kMseChunk - overhead : 1;
    }
    SCCardTransaction transaction(GetConnectedReader(), length > chunk);
    std::uint32_t sent = 0;
    while (length - sent > chunk) {
        const ScStatus rv = SendCommand(0x10, 0x22, p1, p2, data + sent, static_cast<std::uint16_t>(chunk));
        if (rv != SC_OK)
            return rv;
        sent += chunk;
    }
    return SendCommand(0x00, 0x22, p1, p2, data != nullptr ? data + sent : nullptr,
                       static_cast<std::uint16_t>(length - sent));
}

ScStatus SCCard::ActivateCard()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::WriteCardId(const std::uint8_t *, std::uint32_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}
