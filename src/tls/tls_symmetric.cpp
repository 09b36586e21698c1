/*
 * Encrypts and decrypts TLS record bodies with AES or triple DES in CBC mode, or with AES in GCM
 * mode. The public encrypt and decrypt check that a mode object exists and go on to doEncrypt and
 * doDecrypt; the base versions chain CBC records through keys.iv, while the GCM class replaces
 * both. The last key used is remembered, so records under the same key skip the key setup. GCM
 * expects the full nonce in keys.iv and the additional data set beforehand.
 */
#include "src/tls/tls_symmetric.h"

#include <algorithm>
#include <stdexcept>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/lasymenc.h"
#include "libutils/src/vidid.h"

namespace TLSAPI {

namespace {

// Room for `capacity` bytes in an empty secret: filled and cleared, as
// reserve's move of no bytes reads to g++ 12 as an overflow.
void makeRoom(TLSSecretBytes &bytes, std::size_t capacity) {
    bytes.assign(capacity, 0);
    bytes.clear();
}

}  // namespace

// Room is made up front so that filling a field within its size later needs no new buffer, which
// would leave key bytes in the old one. The 16 for iv covers an AES block as well as the 12-byte
// GCM nonce.
TLSKeyRecord::TLSKeyRecord() {
    makeRoom(macKey, 64);
    makeRoom(key, 48);
    makeRoom(iv, 16);
    makeRoom(fixedIv, 4);
    makeRoom(explicitIv, 8);
}

// The fixed part comes first: 4 bytes of fixedIv and 8 of explicitIv give the 12-byte GCM nonce.
// As iv is a copy, this must run again whenever either part changes.
void TLSKeyRecord::rebuildIv() {
    iv.assign(fixedIv.begin(), fixedIv.end());
    iv.insert(iv.end(), explicitIv.begin(), explicitIv.end());
}

bool AeadAdditionalData::set(std::uint64_t seq, std::uint8_t type, std::uint16_t ver, std::uint16_t len) {
    sequenceNumber = seq;
    contentType = type;
    version = ver;
    length = len;
    isSet = true;
    return true;
}

bool AeadAdditionalData::build(ByteVector &out) const {
    if (!isSet) return false;
    out.clear();
    // Most significant byte first: sequence number 258 gives 00 00 00 00 00 00 01 02.
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(sequenceNumber >> shift));
    out.push_back(contentType);
    appendUint16(out, version);
    appendUint16(out, length);
    return true;
}

TLSSymmetricAlgorithm::TLSSymmetricAlgorithm() = default;

TLSSymmetricAlgorithm::~TLSSymmetricAlgorithm() = default;

IOStatus TLSSymmetricAlgorithm::encrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) {
    if (!mode) return IO_INTERNAL_ERROR;
    return doEncrypt(keys, in, out);
}

IOStatus TLSSymmetricAlgorithm::decrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) {
    if (!mode) return IO_INTERNAL_ERROR;
    return doDecrypt(keys, in, out);
}

void TLSSymmetricAlgorithm::useKey(const TLSSecretBytes &key) {
    if (tlsSameKey(keyInUse, key)) return;
    // Forgotten before setKey runs: if that throws, no key counts as loaded and the next call sets
    // it again.
    keyInUse.clear();
    mode->setKey(key.data(), static_cast<unsigned int>(key.size()));
    keyInUse = key;
}

unsigned int TLSSymmetricAlgorithm::processInto(int direction, const TLSSecretBytes &iv,
                                                std::span<const std::uint8_t> in, ByteVector &out) {
    const std::size_t start = out.size();
    reserve(out, in.size() + BLOCK_ROOM);
    // With 5 bytes held and 32 given, `out` grows to 53 and, when process reports 32, ends at 37.
    out.resize(start + in.size() + BLOCK_ROOM);
    unsigned int n = 0;
    try {
        n = mode->process(direction, iv.data(), static_cast<unsigned int>(iv.size()), in.data(),
                          static_cast<unsigned int>(in.size()), out.data() + start);
    } catch (const LaException &) {
        // Wiped while still within the vector's size; resize alone would leave partial output,
        // possibly plaintext, in the buffer.
        laSecureZero(out.data() + start, out.size() - start);
        out.resize(start);
        throw;
    }
    out.resize(start + n);
    return n;
}

IOStatus TLSSymmetricAlgorithm::doEncrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) {
    if (in.size() > WORK_BUFFER_SIZE) return IO_INTERNAL_ERROR;
    const std::size_t start = out.size();
    try {
        useKey(keys.key);
        const unsigned int n = processInto(0, keys.iv, in, out);
        const std::size_t ivLength = getIVLength();
        // Output shorter than one IV has no last block to chain the next record from.
        if (n < ivLength) {
            out.resize(start);
            return IO_INTERNAL_ERROR;
        }
        const auto end = out.begin() + static_cast<std::ptrdiff_t>(start + n);
        // CBC chaining: the last ciphertext block is the IV of the next record. When AES writes 48
        // bytes, bytes 32 to 47 go into keys.iv.
        keys.iv.assign(end - static_cast<std::ptrdiff_t>(ivLength), end);
        return IO_OK;
    } catch (const LaException &) {
        return IO_INTERNAL_ERROR;
    }
}

IOStatus TLSSymmetricAlgorithm::doDecrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) {
    if (in.size() > WORK_BUFFER_SIZE) return IO_INTERNAL_ERROR;
    const std::size_t start = out.size();
    try {
        useKey(keys.key);
        const TLSSecretBytes zeroIv(getIVLength(), 0);
        // In CBC the IV affects only the first plaintext block, so with no IV given the blocks
        // after it still come out right.
        const unsigned int n = processInto(1, keys.iv.empty() ? zeroIv : keys.iv, in, out);
        if (in.size() < keys.iv.size()) {
            laSecureZero(out.data() + start, n);
            out.resize(start);
            return IO_INTERNAL_ERROR;
        }
        // The next IV is taken from the ciphertext, as in doEncrypt, which keeps both ends in
        // step. An empty IV stays empty.
        if (!keys.iv.empty()) keys.iv.assign(in.end() - static_cast<std::ptrdiff_t>(keys.iv.size()), in.end());
        return IO_OK;
    } catch (const LaEncryptionDecryptionException &) {
        return IO_DECRYPTION_FAILED;
    } catch (const LaException &) {
        return IO_INTERNAL_ERROR;
    }
}

// With padding off the input must already be whole 16-byte blocks; the TLS padding is the
// caller's.
TLSAesCbc::TLSAesCbc(unsigned int bits) : keyBits(bits), cbc(LA_BC_AES, LA_SYM_PAD_NONE) {
    if (bits != 128 && bits != 256) throw std::invalid_argument("TLSAesCbc invalid key length");
    mode = &cbc;
}

// The function try block also covers the construction of cbc, which a try inside the body could
// not.
TLS3DesEdeCbc::TLS3DesEdeCbc() try : cbc(LA_BC_TDES, LA_SYM_PAD_NONE) {
    mode = &cbc;
} catch (const LaException &e) {
    throw VididException(e.what());
}

TLSAesGcm::TLSAesGcm(unsigned int bits) : keyBits(bits) {
    if (bits != 128 && bits != 256) throw std::invalid_argument("TLSAesGcm invalid key length");
    try {
        gcm.setCipher(LA_BC_AES);
        gcm.setPadding(LA_SYM_PAD_NONE);
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
    cipherType = TLS_CIPHER_AEAD;
    mode = &gcm;
}

bool TLSAesGcm::setAdditionalData(const ByteVector &data) {
    // Kept until the next call replaces it, so data that holds a sequence number must be set anew
    // for each record.
    additionalData = data;
    return true;
}

bool TLSAesGcm::getAdditionalData(ByteVector &out) const {
    appendVector(out, additionalData);
    return true;
}

// The explicit nonce, the ciphertext and the tag go straight into `out`;
// on failure `out` is cut back to its length before.
IOStatus TLSAesGcm::doEncrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) {
    constexpr std::size_t TAG = 16;
    if (in.size() > WORK_BUFFER_SIZE || additionalData.empty()) return IO_INTERNAL_ERROR;
    const std::size_t start = out.size();
    try {
        useKey(keys.key);
        // The order is fixed: nonce, additional data, text, tag, since GCM hashes the additional
        // data ahead of the ciphertext.
        gcm.init(0, keys.iv.data(), static_cast<unsigned int>(keys.iv.size()));
        gcm.stepAAD(additionalData.data(), static_cast<unsigned int>(additionalData.size()));
        gcm.finishAAD();
        const std::size_t explicitLength = keys.explicitIv.size();
        reserve(out, explicitLength + in.size() + TAG);
        // With an 8-byte explicit nonce, 100 bytes of plaintext take 8 + 100 + 16 = 124 bytes;
        // with an empty one, 116.
        out.insert(out.end(), keys.explicitIv.begin(), keys.explicitIv.end());
        out.resize(start + explicitLength + in.size() + TAG);
        std::uint8_t *sealed = out.data() + start + explicitLength;
        unsigned int n = gcm.step(in.data(), static_cast<unsigned int>(in.size()), sealed);
        n += gcm.finish(sealed + n);
        gcm.getTag().get(sealed + n, TAG);
        return IO_OK;
    } catch (const LaException &) {
        out.resize(start);
        return IO_INTERNAL_ERROR;
    }
}

// The plaintext goes straight into `out`; a wrong tag wipes it and cuts
// `out` back to its length before.
IOStatus TLSAesGcm::doDecrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) {
    constexpr std::size_t TAG = 16;
    if (in.size() > WORK_BUFFER_SIZE) return IO_INTERNAL_ERROR;
    const std::size_t explicitLength = keys.explicitIv.size();
    // At least one byte of ciphertext is required: with an 8-byte explicit nonce, 24 bytes are
    // refused and 25 go on.
    if (in.size() <= explicitLength + TAG) return IO_BAD_RECORD_MAC;
    if (additionalData.empty()) return IO_INTERNAL_ERROR;
    const std::size_t start = out.size();
    const std::size_t cipherLength = in.size() - explicitLength - TAG;
    try {
        useKey(keys.key);
        // The nonce comes from keys.iv alone. The explicit part at the front of `in` is only
        // skipped below, so the caller must have worked it into the iv already.
        gcm.init(1, keys.iv.data(), static_cast<unsigned int>(keys.iv.size()));
        gcm.stepAAD(additionalData.data(), static_cast<unsigned int>(additionalData.size()));
        gcm.finishAAD();
        reserve(out, cipherLength);
        out.resize(start + cipherLength);
        std::uint8_t *opened = out.data() + start;
        unsigned int n = gcm.step(in.data() + explicitLength, static_cast<unsigned int>(cipherLength), opened);
        n += gcm.finish(opened + n);
        // The plaintext is in `out` before the tag has been compared, so nothing may use it until
        // this check passes.
        if (!gcm.verifyTag(in.data() + in.size() - TAG, TAG)) {
            laSecureZero(opened, n);
            out.resize(start);
            return IO_BAD_RECORD_MAC;
        }
        return IO_OK;
    } catch (const LaEncryptionDecryptionException &) {
        laSecureZero(out.data() + start, out.size() - start);
        out.resize(start);
        return IO_DECRYPTION_FAILED;
    } catch (const LaException &) {
        laSecureZero(out.data() + start, out.size() - start);
        out.resize(start);
        return IO_INTERNAL_ERROR;
    }
}

}  // namespace TLSAPI
