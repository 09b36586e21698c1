// GlobalPlatform SCP01 and SCP02 key derivation and cryptograms.
#include "libsmartcard/sc_smctx_gpsetup.h"

#include <cstring>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx_assert.h"

namespace {

constexpr int kKey = 16;
constexpr int kBlock = 8;

bool ecb3Des(const std::uint8_t *key, const std::uint8_t *data16, std::uint8_t *out16)
{
    return scEncrypt(SC_ENC_ALGO_ECB, SC_BC_ALGO_3DES112, SC_PAD_ALGO_NONE, key, kKey, nullptr, 0, data16, kKey,
                     out16, kKey) == kKey;
}

// Full triple-DES CBC-MAC with 80 00 .. padding and a zero ICV.
bool cbcMac3Des(const std::uint8_t *key, const std::uint8_t *data, int length, std::uint8_t *out8)
{
    return scMac(SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, key, kKey, nullptr, 0, data, length, out8,
                 kBlock) == kBlock;
}

bool retailMac(const std::uint8_t *key, const std::uint8_t *data, int length, std::uint8_t *out8)
{
    return scMac(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, key, kKey, nullptr, 0, data, length, out8,
                 kBlock) == kBlock;
}

// A cryptogram over the concatenation of three parts.
bool cryptogram(const std::uint8_t *sEnc, const std::uint8_t *a, int aLength, const std::uint8_t *b, int bLength,
                const std::uint8_t *c, int cLength, std::uint8_t *out8)
{
    LaWipedArray<32> input;
    std::memcpy(input.bytes, a, aLength);
    std::memcpy(input.bytes + aLength, b, bLength);
    if (cLength != 0)
        std::memcpy(input.bytes + aLength + bLength, c, cLength);
    return cbcMac3Des(sEnc, input.bytes, aLength + bLength + cLength, out8);
}

// The MAC input of EXTERNAL AUTHENTICATE: its header with Lc, then the host cryptogram.
void externalAuthenticateInput(std::uint8_t cla, int level, std::uint8_t lc, const std::uint8_t *hostCryptogram,
                               std::uint8_t *out13)
{
    const std::uint8_t header[5] = {cla, 0x82, static_cast<std::uint8_t>(level), 0x00, lc};
    std::memcpy(out13, header, sizeof header);
    std::memcpy(out13 + sizeof header, hostCryptogram, kBlock);
}

} // namespace

SCGpSession::~SCGpSession()
{
    laSecureZero(this, sizeof *this);
}

bool scGpDiversifyKey(int method, const std::uint8_t *kdd, int keyId, const std::uint8_t *masterKey,
                      std::uint8_t *out16)
{
    if (kdd == nullptr || masterKey == nullptr || out16 == nullptr)
        return false;
    const std::uint8_t id = static_cast<std::uint8_t>(keyId);
    LaWipedArray<32> data;
    std::uint8_t *d = data.bytes;
    if (method == SC_GP_DIVERSIFY_EMV_CPS11) {
        std::memcpy(d, kdd + 4, 6);
        d[6] = 0xF0;
        d[7] = id;
        std::memcpy(d + 8, kdd + 4, 6);
        d[14] = 0x0F;
        d[15] = id;
    } else if (method == SC_GP_DIVERSIFY_VISA2) {
        std::memcpy(d, kdd, 2);
        std::memcpy(d + 2, kdd + 4, 4);
        d[6] = 0xF0;
        d[7] = id;
        std::memcpy(d + 8, kdd, 2);
        std::memcpy(d + 10, kdd + 4, 4);
        d[14] = 0x0F;
        d[15] = id;
    } else {
        return false;
    }
    return ecb3Des(masterKey, d, out16);
}

bool scGpDiversifyKeySet(int method, const std::uint8_t *kdd, const std::uint8_t *macOrBaseKey,
                         const std::uint8_t *encKey, const std::uint8_t *dek, std::uint8_t *outMac,
                         std::uint8_t *outEnc, std::uint8_t *outDek)
{
    return scGpDiversifyKey(method, kdd, SC_GP_KEY_ENC, encKey != nullptr ? encKey : macOrBaseKey, outEnc) &&
           scGpDiversifyKey(method, kdd, SC_GP_KEY_MAC, macOrBaseKey, outMac) &&
           scGpDiversifyKey(method, kdd, SC_GP_KEY_DEK, dek != nullptr ? dek : macOrBaseKey, outDek);
}

bool scGpScp01SessionKey(const std::uint8_t *cardChallenge, const std::uint8_t *hostChallenge,
                         const std::uint8_t *staticKey, std::uint8_t *out16)
{
    LaWipedArray<32> data;
    std::memcpy(data.bytes, cardChallenge + 4, 4);
    std::memcpy(data.bytes + 4, hostChallenge, 4);
    std::memcpy(data.bytes + 8, cardChallenge, 4);
    std::memcpy(data.bytes + 12, hostChallenge + 4, 4);
    return ecb3Des(staticKey, data.bytes, out16);
}

bool scGpScp01CardCryptogram(const std::uint8_t *sEnc, const std::uint8_t *cardChallenge,
                             const std::uint8_t *hostChallenge, std::uint8_t *out8)
{
    return cryptogram(sEnc, hostChallenge, kBlock, cardChallenge, kBlock, nullptr, 0, out8);
}

bool scGpScp01HostCryptogram(const std::uint8_t *sEnc, const std::uint8_t *cardChallenge,
                             const std::uint8_t *hostChallenge, std::uint8_t *out8)
{
    return cryptogram(sEnc, cardChallenge, kBlock, hostChallenge, kBlock, nullptr, 0, out8);
}

void scGpScp02SessionKey(const std::uint8_t *constant, const std::uint8_t *sequenceCounter,
                         const std::uint8_t *staticKey, std::uint8_t *out16)
{
    LaWipedArray<32> derivation;
    std::uint8_t *derivationData = derivation.bytes;
    std::memcpy(derivationData, constant, 2);
    std::memcpy(derivationData + 2, sequenceCounter, 2);
    std::uint8_t *sessionKey = out16;
    SC_SM_ASSERT(16 == scEncrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_NONE, staticKey, 16, nullptr, 0,
                                 derivationData, 16, sessionKey, 16),
                 "16 == scEncrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_NONE, staticKey, 16, NULL, 0, "
                 "derivationData, 16, sessionKey, 16)");
}

bool scGpScp02CardCryptogram(const std::uint8_t *sEnc, const std::uint8_t *sequenceCounter,
                             const std::uint8_t *cardChallenge6, const std::uint8_t *hostChallenge,
                             std::uint8_t *out8)
{
    return cryptogram(sEnc, hostChallenge, kBlock, sequenceCounter, 2, cardChallenge6, 6, out8);
}

bool scGpScp02HostCryptogram(const std::uint8_t *sEnc, const std::uint8_t *sequenceCounter,
                             const std::uint8_t *cardChallenge6, const std::uint8_t *hostChallenge,
                             std::uint8_t *out8)
{
    return cryptogram(sEnc, sequenceCounter, 2, cardChallenge6, 6, hostChallenge, kBlock, out8);
}

ScStatus scGpScp01Authenticate(const std::uint8_t *initUpdateResponse, const std::uint8_t *hostChallenge,
                               const std::uint8_t *staticEncKey, const std::uint8_t *staticMacKey, int level,
                               SCGpSession *session)
{
    SC_SM_ASSERT(staticEncKey, "staticEncKey");
    SC_SM_ASSERT(staticMacKey, "staticMacKey");
    const std::uint8_t *cardChallenge = initUpdateResponse + 12;
    const std::uint8_t *cardCryptogram = initUpdateResponse + 20;
    LaWipedArray<32> expected;
    if (!scGpScp01SessionKey(cardChallenge, hostChallenge, staticEncKey, session->encKey) ||
        !scGpScp01SessionKey(cardChallenge, hostChallenge, staticMacKey, session->macKey) ||
        !scGpScp01CardCryptogram(session->encKey, cardChallenge, hostChallenge, expected.bytes) ||
        !laConstTimeEqual(expected.bytes, cardCryptogram, kBlock))
        return SC_E_CRYPT_ERROR;
    LaWipedArray<32> input;
    if (!scGpScp01HostCryptogram(session->encKey, cardChallenge, hostChallenge, session->hostCryptogram))
        return SC_E_CRYPT_ERROR;
    externalAuthenticateInput(0x84, level, 0x10, session->hostCryptogram, input.bytes);
    return cbcMac3Des(session->macKey, input.bytes, 13, session->cMac) ? SC_OK : SC_E_CRYPT_ERROR;
}

ScStatus scGpScp02Authenticate(const std::uint8_t *initUpdateResponse, const std::uint8_t *hostChallenge,
                               const std::uint8_t *staticMacOrBaseKey, const std::uint8_t *staticEncKey,
                               const std::uint8_t *staticDek, int level, int impl, SCGpSession *session)
{
    SC_SM_ASSERT(staticMacOrBaseKey, "staticMacOrBaseKey");
    static constexpr std::uint8_t kCMac[2] = {0x01, 0x01}, kRMac[2] = {0x01, 0x02}, kEnc[2] = {0x01, 0x82},
                                  kDek[2] = {0x01, 0x81};
    const bool threeKeys = (impl & 0x01) != 0;
    const std::uint8_t *encSource = threeKeys && staticEncKey != nullptr ? staticEncKey : staticMacOrBaseKey;
    const std::uint8_t *dekSource = threeKeys && staticDek != nullptr ? staticDek : staticMacOrBaseKey;
    const std::uint8_t *counter = initUpdateResponse + 12;
    const std::uint8_t *cardChallenge = initUpdateResponse + 14;
    const std::uint8_t *cardCryptogram = initUpdateResponse + 20;
    scGpScp02SessionKey(kCMac, counter, staticMacOrBaseKey, session->macKey);
    scGpScp02SessionKey(kRMac, counter, staticMacOrBaseKey, session->rMacKey);
    scGpScp02SessionKey(kEnc, counter, encSource, session->encKey);
    scGpScp02SessionKey(kDek, counter, dekSource, session->dekKey);
    LaWipedArray<32> expected;
    if (!scGpScp02CardCryptogram(session->encKey, counter, cardChallenge, hostChallenge, expected.bytes) ||
        !laConstTimeEqual(expected.bytes, cardCryptogram, kBlock))
        return SC_E_CRYPT_ERROR;
    if (!scGpScp02HostCryptogram(session->encKey, counter, cardChallenge, hostChallenge, session->hostCryptogram))
        return SC_E_CRYPT_ERROR;
    // Option 0x02: the C-MAC over the command as it was before protection.
    const bool onPlain = (impl & 0x02) != 0;
    LaWipedArray<32> input;
    externalAuthenticateInput(onPlain ? 0x80 : 0x84, level, onPlain ? 0x08 : 0x10, session->hostCryptogram,
                              input.bytes);
    return retailMac(session->macKey, input.bytes, 13, session->cMac) ? SC_OK : SC_E_CRYPT_ERROR;
}
