// What the applet drivers on GlobalPlatform cards share: the CPLC read from
// the card manager with its chip serial, and the applet SELECT of their
// detection.
#include "libsmartcard/sc_card_globalplatform.h"

#include "libsmartcard/sc_tlv.h"
#include "libsmartcard/sc_trace.h"

#include <cstring>

namespace {

constexpr std::uint16_t kResponseLength = 256;
constexpr std::uint32_t kCardDataSize = 128;
constexpr std::uint32_t kProprietaryTag = 0xA5;
constexpr std::uint32_t kCplcTags[2] = {0x9F6E, 0x9F7F};

}  // namespace

ScStatus SCCard_GlobalPlatform::ReadIsdCplc(std::uint8_t *buffer, std::uint32_t length)
{
    if (m_pIsdHeader == nullptr) {
        const ScStatus rv = RefreshIsdHeader();
        if (rv != SC_OK)
            return rv;
    }
    const auto deliver = [&](const std::uint8_t *value, std::uint32_t valueLength) -> ScStatus {
        if (buffer == nullptr)
            return static_cast<ScStatus>(valueLength);
        if (valueLength > length)
            return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(buffer, value, valueLength);
        return static_cast<ScStatus>(valueLength);
    };
    if (IsPresent(m_pIsdHeader)) {
        std::uint16_t found = 0;
        const std::uint8_t *value = nullptr;
        std::uint16_t proprietaryLength = 0;
        if (const std::uint8_t *proprietary = m_pIsdHeader->FindTag(kProprietaryTag, &proprietaryLength)) {
            std::size_t header = 0, valueLength = 0;
            int form = 0;
            for (std::uint32_t tag : kCplcTags) {
                const std::uint8_t *tlv =
                    berFindTlv(proprietary, proprietaryLength, tag, &header, &valueLength, &form, 0);
                if (tlv != nullptr) {
                    value = tlv + header;
                    found = static_cast<std::uint16_t>(valueLength);
                    break;
                }
            }
        } else {
            for (std::uint32_t tag : kCplcTags)
                if (value == nullptr)
                    value = m_pIsdHeader->FindTag(tag, &found);
        }
        if (value != nullptr)
            return deliver(value, found);
    }

    ScStatus rv = SelectIsd(nullptr);
    if (rv == SC_OK) {
        std::uint8_t response[kResponseLength];
        std::uint16_t received = kResponseLength;
        rv = ExchangeApdu(0x80, 0xCA, 0x9F, 0x7F, nullptr, 0, response, &received);
        if (rv == SC_OK && GetLastSw() == 0x9000) {
            std::uint32_t tag = 0;
            const std::uint8_t *value = nullptr;
            std::size_t valueLength = 0;
            const std::size_t total = berGetValue(response, received, &tag, &value, &valueLength);
            rv = total == received && tag == kCplcTags[1] ? deliver(value, static_cast<std::uint32_t>(valueLength))
                                                          : SC_E_NO_REFERENCED_DATA;
        } else if (rv == SC_OK) {
            rv = received != 0 ? deliver(response, received) : scStatusFromSw(GetLastSw());
        }
    }
    const ScStatus reselected = SelectDefaultApplication(nullptr);
    if (rv >= 0 && reselected != SC_OK && reselected != SC_E_FILE_NOT_FOUND)
        return reselected;
    return rv;
}

ScStatus SCCard_GlobalPlatform::SerialNumberFromIsdCplc(std::uint8_t *buffer, std::uint32_t length)
{
    std::uint8_t cplc[kCardDataSize];
    const ScStatus rv = ReadIsdCplc(cplc, sizeof cplc);
    if (rv < 0)
        return rv;
    return ChipSerialFromCplc(cplc, static_cast<std::uint32_t>(rv), buffer, length);
}

bool ProbeApplicationOnReader(SCReader &reader, const std::uint8_t *aid, std::uint8_t length)
{
    const bool trace = (defaultCardTraceFlags() & SC_TRACE_APDU) != 0;
    if (trace)
        scTraceCommand(reader.GetName(), 0x00, 0xA4, 0x04, 0x00, aid, length, SC_TRACE_NO_EXPECTED_LENGTH,
                       "COMMAND SENT: ");
    const ScStatus rv = reader.TransmitApdu(0x00, 0xA4, 0x04, 0x00, aid, length, nullptr, nullptr);
    if (rv != SC_OK) {
        if (trace)
            scTraceError(reader.GetName(), rv, "COMMAND RESPONSE: ");
        return false;
    }
    const std::uint16_t sw = reader.GetLastSw();
    if (trace)
        scTraceResponse(reader.GetName(), sw, nullptr, -1, "COMMAND RESPONSE: ");
    return sw == 0x9000 || (sw >> 8) == 0x61;
}
