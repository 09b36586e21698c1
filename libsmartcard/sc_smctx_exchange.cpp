#include "libsmartcard/sc_smctx_exchange.h"

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "libsmartcard/sc_smctx.h"

namespace {

constexpr std::uint32_t WORK_BUFFER = 0x10000;
constexpr std::uint32_t MAX_RESPONSE = 0xFFFF;
constexpr std::uint16_t SW_OK = 0x9000;

bool usable(const SCSmCtx *ctx) {
    return ctx != nullptr && ctx->HasKeys() && ctx->IsActive();
}

// The expected length of a command with a response buffer of `capacity`.
std::uint32_t expectedLength(const std::uint8_t *response, const std::uint32_t *responseLen, std::uint32_t lc) {
    if (response == nullptr || responseLen == nullptr) return 0;
    return lc > 255 || *responseLen <= 256 ? *responseLen : 256;
}

// GET CHALLENGE, sent plainly; the 8 bytes become the SSC.
ScStatus takeChallenge(SCSmCtx &ctx, SCApduTransport &transport, std::uint16_t *sw) {
    SCSmCtxStateGuard plain(&ctx, 2);
    std::uint8_t challenge[256];
    std::uint32_t n = sizeof challenge;
    const ScStatus status = transport.Transmit(0x00, 0x84, 0x00, 0x00, nullptr, 0, 8, challenge, &n, sw);
    if (status != SC_OK) return status;
    if (*sw != SW_OK) return scStatusFromSw(*sw);
    if (n != 8) return SC_E_CRYPT_ERROR;
    ctx.SetSsc(challenge, 8);
    laSecureZero(challenge, sizeof challenge);
    return SC_OK;
}

}  // namespace

ScStatus scSmTransmit(SCSmCtx *ctx, SCApduTransport &transport, std::uint8_t cla, std::uint8_t ins,
                      std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint32_t lc,
                      std::uint8_t *response, std::uint32_t *responseLen, SCSmReply *reply) {
    *reply = SCSmReply{};
    std::uint32_t le = expectedLength(response, responseLen, lc);
    if (!usable(ctx))
        return transport.Transmit(cla, ins, p1, p2, data, lc, le, response, responseLen, &reply->sw);
    if (ctx->GetMode() == SC_SM_MODE_ISO && ctx->GetImpl() == 3 && ctx->GetLevel() != 0) {
        const ScStatus status = takeChallenge(*ctx, transport, &reply->sw);
        if (status != SC_OK) return status;
    }
    LaWipedArray<WORK_BUFFER> command;
    std::uint32_t commandLen = WORK_BUFFER;
    ScStatus status = ctx->ProtectCommand(&cla, &ins, &p1, &p2, &le, data, lc, command.bytes, &commandLen);
    if (status != SC_OK) return status;

    LaWipedArray<WORK_BUFFER> received;
    std::uint32_t total = WORK_BUFFER;
    status = transport.Transmit(cla, ins, p1, p2, command.bytes, commandLen, 256, received.bytes, &total, &reply->sw);
    if (status != SC_OK) return status;
    while ((reply->sw >> 8) == 0x61) {
        const std::uint32_t wanted = (reply->sw & 0xFF) != 0 ? (reply->sw & 0xFF) : 256;
        if (total + wanted > MAX_RESPONSE) break;
        std::uint32_t n = WORK_BUFFER - total;
        status = transport.Transmit(0x00, 0xC0, 0x00, 0x00, nullptr, 0, wanted, received.bytes + total, &n, &reply->sw);
        if (status != SC_OK) return status;
        if (n == 0) break;  // a card that keeps answering 61xx without data ends the chain
        total += n;
    }
    if (total == 0) {
        if (responseLen != nullptr) *responseLen = 0;
        return SC_OK;
    }
    const bool lengthQuery = response == nullptr || responseLen == nullptr || *responseLen == 0;
    std::uint32_t outLen = responseLen != nullptr ? *responseLen : 0;
    ctx->SetResponseStatusWord(reply->sw);
    status = ctx->UnprotectResponse(received.bytes, total, response, &outLen, &reply->innerSw);
    switch (status) {
    case SC_OK:
        if (responseLen != nullptr) *responseLen = outLen;
        if (reply->innerSw != 0) reply->sw = reply->innerSw;
        reply->verified = true;
        return SC_OK;
    case SC_E_INSUFFICIENT_BUFFER:
        if (responseLen != nullptr) *responseLen = outLen;
        if (!lengthQuery) return status;
        if (reply->innerSw != 0) reply->sw = reply->innerSw;
        reply->verified = true;
        return SC_OK;
    case SC_E_CRYPT_ERROR:
    case SC_E_INVALID_DATA_FORMAT:
        ctx->SetActive(false);
        return SC_E_SECURE_MESSAGING_CORRUPTED;
    default:
        return status;
    }
}
