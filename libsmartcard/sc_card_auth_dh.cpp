// Secure messaging keyed from a Diffie-Hellman exchange with the card.
#include "libsmartcard/sc_card.h"

#include "labasic/lawiped.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"

#include "libutils/src/vidid.h"

#include <memory>
#include <new>

#define SC_AUTH_ASSERT(cond, text)                                                     \
    do {                                                                               \
        if (!(cond)) ::vididAssertFailed(text, "libsmartcard/sc_card_auth", __LINE__); \
    } while (0)

namespace {

constexpr int kDefaultSscLen = 8;

// A status name for the trace.
struct StatusName {
    explicit StatusName(ScStatus rv) : text(scStatusName(rv, buffer, sizeof buffer)) {}
    char buffer[64];
    const char *text;
};

}  // namespace

ScStatus SCCard::SetupDhSecureMessagingWithNewKey(const SCDhParams &dhParams, std::uint8_t dhParamRef, int hash,
                                                  LaRbgDss32 *rbg, int level, int mode, int impl, int mac,
                                                  int macBc, int macPad, int encMode, int encBc, int encPad,
                                                  const std::uint8_t *ssc, int sscLength)
{
    if (dhParams.P.IsZero() || dhParams.G.IsZero())
        return SC_E_BAD_PARAMS;
    if (GetTraceFlags() & SC_TRACE_SECURE_CHANNEL)
        TraceMessage("SM Setup start: Generating session DH public key-pair, length: %u bits", dhParams.GetPBits());
    SCByteBuffer sessionPrivate;
    SCByteBuffer sessionPublic;
    if (!dhParams.GenerateDhKeyPair(sessionPrivate, sessionPublic, rbg))
        return SC_E_INCONSISTENT_DATA;
    return SetupDhSecureMessaging(dhParams, sessionPrivate, sessionPublic, dhParamRef, hash, level, mode, impl, mac,
                                  macBc, macPad, encMode, encBc, encPad, ssc, sscLength);
}

ScStatus SCCard::SetupDhSecureMessaging(const SCDhParams &dhParams, const SCByteBuffer &sessionPrivate,
                                        const SCByteBuffer &sessionPublic, std::uint8_t dhParamRef, int hash,
                                        int level, int mode, int impl, int mac, int macBc, int macPad, int encMode,
                                        int encBc, int encPad, const std::uint8_t *ssc, int sscLength)
{
    const bool trace = (GetTraceFlags() & SC_TRACE_SECURE_CHANNEL) != 0;
    SCDhParams params;
    params.P = dhParams.P;
    params.Q = dhParams.Q;
    params.G = dhParams.G;
    ScStatus rv = scSmResolveParams(0, GetCardType(nullptr), &level, &mode, &impl, &mac, &macBc, &macPad, &encMode,
                                    &encBc, &encPad);
    if (rv != SC_OK)
        return rv;
    const int required = hash == SC_ALGO_DEFAULT ? SC_HASH_ALGO_SHA1 : hash;
    if (trace) {
        char macName[32];
        char encName[32];
        scMacName(macName, mac, macBc, macPad);
        scCipherName(encName, encMode, encBc, encPad);
        TraceMessage("SM Setup start: Card type: %s, DH parameters reference: %2x, KDF hash algo: %s, MAC algorithm: "
                     "%s, ENC algorithm: %s",
                     GetCardName(), dhParamRef, scHashAlgoName(required), macName, encName);
        TraceMessage("SM Setup start: Required security level: %02x, mode: %02x, impl: %02x", level, mode, impl);
        TraceBytes(params.G.Data(), params.G.Size(), "SM Setup start: DH parameter G:", true);
        TraceBytes(params.P.Data(), params.P.Size(), "SM Setup start: DH parameter P:", true);
        TraceBytes(params.Q.Data(), params.Q.Size(), "SM Setup start: DH parameter Q:", true);
        TraceBytes(sessionPublic.Data(), sessionPublic.Size(), "SM Setup start: Session DH public key:", true);
    }
    if (sessionPrivate.IsZero() || sessionPublic.IsZero() || params.P.IsZero() || params.G.IsZero() ||
        params.Q.IsZero()) {
        if (trace)
            TraceMessage("SM Setup error: Bad parameters (invalid DH params or session DH key) SC_E_BAD_PARAMS.");
        return SC_E_BAD_PARAMS;
    }

    // From here on the card has no secure messaging until the new keys are in.
    CloseSecureChannel();
    rv = ImportDhPublicKey(sessionPublic, dhParamRef, required);
    if (rv < 0) {
        if (trace)
            TraceMessage("SM Setup error: Failed to import DH public key to card: %s.", StatusName(rv).text);
        return rv;
    }
    int cardHash = required;
    SCByteBuffer cardPublic;
    rv = ReadDhPublicKey(&cardPublic, dhParamRef, &cardHash);
    if (rv < 0) {
        if (trace)
            TraceMessage("SM Setup error: Failed to read DH public key from card: %s.", StatusName(rv).text);
        return rv;
    }
    const bool cardNamesNoHash = cardHash == 0 || cardHash == SC_ALGO_DEFAULT;
    if (cardHash != required && !cardNamesNoHash && hash != 0) {
        if (trace)
            TraceMessage("SM Setup error: Hash algorithms mismatch, card forces to use algo %s, which is different "
                         "from required %s: (%s).",
                         scHashAlgoName(cardHash), scHashAlgoName(required),
                         StatusName(SC_E_UNSUPPORTED_HASH_ALGO).text);
        return SC_E_UNSUPPORTED_HASH_ALGO;
    }
    if (cardPublic.IsZero()) {
        if (trace)
            TraceMessage("SM Setup error: DH public key from card is empty: %s.",
                         StatusName(SC_E_KEY_CONTAINS_NO_DATA).text);
        return SC_E_KEY_CONTAINS_NO_DATA;
    }
    SCByteBuffer z;
    if (!params.ComputeDhSharedSecret(sessionPrivate, cardPublic, z)) {
        if (trace)
            TraceMessage("SM Setup error: Failed to generate shared secret: %s.", StatusName(SC_E_CRYPT_ERROR).text);
        return SC_E_CRYPT_ERROR;
    }
    if (trace)
        TraceMessage("SM Setup start: Generated shared secret:");

    const int macKeyBytes = scMacKeyLength(mac, macBc);
    const int encKeyBytes = scBcKeyLength(encBc);
    SC_AUTH_ASSERT(macKeyBytes && macKeyBytes <= SC_MAX_SYM_KEY_LENGTH,
                   "macKeyBytes && macKeyBytes <= SC_MAX_SYM_KEY_LENGTH");
    SC_AUTH_ASSERT(encKeyBytes && encKeyBytes <= SC_MAX_SYM_KEY_LENGTH,
                   "encKeyBytes && encKeyBytes <= SC_MAX_SYM_KEY_LENGTH");
    const int kdfHash = cardNamesNoHash ? required : cardHash;
    LaWipedArray<SC_MAX_SYM_KEY_LENGTH> kMac;
    LaWipedArray<SC_MAX_SYM_KEY_LENGTH> kEnc;
    if (!scKdf(kEnc.bytes, static_cast<std::size_t>(encKeyBytes), kdfHash, z.Data(), z.Size(), 1, nullptr, 0) ||
        !scKdf(kMac.bytes, static_cast<std::size_t>(macKeyBytes), kdfHash, z.Data(), z.Size(), 2, nullptr, 0)) {
        if (trace)
            TraceMessage("SM Setup error: Failed to derive encryption key - unsupported KDF hash algo: %s.",
                         StatusName(SC_E_UNSUPPORTED_HASH_ALGO).text);
        return SC_E_UNSUPPORTED_HASH_ALGO;
    }
    if (trace) {
        TraceMessage("SM Setup start: Generated KMAC:");
        TraceMessage("SM Setup start: Generated KENC:");
    }

    if (!OpenSecureChannel(mode, impl) || GetSmCtx() == nullptr) {
        if (trace)
            TraceMessage("SM Setup error: Failed create SM context: %s.", StatusName(SC_E_NO_MEMORY).text);
        return SC_E_NO_MEMORY;
    }
    // The SSC given, or 00 .. 01.
    SCSecretBytes defaultSsc;
    const std::uint8_t *sscBytes = ssc;
    int sscBytesLen = ssc != nullptr && sscLength > 0 ? sscLength : 0;
    if (ssc == nullptr) {
        sscBytesLen = sscLength > 0 ? sscLength : kDefaultSscLen;
        defaultSsc = SCSecretBytes(nullptr, static_cast<std::uint64_t>(sscBytesLen));
        if (defaultSsc.Data() == nullptr)
            return SC_E_NO_MEMORY;
        defaultSsc.Data()[sscBytesLen - 1] = 0x01;
        sscBytes = defaultSsc.Data();
    }
    SCSmCtx *ctx = GetSmCtx();
    rv = ctx->SetIsoKeys(SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC, mac, macBc, macPad, kMac.bytes, macKeyBytes, sscBytes,
                         sscBytesLen, encMode, encBc, encPad, kEnc.bytes, encKeyBytes, nullptr, 0);
    if (rv == SC_OK) {
        try {
            auto setup = std::make_shared<SCDhSetupData>();
            setup->P = params.P;
            setup->Q = params.Q;
            setup->G = params.G;
            setup->dhParamRef = dhParamRef;
            setup->hash = kdfHash;
            ctx->SaveDhSetup(std::move(setup));
        } catch (const std::bad_alloc &) {
            rv = SC_E_NO_MEMORY;
        }
    }
    if (trace) {
        if (rv == SC_OK)
            TraceMessage("SM Setup finished: Secure Messaging context setup successfully");
        else
            TraceMessage("SM Setup error: Failed to setup SM context: %s.", StatusName(rv).text);
    }
    return rv;
}
