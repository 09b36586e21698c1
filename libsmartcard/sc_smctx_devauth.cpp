// The device-authentication answer of a secure-messaging profile and the
// session keys derived from it.
#include "libsmartcard/sc_smctx_auth.h"

#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg.h"

#include "labasic/lasecure.h"

#include <cstring>

namespace {

constexpr int kSerialLen = 8;
constexpr int kKeyLen = 32;

// An output that is null or empty counts as success, so the chain of calls goes on to the next key
// when the caller skips one.
bool derive(std::uint8_t *out, int len, int hash, const std::uint8_t *seed, std::uint32_t counter)
{
    return out == nullptr || len <= 0 ||
           scKdf(out, static_cast<std::size_t>(len), hash, seed, kKeyLen, counter, nullptr, 0);
}

}  // namespace

// The MAC over the encrypted part is checked before decryption, and the echoed challenges before
// any output is written. Outputs count only with SC_OK, since the SSC and a first key may be in
// place when a later derivation fails.
ScStatus scDevAuthCheck(int profileId, const std::uint8_t *encKey, int encKeyLen, const std::uint8_t *macKey,
                        int macKeyLen, const std::uint8_t *response, int responseLen, const std::uint8_t *hostPlain,
                        int hostPlainLen, std::uint8_t *sscOut, int sscLen, std::uint8_t *encOut, int encLen,
                        std::uint8_t *macOut, int macLen, std::uint8_t *mac2Out, int mac2Len)
{
    if (response == nullptr || hostPlain == nullptr || responseLen <= 0 || hostPlainLen <= 0)
        return SC_E_BAD_PARAMS;
    const int cipher = scSmProfileEncAlgo(profileId);
    const int hash = scSmProfileHashAlgo(profileId);
    const int mac = scSmProfileMacAlgo(profileId);
    if (cipher == 0 || hash == 0 || mac == 0)
        return SC_E_BAD_PARAMS;
    const int v = scBcBlockSize(cipher);
    // A length of 0 leaves the SSC out; otherwise it is exactly one block, which the two half
    // copies below rely on.
    if (v == 0 || responseLen < v || (sscLen != 0 && sscLen != v))
        return SC_E_BAD_PARAMS;
    // The host's plain data answers the encrypted part of the response.
    const int encryptedLen = responseLen - v;
    if (hostPlainLen != encryptedLen)
        return SC_E_BAD_PARAMS;

    std::uint8_t computed[64] = {};
    // Without a MAC key the encryption key takes its place; the same test picks pointer and length
    // so that they stay a pair.
    const std::uint8_t *key = macKey != nullptr && macKeyLen > 0 ? macKey : encKey;
    const int keyLen = macKey != nullptr && macKeyLen > 0 ? macKeyLen : encKeyLen;
    const int macBytes = scMac(mac, scSmProfileMacBcAlgo(profileId), SC_PAD_ALGO_GUARD, key, keyLen, nullptr, 0,
                               response, encryptedLen, computed, sizeof computed);
    const bool macMatches = macBytes >= v && laConstTimeEqual(computed, response + encryptedLen,
                                                              static_cast<std::size_t>(v));
    laSecureZero(computed, sizeof computed);
    if (!macMatches)
        return SC_E_CRYPT_ERROR;
    // A 16-byte block gives 32 + 16 + 32 = 80 encrypted bytes, 96 with the MAC; an 8-byte block
    // gives 64 and 72. The offsets below depend on this length.
    if (encryptedLen != 2 * v + 2 * kSerialLen + kKeyLen)
        return SC_E_BAD_PARAMS;
    // Card: RND.ICC SN.ICC RND.IFD SN.IFD K.ICC; host: RND.IFD SN.IFD RND.ICC SN.ICC K.IFD.
    SCSecretBytes card(nullptr, static_cast<std::uint64_t>(encryptedLen));
    std::uint8_t *d = card.Data();
    if (d == nullptr)
        return SC_E_NO_MEMORY;
    if (scDecrypt(SC_ENC_ALGO_CBC, cipher, SC_PAD_ALGO_NOPAD, encKey, encKeyLen, nullptr, 0, response, encryptedLen, d,
                  encryptedLen) != encryptedLen)
        return SC_E_CRYPT_ERROR;
    const std::size_t half = static_cast<std::size_t>(v + kSerialLen);
    // Each side puts its own challenge and serial number first, so the halves are compared
    // crosswise. A match ties the answer to the challenges of this exchange.
    if (!laConstTimeEqual(d, hostPlain + half, half) || !laConstTimeEqual(d + half, hostPlain, half))
        return SC_E_CRYPT_ERROR;

    if (sscOut != nullptr && sscLen > 0) {
        // With v = 16, bytes 8 to 15 of RND.ICC fill the first half of the SSC and bytes 8 to 15
        // of RND.IFD the second.
        const std::size_t part = static_cast<std::size_t>(v / 2);
        std::memset(sscOut, 0, static_cast<std::size_t>(sscLen));
        std::memcpy(sscOut, d + v - part, part);
        std::memcpy(sscOut + sscLen / 2, d + half + v - part, part);
    }
    std::uint8_t seed[kKeyLen];
    // Both sides contribute 32 bytes, so neither fixes the seed alone.
    scXor(hostPlain + 2 * half, d + 2 * half, seed, kKeyLen);
    // Counter 1 separates the encryption key from the MAC keys, which share counter 2.
    const bool derived = derive(encOut, encLen, hash, seed, 1) && derive(macOut, macLen, hash, seed, 2) &&
                         derive(mac2Out, mac2Len, hash, seed, 2);
    laSecureZero(seed, sizeof seed);
    return derived ? SC_OK : SC_E_BAD_PARAMS;
}
