// The APDU exchanges of SCCard: plain with length correction, under secure
// messaging, and the main exchange that re-establishes a lost channel.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_smctx.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr std::uint16_t kSwOk = 0x9000;
constexpr std::uint32_t kTraceAnyApdu = SC_TRACE_APDU | SC_TRACE_SM;

constexpr const char *kSent = "COMMAND SENT: ";
constexpr const char *kResponse = "COMMAND RESPONSE: ";
constexpr const char *kSentCorrected = "COMMAND SENT (LE corrected): ";
constexpr const char *kResponseCorrected = "COMMAND RESPONSE (LE corrected): ";
constexpr const char *kReaderTooSmall =
    "COMMAND RESPONSE (LE corrected): Reader does not support receiving so many data (max: %d)!!!";
constexpr const char *kSmSent = "SM active!! COMMAND SENT: ";
constexpr const char *kSmResponse = "SM active!! COMMAND RESPONSE: ";
constexpr const char *kSmProtectFailed = "SM active!! Failed to protect command with SM: ";
constexpr const char *kSmUnprotectFailed =
    "SM active!! Failed to unprotect SM response, disabling Secure Messaging: ";
constexpr const char *kSmLost = "SM active!! SM status is consifered lost, Re-Setup SM again";
constexpr const char *kSmReestablishFailed = "SM active!! Failed to Re-Setup SM: ";

bool keyedAndActive(const SCSmCtx *ctx)
{
    return ctx != nullptr && ctx->HasKeys() && ctx->IsActive();
}

// The GlobalPlatform channels do not wrap responses.
bool wrapsResponses(const SCSmCtx &ctx)
{
    const int mode = ctx.GetMode();
    return mode != SC_SM_MODE_SCP01 && mode != SC_SM_MODE_SCP02 && mode != SC_SM_MODE_SCP10;
}

// The implementation that takes a fresh challenge as SSC before each command.
bool takesChallenge(const SCSmCtx &ctx)
{
    return ctx.GetMode() == SC_SM_MODE_ISO && ctx.GetImpl() == 3 && ctx.GetLevel() != 0;
}

std::uint16_t clampLength(std::uint32_t length)
{
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(length, 0xFFFF));
}

}  // namespace

bool SCCard::tracesPlainApdus() const
{
    return (m_traceFlags & SC_TRACE_APDU) != 0 || ((m_traceFlags & SC_TRACE_SM) != 0 && !IsSecureMessagingActive());
}

ScStatus SCCard::readerExchange(bool trace, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                                std::uint16_t *length, const char *sentPrefix, const char *responsePrefix)
{
    std::uint16_t *wanted = response != nullptr ? length : nullptr;
    if (trace)
        TraceCommand(cla, ins, p1, p2, data, lc, wanted != nullptr ? *wanted : SC_TRACE_NO_EXPECTED_LENGTH,
                     sentPrefix);
    m_lastSw = 0;
    std::uint32_t received = wanted != nullptr ? *wanted : 0;
    const ScStatus rv = m_pConnectedReader->TransmitApdu(cla, ins, p1, p2, data, lc, response,
                                                         wanted != nullptr ? &received : nullptr);
    if (length != nullptr)
        *length = wanted != nullptr && (rv == SC_OK || rv == SC_E_INSUFFICIENT_BUFFER) ? clampLength(received) : 0;
    if (rv != SC_OK) {
        if (m_traceFlags & kTraceAnyApdu)
            TraceError(rv, responsePrefix);
        return rv;
    }
    m_lastSw = m_pConnectedReader->GetLastSw();
    if (trace)
        TraceResponse(m_lastSw, response, wanted != nullptr ? *wanted : -1, responsePrefix);
    return SC_OK;
}

ScStatus SCCard::TransmitApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                              const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                              std::uint16_t *length)
{
    if (m_pConnectedReader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    SCCardTransaction transaction(*this, true);
    const bool trace = tracesPlainApdus();
    const std::uint16_t expected = length != nullptr ? *length : 0;
    ScStatus rv = readerExchange(trace, cla, ins, p1, p2, data, lc, response, length, kSent, kResponse);
    if (rv != SC_OK || (m_lastSw >> 8) != 0x6C || length == nullptr)
        return rv;
    const std::uint16_t corrected = m_lastSw & 0xFF;
    if (expected < corrected)
        return SC_OK;
    const std::uint32_t readerMax = m_pConnectedReader->GetMaxResponseLength();
    if (readerMax < corrected) {
        if (trace) {
            char prefix[160];
            std::snprintf(prefix, sizeof prefix, kReaderTooSmall, static_cast<int>(readerMax));
            TraceError(SC_E_TOO_MUCH_DATA, prefix);
        }
        return SC_E_TOO_MUCH_DATA;
    }
    // 6C00: the command goes again without Le.
    *length = corrected;
    rv = readerExchange(trace, cla, ins, p1, p2, lc != 0 ? data : nullptr, lc, corrected != 0 ? response : nullptr,
                        length, kSentCorrected, kResponseCorrected);
    return rv;
}

ScStatus SCCard::Transmit(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                          const std::uint8_t *data, std::uint32_t lc, std::uint32_t le, std::uint8_t *response,
                          std::uint32_t *responseLen, std::uint16_t *sw)
{
    if (lc > 0xFFFF)
        return SC_E_TOO_MUCH_DATA;
    const bool protectedCommand = keyedAndActive(m_smCtx.get());
    if (protectedCommand)
        m_smSend.protectedSent = true;
    std::uint16_t length = 0;
    const bool expectsData = response != nullptr && responseLen != nullptr && le != 0;
    if (expectsData)
        length = clampLength(std::min(le, *responseLen));
    const ScStatus rv = TransmitApdu(cla, ins, p1, p2, data, static_cast<std::uint16_t>(lc),
                                     expectsData ? response : nullptr, expectsData ? &length : nullptr);
    if (responseLen != nullptr)
        *responseLen = length;
    *sw = m_lastSw;
    if (!protectedCommand && ins == 0x84 && rv == SC_OK && m_lastSw == kSwOk && length == 8)
        m_smSend.challengeTaken = true;
    return rv;
}

ScStatus SCCard::TransmitApduSm(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                                std::uint16_t *length)
{
    VIDID_ASSERT(m_pConnectedReader);
    SCCardTransaction transaction(*this, true);
    SCSmCtx *ctx = m_smCtx.get();
    m_smSend = SmSendLog{};
    if (!keyedAndActive(ctx))
        return TransmitApdu(cla, ins, p1, p2, data, lc, response, length);

    m_innerSw = 0;
    const bool trace = (m_traceFlags & SC_TRACE_SM) != 0;
    const bool hasResponse = response != nullptr && length != nullptr;
    if (trace) {
        const int expected = !hasResponse ? SC_TRACE_NO_EXPECTED_LENGTH : (lc > 255 || *length <= 256 ? *length : 256);
        TraceCommand(cla, ins, p1, p2, data, lc, expected, kSmSent);
    }
    const bool challenge = takesChallenge(*ctx);

    // A protected command keeps the secrets of its plain form out of the trace
    // even where its new class byte no longer shows them.
    const std::uint8_t header[4] = {cla, ins, p1, p2};
    std::optional<SCCardSecretTrace> secret;
    if (IsSensitiveCommand(header, sizeof header))
        secret.emplace(*this);
    std::uint32_t received = length != nullptr ? *length : 0;
    SCSmReply reply;
    const ScStatus rv = scSmTransmit(ctx, *this, cla, ins, p1, p2, data, lc, response,
                                     length != nullptr ? &received : nullptr, &reply);
    secret.reset();

    m_lastSw = reply.sw;
    m_innerSw = reply.innerSw;
    m_smSend.verified = reply.verified;
    if (length != nullptr)
        *length = clampLength(received);
    if (rv == SC_E_SECURE_MESSAGING_CORRUPTED) {
        if (trace)
            TraceError(rv, kSmUnprotectFailed);
        return rv;
    }
    if (rv != SC_OK) {
        const bool protectFailed = !m_smSend.protectedSent && (!challenge || m_smSend.challengeTaken);
        if (trace && protectFailed)
            TraceError(rv, kSmProtectFailed);
        return rv;
    }
    if (trace)
        TraceResponse(m_lastSw, response, length != nullptr ? *length : -1, kSmResponse);
    return SC_OK;
}

ScStatus SCCard::ExchangeApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                              const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                              std::uint16_t *length)
{
    if (m_pConnectedReader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    SCCardTransaction transaction(*this, true);
    if (!keyedAndActive(m_smCtx.get()))
        return TransmitApdu(cla, ins, p1, p2, data, lc, response, length);

    const bool trace = (m_traceFlags & SC_TRACE_SM) != 0;
    const std::uint16_t capacity = length != nullptr ? *length : 0;
    ScStatus rv = SC_OK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCSmCtx *ctx = m_smCtx.get();
        if (ctx == nullptr)
            break;
        if (ctx->IsActive() && ctx->IsLost()) {
            if (trace)
                TraceMessage("%s", kSmLost);
            rv = ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
            if (rv != SC_OK) {
                if (trace)
                    TraceError(rv, kSmReestablishFailed);
                return rv;
            }
            ctx = m_smCtx.get();
            if (ctx != nullptr) {
                ctx->SetActive(true);
                ctx->SetLost(false);
            }
        }
        if (length != nullptr)
            *length = capacity;
        rv = TransmitApduSm(cla, ins, p1, p2, data, lc, response, length);
        ctx = m_smCtx.get();
        if (ctx == nullptr)
            return rv;
        if (rv == SC_E_SECURE_CHANNEL_CLOSED && ctx->IsActive()) {
            ctx->SetLost(true);
            continue;
        }
        if (rv != SC_OK)
            return rv;
        const bool lost = m_lastSw == 0x6987 || m_lastSw == 0x6988 || (m_innerSw == 0 && wrapsResponses(*ctx));
        if (!ctx->IsActive() || !lost)
            break;
        ctx->SetLost(true);
    }
    // A success that the context requires to arrive protected and that came
    // plain is never taken as one.
    SCSmCtx *ctx = m_smCtx.get();
    if (rv == SC_OK && m_lastSw == kSwOk && !m_smSend.verified && ctx != nullptr && ctx->RequiresProtectedResponse()) {
        ctx->SetActive(false);
        if (trace)
            TraceError(SC_E_SECURE_MESSAGING_CORRUPTED, kSmUnprotectFailed);
        return SC_E_SECURE_MESSAGING_CORRUPTED;
    }
    return rv;
}
