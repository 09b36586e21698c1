// SCCard_QVX: reads continued by GET RESPONSE and writes chunked as the
// card asks by 6Cxx.
#include "libsmartcard/sc_card_qvx.h"

#include "libsmartcard/sc_secretbytes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kCla = 0xA0;
constexpr std::uint32_t kReadWork = 0x10000;
constexpr std::uint32_t kMaxShortLength = 255;
// Le 00 asks for up to 256 bytes.
constexpr std::uint16_t kLeZeroCapacity = 256;

bool isMoreData(std::uint16_t sw)
{
    return (sw >> 8) == 0x61;
}

bool isChunkRequest(std::uint16_t sw)
{
    return (sw >> 8) == 0x6C;
}

std::uint16_t capacityFor(std::uint32_t le)
{
    return le != 0 ? static_cast<std::uint16_t>(le) : kLeZeroCapacity;
}

// A transport result of one exchange; more data than asked for is the card's fault.
ScStatus exchangeResult(ScStatus rv)
{
    return rv == SC_E_INSUFFICIENT_BUFFER ? SC_E_INVALID_DATA_FORMAT : rv;
}

}  // namespace

ScStatus SCCard_QVX::readWithContinuation(std::uint8_t ins, std::uint8_t *buffer, std::uint32_t length,
                                          std::uint8_t p1, std::uint8_t p2)
{
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    SCSecretBytes work(nullptr, kReadWork);
    if (work.Data() == nullptr)
        return SC_E_NO_MEMORY;
    SCCardTransaction transaction(*this, true);
    std::uint16_t got = capacityFor(std::min(length, kMaxShortLength));
    ScStatus rv = ExchangeApdu(kCla, ins, p1, p2, nullptr, 0, work.Data(), &got);
    if (rv != SC_OK)
        return exchangeResult(rv);
    std::uint16_t sw = GetLastSw();
    if (sw != 0x9000 && !isMoreData(sw))
        return scStatusFromSw(sw);
    // Data that came with the first answer is kept: under T=0 the reader
    // may already have collected the card's 61xx data into it.
    std::uint32_t received = got;
    while (isMoreData(sw) && received <= length) {
        std::uint32_t le = sw & 0xFF;
        if (le == 0)
            le = std::min(length - received, kMaxShortLength);
        const std::uint16_t capacity = capacityFor(le);
        if (received + capacity > kReadWork)
            break;
        got = capacity;
        rv = ExchangeApdu(0x00, 0xC0, 0x00, 0x00, nullptr, 0, work.Data() + received, &got);
        if (rv != SC_OK)
            return exchangeResult(rv);
        sw = GetLastSw();
        if (sw == 0x6B15)
            return SC_E_FILE_NOT_FOUND;
        if (sw == 0x6B10)
            return SC_E_ACCESS_DENIED;
        if (sw != 0x9000 && !isMoreData(sw))
            return scStatusFromSw(sw);
        // A card that offers more and sends nothing would be asked forever.
        if (got == 0 && isMoreData(sw))
            return SC_E_INVALID_DATA_FORMAT;
        received += got;
    }
    if (buffer == nullptr)
        return static_cast<ScStatus>(received);
    const std::uint32_t copied = std::min(received, length);
    if (copied != 0)
        std::memcpy(buffer, work.Data(), copied);
    return received > length ? SC_E_INSUFFICIENT_BUFFER : static_cast<ScStatus>(copied);
}

ScStatus SCCard_QVX::readByte(std::uint8_t ins, std::uint8_t *value)
{
    std::uint8_t answer = 0;
    std::uint16_t got = 1;
    const ScStatus rv = ExchangeApdu(kCla, ins, 0x00, 0x00, nullptr, 0, &answer, &got);
    if (rv != SC_OK)
        return exchangeResult(rv);
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    if (got != 1)
        return SC_E_INVALID_DATA_FORMAT;
    *value = answer;
    return SC_OK;
}

ScStatus SCCard_QVX::writeChunked(std::uint8_t ins, const std::uint8_t *data, std::uint32_t length,
                                  std::uint8_t p1, std::uint8_t p2)
{
    if (data == nullptr || length == 0 || length > 0xFFFF)
        return SC_E_BAD_PARAMS;
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (p1 == 0xFF && p2 == 0xFF) {
        p1 = static_cast<std::uint8_t>(length >> 8);
        p2 = static_cast<std::uint8_t>(length);
    }
    SCCardTransaction transaction(*this, true);
    const auto first = static_cast<std::uint16_t>(std::min(length, kMaxShortLength));
    ScStatus rv = ExchangeApdu(kCla, ins, p1, p2, data, first, nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    std::uint16_t sw = GetLastSw();
    if (!isChunkRequest(sw) || (sw & 0xFF) == 0)
        return scStatusFromSw(sw);
    // The card takes the data again from its start, in chunks of the size asked.
    m_chunkSize = static_cast<std::uint8_t>(sw);
    for (std::uint32_t sent = 0; sent < length;) {
        const auto chunk = static_cast<std::uint16_t>(std::min<std::uint32_t>(m_chunkSize, length - sent));
        rv = ExchangeApdu(kCla, ins, p1, p2, data + sent, chunk, nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
        sw = GetLastSw();
        if (sw != 0x9000 && !isChunkRequest(sw))
            return scStatusFromSw(sw);
        sent += chunk;
    }
    return scStatusFromSw(sw);
}
