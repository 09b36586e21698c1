// SCCard_SetCOS441: transparent files in blocks that leave room for
// secure messaging, and the header of the current file.
#include "libsmartcard/sc_card_setcos441.h"

#include "libsmartcard/sc_filehdr.h"

#include <algorithm>
#include <vector>

namespace {

// Short-form limits of ISO 7816: one response carries up to 256 data bytes, one command up to 255,
// hence the smaller constant for updates.
constexpr std::uint32_t kMaxBlock = 256;
constexpr std::uint32_t kMaxUpdateBlock = 255;
// What secure messaging adds to a block.
constexpr std::uint32_t kSmOverhead = 32;
// Offsets are 15 bits.
constexpr std::uint32_t kOffsetLimit = 0x8000;
constexpr std::uint32_t kMaxHeaderResponse = 255;

// With secure messaging a 255-byte block shrinks to 223. A block of 32 bytes or fewer becomes 1,
// never 0, so a chunk loop still moves forward.
std::uint32_t lessOverhead(std::uint32_t block, bool secureMessaging)
{
    if (!secureMessaging)
        return block;
    return block > kSmOverhead ? block - kSmOverhead : 1;
}

// Blocks that leave room for secure messaging; the whole file, or `length` bytes.
SCBinaryReadForm readForm(bool wholeFile)
{
    return {.maxChunk = kMaxBlock, .smReserve = kSmOverhead, .wrongTypeOn6981 = true, .toFileEnd = wholeFile};
}

}  // namespace

ScStatus SCCard_SetCOS441::ReadWholeFile(std::uint8_t *buffer, std::uint32_t length)
{
    // A null buffer turns the call into a size query: the size comes back as the non-negative
    // status, and no content is read.
    if (buffer != nullptr)
        return ReadBinaryInChunks(0, buffer, length, readForm(true));
    SCFileHeader *header = nullptr;
    const ScStatus rv = ReadCurrentFileHeader(&header);
    if (rv != SC_OK)
        return rv;
    const ScStatus size = header->GetFileSize();
    // The size has to be taken before the header is released.
    ReleaseHeader(header);
    return size;
}

ScStatus SCCard_SetCOS441::ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length)
{
    return ReadBinaryInChunks(offset, buffer, length, readForm(false));
}

ScStatus SCCard_SetCOS441::UpdateBinary(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length)
{
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    // The smaller of the reader's limit and 255 counts: a reader limit of 100 gives 68-byte blocks
    // under secure messaging.
    return UpdateBinaryInChunks(offset, data, length,
                                lessOverhead(std::min(reader->GetMaxCommandLength(), kMaxUpdateBlock),
                                             GetSmCtx() != nullptr));
}

ScStatus SCCard_SetCOS441::EraseBinary(std::uint32_t offset, std::uint32_t length)
{
    // In P1 the top bit would announce a short file identifier instead of an offset.
    if (offset & 0x8000)
        return SC_E_BAD_PARAMS;
    // ERASE BINARY without data clears from the offset to the end of the file; a given length is
    // overwritten with zeros through UpdateBinary instead.
    if (length == 0)
        return SendCommand(0x00, 0x0E, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                           nullptr, 0);
    // Comparing with the room that is left avoids a sum that could wrap. At offset 0x7FF0 up to 16
    // bytes pass.
    if (length > kOffsetLimit - (offset & 0x7FFF))
        return SC_E_BAD_PARAMS;
    const std::vector<std::uint8_t> zeros(length, 0x00);
    const ScStatus rv = UpdateBinary(offset, zeros.data(), length);
    return rv == SC_E_UNIMPLEMENTED_FEATURE ? SC_E_UNSUPPORTED_FEATURE : rv;
}

ScStatus SCCard_SetCOS441::ReadCurrentFileHeader(SCFileHeader **header)
{
    if (header == nullptr)
        return SC_E_BAD_PARAMS;
    *header = nullptr;
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    std::uint8_t response[kMaxHeaderResponse];
    // Holds the buffer's capacity on the way in and the answer's length on the way out.
    std::uint16_t received =
        static_cast<std::uint16_t>(std::min(reader->GetMaxResponseLength(), kMaxHeaderResponse));
    const ScStatus rv = ExchangeApdu(0x00, 0xCA, 0x00, 0x6F, nullptr, 0, response, &received);
    if (rv != SC_OK)
        return rv;
    // The exchange status and the card's status word are separate results, so both are checked
    // before decoding.
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    const ScStatus decoded =
        DecodeFileHeader(header, response, std::min<std::uint32_t>(received, sizeof response));
    if (decoded != SC_OK)
        return decoded;
    // The card may answer with the template's content alone.
    if ((*header)->GetTemplateTag() == SC_TEMPLATE_NONE)
        (*header)->SetTemplateTag(SC_TEMPLATE_FCI);
    return SC_OK;
}
