// The GlobalPlatform card-management commands of SCCard_GlobalPlatform:
// GET DATA, DELETE, INSTALL and SET STATUS.
#include "libsmartcard/sc_card_globalplatform.h"

#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kClaGp = 0x80;
constexpr std::uint8_t kInsDelete = 0xE4;
constexpr std::uint8_t kInsInstall = 0xE6;
constexpr std::uint8_t kInsGetData = 0xCA;
constexpr std::uint8_t kInsSetStatus = 0xF0;
constexpr std::uint8_t kInstallForInstallAndSelectable = 0x0C;
constexpr std::uint16_t kResponseLength = 256;
constexpr std::uint32_t kMaxBlock = 255;
constexpr std::uint32_t kMinBlock = 32;
constexpr std::uint8_t kMinAid = 5;
constexpr std::uint8_t kMaxAid = 16;

// Writes the INSTALL data into a buffer sized beforehand.
class InstallData {
public:
    explicit InstallData(std::uint8_t *out) : m_out(out) {}

    void byte(std::uint8_t b) { m_out[m_length++] = b; }
    void bytes(const std::uint8_t *data, std::size_t length)
    {
        if (length != 0)
            std::memcpy(m_out + m_length, data, length);
        m_length += length;
    }
    // A one-byte length and the bytes.
    void field(const std::uint8_t *data, std::uint8_t length)
    {
        byte(length);
        bytes(data, length);
    }
    // A BER length (1 byte below 128, else 81 xx or 82 xx xx) and the bytes.
    void berField(const std::uint8_t *data, std::uint16_t length)
    {
        if (length >= 0x100) {
            byte(0x82);
            byte(static_cast<std::uint8_t>(length >> 8));
        } else if (length >= 0x80) {
            byte(0x81);
        }
        byte(static_cast<std::uint8_t>(length));
        bytes(data, length);
    }
    std::size_t length() const { return m_length; }

    static std::size_t berFieldSize(std::uint16_t length)
    {
        return length + (length >= 0x100 ? 3u : length >= 0x80 ? 2u : 1u);
    }

private:
    std::uint8_t *m_out;
    std::size_t m_length = 0;
};

bool validAidLength(std::uint8_t length)
{
    return length >= kMinAid && length <= kMaxAid;
}

} // namespace

ScStatus SCCard_GlobalPlatform::GetData(std::uint16_t tag, std::uint8_t *buffer, std::uint32_t length)
{
    SCCardTransaction transaction(GetConnectedReader(), true);
    std::uint8_t internal[kResponseLength];
    const bool direct = buffer != nullptr && length >= kResponseLength;
    std::uint8_t *response = direct ? buffer : internal;
    const std::uint8_t p1 = static_cast<std::uint8_t>(tag >> 8), p2 = static_cast<std::uint8_t>(tag);

    std::uint16_t received = kResponseLength;
    ScStatus rv = ExchangeApdu(kClaGp, kInsGetData, p1, p2, nullptr, 0, response, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() == 0x9000) {
        if (buffer == nullptr)
            return received;
        if (received > length)
            return SC_E_INSUFFICIENT_BUFFER;
        if (!direct)
            std::memcpy(buffer, internal, received);
        return received;
    }
    if (GetLastSw() != 0x6E00)
        return scStatusFromSw(GetLastSw());

    // The interindustry class answers with the bare value.
    received = kResponseLength;
    rv = ExchangeApdu(0x00, kInsGetData, p1, p2, nullptr, 0, internal, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    const std::uint32_t wrapped = static_cast<std::uint32_t>(berTlvSize(tag, received));
    if (buffer == nullptr)
        return static_cast<ScStatus>(wrapped);
    if (wrapped == 0 || wrapped > length)
        return SC_E_INSUFFICIENT_BUFFER;
    return static_cast<ScStatus>(berEncodeTlv(tag, internal, received, buffer, length));
}

std::uint32_t SCCard_GlobalPlatform::blockSize()
{
    const SCReader *reader = GetConnectedReader();
    const std::uint32_t limit = reader != nullptr ? std::min(reader->GetMaxCommandLength(), kMaxBlock) : kMaxBlock;
    std::uint32_t block = limit;
    if (IsSecureMessagingActive()) {
        SCSmCtx *ctx = GetSmCtx();
        const std::uint32_t expansion = ctx->GetResponseOverhead(kResponseLength);
        block = limit > expansion ? limit - expansion : 0;
        // The protected block must fit one short command as well.
        while (block > kMinBlock && block + ctx->GetCommandOverhead(block, 0) > limit)
            --block;
    }
    return std::max(block, kMinBlock);
}

ScStatus SCCard_GlobalPlatform::sendInBlocks(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, bool chained,
                                            const std::uint8_t *data, std::uint32_t length)
{
    if (data == nullptr)
        length = 0;
    const std::uint32_t block = blockSize();
    SCCardTransaction transaction(GetConnectedReader(), length > block);
    std::uint32_t sent = 0;
    do {
        const std::uint32_t part = std::min(block, length - sent);
        const bool more = sent + part < length;
        const std::uint8_t p1Block = chained ? (more ? 0x01 : 0x00) : p1;
        std::uint8_t response[kResponseLength];
        std::uint16_t received = kResponseLength;
        const ScStatus rv = ExchangeApdu(kClaGp, ins, p1Block, p2, part != 0 ? data + sent : nullptr,
                                         static_cast<std::uint16_t>(part), response, &received);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() != 0x9000)
            return scStatusFromSw(GetLastSw());
        sent += part;
    } while (sent < length);
    return SC_OK;
}

ScStatus SCCard_GlobalPlatform::DeleteObject(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length)
{
    return sendInBlocks(kInsDelete, 0x00, p2, true, data, length);
}

ScStatus SCCard_GlobalPlatform::DeleteApplication(const std::uint8_t *aid, std::uint8_t length)
{
    if (aid == nullptr)
        length = 0;
    std::uint8_t tlv[2 + 255];
    const std::size_t size = berEncodeTlv(0x4F, aid, length, tlv, sizeof tlv);
    if (size == 0)
        return SC_E_BAD_PARAMS;
    return DeleteObject(0x00, tlv, static_cast<std::uint32_t>(size));
}

ScStatus SCCard_GlobalPlatform::SendInstall(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                                           std::uint32_t length)
{
    return sendInBlocks(kInsInstall, p1, p2, false, data, length);
}

ScStatus SCCard_GlobalPlatform::InstallApplication(const std::uint8_t *elfAid, std::uint8_t elfLength,
                                                  const std::uint8_t *moduleAid, std::uint8_t moduleLength,
                                                  const std::uint8_t *appAid, std::uint8_t appLength,
                                                  std::int32_t privileges, const std::uint8_t *params,
                                                  std::uint16_t paramsLength, const std::uint8_t *token,
                                                  std::uint16_t tokenLength, bool combined)
{
    if (elfAid == nullptr)
        elfLength = 0;
    if (moduleAid == nullptr)
        moduleLength = 0;
    if (token == nullptr)
        tokenLength = 0;
    if (appAid == nullptr || !validAidLength(appLength) || (elfAid != nullptr && !validAidLength(elfLength)) ||
        (moduleAid != nullptr && !validAidLength(moduleLength)) || params == nullptr || paramsLength < 2)
        return SC_E_BAD_PARAMS;

    // The install parameters may carry a key: the buffer wipes itself.
    const std::size_t size = 1 + elfLength + 1 + moduleLength + 1 + appLength + (privileges >= 0 ? 2 : 4) +
                             InstallData::berFieldSize(paramsLength) + InstallData::berFieldSize(tokenLength);
    SCSecretBytes buffer;
    if (buffer.Resize(size, false) == nullptr)
        return SC_E_NO_MEMORY;
    InstallData data(buffer.Data());
    data.field(elfAid, elfLength);
    data.field(moduleAid, moduleLength);
    data.field(appAid, appLength);
    if (privileges >= 0) {
        data.byte(0x01);
        data.byte(static_cast<std::uint8_t>(privileges));
    } else {
        const std::uint32_t bits = static_cast<std::uint32_t>(privileges);
        data.byte(0x03);
        data.byte(static_cast<std::uint8_t>(bits));
        data.byte(static_cast<std::uint8_t>(bits >> 8));
        data.byte(static_cast<std::uint8_t>(bits >> 16));
    }
    data.berField(params, paramsLength);
    data.berField(token, tokenLength);
    return SendInstall(kInstallForInstallAndSelectable, combined ? 0x03 : 0x00, buffer.Data(),
                       static_cast<std::uint32_t>(data.length()));
}

ScStatus SCCard_GlobalPlatform::SetStatus(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                                         std::uint8_t length)
{
    return SendCommand(kClaGp, kInsSetStatus, p1, p2, data, data != nullptr ? length : 0);
}
