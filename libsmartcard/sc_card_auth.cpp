// Card authentications with symmetric keys that leave a keyed
// secure-messaging context: the key exchange and the challenge-response
// authentication with key transport.
#include "libsmartcard/sc_card.h"

#include "labasic/lawiped.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_auth.h"


namespace {

constexpr std::size_t kChallengeLen = 8;
constexpr std::size_t kAuthDataLen = 40;
constexpr std::size_t kKeySeedLen = 16;
constexpr std::size_t kHostRandomLen = 24;
constexpr int kCardOnly = 0x8000;
constexpr int kMaxChallenge = 16;

// Key bytes a level agrees on beside the first block; -1 for a level
// that is refused.
int transportedKeyBytes(int level, int mac, int macBc, int encBc)
{
    switch (level) {
    case 0:
    case kCardOnly:
        return 0;
    case SC_SM_LEVEL_CMAC:
        return scMacKeyLength(mac, macBc);
    case SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC:
        return scMacKeyLength(mac, macBc) + scBcKeyLength(encBc);
    default:
        return -1;
    }
}

}  // namespace

ScStatus SCCard::AuthenticateWithKeyExchange(const std::uint8_t *hostRandom, const std::uint8_t *keySeed,
                                             std::uint8_t keyRef, bool keepActive)
{
    LaWipedArray<kChallengeLen> challenge;
    ScStatus rv = GetChallenge(challenge.bytes, kChallengeLen);
    if (rv < 0)
        return rv;
    if (static_cast<std::size_t>(rv) != kChallengeLen)
        return SC_E_INVALID_DATA_FORMAT;
    LaWipedArray<kAuthDataLen> command;
    std::size_t commandLen = kAuthDataLen;
    rv = scKeyExchangeAuthData(challenge.bytes, kChallengeLen, keySeed, kKeySeedLen, command.bytes, &commandLen,
                               hostRandom, kHostRandomLen);
    if (rv != SC_OK)
        return rv;
    LaWipedArray<kAuthDataLen> response;
    rv = MutualAuthenticate(keyRef, command.bytes, kAuthDataLen, response.bytes, kAuthDataLen);
    if (rv < 0)
        return rv;
    if (static_cast<std::size_t>(rv) != kAuthDataLen)
        return SC_E_INVALID_DATA_FORMAT;
    // The card's answer is checked before any context changes. A context of
    // another set-up goes: the new one starts unchosen (impl -1).
    {
        LaWipedArray<16> macKey, encKey;
        LaWipedArray<8> ssc;
        std::size_t macKeyLen = sizeof macKey.bytes, encKeyLen = sizeof encKey.bytes, sscLen = sizeof ssc.bytes;
        rv = scKeyExchangeCheck(response.bytes, kAuthDataLen, command.bytes, kAuthDataLen, keySeed, kKeySeedLen,
                                macKey.bytes, &macKeyLen, encKey.bytes, &encKeyLen, ssc.bytes, &sscLen);
        if (rv != SC_OK)
            return rv;
    }
    CloseSecureChannel();
    if (!OpenSecureChannel(SC_SM_MODE_ISO_KEYEXCHANGE, SCSmCtx::impl_default) || GetSmCtx() == nullptr)
        return SC_E_NO_MEMORY;
    SCSmCtx *ctx = GetSmCtx();
    rv = ctx->SetKeyExchangeKeys(response.bytes, kAuthDataLen, command.bytes, kAuthDataLen, keySeed, kKeySeedLen);
    ctx->SetStaticMacOrBaseKey(keySeed, kKeySeedLen);
    ctx->SetKeyId(keyRef);
    ctx->SetCardData(challenge.bytes, kChallengeLen);
    if (!keepActive)
        ctx->SetActive(false);
    return rv;
}

ScStatus SCCard::AuthenticateWithSymmetricKey(std::uint8_t keyRef, int bc, const std::uint8_t *hostData,
                                              int hostDataLength, const std::uint8_t *key, int keyLength, int level,
                                              int mode, int impl, int mac, int macBc, int macPad, int encMode,
                                              int encBc, int encPad)
{
    ScStatus rv = scSmResolveParams(0, GetCardType(nullptr), &level, &mode, &impl, &mac, &macBc, &macPad, &encMode,
                                    &encBc, &encPad);
    if (rv != SC_OK)
        return rv;
    if (bc == SC_ALGO_DEFAULT)
        bc = SC_BC_ALGO_3DES112;
    const int n = scBcBlockSize(bc);
    const int transported = transportedKeyBytes(level, mac, macBc, encBc);
    if (transported < 0 || n == 0 || n > kMaxChallenge)
        return SC_E_BAD_PARAMS;
    const int total = n + transported;

    LaWipedArray<kMaxChallenge> challenge;
    rv = GetChallenge(challenge.bytes, static_cast<std::uint32_t>(n));
    if (rv < 0)
        return rv;
    if (rv != n)
        return SC_E_INVALID_DATA_FORMAT;
    SCSecretBytes cryptogram(nullptr, static_cast<std::uint64_t>(total));
    SCSecretBytes response(nullptr, static_cast<std::uint64_t>(total));
    if (cryptogram.Data() == nullptr || response.Data() == nullptr)
        return SC_E_NO_MEMORY;
    int cryptogramLen = total;
    rv = scSymAuthCryptogram(bc, key, keyLength, challenge.bytes, n, hostData, hostDataLength, cryptogram.Data(),
                             &cryptogramLen);
    if (rv != SC_OK)
        return rv;
    const std::uint32_t sent = static_cast<std::uint32_t>(cryptogramLen);

    if (level == kCardOnly) {
        rv = InternalAuthenticate(keyRef, cryptogram.Data(), sent, response.Data(), static_cast<std::uint32_t>(total));
        if (rv < 0)
            return rv;
        if (rv != total)
            return SC_E_INVALID_DATA_FORMAT;
        return scSymAuthCheck(bc, key, keyLength, response.Data(), total, cryptogram.Data(), cryptogramLen, nullptr, 0,
                              nullptr, 0, nullptr, 0, true);
    }
    if (level == 0) {
        CloseSecureChannel();
        rv = ExternalAuthenticate(keyRef, cryptogram.Data(), sent);
        if (rv < 0)
            return rv;
        if (OpenSecureChannel(SC_SM_MODE_ISO, 0) && GetSmCtx() != nullptr) {
            GetSmCtx()->SetStaticMacOrBaseKey(key, keyLength);
            GetSmCtx()->SetKeyId(keyRef);
            GetSmCtx()->SetActive(false);
        }
        return SC_OK;
    }
    if (impl == 3) {
        // The static key is the MAC and the encryption key; each command
        // takes a fresh card challenge as its SSC.
        rv = ExternalAuthenticate(keyRef, cryptogram.Data(), sent);
        if (rv < 0)
            return rv;
        if (!OpenSecureChannel(SC_SM_MODE_ISO, 3) || GetSmCtx() == nullptr)
            return SC_E_BAD_PARAMS;
        rv = GetSmCtx()->SetIsoKeys(level, mac, macBc, macPad, key, keyLength, nullptr, 0, encMode, encBc, encPad, key,
                                    keyLength, nullptr, 0);
    } else {
        rv = MutualAuthenticate(keyRef, cryptogram.Data(), sent, response.Data(), static_cast<std::uint32_t>(total));
        if (rv < 0)
            return rv;
        if (rv != total)
            return SC_E_INVALID_DATA_FORMAT;
        if (!OpenSecureChannel(SC_SM_MODE_ISO, impl) || GetSmCtx() == nullptr)
            return SC_E_BAD_PARAMS;
        rv = GetSmCtx()->SetSymmetricAuthKeys(level, response.Data(), total, cryptogram.Data(), cryptogramLen, key,
                                              keyLength, bc, mac, macBc, macPad, encMode, encBc, encPad, true);
    }
    GetSmCtx()->SetStaticMacOrBaseKey(key, keyLength);
    GetSmCtx()->SetKeyId(keyRef);
    return rv;
}
