/*
 * Encrypts and decrypts data with a key object: block ciphers in ECB or CBC, RC4 as a stream, and
 * RSA in a single final call. CSPkey::encrypt and decrypt choose the path by algorithm; for block
 * ciphers they go through encryptBlock or decryptBlock, which handle chaining, down to the raw
 * block calls. The cipher object is made on first use by initCipher, and together with the chain
 * value and the RC4 state it carries a message across calls until one marked final resets the
 * chaining or the key stream. Results are lengths, or negative status codes on failure.
 */
#include "csp/entry/cspkeycipher.h"

#include <cstring>
#include <new>

#include "csp/entry/cspkey.h"
#include "labasic/laexception.h"
#include "labasic/lawiped.h"
#include "libutils/src/memfile.h"
#include "lasym/labc.h"
#include "lasym/larc2.h"
#include "src/TokenDesk/seededrandom.h"

namespace csp {

namespace {

// The largest block of the ciphers the engine keys (AES).
constexpr std::size_t kMaxBlock = 32;

// One block through a keyed cipher whose block is `length` bytes; false otherwise
// or when the cipher throws.
bool cipherBlock(LaBc *cipher, bool encrypt, const std::uint8_t *in, std::uint8_t *out, std::size_t length) {
    // The block length must match the keyed cipher exactly, so a call made before initCipher or
    // with the wrong size fails without touching `out`.
    if (cipher == nullptr || length == 0 || length != cipher->getBlockOctets()) return false;
    try {
        if (encrypt) cipher->encryptBlock(in, out);
        else cipher->decryptBlock(in, out);
    } catch (const LaException &) {
        return false;
    }
    return true;
}

// Stores a produced block when all of it fits the caller's capacity.
void storeBlock(std::uint8_t *out, std::uint32_t outCap, std::uint64_t at, const std::uint8_t *block,
                std::size_t length) {
    // The sum is taken in 64 bits, so it cannot wrap. With a capacity of 20 and blocks of 8, those
    // at 0 and 8 are stored and the one at 16 is dropped, while the caller goes on counting to 24.
    if (out != nullptr && at + length <= outCap && length != 0) std::memcpy(out + at, block, length);
}

// Replaces the bytes of a buffer, in place when the length stays.
void replaceBytes(SecureBuffer &buffer, const std::uint8_t *bytes, std::size_t length) {
    if (buffer.size() == length && length != 0) std::memcpy(const_cast<std::uint8_t *>(buffer.data()), bytes, length);
    else buffer.Assign(bytes, length);
}

// The length of an RSA result, copied out when it fits.
std::int64_t copyResult(MemFile &result, std::uint8_t *out, std::uint32_t outCap) {
    // The length is returned even when nothing was copied, which tells the caller how large a
    // buffer it needs.
    const std::int32_t length = result.GetSize();
    if (length < 0) return kKeyFailed;
    if (out != nullptr && length != 0 && static_cast<std::uint32_t>(length) <= outCap)
        std::memcpy(out, result.GetPointer(0), static_cast<std::size_t>(length));
    return length;
}

// An output that begins inside the input, after its start, would overwrite
// input not yet read.
bool overlapsAhead(const std::uint8_t *in, std::uint32_t n, const std::uint8_t *out) {
    // With input at 100, n = 16 and output at 108, the first block written would destroy bytes 108
    // to 115 before they are read. Equal pointers need no copy, as each block is read before its
    // result is stored, and an output that starts earlier only overwrites input already used.
    return out != nullptr && in != nullptr && out > in && out < in + n;
}

// `in`, or a copy of it held in `copy` when writing `out` would overwrite
// input not read yet.
const std::uint8_t *inputBeforeWriting(const std::uint8_t *in, std::uint32_t n, const std::uint8_t *out,
                                       SecureBuffer &copy) {
    if (!overlapsAhead(in, n, out)) return in;
    copy.Assign(in, n);
    return copy.data();
}

}  // namespace

// Defined here and not in the header, where LaBc is only declared: the unique_ptr needs the
// complete type to destroy the cipher.
KeyCipherState::KeyCipherState() = default;

KeyCipherState::~KeyCipherState() {
    dropCipher();
    Rc4Clear(rc4);
}

void KeyCipherState::dropCipher() { cipher.reset(); }

// Also clears the keyed marker, so the next streamCrypt call keys RC4 again and starts the key
// stream from its beginning.
void KeyCipherState::resetRc4() { Rc4Clear(rc4); }

bool padBlock(std::uint32_t padding, const std::uint8_t *rest, std::size_t restLength, std::uint8_t *block,
              std::size_t blockLength) {
    if (restLength > blockLength || blockLength == 0) return false;
    const std::size_t free = blockLength - restLength;
    if (padding > kZeroPadding) return false;
    // Both schemes store the fill count in one byte and need at least one byte of room, so counts
    // of 0 and above 255 are refused.
    if ((padding == kPkcs5Padding || padding == kRandomPadding) && (free == 0 || free > 255)) return false;
    if (restLength != 0) std::memmove(block, rest, restLength);
    switch (padding) {
    // With 5 bytes in a block of 8, the fill is 03 03 03; an empty rest gives a whole block of 08.
    case kPkcs5Padding: std::memset(block + restLength, static_cast<int>(free), free); break;
    case kRandomPadding:
        // Random bytes fill all but the last place, which holds the count: 5 bytes in a block of 8
        // get two random bytes and then 03. With one free byte there is only the count.
        if (free > 1 && !FillRandomFromSeed(block + restLength, free - 1, nullptr, 0)) return false;
        block[blockLength - 1] = static_cast<std::uint8_t>(free);
        break;
    case kZeroPadding: std::memset(block + restLength, 0, free); break;
    default: break;
    }
    return true;
}

int paddingLength(std::uint32_t padding, const std::uint8_t *block, std::size_t length) {
    if (length == 0) return -2;
    const std::size_t last = block[length - 1];
    switch (padding) {
    case kPkcs5Padding:
        // A count of 0 or one larger than the block cannot come from padBlock. After this check
        // the loop's start index cannot wrap.
        if (last < 1 || last > length) return -1;
        for (std::size_t i = length - last; i < length; ++i)
            if (block[i] != last) return -1;
        return static_cast<int>(last);
    case kRandomPadding:
        // Only the count can be checked, since the other fill bytes are random.
        if (last < 1 || last > length) return -1;
        return static_cast<int>(last);
    case kZeroPadding: return 0;
    case kNoPadding: return static_cast<int>(length);
    default: return -2;
    }
}

void CSPkey::resetCipher() {
    engine.dropCipher();
    chainValue.Clear();
}

// Drops the old cipher and chain value first, then builds and keys a new object in a local
// pointer. The engine receives it only once keying has worked, so after a failure hasCipher has no
// half-keyed object to find.
int CSPkey::initCipher() {
    if (!isBlockCipherKey()) return kKeyWrongType;
    const std::uint64_t bits = static_cast<std::uint64_t>(keyValue.size()) * 8;
    if (bits == 0 || bits < minKeyBits(algId, true) || bits > maxKeyBits(algId, true)) return kKeyBadLength;
    resetCipher();

    const std::uint8_t *key = keyValue.data();
    std::size_t keyLength = keyValue.size();
    LaWipedArray<kMaxBlock> triple;  // K1 || K2 || K1 of a two-key triple DES
    if (algId == kCalg3Des112) {
        if (keyLength != 16) return kKeyBadLength;
        // Two-key triple DES reuses its first key as the third: bytes 0 to 7, 8 to 15, then 0 to 7
        // again make the 24 bytes the cipher takes.
        std::memcpy(triple.bytes, key, 16);
        std::memcpy(triple.bytes + 16, key, 8);
        key = triple.bytes;
        keyLength = 24;
    }
    unsigned kind = 0;
    switch (algId) {
    case kCalgDes: kind = LA_BC_DES; break;
    case kCalgRc2: kind = LA_BC_RC2; break;
    case kCalg3Des:
    case kCalg3Des112: kind = LA_BC_TDES; break;
    case kCalgAes128:
    case kCalgAes192:
    case kCalgAes256:
    case kCalgAes: kind = LA_BC_AES; break;
    default: return kKeyWrongType;
    }
    std::unique_ptr<LaBc> made;
    try {
        made.reset(laBcCreateObject(kind));
    } catch (const LaException &) {
        return kKeyNoMemory;
    } catch (const std::bad_alloc &) {
        return kKeyNoMemory;
    }
    if (made == nullptr) return kKeyNoMemory;
    try {
        // Only RC2 has an effective length apart from its real one, such as 40 effective bits on a
        // 128-bit key. Zero means none was set; a value above the real length is ignored and the
        // plain setKey is used. The cast holds because this algorithm created an LA_BC_RC2 object.
        if (algId == kCalgRc2 && effectiveKeyLength != 0 && effectiveKeyLength <= bits)
            static_cast<LaRc2 &>(*made).setKey(key, static_cast<unsigned>(keyLength), effectiveKeyLength,
                                               LA_EXPAND_BOTH);
        else
            made->setKey(key, static_cast<unsigned>(keyLength), LA_EXPAND_BOTH);
    } catch (const LaException &) {
        return kKeyRejected;
    }
    engine.cipher = std::move(made);
    // Without an IV the chain value stays empty, and the first CBC block is then used as it is,
    // the same as with an IV of zeros.
    if (!iv.empty()) chainValue.Assign(iv.data(), iv.size());
    return kKeyOk;
}

bool CSPkey::encryptBlockRaw(const std::uint8_t *in, std::uint8_t *out, std::size_t length) {
    return isBlockCipherKey() && length == blockBytesOf(algId) &&
           cipherBlock(engine.cipher.get(), true, in, out, length);
}

bool CSPkey::decryptBlockRaw(const std::uint8_t *in, std::uint8_t *out, std::size_t length) {
    return isBlockCipherKey() && length == blockBytesOf(algId) &&
           cipherBlock(engine.cipher.get(), false, in, out, length);
}

bool CSPkey::encryptBlock(const std::uint8_t *in, std::uint8_t *out, std::size_t length) {
    if (length == 0 || length > kMaxBlock || length != blockBytesOf(algId)) return false;
    if (cipherMode == kModeEcb) return encryptBlockRaw(in, out, length);
    if (cipherMode != kModeCbc) return false;
    LaWipedArray<kMaxBlock> block;
    // CBC: the block is XORed with the previous ciphertext, or with the IV at the start of a
    // message. A chain value of another length is an error and is not cut to fit.
    if (!chainValue.empty()) {
        if (chainValue.size() != length) return false;
        for (std::size_t i = 0; i < length; ++i) block.bytes[i] = in[i] ^ chainValue.data()[i];
    } else {
        std::memcpy(block.bytes, in, length);
    }
    if (!encryptBlockRaw(block.bytes, out, length)) return false;
    // The ciphertext just made becomes the chain value for the next block, also across calls,
    // until a final call restores the IV.
    replaceBytes(chainValue, out, length);
    return true;
}

bool CSPkey::decryptBlock(const std::uint8_t *in, std::uint8_t *out, std::size_t length) {
    if (length == 0 || length > kMaxBlock || length != blockBytesOf(algId)) return false;
    if (cipherMode == kModeEcb) return decryptBlockRaw(in, out, length);
    if (cipherMode != kModeCbc) return false;
    if (!chainValue.empty() && chainValue.size() != length) return false;
    LaWipedArray<kMaxBlock> block;
    if (!decryptBlockRaw(in, block.bytes, length)) return false;
    if (!chainValue.empty())
        for (std::size_t i = 0; i < length; ++i) block.bytes[i] ^= chainValue.data()[i];
    // The ciphertext is saved before the plaintext is written, because `in` and `out` may be the
    // same buffer and the next block needs this ciphertext.
    replaceBytes(chainValue, in, length);
    std::memcpy(out, block.bytes, length);
    return true;
}

std::int64_t CSPkey::streamCrypt(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out, std::uint32_t outCap,
                                 bool final) {
    if (keyValue.empty()) return kKeyMissing;
    // Too small a capacity returns the needed length before the key stream moves, so the same data
    // can be passed again with a larger buffer.
    if (outCap < n) return n;
    if (n != 0 && in == nullptr) return kKeyFailed;
    // Keyed only at the start of a message; later calls continue the same key stream until a final
    // call clears the state.
    if (!engine.rc4Keyed() && !Rc4SetKey(engine.rc4, keyValue.data(), keyValue.size())) return kKeyRejected;
    SecureBuffer copy;
    in = inputBeforeWriting(in, n, out, copy);
    if (out != nullptr) {
        Rc4Process(engine.rc4, in, n, out);
    } else {
        // Nothing to store: the key stream still advances.
        LaWipedArray<kMaxBlock> block;
        for (std::uint32_t done = 0; done < n;) {
            const std::uint32_t step = n - done < kMaxBlock ? n - done : static_cast<std::uint32_t>(kMaxBlock);
            Rc4Process(engine.rc4, in + done, step, block.bytes);
            done += step;
        }
    }
    if (final) engine.resetRc4();
    return n;
}

std::int64_t CSPkey::encrypt(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out, std::uint32_t outCap,
                             bool final) {
    if (algId == kCalgRc4) return streamCrypt(in, n, out, outCap, final);
    if (algId == kCalgRsaKeyx || algId == kCalgRsaSign) {
        // The padding kind is held in the low two bits of the permissions.
        if (!final) return kKeyUnsupported;
        MemFile cipherText;
        const int status = rsaPublicEncrypt(in, n, cipherText, permissions & 3);
        if (status < 0) return status;
        return copyResult(cipherText, out, outCap);
    }
    if (!isBlockCipherKey()) return kKeyWrongType;
    if (keyValue.empty()) return kKeyMissing;
    const std::size_t b = blockBytesOf(algId);
    if (b == 0 || b > kMaxBlock) return kKeyWrongType;
    // Only a final call with a padding may end in a partial block. With blocks of 8, 20 bytes are
    // refused in a call that is not final, since the remaining 4 are not kept for the next one.
    if ((padding == kNoPadding || !final) && n % b != 0) return kKeyBadLength;
    if (n != 0 && in == nullptr) return kKeyFailed;
    if (const int status = hasCipher() ? kKeyOk : initCipher(); status != kKeyOk) return status;
    SecureBuffer copy;
    in = inputBeforeWriting(in, n, out, copy);
    const std::size_t whole = n / b;
    std::uint64_t produced = 0;
    LaWipedArray<kMaxBlock> block;
    for (std::size_t i = 0; i < whole; ++i) {
        if (!encryptBlock(in + i * b, block.bytes, b)) return kKeyFailed;
        storeBlock(out, outCap, produced, block.bytes, b);
        produced += b;
    }
    if (final) {
        const std::size_t rest = n - whole * b;
        // PKCS5 and random padding always add a block, so 16 bytes with blocks of 8 become 24.
        // Zero padding adds one only for a partial block: 16 stays 16 and 20 becomes 24.
        if (rest != 0 || padding == kPkcs5Padding || padding == kRandomPadding) {
            LaWipedArray<kMaxBlock> last;
            if (!padBlock(padding, in + whole * b, rest, last.bytes, b)) return kKeyFailed;
            if (!encryptBlock(last.bytes, block.bytes, b)) return kKeyFailed;
            storeBlock(out, outCap, produced, block.bytes, b);
            produced += b;
        }
        if (cipherMode == kModeCbc) setChainValue(iv.data(), iv.size());
    }
    return static_cast<std::int64_t>(produced);
}

std::int64_t CSPkey::decrypt(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out, std::uint32_t outCap,
                             bool final) {
    if (algId == kCalgRc4) return streamCrypt(in, n, out, outCap, final);
    if (algId == kCalgRsaKeyx || algId == kCalgRsaSign) {
        if (!final) return kKeyUnsupported;
        if (!hasPrivateKey()) return kKeyMissing;
        MemFile plain;
        const int status = rsaDecrypt(in, n, plain, kRsaPkcs1);
        if (status != kKeyOk) return status < 0 ? status : kKeyFailed;
        return copyResult(plain, out, outCap);
    }
    if (!isBlockCipherKey()) return kKeyWrongType;
    if (keyValue.empty()) return kKeyMissing;
    const std::size_t b = blockBytesOf(algId);
    if (b == 0 || b > kMaxBlock) return kKeyWrongType;
    // Ciphertext is never empty and always whole blocks, whatever the padding.
    if (n == 0 || n % b != 0) return kKeyBadLength;
    if (in == nullptr) return kKeyFailed;
    if (const int status = hasCipher() ? kKeyOk : initCipher(); status != kKeyOk) return status;
    SecureBuffer copy;
    in = inputBeforeWriting(in, n, out, copy);
    const std::size_t blocks = n / b;
    std::uint64_t produced = 0;
    std::int64_t result = 0;
    LaWipedArray<kMaxBlock> block;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (!decryptBlock(in + i * b, block.bytes, b)) {
            result = kKeyFailed;
            break;
        }
        std::size_t keep = b;
        // Only the last block of the final call carries padding. In a block of 16 that ends in a
        // count of 5, 11 bytes are kept.
        if (final && i + 1 == blocks && padding != kNoPadding) {
            const int strip = paddingLength(padding, block.bytes, b);
            if (strip < 0) {
                // A malformed padding is reported apart from a padding value the key should not
                // have.
                result = strip == -1 ? kKeyBadData : kKeyFailed;
                break;
            }
            keep = b - static_cast<std::size_t>(strip);
        }
        storeBlock(out, outCap, produced, block.bytes, keep);
        produced += keep;
    }
    // The message ends with a final call, whether its last block was sound
    // or not: the next one starts from the IV.
    if (final && cipherMode == kModeCbc) setChainValue(iv.data(), iv.size());
    return result < 0 ? result : static_cast<std::int64_t>(produced);
}

// Gives this key the other's position in a message, not just its key, so both can go on from the
// same point independently.
void CSPkey::copyCipherState(const CSPkey &other) {
    engine.rc4 = other.engine.rc4;
    // The other key has not made its cipher yet; this one makes its own on first use.
    if (other.engine.cipher == nullptr) return;
    std::unique_ptr<LaBc> copy;
    try {
        copy.reset(other.engine.cipher->clone());
    } catch (const LaException &) {
    } catch (const std::bad_alloc &) {
    }
    // When cloning throws or gives an unkeyed object, the cipher is rebuilt from this key's own
    // bytes. initCipher sets the chain value to the IV, so the other's chain value has to be
    // copied after it.
    if (copy != nullptr && copy->isKeySet()) engine.cipher = std::move(copy);
    else if (initCipher() != kKeyOk) return;
    setChainValue(other.chainValue.data(), other.chainValue.size());
}

}  // namespace csp
