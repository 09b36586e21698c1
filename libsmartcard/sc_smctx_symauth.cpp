// Challenge-response authentication with key transport in one cipher: the
// host cryptogram, the check of the card's answer and the context it keys.
#include "libsmartcard/sc_smctx_auth.h"

#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_assert.h"

#include "labasic/lasecure.h"

#include <cstring>

namespace {

// Counts as success only when the cipher reports exactly `len` bytes, so an error result and a
// short result are both refused. No IV is handed over, and without padding the output is as long
// as the input.
bool cbcDecrypt(int bc, const std::uint8_t *key, int keyLen, const std::uint8_t *in, int len, std::uint8_t *out)
{
    return scDecrypt(SC_ENC_ALGO_CBC, bc, SC_PAD_ALGO_NOPAD, key, keyLen, nullptr, 0, in, len, out, len) == len;
}

// Zero and negative identifiers both count as "no algorithm chosen"; the automatic level choice in
// SetSymmetricAuthKeys rests on this.
bool given(int algorithm)
{
    return algorithm > 0;
}

}  // namespace

// The plaintext is one leading block followed by the host data, where the leading block is the
// challenge XORed with each host data block. XORing all plaintext blocks therefore gives the
// challenge back. With 8-byte blocks and 32 bytes of host data the cryptogram is 40 bytes.
ScStatus scSymAuthCryptogram(int bc, const std::uint8_t *key, int keyLen, const std::uint8_t *challenge,
                             int challengeLen, const std::uint8_t *hostData, int hostDataLen, std::uint8_t *out,
                             int *outLen)
{
    SC_SM_ASSERT(outLen != nullptr, "outLen");
    if (challengeLen < 0 || hostDataLen < 0 || (hostDataLen > 0 && hostData == nullptr))
        return SC_E_BAD_PARAMS;
    // The cryptogram is as long as challenge and host data together.
    const int needed = challengeLen + hostDataLen;
    // This test comes before the checks of the pointers and the block size, so a caller may pass a
    // zero `*outLen` and a null `out` just to learn the size.
    if (*outLen < needed) {
        *outLen = needed;
        return SC_E_INSUFFICIENT_BUFFER;
    }
    const int n = scBcBlockSize(bc);
    if (n == 0 || challenge == nullptr || challengeLen != n || hostDataLen % n != 0 || out == nullptr)
        return SC_E_BAD_PARAMS;
    SCSecretBytes plain(nullptr, static_cast<std::uint64_t>(needed));
    std::uint8_t *x = plain.Data();
    if (x == nullptr)
        return SC_E_NO_MEMORY;
    std::memcpy(x, challenge, static_cast<std::size_t>(n));
    for (int at = 0; at < hostDataLen; at += n)
        scXor(x, hostData + at, x, static_cast<std::size_t>(n));
    if (hostDataLen > 0)
        std::memcpy(x + n, hostData, static_cast<std::size_t>(hostDataLen));
    // `*outLen` still holds the caller's capacity here; it is replaced by the real length only
    // after the encryption has succeeded.
    const int produced = scEncrypt(SC_ENC_ALGO_CBC, bc, SC_PAD_ALGO_NOPAD, key, keyLen, nullptr, 0, x, needed, out,
                                   *outLen);
    if (produced != needed)
        return SC_E_BAD_PARAMS;
    *outLen = produced;
    return SC_OK;
}

// Decrypts both messages, requires the XOR of all card blocks to equal the first host block, and
// only then derives keys. The outputs are written after the match, so a failed check leaves them
// untouched.
ScStatus scSymAuthCheck(int bc, const std::uint8_t *key, int keyLen, const std::uint8_t *response, int responseLen,
                        const std::uint8_t *hostCryptogram, int hostLen, std::uint8_t *firstBlockOut,
                        int firstBlockLen, std::uint8_t *macKeyOut, int macKeyLen, std::uint8_t *encKeyOut,
                        int encKeyLen, bool hostIsPlain)
{
    const int n = scBcBlockSize(bc);
    if (response == nullptr || hostCryptogram == nullptr || responseLen <= 0 || responseLen != hostLen || n == 0 ||
        responseLen < n)
        return SC_E_BAD_PARAMS;
    // A null key pointer means the key is not wanted, and its length argument is then ignored.
    const int macBytes = macKeyOut != nullptr ? macKeyLen : 0;
    const int encBytes = encKeyOut != nullptr ? encKeyLen : 0;
    if (macBytes < 0 || encBytes < 0)
        return SC_E_BAD_PARAMS;
    // Asking for the first block also demands an exact length: with n = 8 and two 16-byte keys the
    // response must be 40 bytes. Without it, a longer response is accepted.
    if (firstBlockOut != nullptr && (firstBlockLen != n || responseLen != n + macBytes + encBytes))
        return SC_E_BAD_PARAMS;
    // Transported keys lie inside the response.
    if (n + macBytes + encBytes > responseLen)
        return SC_E_BAD_PARAMS;

    SCSecretBytes host(nullptr, static_cast<std::uint64_t>(hostLen));
    SCSecretBytes card(nullptr, static_cast<std::uint64_t>(responseLen));
    std::uint8_t *h = host.Data();
    std::uint8_t *d = card.Data();
    if (h == nullptr || d == nullptr)
        return SC_E_NO_MEMORY;
    if (hostIsPlain)
        std::memcpy(h, hostCryptogram, static_cast<std::size_t>(hostLen));
    else if (!cbcDecrypt(bc, key, keyLen, hostCryptogram, hostLen, h))
        return SC_E_CRYPT_ERROR;
    if (!cbcDecrypt(bc, key, keyLen, response, responseLen, d))
        return SC_E_CRYPT_ERROR;
    // Holds a single cipher block, so `n` may be at most 16 here.
    std::uint8_t folded[16] = {};
    for (int at = 0; at < responseLen; at += n)
        scXor(folded, d + at, folded, static_cast<std::size_t>(n));
    // The comparison takes the same time wherever the bytes differ, so timing does not show how
    // much of the block was right.
    const bool matches = laConstTimeEqual(folded, h, static_cast<std::size_t>(n));
    if (matches && firstBlockOut != nullptr)
        std::memcpy(firstBlockOut, folded, static_cast<std::size_t>(n));
    // Wiped before the result is acted on, so that the success path and the mismatch path both
    // clear it.
    laSecureZero(folded, sizeof folded);
    if (!matches)
        return SC_E_CRYPT_ERROR;
    // Each key is the XOR of the host's and the card's bytes at the same offset, so both sides
    // contribute. With n = 8 and 16-byte keys, the MAC key comes from bytes 8 to 23 and the
    // encryption key from bytes 24 to 39.
    if (macBytes > 0)
        scXor(h + n, d + n, macKeyOut, static_cast<std::size_t>(macBytes));
    if (encBytes > 0)
        scXor(h + n + macBytes, d + n + macBytes, encKeyOut, static_cast<std::size_t>(encBytes));
    return SC_OK;
}

ScStatus SCSmCtx::SetSymmetricAuthKeys(int newLevel, const std::uint8_t *response, int responseLen,
                                       const std::uint8_t *hostCryptogram, int hostLen, const std::uint8_t *key,
                                       int keyLen, int bc, int mac, int macBc, int macPad, int encMode, int encBc,
                                       int encPad, bool hostIsPlain)
{
    // A level of -1 is worked out from the algorithms: 3 with MAC and encryption, 1 with MAC
    // alone, otherwise 0. Encryption given without a MAC therefore ends at 0.
    if (newLevel == -1)
        newLevel = given(mac) && given(macBc) ? (given(encMode) && given(encBc) ? 3 : 1) : 0;
    int macKeyLen = 0;
    int encKeyLen = 0;
    switch (newLevel) {
    case 0:
        break;
    case SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC:
        encKeyLen = scBcKeyLength(encBc);
        // The encrypting level needs a MAC key as well, so it goes on to the next case.
        [[fallthrough]];
    case SC_SM_LEVEL_CMAC:
        macKeyLen = scMacKeyLength(mac, macBc);
        break;
    default:
        return SC_E_BAD_PARAMS;
    }
    const int n = scBcBlockSize(bc);
    if (n == 0)
        return SC_E_BAD_PARAMS;
    // One buffer holds the first block, the MAC key and the encryption key in that order. It has
    // to live until SetKeys returns, because the pointers passed there lead into it.
    SCSecretBytes work(nullptr, static_cast<std::uint64_t>(n + macKeyLen + encKeyLen));
    std::uint8_t *firstBlock = work.Data();
    if (firstBlock == nullptr)
        return SC_E_NO_MEMORY;
    std::uint8_t *macKey = firstBlock + n;
    std::uint8_t *encKey = macKey + macKeyLen;
    // Passing `firstBlock` switches on the exact length test, so the response must hold one block
    // plus the keys of this level and nothing more.
    const ScStatus rv = scSymAuthCheck(bc, key, keyLen, response, responseLen, hostCryptogram, hostLen, firstBlock, n,
                                       macKey, macKeyLen, encKey, encKeyLen, hostIsPlain);
    if (rv != SC_OK)
        return rv;
    // Reached only after the card's answer has been verified; every earlier return leaves the
    // context as it was.
    return SetKeys(newLevel, mac, macBc, macPad, macKey, macKeyLen, nullptr, 0, firstBlock, n, encMode, encBc, encPad,
                   encKey, encKeyLen, nullptr, 0, SC_ENC_ALGO_NONE, SC_BC_ALGO_NONE, SC_PAD_ALGO_NONE, nullptr, 0,
                   nullptr, 0);
}
