// The 40-byte key-exchange authentication: key derivation, the host's data,
// the check of the card's answer and the context it keys.
#include "libsmartcard/sc_smctx_auth.h"

#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_assert.h"

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "lasym/lades.h"

#include <cstring>
#include <utility>

namespace {

// 32 bytes of cipher text followed by the 8-byte MAC over them.
constexpr std::size_t kAuthDataLen = 40;
constexpr std::size_t kEncryptedLen = 32;
constexpr std::size_t kMacLen = 8;
constexpr std::size_t kChallengeLen = 8;
constexpr std::size_t kSeedLen = 16;
// 8 bytes of RND.IFD, then 16 bytes of K.IFD.
constexpr std::size_t kHostRandomLen = 24;
constexpr std::size_t kSessionKeyLen = 16;
constexpr std::size_t kSscLen = 8;
constexpr std::size_t kEncKeyLen = 24;
constexpr std::size_t kMacKeyLen = 16;

// The retail MAC (DES, GuardPad) of a key exchange over `data`.
bool retailMac(const std::uint8_t *macKey, const std::uint8_t *data, std::size_t len, std::uint8_t *out)
{
    return scMac(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, macKey, kMacKeyLen, nullptr, 0, data,
                 static_cast<int>(len), out, kMacLen) == static_cast<int>(kMacLen);
}

// Works on exactly 32 bytes, four DES blocks, so no padding is needed and the output is as long as
// the input.
bool tdesCbc(bool encrypting, const std::uint8_t *key, const std::uint8_t *in, std::uint8_t *out)
{
    const int n = encrypting ? scEncrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES, SC_PAD_ALGO_NOPAD, key, kEncKeyLen,
                                         nullptr, 0, in, kEncryptedLen, out, kEncryptedLen)
                             : scDecrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES, SC_PAD_ALGO_NOPAD, key, kEncKeyLen,
                                         nullptr, 0, in, kEncryptedLen, out, kEncryptedLen);
    return n == static_cast<int>(kEncryptedLen);
}

}  // namespace

// Expands a seed into an encryption and a MAC key. It serves twice: on the long-term key seed to
// protect the 40-byte messages, and on the combined seed to make the session keys.
ScStatus scKeyExchangeDeriveKeys(const std::uint8_t *seed, std::size_t seedLen, std::uint8_t *encOut,
                                 std::size_t encLen, std::uint8_t *macOut, std::size_t macLen)
{
    // Just the lengths that the order tables below can fill; 32 bytes, for example, is accepted
    // for the MAC key but not for the encryption key.
    SC_SM_ASSERT(encLen == 16 || encLen == 24, "keyENCLen % 8 == 0 && keyENCLen >= 16");
    SC_SM_ASSERT(macLen == 16 || macLen == 24 || macLen == 32 || macLen == 48,
                 "keyMACLen % 8 == 0 && keyMACLen >= 16");
    SC_SM_ASSERT(encOut != nullptr && macOut != nullptr, "keyENC && keyMAC");
    LaWipedArray<32> k;
    // The same seed goes through the KDF with counter 1 for the first 16 bytes and 2 for the last
    // 16, which keeps the two keys distinct.
    if (!scKdf(k.bytes, 16, SC_HASH_ALGO_SHA1, seed, seedLen, 1, nullptr, 0) ||
        !scKdf(k.bytes + 16, 16, SC_HASH_ALGO_SHA1, seed, seedLen, 2, nullptr, 0))
        return SC_E_CRYPT_ERROR;
    // Parity is set on all four halves before they are copied, so repeated halves stay identical
    // in the outputs.
    laDesSetOddParity(k.bytes, 4);
    // Halves of 8 bytes: K1 K2 encrypt, K3 K4 authenticate.
    static constexpr int kEncOrder[] = {0, 1, 0};
    static constexpr int kMacOrder24[] = {2, 3, 2};
    static constexpr int kMacOrder32[] = {2, 3, 2, 3};
    static constexpr int kMacOrder48[] = {2, 3, 2, 2, 3, 2};
    // A 16-byte key takes the first two entries of the 24-byte order, K3 K4; 24 bytes give K3 K4
    // K3, and 48 bytes give that twice.
    const int *macOrder = macLen == 48 ? kMacOrder48 : macLen == 32 ? kMacOrder32 : kMacOrder24;
    for (std::size_t i = 0; i < encLen / 8; ++i)
        std::memcpy(encOut + 8 * i, k.bytes + 8 * kEncOrder[i], 8);
    for (std::size_t i = 0; i < macLen / 8; ++i)
        std::memcpy(macOut + 8 * i, k.bytes + 8 * macOrder[i], 8);
    return SC_OK;
}

// Builds the host's 40 bytes, which the caller must keep: scKeyExchangeCheck decrypts them again
// to recover the random values. `randomData` must be fresh for each exchange, and bytes past the
// first 24 are not used.
ScStatus scKeyExchangeAuthData(const std::uint8_t *cardChallenge, std::size_t cardChallengeLen,
                               const std::uint8_t *keySeed, std::size_t keySeedLen, std::uint8_t *out,
                               std::size_t *outLen, const std::uint8_t *randomData, std::size_t randomDataLen)
{
    SC_SM_ASSERT(cardChallengeLen == kChallengeLen, "icc_randLen == 8");
    SC_SM_ASSERT(cardChallenge != nullptr, "icc_rand != NULL");
    SC_SM_ASSERT(keySeedLen == kSeedLen, "keyLen == 16");
    SC_SM_ASSERT(keySeed != nullptr, "key != NULL");
    SC_SM_ASSERT(randomData != nullptr, "randomData");
    SC_SM_ASSERT(randomDataLen >= kHostRandomLen, "randDataLen >= 24");
    SC_SM_ASSERT(outLen != nullptr, "outLen");
    // Read before `*outLen` is overwritten with the length needed, which the caller gets on a null
    // or short `out` as well.
    const std::size_t capacity = *outLen;
    *outLen = kAuthDataLen;
    if (out == nullptr)
        return SC_OK;
    if (capacity < kAuthDataLen)
        return SC_E_INSUFFICIENT_BUFFER;
    LaWipedArray<kEncKeyLen> kEnc;
    LaWipedArray<kMacKeyLen> kMac;
    ScStatus rv = scKeyExchangeDeriveKeys(keySeed, keySeedLen, kEnc.bytes, kEncKeyLen, kMac.bytes, kMacKeyLen);
    if (rv != SC_OK)
        return rv;
    // S = RND.IFD || RND.ICC || K.IFD.
    LaWipedArray<kEncryptedLen> s;
    std::memcpy(s.bytes, randomData, 8);
    std::memcpy(s.bytes + 8, cardChallenge, kChallengeLen);
    // K.IFD is the host's share of the session seed; the card's share arrives in its answer.
    std::memcpy(s.bytes + 16, randomData + 8, 16);
    // The MAC is taken over the cipher text, so `out` must be encrypted first. On failure the
    // whole 40 bytes are cleared and no half-built message remains.
    if (!tdesCbc(true, kEnc.bytes, s.bytes, out) || !retailMac(kMac.bytes, out, kEncryptedLen, out + kEncryptedLen)) {
        laSecureZero(out, kAuthDataLen);
        return SC_E_CRYPT_ERROR;
    }
    return SC_OK;
}

// Checks the card's answer in a fixed order: MAC, decryption, comparison of both challenges, and
// only then the session keys. `hostData` must be the output of scKeyExchangeAuthData for the same
// `keySeed`, or the challenges will not match.
ScStatus scKeyExchangeCheck(const std::uint8_t *cardResponse, std::size_t cardResponseLen,
                            const std::uint8_t *hostData, std::size_t hostDataLen, const std::uint8_t *keySeed,
                            std::size_t keySeedLen, std::uint8_t *macKeyOut, std::size_t *macKeyLen,
                            std::uint8_t *encKeyOut, std::size_t *encKeyLen, std::uint8_t *sscOut,
                            std::size_t *sscLen)
{
    SC_SM_ASSERT(cardResponseLen == kAuthDataLen, "icc_authDataLen == 40");
    SC_SM_ASSERT(cardResponse != nullptr, "icc_authData != NULL");
    SC_SM_ASSERT(keySeedLen == kSeedLen, "keyLen == 16");
    SC_SM_ASSERT(keySeed != nullptr, "key != NULL");
    SC_SM_ASSERT(hostDataLen == kAuthDataLen, "ifd_authDataLen == 40");
    SC_SM_ASSERT(hostData != nullptr, "ifd_authData != NULL");
    // The three outputs are given together or left out together; a mix is a caller's error.
    const bool allOutputs = macKeyOut != nullptr && encKeyOut != nullptr && sscOut != nullptr;
    SC_SM_ASSERT(allOutputs || (macKeyOut == nullptr && encKeyOut == nullptr && sscOut == nullptr),
                 "!keyCC && !keyCG && !counter");
    SC_SM_ASSERT(!allOutputs || (macKeyLen != nullptr && encKeyLen != nullptr && sscLen != nullptr),
                 "keyCCLen && keyCGLen && counterLen");
    // Must be worked out before the loop below, which replaces the capacities with the lengths
    // needed: 16, 16 and 8.
    const bool roomy = allOutputs && *macKeyLen >= kSessionKeyLen && *encKeyLen >= kSessionKeyLen &&
                       *sscLen >= kSscLen;
    for (auto [length, value] : {std::pair{macKeyLen, kSessionKeyLen}, {encKeyLen, kSessionKeyLen}, {sscLen, kSscLen}})
        if (length != nullptr)
            *length = value;
    // A pure length query. SC_OK from here says nothing about the card's answer, which has not
    // been looked at yet.
    if (!allOutputs)
        return SC_OK;
    if (!roomy)
        return SC_E_INSUFFICIENT_BUFFER;

    LaWipedArray<kEncKeyLen> kEnc;
    LaWipedArray<kMacKeyLen> kMac;
    ScStatus rv = scKeyExchangeDeriveKeys(keySeed, keySeedLen, kEnc.bytes, kEncKeyLen, kMac.bytes, kMacKeyLen);
    if (rv != SC_OK)
        return rv;
    LaWipedArray<kMacLen> mac;
    // Checked before anything is decrypted, and compared in constant time so that the duration
    // does not tell how many bytes agree.
    if (!retailMac(kMac.bytes, cardResponse, kEncryptedLen, mac.bytes) ||
        !laConstTimeEqual(mac.bytes, cardResponse + kEncryptedLen, kMacLen))
        return SC_E_CRYPT_ERROR;
    // Card: RND.ICC || RND.IFD || K.ICC; host: RND.IFD || RND.ICC || K.IFD.
    LaWipedArray<kEncryptedLen> card;
    LaWipedArray<kEncryptedLen> host;
    if (!tdesCbc(false, kEnc.bytes, cardResponse, card.bytes) || !tdesCbc(false, kEnc.bytes, hostData, host.bytes))
        return SC_E_CRYPT_ERROR;
    // The two sides send the challenges in opposite order, hence the crossed offsets. A mismatch
    // under a valid MAC has its own status, which separates an answer to another exchange from a
    // wrong key.
    if (!laConstTimeEqual(card.bytes, host.bytes + 8, 8) || !laConstTimeEqual(card.bytes + 8, host.bytes, 8))
        return SC_E_INVALID_DATA_VALUE;
    LaWipedArray<kSeedLen> seed;
    // K.IFD xor K.ICC, the last 16 bytes of each plain text, so both sides contribute to the
    // session keys.
    scXor(host.bytes + 16, card.bytes + 16, seed.bytes, kSeedLen);
    rv = scKeyExchangeDeriveKeys(seed.bytes, kSeedLen, encKeyOut, kSessionKeyLen, macKeyOut, kSessionKeyLen);
    if (rv != SC_OK)
        return rv;
    // The counter starts as the last 4 bytes of RND.ICC followed by the last 4 of RND.IFD: 00..07
    // and 10..17 give 04 05 06 07 14 15 16 17.
    std::memcpy(sscOut, card.bytes + 4, 4);
    std::memcpy(sscOut + 4, card.bytes + 12, 4);
    return SC_OK;
}

// Keys the context from a finished exchange. SetKeys is reached only when the check succeeds, so a
// refused answer leaves the current keys in place.
ScStatus SCSmCtx::SetKeyExchangeKeys(const std::uint8_t *cardResponse, std::size_t cardResponseLen,
                                     const std::uint8_t *hostData, std::size_t hostDataLen,
                                     const std::uint8_t *keySeed, std::size_t keySeedLen)
{
    // Far more than the 16, 16 and 8 bytes needed, which is why a short buffer is asserted to be
    // impossible below.
    constexpr std::size_t kArea = 1024;
    LaWipedArray<kArea> macKey;
    LaWipedArray<kArea> encKey;
    LaWipedArray<kArea> counter;
    std::size_t macKeyLen = kArea, encKeyLen = kArea, counterLen = kArea;
    const ScStatus rv = scKeyExchangeCheck(cardResponse, cardResponseLen, hostData, hostDataLen, keySeed, keySeedLen,
                                           macKey.bytes, &macKeyLen, encKey.bytes, &encKeyLen, counter.bytes,
                                           &counterLen);
    SC_SM_ASSERT(rv != SC_E_INSUFFICIENT_BUFFER, "rv != SC_E_INSUFFICIENT_BUFFER");
    if (rv != SC_OK)
        return rv;
    // The session encryption key has 16 bytes, hence two-key 3DES here, while the exchange itself
    // uses the 24-byte form K1 K2 K1.
    return SetKeys(SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD,
                   macKey.bytes, static_cast<int>(macKeyLen), nullptr, 0, counter.bytes, static_cast<int>(counterLen),
                   SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, encKey.bytes, static_cast<int>(encKeyLen),
                   nullptr, 0, SC_ENC_ALGO_NONE, SC_BC_ALGO_NONE, SC_PAD_ALGO_NONE, nullptr, 0, nullptr, 0);
}
