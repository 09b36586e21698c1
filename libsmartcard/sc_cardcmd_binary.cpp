// Transparent-file commands of SCCard.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_smctx.h"
#include "labasic/lawiped.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kMaxChunk = 128;
// The largest chunk of a read to the end of the file.
constexpr std::uint32_t kMaxBounce = 256;
// Offsets are 15 bits: P1 bit 8 would name a short file identifier.
constexpr std::uint32_t kOffsetLimit = 0x8000;

std::uint8_t offsetHigh(std::uint32_t offset)
{
    return static_cast<std::uint8_t>((offset >> 8) & 0x7F);
}

std::uint8_t offsetLow(std::uint32_t offset)
{
    return static_cast<std::uint8_t>(offset);
}

}  // namespace

ScStatus SCCard::ReadFileById(std::uint16_t fileId, std::uint8_t *buffer, std::uint32_t length, SCFileHeader **header)
{
    const ScStatus rv = SelectEf(fileId, header);
    if (rv != SC_OK)
        return rv;
    return ReadWholeFile(buffer, length);
}

ScStatus SCCard::ReadWholeFile(std::uint8_t *buffer, std::uint32_t length)
{
    return ReadBinary(0, buffer, length);
}

ScStatus SCCard::ReadBinaryById(std::uint16_t fileId, std::uint32_t offset, std::uint8_t *buffer,
                                std::uint32_t length, SCFileHeader **header)
{
    const ScStatus rv = SelectEf(fileId, header);
    if (rv != SC_OK)
        return rv;
    return ReadBinary(offset, buffer, length);
}

ScStatus SCCard::ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length)
{
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (length == 0)
        return 0;
    if (buffer == nullptr || length > 0x7FFFFFFF)
        return SC_E_BAD_PARAMS;
    return ReadBinaryInChunks(offset, buffer, length,
                              {.maxChunk = kMaxChunk, .halveOnWrongLength = true, .endOn9402 = true});
}

ScStatus SCCard::ReadBinaryInChunks(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length,
                                    const SCBinaryReadForm &form)
{
    if (buffer == nullptr)
        return SC_E_BAD_USAGE;
    if (length == 0 && !form.toFileEnd)
        return 0;
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    SCCardTransaction transaction(*this, true);
    // Reading to the end of the file goes through a chunk of our own, which
    // takes the answer however little room the caller's buffer has left; it
    // may hold key files, so it is wiped.
    LaWipedArray<kMaxBounce> bounce;
    std::uint32_t chunk = std::min(reader->GetMaxResponseLength(), form.maxChunk);
    if (form.toFileEnd)
        chunk = std::min(chunk, kMaxBounce);
    SCSmCtx *ctx = GetSmCtx();
    if (ctx != nullptr && (form.smReserveFromContext || form.smReserve != 0)) {
        const std::uint32_t reserve = form.smReserveFromContext ? ctx->GetResponseOverhead(chunk) : form.smReserve;
        chunk = reserve < chunk ? chunk - reserve : 1;
    }
    if (chunk == 0)
        return SC_E_TOO_MUCH_DATA;
    // The end of the file before its first byte: an error unless the whole file was asked for.
    const auto ended = [&](std::uint32_t read) {
        return read == 0 && !form.toFileEnd ? SC_E_INVALID_FILE_OFFSET : static_cast<ScStatus>(read);
    };
    std::uint32_t read = 0;
    for (;;) {
        const std::uint32_t position = offset + read;
        if (position >= kOffsetLimit)
            return ended(read);
        const std::uint32_t asked = form.toFileEnd ? chunk : std::min(chunk, length - read);
        std::uint8_t *target = form.toFileEnd ? bounce.bytes : buffer + read;
        std::uint16_t received = static_cast<std::uint16_t>(asked);
        const ScStatus rv =
            ExchangeApdu(0x00, 0xB0, offsetHigh(position), offsetLow(position), nullptr, 0, target, &received);
        if (rv != SC_OK)
            return rv;
        const std::uint16_t sw = GetLastSw();
        if (sw == 0x6700 && form.halveOnWrongLength) {
            chunk /= 2;
            if (chunk < 2)
                return SC_E_UNSUPPORTED_FEATURE;
            continue;
        }
        if (sw == 0x6B00 || (sw == 0x9402 && form.endOn9402))
            return ended(read);
        if (sw == 0x6981 && form.wrongTypeOn6981)
            return SC_E_INVALID_FILE_TYPE;
        const bool lastBytes = sw == 0x6282 && form.endOn6282;
        if (sw != 0x9000 && !lastBytes)
            return scStatusFromSw(sw);
        const std::uint32_t got = std::min<std::uint32_t>(received, asked);
        const std::uint32_t kept = std::min(got, length - read);
        if (form.toFileEnd && kept != 0)
            std::memcpy(buffer + read, bounce.bytes, kept);
        read += kept;
        if (kept < got)
            return SC_E_INSUFFICIENT_BUFFER;
        if (lastBytes || got < asked || (read >= length && !form.toFileEnd))
            return static_cast<ScStatus>(read);
    }
}

ScStatus SCCard::UpdateWholeFile(const std::uint8_t *data, std::uint32_t length)
{
    return UpdateBinary(0, data, length);
}

ScStatus SCCard::UpdateBinary(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length)
{
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    return UpdateBinaryInChunks(offset, data, length, std::min(reader->GetMaxCommandLength(), kMaxChunk));
}

ScStatus SCCard::UpdateBinaryInChunks(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length,
                                      std::uint32_t chunk)
{
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (length == 0)
        return SC_OK;
    if (data == nullptr || offset >= kOffsetLimit || length > kOffsetLimit - offset)
        return SC_E_BAD_PARAMS;
    if (chunk == 0)
        return SC_E_TOO_MUCH_DATA;
    SCCardTransaction transaction(*this, true);
    // From the end towards the start: a file too short fails before anything is written.
    std::uint32_t end = offset + length;
    while (end > offset) {
        const std::uint32_t start = end - offset > chunk ? end - chunk : offset;
        const ScStatus rv = ExchangeApdu(0x00, 0xD6, offsetHigh(start), offsetLow(start), data + (start - offset),
                                         static_cast<std::uint16_t>(end - start), nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() == 0x6700)
            return SC_E_FILE_TOO_SMALL;
        if (GetLastSw() != 0x9000)
            return scStatusFromSw(GetLastSw());
        end = start;
    }
    return SC_OK;
}

ScStatus SCCard::EraseWholeFile()
{
    return EraseBinary(0, 0);
}

ScStatus SCCard::EraseBinary(std::uint32_t offset, std::uint32_t length)
{
    if (offset >= kOffsetLimit)
        return SC_E_BAD_PARAMS;
    const std::uint32_t end = offset + length;
    const std::uint8_t endOffset[2] = {static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end)};
    const ScStatus rv =
        SendCommand(0x00, 0x0E, offsetHigh(offset), offsetLow(offset), length != 0 ? endOffset : nullptr,
                    length != 0 ? 2 : 0);
    return rv == scStatusFromSw(0x6700) ? SC_E_UNSUPPORTED_FEATURE : rv;
}
