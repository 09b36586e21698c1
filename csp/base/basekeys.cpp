// Session keys, plaintext blobs and the two key wraps of the base provider.

#include "csp/base/basekeys.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "lahash/lasha1.h"
#include "lasym/laaeswrap.h"
#include "lasym/lades.h"
#include "lasym/latdes.h"

namespace orvalis::basecsp {

using namespace platform;

namespace {

// Creates session keys and converts them to and from two blob forms, plaintext and wrapped. Both
// start with a BLOBHEADER and a DWORD, which is the key length in a plaintext blob and the
// wrapping key's algorithm in a wrapped one. The wrapping key's algorithm selects the triple-DES
// or the AES key wrap, and writing and reading make the same choice. Functions that return a DWORD
// give 0 or an NTE_ code, and the readers change the output key only once the input has passed
// their checks. Nothing here locks, so callers must keep a key from changing during a call.
constexpr std::size_t kHeader = sizeof(BLOBHEADER);
// The second pass's initial value of the triple-DES key wrap.
constexpr BYTE kWrapIv[8] = {0x4a, 0xdd, 0xa2, 0x2c, 0x79, 0xe8, 0x21, 0x05};

// Decides two things for a key being wrapped: whether its parity is adjusted, and whether the
// triple-DES wrap goes without a length octet.
bool isDesFamily(ALG_ID alg) { return alg == CALG_DES || alg == CALG_3DES || alg == CALG_3DES_112; }
bool isAes(ALG_ID alg) {
    return alg == CALG_AES_128 || alg == CALG_AES_192 || alg == CALG_AES_256 || alg == CALG_AES;
}

// Writes little-endian whatever the host's byte order: 0x6610 becomes 10 66 00 00. The vector must
// already reach to `at` + 4.
void putDword(std::vector<BYTE> &out, std::size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD getDword(const BYTE *in) {
    // The top octet is cast before the shift because a value of 0x80 or more would overflow a
    // signed int.
    return in[0] | in[1] << 8 | in[2] << 16 | static_cast<DWORD>(in[3]) << 24;
}

// The first 8 octets of SHA-1 of `data`.
void keyChecksum(const BYTE *data, std::size_t length, BYTE out[8]) {
    LaSha1 sha1;
    sha1.hash(data, static_cast<unsigned>(length));
    BYTE digest[20];
    sha1.getHash(sizeof digest, digest);
    std::memcpy(out, digest, 8);
    // The digest is derived from key material, so all 20 octets are wiped, not just the 8 handed
    // out.
    laSecureZero(digest, sizeof digest);
}

// CBC over whole blocks of triple DES in place.
void tripleDesCbc(LaTdes &cipher, bool encrypt, const BYTE iv[8], BYTE *data, std::size_t length) {
    // The cipher works on this copy, so the caller's IV, kWrapIv included, stays as it was. The
    // length must be a multiple of 8, as only whole blocks are counted.
    BYTE chain[8];
    std::memcpy(chain, iv, sizeof chain);
    if (encrypt)
        cipher._cbcEncryptBlocks(chain, data, data, length / 8);
    else
        cipher._cbcDecryptBlocks(chain, data, data, length / 8);
}

// The 24-octet triple-DES key of a wrapping key; empty when it is none.
bool tripleDesKek(const SessionKey &key, BYTE out[24]) {
    if (key.alg == CALG_3DES && key.bytes.size() == 24) {
        std::memcpy(out, key.bytes.data(), 24);
        return true;
    }
    if (key.alg == CALG_3DES_112 && key.bytes.size() == 16) {
        // A two-key triple-DES key is K1 and K2; the full form is K1, K2, K1, so octets 0 to 7 are
        // repeated as octets 16 to 23.
        std::memcpy(out, key.bytes.data(), 16);
        std::memcpy(out + 16, key.bytes.data(), 8);
        return true;
    }
    // Not a triple-DES key: `out` is unwritten and the callers go on to try AES.
    return false;
}

// The key to wrap as it goes into the wrap: DES-family keys with odd parity.
void wrapInput(const SessionKey &key, LaWipedBytes &input) {
    // Parity is set on a copy, so the session key itself keeps its octets. This happens for the
    // AES wrap as well.
    input = key.bytes;
    if (isDesFamily(key.alg)) laDesSetOddParity(input.data(), static_cast<unsigned>(input.size() / 8));
}

}  // namespace

bool fillRandom(BYTE *out, std::size_t length) {
    for (std::size_t filled = 0; filled < length;) {
        // getrandom may deliver fewer octets than asked or be interrupted by a signal, hence the
        // loop and the retry on EINTR. A length of 0 returns true without touching `out`.
        const ssize_t got = getrandom(out + filled, length - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

SessionKey &SessionKey::operator=(const SessionKey &other) {
    // Assigning a key to itself must not reach clear(), which would wipe the source. Otherwise the
    // old octets are wiped before the new ones replace them.
    if (this != &other) {
        clear();
        alg = other.alg;
        bytes = other.bytes;
        exportable = other.exportable;
    }
    return *this;
}

SessionKey::~SessionKey() { clear(); }

// Touches only the octets; `alg` and `exportable` keep their values, so callers that refill a key
// set `alg` themselves.
void SessionKey::clear() {
    laSecureWipe(bytes);
}

// Wider than what generateSessionKey accepts: RC4 and plain CALG_AES keys can be imported but not
// generated.
bool isSessionKeyAlg(ALG_ID alg) {
    return isDesFamily(alg) || isAes(alg) || alg == CALG_RC2 || alg == CALG_RC4;
}

// The length is in octets with parity bits counted, so DES needs 8. RC2 and RC4 take 5 to 16
// octets, that is 40 to 128 bits.
bool isSessionKeyLength(ALG_ID alg, std::size_t length) {
    switch (alg) {
        case CALG_DES: return length == 8;
        case CALG_3DES_112: return length == 16;
        case CALG_3DES: return length == 24;
        case CALG_RC2:
        case CALG_RC4: return length >= 5 && length <= 16;
        case CALG_AES_128: return length == 16;
        case CALG_AES_192: return length == 24;
        case CALG_AES_256: return length == 32;
        case CALG_AES: return length == 16 || length == 24 || length == 32;
        default: return false;
    }
}

DWORD generateSessionKey(ALG_ID alg, DWORD bits, SessionKey &key) {
    std::size_t length = 0;
    switch (alg) {
        // DES sizes are accepted with or without parity bits: 56 and 64 both give 8 octets. A
        // `length` of 0 marks a size the algorithm does not have.
        case CALG_DES: length = bits == 0 || bits == 56 || bits == 64 ? 8 : 0; break;
        case CALG_3DES_112: length = bits == 0 || bits == 112 || bits == 128 ? 16 : 0; break;
        case CALG_3DES: length = bits == 0 || bits == 168 || bits == 192 ? 24 : 0; break;
        // Any whole number of octets from 40 to 128 bits: 40 gives 5, while 44 is no multiple of 8
        // and is refused.
        case CALG_RC2: length = bits == 0 ? 16 : bits % 8 == 0 && bits >= 40 && bits <= 128 ? bits / 8 : 0; break;
        case CALG_AES_128: length = bits == 0 || bits == 128 ? 16 : 0; break;
        case CALG_AES_192: length = bits == 0 || bits == 192 ? 24 : 0; break;
        case CALG_AES_256: length = bits == 0 || bits == 256 ? 32 : 0; break;
        default: return NTE_BAD_ALGID;
    }
    if (!length) return NTE_BAD_FLAGS;
    key.clear();
    key.alg = alg;
    key.bytes.resize(length);
    // Only DES-family keys can go round again, when the draw is a weak key. Parity is set before
    // that test, so it judges the key in its final form.
    for (;;) {
        if (!fillRandom(key.bytes.data(), length)) {
            key.clear();
            return NTE_FAIL;
        }
        if (!isDesFamily(alg)) break;
        laDesSetOddParity(key.bytes.data(), static_cast<unsigned>(length / 8));
        if (!laDesIsWeakKey(key.bytes.data(), static_cast<unsigned>(length / 8))) break;
    }
    return 0;
}

DWORD readPlaintextKeyBlob(const BYTE *blob, std::size_t length, SessionKey &key) {
    if (!blob || length < kHeader + 4) return NTE_BAD_DATA;
    if (blob[0] != PLAINTEXTKEYBLOB) return NTE_BAD_TYPE;
    if (blob[1] != CUR_BLOB_VERSION) return NTE_BAD_VER;
    const ALG_ID alg = getDword(blob + 4);
    if (!isSessionKeyAlg(alg)) return NTE_BAD_ALGID;
    const DWORD size = getDword(blob + kHeader);
    // The length must match exactly, with no octets left over: an AES-128 blob has 8 + 4 + 16 = 28
    // octets and a size field of 16. The earlier minimum check keeps the subtraction from
    // wrapping.
    if (size != length - kHeader - 4 || !isSessionKeyLength(alg, size)) return NTE_BAD_DATA;
    key.clear();
    key.alg = alg;
    key.bytes.assign(blob + kHeader + 4, blob + length);
    return 0;
}

std::vector<BYTE> writePlaintextKeyBlob(const SessionKey &key) {
    // Starts zero-filled, which leaves the header's two reserved octets 0. The result holds the
    // key in the clear, and wiping it is up to the caller.
    std::vector<BYTE> blob(kHeader + 4 + key.bytes.size());
    blob[0] = PLAINTEXTKEYBLOB;
    blob[1] = CUR_BLOB_VERSION;
    putDword(blob, 4, key.alg);
    putDword(blob, kHeader, static_cast<DWORD>(key.bytes.size()));
    std::copy(key.bytes.begin(), key.bytes.end(), blob.begin() + kHeader + 4);
    return blob;
}

DWORD tripleDesKeyWrap(const BYTE *kek, const std::vector<BYTE> &key, const BYTE iv[8], bool lengthOctet,
                       std::vector<BYTE> &wrapped) {
    // 255 is the most a single length octet can state. Without that octet there is no padding
    // either, so the key must fill whole 8-octet blocks.
    if (key.empty() || key.size() > 255 || (!lengthOctet && key.size() % 8)) return NTE_BAD_KEY;
    // IV, then the key (after its length octet, padded), then its checksum.
    const std::size_t body = lengthOctet ? (key.size() + 1 + 7) / 8 * 8 : key.size();
    LaWipedBytes temp(8 + body + 8);
    std::memcpy(temp.data(), iv, 8);
    BYTE *cek = temp.data() + 8;
    if (lengthOctet) {
        cek[0] = static_cast<BYTE>(key.size());
        std::copy(key.begin(), key.end(), cek + 1);
        if (!fillRandom(cek + 1 + key.size(), body - 1 - key.size())) return NTE_FAIL;
    } else {
        std::copy(key.begin(), key.end(), cek);
    }
    // Must follow the filling above, because the checksum covers the length octet and the random
    // padding too.
    keyChecksum(cek, body, cek + body);
    try {
        LaTdes cipher;
        cipher.setCheckWeakKeys(false);
        cipher.setKey(kek, 24, LA_EXPAND_BOTH);
        // The first pass covers key and checksum but not the IV in front of them. Reversing all
        // octets then moves the IV to the end, and the second pass encrypts everything under the
        // fixed kWrapIv. The output is 16 octets longer than `body`.
        tripleDesCbc(cipher, true, iv, cek, body + 8);
        std::reverse(temp.begin(), temp.end());
        tripleDesCbc(cipher, true, kWrapIv, temp.data(), temp.size());
    } catch (const LaException &) {
        return NTE_BAD_KEY;
    }
    // Assigned only on success, so a failed wrap leaves the caller's vector as it was.
    wrapped = temp;
    return 0;
}

// `kek` must point to 24 octets. The upper limit of 272 octets corresponds to a 255-octet key with
// its length octet: 8 + 256 + 8.
DWORD tripleDesKeyUnwrap(const BYTE *kek, const BYTE *wrapped, std::size_t length, bool lengthOctet,
                         std::vector<BYTE> &key) {
    // IV, at least one block of key, the checksum block.
    if (!wrapped || length < 24 || length % 8 || length > 8 + 256 + 8) return NTE_BAD_DATA;
    LaWipedBytes temp;
    temp.assign(wrapped, wrapped + length);
    try {
        LaTdes cipher;
        cipher.setCheckWeakKeys(false);
        cipher.setKey(kek, 24, LA_EXPAND_BOTH);
        // Undoes tripleDesKeyWrap backwards: outer pass, reversal, inner pass. Only after the
        // reversal is the IV readable at the front, and the inner pass needs it.
        tripleDesCbc(cipher, false, kWrapIv, temp.data(), length);
        std::reverse(temp.begin(), temp.end());
        BYTE iv[8];
        std::memcpy(iv, temp.data(), 8);
        tripleDesCbc(cipher, false, iv, temp.data() + 8, length - 8);
    } catch (const LaException &) {
        return NTE_BAD_KEY;
    }
    const BYTE *cek = temp.data() + 8;
    const std::size_t body = length - 16;
    BYTE checksum[8];
    keyChecksum(cek, body, checksum);
    // A wrong wrapping key or altered data shows up here, as decryption itself does not detect
    // either. The outcome is stored so that the checksum is wiped on both paths.
    const bool intact = laConstTimeEqual(checksum, cek + body, 8);
    laSecureZero(checksum, sizeof checksum);
    if (!intact) return NTE_BAD_DATA;
    if (!lengthOctet) {
        // Without a length octet the whole body is the key; whether that length fits the algorithm
        // is checked by readWrappedKeyBlob.
        key.assign(cek, cek + body);
        return 0;
    }
    // The length octet, the key, fewer than 8 octets of padding.
    const std::size_t size = cek[0];
    // The stated size must lead to exactly this many blocks. With a body of 24, size 16 leaves 24
    // - 17 = 7 octets of padding and passes, while size 15 leaves 8 and is refused.
    if (size == 0 || size + 1 > body || body - (size + 1) >= 8) return NTE_BAD_DATA;
    key.assign(cek + 1, cek + 1 + size);
    return 0;
}

DWORD aesKeyWrap(const std::vector<BYTE> &kek, const std::vector<BYTE> &key, std::vector<BYTE> &wrapped) {
    // The AES key wrap takes at least two 8-octet blocks and adds one more, so a 16-octet key
    // becomes 24 octets. It has no padding here, which rules out other lengths.
    if (key.size() < 16 || key.size() % 8) return NTE_BAD_KEY;
    std::vector<BYTE> out(key.size() + 8);
    try {
        LaAesKeyWrap wrap(kek.data(), static_cast<unsigned>(kek.size()));
        if (wrap.wrap(key.data(), static_cast<unsigned>(key.size()), out.data()) != LA_AES_WRAP_OK)
            return NTE_BAD_KEY;
    } catch (const LaException &) {
        return NTE_BAD_KEY;
    }
    wrapped = std::move(out);
    return 0;
}

DWORD aesKeyUnwrap(const std::vector<BYTE> &kek, const BYTE *wrapped, std::size_t length, std::vector<BYTE> &key) {
    // 24 octets is the smallest possible output of aesKeyWrap. Data that does not unwrap gives
    // NTE_BAD_DATA, whereas an exception from the cipher gives NTE_BAD_KEY.
    if (!wrapped || length < 24 || length % 8 || length > 1024) return NTE_BAD_DATA;
    LaWipedBytes out(length - 8);
    try {
        LaAesKeyWrap wrap(kek.data(), static_cast<unsigned>(kek.size()));
        if (wrap.unwrap(out.data(), static_cast<unsigned>(out.size()), wrapped,
                        static_cast<unsigned>(length)) != LA_AES_WRAP_OK)
            return NTE_BAD_DATA;
    } catch (const LaException &) {
        return NTE_BAD_KEY;
    }
    key = out;
    return 0;
}

namespace {

// The wrapped form of `key` under `wrappingKey`: 0 or the error, `wrapped` the output.
DWORD wrapUnder(const SessionKey &wrappingKey, const SessionKey &key, std::vector<BYTE> &wrapped) {
    if (!isSessionKeyAlg(key.alg) || !isSessionKeyLength(key.alg, key.bytes.size())) return NTE_BAD_KEY;
    LaWipedBytes input;
    wrapInput(key, input);
    BYTE kek[24];
    // The algorithm to be wrapped picks the form: DES-family keys go in bare, the others with a
    // length octet. A fresh random IV makes two wraps of the same key differ.
    if (tripleDesKek(wrappingKey, kek)) {
        // RC4 keys have no wrapped form under a triple-DES key.
        DWORD result = NTE_BAD_ALGID;
        BYTE iv[8];
        if (key.alg != CALG_RC4)
            result = fillRandom(iv, sizeof iv) ? tripleDesKeyWrap(kek, input, iv, !isDesFamily(key.alg), wrapped)
                                               : NTE_FAIL;
        laSecureZero(kek, sizeof kek);
        return result;
    }
    if (isAes(wrappingKey.alg) && isSessionKeyLength(wrappingKey.alg, wrappingKey.bytes.size())) {
        // Short keys, such as DES with 8 octets or RC2 with 5, have no form under AES. Testing
        // here reports that as NTE_BAD_ALGID instead of the NTE_BAD_KEY aesKeyWrap would return.
        if (input.size() < 16 || input.size() % 8) return NTE_BAD_ALGID;
        return aesKeyWrap(wrappingKey.bytes, input, wrapped);
    }
    return NTE_BAD_ALGID;
}

}  // namespace

// Performs the complete wrap just to measure it. 0 can stand for failure because a real blob is
// longer than its header.
std::size_t wrappedKeyBlobLength(const SessionKey &wrappingKey, const SessionKey &key) {
    std::vector<BYTE> blob;
    return writeWrappedKeyBlob(wrappingKey, key, blob) == 0 ? blob.size() : 0;
}

DWORD writeWrappedKeyBlob(const SessionKey &wrappingKey, const SessionKey &key, std::vector<BYTE> &blob) {
    std::vector<BYTE> wrapped;
    const DWORD result = wrapUnder(wrappingKey, key, wrapped);
    if (result) return result;
    blob.assign(kHeader + 4 + wrapped.size(), 0);
    blob[0] = SYMMETRICWRAPKEYBLOB;
    blob[1] = CUR_BLOB_VERSION;
    putDword(blob, 4, key.alg);
    // Records the algorithm of the wrapping key, not the key itself, for readWrappedKeyBlob to
    // compare.
    putDword(blob, kHeader, wrappingKey.alg);
    std::copy(wrapped.begin(), wrapped.end(), blob.begin() + kHeader + 4);
    return 0;
}

DWORD readWrappedKeyBlob(const SessionKey &wrappingKey, const BYTE *blob, std::size_t length, SessionKey &key) {
    if (!blob || length < kHeader + 4) return NTE_BAD_DATA;
    if (blob[0] != SYMMETRICWRAPKEYBLOB) return NTE_BAD_TYPE;
    if (blob[1] != CUR_BLOB_VERSION) return NTE_BAD_VER;
    const ALG_ID alg = getDword(blob + 4);
    if (!isSessionKeyAlg(alg)) return NTE_BAD_ALGID;
    // The identifiers must be equal, not merely compatible: a blob written under a CALG_AES_128
    // key is refused for the same octets held as CALG_AES.
    if (getDword(blob + kHeader) != wrappingKey.alg) return NTE_BAD_ALGID;
    const BYTE *wrapped = blob + kHeader + 4;
    const std::size_t wrappedLength = length - kHeader - 4;
    LaWipedBytes unwrapped;
    DWORD result = NTE_BAD_ALGID;
    BYTE kek[24];
    if (tripleDesKek(wrappingKey, kek)) {
        // The algorithm in the header tells whether a length octet is expected, mirroring
        // wrapUnder. For RC4 the result stays NTE_BAD_ALGID.
        if (alg != CALG_RC4) result = tripleDesKeyUnwrap(kek, wrapped, wrappedLength, !isDesFamily(alg), unwrapped);
        laSecureZero(kek, sizeof kek);
    } else if (isAes(wrappingKey.alg) && isSessionKeyLength(wrappingKey.alg, wrappingKey.bytes.size())) {
        result = aesKeyUnwrap(wrappingKey.bytes, wrapped, wrappedLength, unwrapped);
    }
    if (result) return result;
    // The unwrapped length is known only now and must suit the algorithm the header names: 16
    // octets labelled CALG_AES_192 are refused.
    if (!isSessionKeyLength(alg, unwrapped.size())) return NTE_BAD_DATA;
    key.clear();
    key.alg = alg;
    key.bytes = unwrapped;
    return 0;
}

}  // namespace orvalis::basecsp
