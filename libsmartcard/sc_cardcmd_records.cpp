// Record and data-object commands of SCCard.
#include "libsmartcard/sc_card.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kMaxTag = 0xFFFF;
constexpr std::uint16_t kDataObjectResponse = 256;
// Secure messaging lengthens a response by up to this much.
constexpr std::uint32_t kSmResponseOverhead = 24;
// A card that keeps answering 6310 or 6Cxx is cut off.
constexpr int kMaxRecordRounds = 64;
constexpr std::uint32_t kMaxRecordLength = 0xFFFF;

}  // namespace

ScStatus SCCard::ReadRecord(std::uint8_t record, std::uint8_t *buffer, std::uint32_t *length)
{
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (length == nullptr)
        return SC_E_BAD_PARAMS;
    std::uint32_t le = std::min<std::uint32_t>(reader->GetMaxResponseLength(), 256);
    if (IsSecureMessagingActive())
        le = le > kSmResponseOverhead ? le - kSmResponseOverhead : 0;
    le = std::max<std::uint32_t>(le, 4);

    SCCardTransaction transaction(*this, true);
    const std::uint32_t capacity = buffer != nullptr ? *length : 0;
    std::uint32_t total = 0;
    for (int round = 0; round < kMaxRecordRounds; ++round) {
        std::uint8_t chunk[256];
        std::uint16_t received = static_cast<std::uint16_t>(le);
        const ScStatus rv = ExchangeApdu(0x00, 0xB2, record, 0x04, nullptr, 0, chunk, &received);
        if (rv != SC_OK)
            return rv;
        const std::uint16_t sw = GetLastSw();
        const bool complete = sw == 0x9000 || sw == 0x6282 || sw == 0x9402;
        if (complete || sw == 0x6310) {
            if (total + received > kMaxRecordLength)
                return SC_E_TOO_MUCH_DATA;
            if (total < capacity)
                std::memcpy(buffer + total, chunk, std::min<std::uint32_t>(received, capacity - total));
            total += received;
            if (!complete)
                continue;
            *length = total;
            return buffer != nullptr && capacity < total ? SC_E_INSUFFICIENT_BUFFER : SC_OK;
        }
        if (sw == 0x6A83)
            return SC_E_NO_REFERENCED_DATA;
        if ((sw >> 8) == 0x6C) {
            le = (sw & 0xFF) != 0 ? (sw & 0xFF) : 256;
            continue;
        }
        return scStatusFromSw(sw);
    }
    return SC_E_COMM_FAILED;
}

ScStatus SCCard::UpdateRecord(std::uint8_t record, const std::uint8_t *data, std::uint16_t length)
{
    return SendCommand(0x00, 0xDC, record, 0x04, data, length);
}

ScStatus SCCard::AppendRecord(const std::uint8_t *data, std::uint16_t length)
{
    return SendCommand(0x00, 0xE2, 0x00, 0x00, data, length);
}

ScStatus SCCard::PutData(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint16_t length)
{
    return SendCommand(0x00, 0xDA, p1, p2, data, length);
}

ScStatus SCCard::PutDataObject(std::uint32_t tag, const std::uint8_t *data, std::uint16_t length)
{
    if (tag > kMaxTag)
        return SC_E_BAD_PARAMS;
    return PutData(static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag), data, length);
}

ScStatus SCCard::GetData(std::uint8_t p1, std::uint8_t p2, std::uint8_t *buffer, std::uint32_t *length)
{
    std::uint8_t response[kDataObjectResponse];
    std::uint16_t received = kDataObjectResponse;
    const ScStatus rv = ExchangeApdu(0x00, 0xCA, p1, p2, nullptr, 0, response, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    if (length == nullptr)
        return SC_OK;
    const std::uint32_t capacity = *length;
    *length = received;
    if (buffer == nullptr)
        return SC_OK;
    if (capacity < received)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, response, received);
    return SC_OK;
}

ScStatus SCCard::GetDataObject(std::uint32_t tag, std::uint8_t *buffer, std::uint32_t *length)
{
    if (tag > kMaxTag)
        return SC_E_BAD_PARAMS;
    return GetData(static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag), buffer, length);
}
