// The key object's software RSA: key-pair generation, public-key
// encryption, decryption with the software key or on the card, signature
// verification.

#include <memory>
#include <new>
#include <vector>

#include "csp/device/csptrace.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "laasym/larsacipher.h"
#include "laasym/larsacipherpkcsoaep.h"
#include "laasym/larsakeygen.h"
#include "laasym/rsaprimitive.h"
#include "labasic/laexception.h"
#include "labasic/lawiped.h"
#include "larbg/larbgdss.h"
#include "libutils/src/digest.h"
#include "libutils/src/pkcs1pad.h"
#include "libx509/intrun.h"
#include "src/TokenDesk/seededrandom.h"

namespace csp {

using namespace orvalis::platform;

namespace {

// Generates RSA key pairs, encrypts and verifies with the public key, and decrypts with the
// private key or on the card. The three data operations take a padding kind from the low two bits
// of `flags` and answer with the key's status codes; library exceptions are turned into those
// codes where they are caught. Generation fills `privateKey` and derives `publicKeyInfo` from it,
// and encryption and verification make the same derivation when only the private key is held.
// Decryption branches on `isSoftwareKey()`: the software path uses the library key inside
// `privateKey`, the card path needs `cardKeyHandle` and a context with a token slot.
constexpr ALG_ID kSsl3ShaMd5 = 0x8008;

// The crypto library's key of an RSAPublicKey; false without both values.
bool loadPublicKey(RSAPublicKey &from, LaRsaPublicKey &to) {
    const IntegerMagnitude n = integerMagnitude(from.modulus), e = integerMagnitude(from.publicExponent);
    if (n.length == 0 || e.length == 0) return false;
    to.setN(n.data, n.length);
    to.setE(e.data, e.length);
    return true;
}

// `MemFile` sizes are signed 32-bit, so a length above 0x7FFFFFFF is refused before the cast could
// turn it negative. An allocation failure becomes false as well, which lets callers treat both as
// one refusal.
bool sizeTo(MemFile &out, std::size_t n) {
    if (n > 0x7FFFFFFF) return false;
    try {
        return out.SetSize(static_cast<std::int32_t>(n));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Translates the result numbers of `encryptPkcs1`. The table is not interchangeable with
// `mapDecryptResult`: result 3 means bad data here but an unsupported operation there.
int mapEncryptResult(int r) {
    switch (r) {
    case 0: return kKeyOk;
    case 1: case 3: return kKeyBadData;
    case 2: return kKeyRejected;
    case 5: return kKeyNoMemory;
    default: return kKeyFailed;
    }
}

int mapDecryptResult(int r) {
    switch (r) {
    case 0: return kKeyOk;
    case 1: return kKeyBadData;
    case 2: return kKeyRejected;
    case 3: return kKeyUnsupported;
    case 5: return kKeyNoMemory;
    default: return kKeyFailed;
    }
}

// The card's refusal of a decryption as a key status.
int mapCardRv(CK_RV rv) {
    switch (rv) {
    case CKR_KEY_FUNCTION_NOT_PERMITTED: return kKeyNotPermitted;
    case CKR_MECHANISM_INVALID: return kKeyWrongType;
    // Every code that blames the input or its length ends as kKeyBadData; a refusal not listed
    // here falls to kKeyFailed.
    case CKR_DATA_INVALID: case CKR_DATA_LEN_RANGE: case CKR_ENCRYPTED_DATA_INVALID:
    case CKR_ENCRYPTED_DATA_LEN_RANGE: case CKR_BUFFER_TOO_SMALL: return kKeyBadData;
    default: return kKeyFailed;
    }
}

// Fills the private key's nine numbers from the library's key.
bool storePrivateKey(const LaRsaPrivateKey &from, RSAPrivateKey &to) {
    // One buffer serves all the numbers in turn, sized for the modulus plus 16 spare bytes: a
    // 2048-bit key gives 2048 / 8 + 16 = 272 bytes.
    LaWipedBytes buffer(from.getKeyBits() / 8 + 16);
    using Getter = unsigned int (LaRsaPrivateKey::*)(LaOctet *, unsigned int) const;
    // Pairs each ASN.1 field with the library getter that fills it, so a single loop can copy the
    // eight numbers. The ninth, the version, is set to 0 separately.
    const struct {
        ASNinteger *to;
        Getter get;
    } fields[] = {{&to.modulus, &LaRsaPrivateKey::getN},         {&to.publicExponent, &LaRsaPrivateKey::getE},
                  {&to.privateExponent, &LaRsaPrivateKey::getD}, {&to.prime1, &LaRsaPrivateKey::getP},
                  {&to.prime2, &LaRsaPrivateKey::getQ},          {&to.exponent1, &LaRsaPrivateKey::getDP},
                  {&to.exponent2, &LaRsaPrivateKey::getDQ},      {&to.coefficient, &LaRsaPrivateKey::getQInv}};
    to.clear();
    to.version.setUint64(0);
    for (const auto &f : fields) {
        const unsigned int n = (from.*f.get)(buffer.data(), static_cast<unsigned int>(buffer.size()));
        // A getter that returns no bytes or a field that refuses them clears the whole key, so a
        // caller sees either a complete private key or an empty one, without a mix of set and
        // unset numbers.
        if (n == 0 || f.to->setUnsigned(buffer.data(), static_cast<int>(n)) != 1) {
            to.clear();
            return false;
        }
    }
    return true;
}

}  // namespace

// Draws 64 seed bytes from the card if the context has a token slot, seeds the generator with
// them, generates the pair with public exponent 65537, then stores the private key first because
// the public key is computed from it. Only a missing context or generator sets the last error; the
// later failures just return a status.
int CSPkey::generateRsaKeyPair(std::uint32_t bits) {
    static const char *const function = "CSPkey::generateRsaKeyPair";
    if (context == nullptr) {
        logMessage(kLogError, function, "NTE_FAIL");
        setCspLastError(NTE_FAIL);
        return kKeyFailed;
    }
    std::uint8_t seed[64] = {};
    bool seeded = false;
    if (context->tokenSlot() >= 0)
        seeded = getPkcs11Device().generateRandom(static_cast<std::uint32_t>(context->tokenSlot()), seed, sizeof seed) ==
                 kP11Ok;
    // If the card gave no random bytes, a null seed of length 0 is passed, so the half-filled or
    // zero `seed` array is not used as seed material.
    std::unique_ptr<LaRbgDss32> rbg = tokendesk::CreateSeededRandom(seeded ? seed : nullptr, seeded ? sizeof seed : 0);
    // The seed determines generator state, so the stack copy is wiped as soon as the generator has
    // been created, before the null check can return.
    wipeMemory(seed, sizeof seed);
    if (!rbg) {
        logMessage(kLogFatal, function, "Failed to create RbgCtx: NTE_FAIL");
        setCspLastError(NTE_FAIL);
        return kKeyFailed;
    }
    try {
        LaRsaPrivateKey generated;
        laRsaGenerateKeyPair(bits, LaN(65537u, 1), *rbg, generated);
        if (!storePrivateKey(generated, privateKey)) return kKeyFailed;
        RSAPublicKey pub;
        if (!privateKey.getPublicKey(pub) || !publicKeyInfo.setRSAKey(pub)) return kKeyFailed;
    } catch (const LaLibNotImplementedException &e) {
        logMessage(kLogFatal, function, "%s", e.what());
        return kKeyBadLength;
    } catch (const LaException &e) {
        logMessage(kLogFatal, function, "%s", e.what());
        return kKeyFailed;
    }
    return kKeyOk;
}

// The public key, derived from the private key when only that is held.
static bool ensureRsaPublicKey(CSPkey &key) {
    // The derived key is stored in `publicKeyInfo`, so the derivation runs once and later calls
    // return here. It also means that encrypting or verifying can change the key object.
    if (key.hasRsaPublicKey()) return true;
    if (!key.hasPrivateKey()) return false;
    RSAPublicKey pub;
    return key.privateKey.getPublicKey(pub) && key.publicKeyInfo.setRSAKey(pub) && key.hasRsaPublicKey();
}

// Pads and encrypts to a block of the modulus length k. PKCS#1 v1.5 is left to `rsaPublicKey`,
// OAEP and raw go through library ciphers, and the rollback padding is built by hand and then
// encrypted raw.
int CSPkey::rsaPublicEncrypt(const std::uint8_t *data, std::size_t length, MemFile &out, std::uint32_t flags) {
    if (!ensureRsaPublicKey(*this)) return kKeyMissing;
    const std::uint32_t kind = flags & 3;
    LaRsaPublicKey key;
    if (!loadPublicKey(*rsaPublicKey, key)) return kKeyMissing;
    const std::size_t k = key.getKeyOctets();
    std::unique_ptr<LaRbgDss32> rbg;
    // Raw encryption has no padding and so needs no random bytes; the other kinds cannot go on
    // without a generator.
    if (kind != kRsaRaw) {
        rbg = tokendesk::CreateSeededRandom();
        if (!rbg) return kKeyFailed;
    }
    if (data == nullptr && length != 0) return kKeyBadData;
    try {
        switch (kind) {
        case kRsaPkcs1:
            // PKCS#1 v1.5 takes 11 bytes: 00, 02, at least eight padding bytes and a 00 separator.
            // A 256-byte modulus thus carries at most 245 data bytes. Adding on the right avoids
            // the unsigned wrap that `k - 11` would have for a tiny modulus.
            if (k < length + 11) return kKeyBadData;
            return mapEncryptResult(rsaPublicKey->encryptPkcs1(data, static_cast<int>(length), rbg.get(), out));
        case kRsaOaep: {
            const int hashId = oaepParams.getHashId(), mgfHashId = oaepParams.getMgfHashId();
            const std::uint8_t *label = nullptr;
            int labelLength = 0;
            if (hashId == 0 || mgfHashId == 0 || !oaepParams.getLabel(label, labelLength)) return kKeyUnsupported;
            LaRsaCipherPkcsOaep cipher(rbg.get(), LaHashAlgo(hashId), 1, LaHashAlgo(mgfHashId));
            cipher.setPublicKey(&key);
            // The OAEP limit depends on the hash: k - 2 * hash length - 2, which is 190 bytes for
            // a 256-byte modulus with SHA-256.
            if (length > cipher.getMaxPlainTextOctets()) return kKeyBadData;
            if (!sizeTo(out, k)) return kKeyNoMemory;
            LaWipedBytes plain(length);
            std::copy(data, data + length, plain.data());
            const unsigned int n =
                cipher.encryptWithLabel(plain.data(), static_cast<unsigned int>(length), label,
                                        static_cast<unsigned int>(labelLength), out.GetPointer(0),
                                        static_cast<unsigned int>(k));
            return sizeTo(out, n) ? kKeyOk : kKeyFailed;
        }
        case kRsaRaw: {
            if (length > k) return kKeyBadData;
            LaRsaCipher cipher;
            cipher.setPublicKey(&key);
            if (!sizeTo(out, k)) return kKeyNoMemory;
            LaWipedBytes plain(length);
            std::copy(data, data + length, plain.data());
            cipher.encryptWithLabel(plain.data(), static_cast<unsigned int>(length), nullptr, 0, out.GetPointer(0),
                                    static_cast<unsigned int>(k));
            return kKeyOk;
        }
        default: {
            // PKCS#1 v1.5 with the SSL 2.0 rollback marker: eight 0x03 before the separator.
            if (k < length + 11) return kKeyBadData;
            std::unique_ptr<LaWipedBytes> block;
            try {
                block = std::make_unique<LaWipedBytes>(k);
            } catch (const std::bad_alloc &) {
                return kKeyNoMemory;
            }
            std::uint8_t *b = block->data();
            b[0] = 0x00;
            b[1] = 0x02;
            // With k = 128 and 48 data bytes, `random` is 69: random bytes fill 2 to 70, the eight
            // 0x03 fill 71 to 78, the separator is at 79 and the data runs from 80 to 127. The
            // check above keeps this subtraction from wrapping.
            const std::size_t random = k - length - 11;
            // The filler must hold no zero byte, since a receiver takes the first zero after the
            // block type as the separator.
            fillNonZeroRandom(*rbg, b + 2, random);
            std::fill(b + 2 + random, b + 10 + random, std::uint8_t(0x03));
            b[10 + random] = 0x00;
            std::copy(data, data + length, b + 11 + random);
            LaRsaCipher cipher;
            cipher.setPublicKey(&key);
            if (!sizeTo(out, k)) return kKeyNoMemory;
            cipher.encryptWithLabel(b, static_cast<unsigned int>(k), nullptr, 0, out.GetPointer(0),
                                    static_cast<unsigned int>(k));
            return kKeyOk;
        }
        }
    } catch (const LaMessageToLongException &) {
        return kKeyBadData;
    } catch (const LaException &) {
        return kKeyFailed;
    } catch (const std::bad_alloc &) {
        return kKeyNoMemory;
    }
}

// Checks the cipher text length, then decrypts with the software key for all kinds or on the card
// for PKCS#1 v1.5. On success `out` is cut to the plaintext length, except for raw, where it keeps
// the full k bytes.
int CSPkey::rsaDecrypt(const std::uint8_t *data, std::size_t length, MemFile &out, std::uint32_t flags) {
    const std::uint32_t kind = flags & 3;
    if (data == nullptr && length != 0) return kKeyBadData;
    if (length > 0x7FFFFFFF) return kKeyBadData;
    // RFC 8017 7.1.2 and 7.2.2, step 1: a cipher text of the modulus length only.
    if (const std::size_t k = getKeyBytes(); k != 0 && length != k) return kKeyBadData;
    if (isSoftwareKey()) {
        if (!hasPrivateKey()) return kKeyMissing;
        if (kind == kRsaPkcs1 || kind == kRsaPkcs1Rollback)
            return mapDecryptResult(privateKey.decryptPkcs1(data, static_cast<int>(length), out));
        // Raw and OAEP work on the library's form of the key, which is loaded on first use and
        // kept in `privateKey` for later calls.
        if (!privateKey.loaded && !privateKey.load()) return kKeyRejected;
        const std::size_t k = privateKey.key.getKeyOctets();
        if (kind == kRsaRaw) {
            if (!sizeTo(out, k)) return kKeyNoMemory;
            return mapDecryptResult(privateKey.decryptRaw(data, static_cast<int>(length), out.GetPointer(0)));
        }
        const int hashId = oaepParams.getHashId(), mgfHashId = oaepParams.getMgfHashId();
        const std::uint8_t *label = nullptr;
        int labelLength = 0;
        if (hashId == 0 || mgfHashId == 0 || !oaepParams.getLabel(label, labelLength)) return kKeyUnsupported;
        try {
            // No generator is passed because OAEP decryption draws no random bytes.
            LaRsaCipherPkcsOaep cipher(nullptr, LaHashAlgo(hashId), 1, LaHashAlgo(mgfHashId));
            cipher.setPrivateKey(&privateKey.key);
            if (length > cipher.getMaxCipherTextOctets()) return kKeyUnsupported;
            if (!sizeTo(out, k)) return kKeyNoMemory;
            unsigned int n = 0;
            try {
                n = cipher.decryptWithLabel(data, static_cast<unsigned int>(length), label,
                                            static_cast<unsigned int>(labelLength), out.GetPointer(0),
                                            static_cast<unsigned int>(k));
            } catch (const LaException &) {
                n = 0;
            }
            if (n == 0) {
                wipeMemory(out.GetPointer(0), static_cast<std::int64_t>(k));
                out.SetSize(0);
                return kKeyBadData;
            }
            // The bytes behind the plaintext are wiped before the size is cut, while they still
            // lie within the buffer's bounds.
            if (n < k) wipeMemory(out.GetPointer(static_cast<std::int32_t>(n)), static_cast<std::int64_t>(k - n));
            out.SetSize(static_cast<std::int32_t>(n));
            return kKeyOk;
        } catch (const LaException &) {
            return kKeyFailed;
        }
    }
    // A card key: only PKCS#1 v1.5, by the card.
    if (cardKeyHandle == 0) return kKeyMissing;
    if (context == nullptr || context->tokenSlot() < 0) return kKeyFailed;
    // The plaintext length is unknown until the card answers, so room for the full cipher text is
    // tried first. If `out` cannot take that, a temporary buffer stands in: with 256 bytes of
    // cipher text, a fixed 48-byte `out` and 32 bytes of plaintext, the first sizing fails but the
    // one after decryption succeeds.
    const bool direct = sizeTo(out, length);
    std::unique_ptr<LaWipedBytes> temporary;
    if (!direct) {
        try {
            temporary = std::make_unique<LaWipedBytes>(length);
        } catch (const std::bad_alloc &) {
            return kKeyNoMemory;
        }
    }
    if (kind == kRsaOaep || kind == kRsaRaw) return kKeyUnsupported;
    std::uint8_t *target = direct ? (length > 0 ? out.GetPointer(0) : nullptr) : temporary->data();
    CK_ULONG got = static_cast<CK_ULONG>(length);
    PKCS11Device &device = getPkcs11Device();
    const int r = device.decrypt(static_cast<std::uint32_t>(context->tokenSlot()), cardKeyHandle, data, length, target,
                                 got, nullptr, 0);
    if (r == kP11Failed) return mapCardRv(device.getLastRv());
    // `got` comes back from the device, so it is checked against the buffer length before it is
    // used to copy or to set a size.
    if (r != kP11Ok || got > length) return kKeyFailed;
    if (!direct) {
        if (!sizeTo(out, got)) return kKeyFailed;
        if (got > 0) std::copy(target, target + got, out.GetPointer(0));
    }
    out.SetSize(static_cast<std::int32_t>(got));
    return kKeyOk;
}

// For PSS the key object's `pssParams` decide the hashes and salt, and `rsaPublicKey` does the
// check. For the other kinds the expected block is built in full and compared with signature^e mod
// n, so no padding is parsed out of the signature.
int CSPkey::rsaVerify(ALG_ID hashAlg, const std::uint8_t *hash, std::size_t hashLength, const std::uint8_t *signature,
                      std::size_t signatureLength, std::uint32_t flags) {
    if (!ensureRsaPublicKey(*this)) return kKeyMissing;
    int digestId = 0;
    // For these two values `digestId` stays 0, and PKCS#1 padding then goes around the bare hash
    // without a DigestInfo.
    if (hashAlg != 0 && hashAlg != kSsl3ShaMd5) {
        digestId = CSPhash::digestIdOf(hashAlg);
        if (digestId == 0) return kKeyUnsupported;
    }
    if (hash == nullptr || signature == nullptr || hashLength > 0x7FFFFFFF) return kKeyFailed;
    const std::uint32_t kind = flags & 3;
    try {
        if (kind == kVerifyPss) {
            const int hashId = pssParams.getHashId();
            int mgfHashId = 0;
            const std::int64_t salt = pssParams.getSaltLength();
            if (hashId == 0 || salt < 0 || salt > 0x7FFFFFFF || pssParams.getMgfHashId(&mgfHashId) != 1)
                return kKeyUnsupported;
            if (pssParams.getTrailerField() != 1) return kKeyUnsupported;
            const int r = rsaPublicKey->verifyPss(hash, static_cast<int>(hashLength), hashId, signature,
                                                  static_cast<int>(signatureLength), 1, mgfHashId,
                                                  static_cast<int>(salt));
            switch (r) {
            case 0: return kKeyOk;
            case 2: return kKeyRejected;
            case 3: return kKeyBadData;
            default: return kKeyFailed;
            }
        }
        LaRsaPublicKey key;
        if (!loadPublicKey(*rsaPublicKey, key)) return kKeyRejected;
        const std::size_t k = key.getKeyOctets();
        // A shorter signature is accepted because it is read as a number; one longer than the
        // modulus is bad data.
        if (signatureLength > k) return kKeyBadData;
        std::vector<std::uint8_t> expected(k);
        if (kind == kVerifyPkcs1) {
            std::uint8_t info[128];
            std::size_t infoLength = hashLength;
            const std::uint8_t *t = hash;
            if (digestId != 0) {
                // The first call only measures the encoding, so that it is known to fit `info`
                // before the second call writes it. For SHA-256 it is 19 + 32 = 51 bytes, and the
                // modulus then needs at least 62.
                const int n = encodeDigestInfo(digestId, hash, static_cast<int>(hashLength), nullptr, 0);
                if (n <= 0 || n > static_cast<int>(sizeof info)) return kKeyFailed;
                encodeDigestInfo(digestId, hash, static_cast<int>(hashLength), info, sizeof info);
                infoLength = static_cast<std::size_t>(n);
                t = info;
            }
            if (k < infoLength + 11) return kKeyFailed;
            if (pkcs1PadType1(expected.data(), static_cast<std::int32_t>(k), t, static_cast<std::int32_t>(infoLength)) !=
                1)
                return kKeyFailed;
        } else if (kind == kVerifyBareHash) {
            if (hashLength > k) return kKeyFailed;
            // The hash is right-aligned and the zeros from the vector's construction remain in
            // front: with k = 128 and a 20-byte hash, bytes 0 to 107 are zero and the hash fills
            // 108 to 127.
            std::copy(hash, hash + hashLength, expected.end() - static_cast<std::ptrdiff_t>(hashLength));
        } else {
            // X9.31: 6B BB..BB BA hash 33 CC.
            if (k < hashLength + 4) return kKeyFailed;
            expected[0] = 0x6B;
            // With k = 128 and a 20-byte hash, BB fills 1 to 104, BA is at 105, the hash at 106 to
            // 125 and the two trailer bytes at 126 and 127.
            std::fill(expected.begin() + 1, expected.end() - static_cast<std::ptrdiff_t>(hashLength) - 3, 0xBB);
            expected[k - hashLength - 3] = 0xBA;
            std::copy(hash, hash + hashLength, expected.end() - static_cast<std::ptrdiff_t>(hashLength) - 2);
            expected[k - 2] = 0x33;
            expected[k - 1] = 0xCC;
        }
        LaN m;
        if (!laRsaVerifyPrimitive(signature, static_cast<unsigned int>(signatureLength), key.getE(), key.getN(), m))
            return kKeyFailed;
        // Both sides are compared as numbers, so leading zero bytes make no difference.
        const LaN em(expected.data(), static_cast<unsigned int>(k), 0);
        if (m == em) return kKeyOk;
        // X9.31 signers send min(s, n - s): s^e is then EM or n - EM.
        if (kind == kVerifyX931 && LaN(key.getN()) - m == em) return kKeyOk;
        return kKeyFailed;
    } catch (const LaException &) {
        return kKeyFailed;
    } catch (const std::exception &) {
        return kKeyFailed;
    }
}

}  // namespace csp
