/*
 * Signs and verifies digests in software and on the card, and gives key nodes a test signature to
 * check a key pair with. The software functions choose the scheme by the key's own type and take
 * hash and padding from the algorithm number; SignOnCard prepares the block its mechanism expects
 * and leaves the private key operation to the device. ComputeTestSignature stores a signature over
 * TestMessage() in the node, and VerifyTestSignature checks one over the same message with the
 * same algorithm, so the two must stay in step. Results are PKCS#11 codes, into which library
 * exceptions and differing return conventions are translated.
 */
#include "src/TokenDesk/testsignatures.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "laasym/larsakey.h"
#include "laasym/larsasigpkcspss.h"
#include "larbg/larbgdss.h"
#include "libasn/asnbitst.h"
#include "libpkcs12/encpkinf.h"
#include "libutils/src/memfile.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/intrun.h"
#include "libx509/rsaprvkey.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/keyrecords.h"
#include "src/TokenDesk/keyrows.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/seededrandom.h"
#include "src/TokenDesk/signaturealgorithms.h"

namespace {

// Limits in bytes the signatures made and accepted here, as well as the data and the modulus in
// SignOnCard; 4096 bytes correspond to an RSA key of 32768 bits.
constexpr std::size_t kSignatureBuffer = 4096;

// Library scheme numbers of SubPubKeyInfo::verifySignatureDigest.
constexpr int kLibRsaPkcs1 = 1;
constexpr int kLibDsa = 2;
constexpr int kLibEcdsa = 3;
constexpr int kLibRsaPss = 4;

// Digest identifiers of the DigestInfo, by hash id 1-8.
const char *const kDigestOids[] = {nullptr,
                                   "1.3.14.3.2.26",
                                   "2.16.840.1.101.3.4.2.4",
                                   "2.16.840.1.101.3.4.2.1",
                                   "2.16.840.1.101.3.4.2.2",
                                   "2.16.840.1.101.3.4.2.3",
                                   "1.0.10118.3.0.50",
                                   "1.0.10118.3.0.49",
                                   "1.2.840.113549.2.5"};

// PKCS#1 type 1 padding of `data` to `k` bytes; empty when it does not fit.
std::vector<std::uint8_t> PadType1(const std::uint8_t *data, CK_ULONG length, std::size_t k) {
    // The padding takes 3 fixed bytes and at least 8 of 0xFF. k is tested first because k - 11 is
    // unsigned and would wrap around for a smaller k.
    if (k < 11 || length > k - 11) return {};
    std::vector<std::uint8_t> block(k, 0xFF);
    block[0] = 0x00;
    block[1] = 0x01;
    // The zero that ends the padding. For k = 256 and 51 bytes of data it sits at 204: 0xFF fills
    // 2 to 203 and the data 205 to 255.
    block[k - length - 1] = 0x00;
    std::copy(data, data + length, block.end() - static_cast<long>(length));
    return block;
}

// r || s of a DSA or ECDSA signature, each padded to `width` (0: the longer one).
CK_RV JoinSignature(DSASignature &value, int width, std::uint8_t *signature, CK_ULONG *signatureLength) {
    const int rl = value.r.significantLength();
    const int sl = value.s.significantLength();
    if (width <= 0) width = std::max(rl, sl);
    // A half longer than the field cannot be written without losing digits, so this is a failure.
    if (rl > width || sl > width) return CKR_FUNCTION_FAILED;
    const CK_ULONG total = 2UL * static_cast<CK_ULONG>(width);
    // The caller's room is read before the needed length replaces it. A null signature is thus a
    // query for the length, and a short buffer learns the length it should have.
    const CK_ULONG room = *signatureLength;
    *signatureLength = total;
    if (signature == nullptr) return CKR_OK;
    if (room < total) return CKR_BUFFER_TOO_SMALL;
    std::fill(signature, signature + total, 0);
    // Skips leading zero bytes, such as the one DER puts before a number whose top bit is set.
    const std::uint8_t *r = value.r.valueData() + (value.r.length - rl);
    const std::uint8_t *s = value.s.valueData() + (value.s.length - sl);
    // Both halves are right-aligned over the zeros filled in above: with width 32 and a 31-byte r,
    // r starts at offset 1 and s still belongs to bytes 32 to 63.
    std::copy(r, r + rl, signature + (width - rl));
    std::copy(s, s + sl, signature + width + (width - sl));
    return CKR_OK;
}

// Follows the same length rule as JoinSignature for signatures that are already a plain string of
// bytes; an empty one counts as a failure.
CK_RV CopyOut(const std::uint8_t *made, CK_ULONG madeLength, std::uint8_t *signature, CK_ULONG *signatureLength) {
    if (madeLength == 0) return CKR_FUNCTION_FAILED;
    const CK_ULONG room = *signatureLength;
    *signatureLength = madeLength;
    if (signature == nullptr) return CKR_OK;
    if (room < madeLength) return CKR_BUFFER_TOO_SMALL;
    std::copy(made, made + madeLength, signature);
    return CKR_OK;
}

// The halves of r || s as a DER DSASignature in a bit string.
bool SplitSignature(const std::uint8_t *signature, CK_ULONG length, ASNbitstr &out) {
    DSASignature value;
    // An odd length would lose its last byte here, so the caller refuses odd and zero lengths
    // beforehand.
    const int half = static_cast<int>(length / 2);
    // Read as unsigned numbers, so a half whose first bit is set does not turn negative.
    if (value.r.setUnsigned(signature, half) <= 0 || value.s.setUnsigned(signature + half, half) <= 0) return false;
    return out.setFromObject(value) == 1;
}

}  // namespace

// The DER DigestInfo of a hash id over `digest`; empty for a hash without
// an identifier.
std::vector<std::uint8_t> DigestInfoOf(int hashId, const std::uint8_t *digest, CK_ULONG length) {
    // The id indexes kDigestOids, whose entry 0 is null, and the digest length has to fit in one
    // byte.
    if (hashId < 1 || hashId > 8 || length > 255) return {};
    ASNobjectId oid(kDigestOids[hashId]);
    std::vector<std::uint8_t> oidDer;
    if (oid.encode(oidDer) <= 0) return {};
    // SEQUENCE { SEQUENCE { oid, NULL }, OCTET STRING digest }
    std::vector<std::uint8_t> algorithm = {0x30, static_cast<std::uint8_t>(oidDer.size() + 2)};
    algorithm.insert(algorithm.end(), oidDer.begin(), oidDer.end());
    algorithm.insert(algorithm.end(), {0x05, 0x00});
    std::vector<std::uint8_t> body = algorithm;
    body.insert(body.end(), {0x04, static_cast<std::uint8_t>(length)});
    body.insert(body.end(), digest, digest + length);
    // Lengths above 127 would need the long DER form, which is not built here. A 20-byte SHA-1
    // digest gives a body of 33 bytes and 35 in all; a 32-byte SHA-256 digest gives 49 and 51.
    if (body.size() > 127) return {};
    std::vector<std::uint8_t> out = {0x30, static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

CK_RV SignWithKeyFile(PrivateKeyInfo &keyFile, int algorithm, const std::uint8_t *data, CK_ULONG length,
                      std::uint8_t *signature, CK_ULONG *signatureLength) {
    // The lengths are passed to the library as int, hence the upper limit; null data is accepted
    // when the length is 0.
    if (signatureLength == nullptr || (data == nullptr && length != 0) || length > 0x7FFFFFFFUL)
        return CKR_ARGUMENTS_BAD;
    const int hashId = GetLibraryHashId(GetSignatureAlgorithmHashId(algorithm));
    const int kind = GetSignatureAlgorithmKind(algorithm);
    try {
        // The type comes from the key file, not from the requested algorithm.
        switch (KeyTypeOfKeyAlgorithm(keyFile.privateKeyAlgorithm.algorithm)) {
        case CKK_RSA: {
            RSAPrivateKey key;
            if (key.readFrom(keyFile.privateKey, 0) <= 0) return CKR_KEY_HANDLE_INVALID;
            MemFile out(0, true);
            int made = 0;
            // PSS salts come from the generator, and every form is masked
            // (blinded) with its numbers.
            auto rbg = tokendesk::CreateSeededRandom();
            if (rbg == nullptr) return CKR_FUNCTION_FAILED;
            if (kind == kSigKindRsaPss) {
                // PSS hashes internally as well, so it cannot work without a hash the library
                // knows.
                if (hashId == 0) return CKR_FUNCTION_FAILED;
                made = key.signPss(data, static_cast<int>(length), hashId, rbg.get(), out, 1, hashId,
                                   static_cast<int>(length));
            } else if (hashId != 0) {
                made = key.signPkcs1(data, static_cast<int>(length), hashId, rbg.get(), out);
            } else {
                // Without a hash the data is padded and signed as it is, with no DigestInfo put
                // around it. The block is made exactly as wide as the modulus.
                const std::vector<std::uint8_t> block =
                    PadType1(data, length, static_cast<std::size_t>(key.getModulusBytes()));
                if (block.empty()) return CKR_ARGUMENTS_BAD;
                made = key.signRaw(block.data(), static_cast<int>(block.size()), rbg.get(), out);
            }
            const std::int32_t size = out.GetSize();
            // The RSA calls report success as 0, unlike the ECDSA call further down, which reports
            // it as 1.
            if (made != 0 || size <= 0 || size > static_cast<std::int32_t>(kSignatureBuffer)) return CKR_FUNCTION_FAILED;
            // A length query with a null signature gets this far too: the signature is made and
            // then dropped, so asking costs as much as signing.
            return CopyOut(out.GetPointer(0), static_cast<CK_ULONG>(size), signature, signatureLength);
        }
        case CKK_EC: {
            ECPrivateKey key;
            if (keyFile.extractECPrivateKey(key) != 0) return CKR_KEY_HANDLE_INVALID;
            // The curve must be given with the key, since the signature cannot be computed without
            // it.
            if (!key.parametersPresent || hashId == 0) return CKR_FUNCTION_FAILED;
            auto rbg = tokendesk::CreateSeededRandom();
            if (rbg == nullptr) return CKR_FUNCTION_FAILED;
            DSASignature value;
            if (key.signDigest(data, static_cast<int>(length), rbg.get(), value) != 1) return CKR_FUNCTION_FAILED;
            // Each half is as wide as the group order, 32 bytes for P-256 and so 64 in all. If
            // there is no domain to ask, 0 makes JoinSignature use the longer of the two numbers.
            int width = 0;
            if (LaGeneralDsaKeyDomain *domain = key.parameters.getKeyDomain()) {
                LaOctet order[256];
                width = static_cast<int>(domain->getOrder(order, sizeof order));
            }
            return JoinSignature(value, width, signature, signatureLength);
        }
        case CKK_DSA: {
            DSAParameters parameters;
            ASNinteger x;
            // In a DSA key file p, q and g stand in the algorithm identifier, and the key itself
            // is just the integer x.
            if (!keyFile.privateKeyAlgorithm.parametersPresent ||
                parameters.readFromAny(keyFile.privateKeyAlgorithm.parameters) <= 0 ||
                x.readFrom(keyFile.privateKey, 0) <= 0)
                return CKR_KEY_HANDLE_INVALID;
            if (hashId == 0) return CKR_FUNCTION_FAILED;
            DSAPrivateKey key;
            key.version.setUint64(0);
            key.setP(parameters.p);
            key.setQ(parameters.q);
            key.setG(parameters.g);
            key.setPrivateValue(x);
            // The file does not carry the public value, so it is computed from p, g and x, which
            // must therefore be set first.
            if (!key.ensurePublicValue()) return CKR_KEY_HANDLE_INVALID;
            auto rbg = tokendesk::CreateSeededRandom();
            if (rbg == nullptr) return CKR_FUNCTION_FAILED;
            DSASignature value;
            // This call returns 0 on success, the reverse of the ECDSA one.
            if (key.signDigest(data, static_cast<int>(length), hashId, value, rbg.get()) != 0) return CKR_FUNCTION_FAILED;
            // r and s are as wide as q: 20 bytes for 160-bit q, more for
            // the larger subgroups of today's DSA keys.
            return JoinSignature(value, std::max(20, parameters.q.significantLength()), signature, signatureLength);
        }
        default: return CKR_MECHANISM_INVALID;
        }
    } catch (const std::exception &) {
        // Keeps exceptions of the library from reaching callers, who expect a PKCS#11 code.
        return CKR_FUNCTION_FAILED;
    }
}

CK_RV VerifyWithPublicKeyInfo(SubPubKeyInfo &info, int algorithm, const std::uint8_t *data, CK_ULONG length,
                              const std::uint8_t *signature, CK_ULONG signatureLength) {
    if ((data == nullptr && length != 0) || signature == nullptr || length > 0x7FFFFFFFUL ||
        signatureLength > kSignatureBuffer)
        return CKR_ARGUMENTS_BAD;
    const int hashId = GetLibraryHashId(GetSignatureAlgorithmHashId(algorithm));
    const int kind = GetSignatureAlgorithmKind(algorithm);
    const int dataLength = static_cast<int>(length);
    try {
        switch (KeyTypeOfKeyAlgorithm(info.algorithm.algorithm)) {
        case CKK_RSA: {
            RSAPublicKey &key = info.rsaKey;
            const int k = key.modulus.significantLength();
            const int sl = static_cast<int>(signatureLength);
            int result = 0;
            if (kind == kSigKindRsaPss) {
                if (hashId == 0) return CKR_FUNCTION_FAILED;
                // A PSS block has to hold the hash, the salt and two more bytes. With SHA-256 and
                // a 32-byte digest that makes 66 bytes, so a smaller modulus cannot carry it.
                if (k < dataLength + digestOctetsOf(GetSignatureAlgorithmHashId(algorithm)) + 2) return CKR_DATA_INVALID;
                result = key.verifyPss(data, dataLength, hashId, signature, sl, 1, hashId, dataLength);
            } else if (hashId != 0) {
                result = key.verifyPkcs1(data, dataLength, hashId, signature, sl);
            } else {
                // Builds the same block that signing without a hash pads, so both sides must keep
                // using PadType1.
                const std::vector<std::uint8_t> block = PadType1(data, length, static_cast<std::size_t>(k));
                if (block.empty()) return CKR_ARGUMENTS_BAD;
                result = key.verifyRaw(block.data(), static_cast<int>(block.size()), signature, sl);
            }
            if (result == 0) return CKR_OK;
            // Results 1 and 3 mean that the signature does not match; other values mean that the
            // check itself could not be done.
            return result == 1 || result == 3 ? CKR_SIGNATURE_INVALID : CKR_FUNCTION_FAILED;
        }
        case CKK_EC:
        case CKK_DSA: {
            const bool ec = KeyTypeOfKeyAlgorithm(info.algorithm.algorithm) == CKK_EC;
            // Refuses an algorithm of another scheme before the signature is split into halves.
            if (kind != (ec ? kSigKindEcdsa : kSigKindDsa)) return CKR_DATA_INVALID;
            if (signatureLength % 2 != 0 || signatureLength == 0) return CKR_ARGUMENTS_BAD;
            if (hashId == 0) return CKR_FUNCTION_FAILED;
            if (ec) {
                const int type = info.ecParameters.getParametersType();
                if (type != 1 && type != 2) return CKR_FUNCTION_FAILED;
                // A digest of the wrong length for the hash is reported as a signature that does
                // not match, not as a bad argument.
                if (dataLength != digestOctetsOf(GetSignatureAlgorithmHashId(algorithm))) return CKR_SIGNATURE_INVALID;
            }
            ASNbitstr bits;
            if (!SplitSignature(signature, signatureLength, bits)) return CKR_FUNCTION_FAILED;
            const int result = info.verifySignatureDigest(ec ? kLibEcdsa : kLibDsa, hashId, data, dataLength, bits, 1,
                                                          0, 0, {});
            // 1 is success here and 0 a mismatch, whereas the RSA calls above use 0 for success.
            if (result == 1) return CKR_OK;
            return result == 0 ? CKR_SIGNATURE_INVALID : CKR_FUNCTION_FAILED;
        }
        default: return CKR_MECHANISM_INVALID;
        }
    } catch (const std::exception &) {
        return CKR_FUNCTION_FAILED;
    }
}

// ---- on the card

int TestAlgorithmOfKeyType(CK_ULONG keyType) {
    // Signing and checking of the test signature both get their algorithm here; 0 means that there
    // is no test for this key type.
    switch (keyType) {
    case CKK_RSA: return 101;
    case CKK_DSA: return 401;
    case CKK_EC: return 500;
    default: return 0;
    }
}

const std::uint8_t *TestMessage() {
    // Static, so the pointer stays valid for good. The text has 19 characters and its terminating
    // zero belongs to the message too, as would any further zeros up to kTestMessageLength.
    static const char message[kTestMessageLength] = "tokendesk key check";
    return reinterpret_cast<const std::uint8_t *>(message);
}

CK_RV PrvKey::SignOnCard(int algorithm, const std::uint8_t *data, CK_ULONG length, std::uint8_t *signature,
                         CK_ULONG *signatureLength, const char *pin, long pinLength) {
    const CK_ULONG keyType = GetKeyType();
    if (keyType == CK_UNAVAILABLE_INFORMATION) return CKR_KEY_HANDLE_INVALID;
    if (device == nullptr || token == nullptr) return CKR_FUNCTION_FAILED;
    if ((keyType != CKK_RSA && keyType != CKK_DSA && keyType != CKK_EC) ||
        !IsSigAlgForKeyKind(algorithm, keyType, kSigUsageAny))
        return CKR_ARGUMENTS_BAD;
    if ((data == nullptr && length != 0) || length > kSignatureBuffer) return CKR_ARGUMENTS_BAD;

    // The default for RSA: the card adds the type 1 padding itself. For an algorithm without a
    // hash the data goes to it unchanged.
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    // DSA and ECDSA sign this copy as it is, since their mechanisms take a finished digest; the
    // RSA branches with a hash replace it.
    std::vector<std::uint8_t> block(data, data + length);
    const int tableHash = GetSignatureAlgorithmHashId(algorithm);
    if (keyType == CKK_DSA) {
        mechanism.mechanism = CKM_DSA;
    } else if (keyType == CKK_EC) {
        mechanism.mechanism = CKM_ECDSA;
    } else if (GetSignatureAlgorithmKind(algorithm) == kSigKindRsaPss) {
        const int hashId = GetLibraryHashId(tableHash);
        CK_ULONG nl = 0, el = 0;
        const std::uint8_t *n = GetModulus(&nl);
        const std::uint8_t *e = GetPublicExponent(&el);
        if (hashId == 0 || n == nullptr || e == nullptr || nl == 0 || el == 0 || nl > kSignatureBuffer)
            return CKR_FUNCTION_FAILED;
        // The same room that VerifyWithPublicKeyInfo demands, checked before any encoding is done.
        if (nl < length + static_cast<CK_ULONG>(digestOctetsOf(tableHash)) + 2) return CKR_DATA_INVALID;
        try {
            auto rbg = tokendesk::CreateSeededRandom();
            if (rbg == nullptr) return CKR_FUNCTION_FAILED;
            // The PSS encoding is done here with the public half of the key; the private operation
            // is left to the card.
            LaRsaPublicKey key;
            key.setN(n, static_cast<unsigned int>(nl));
            key.setE(e, static_cast<unsigned int>(el));
            LaRsaSigPkcsPss pss(static_cast<unsigned int>(length), rbg.get(), static_cast<LaHashAlgo>(hashId), 1,
                                static_cast<LaHashAlgo>(hashId));
            pss.setPublicKey(&key);
            LaOctMem encoded;
            const unsigned int made = pss.encode(encoded, data, static_cast<unsigned int>(length));
            if (made == 0 || made > nl) return CKR_FUNCTION_FAILED;
            // The encoding can be a byte shorter than the modulus: a 2049-bit key has 257 bytes
            // but a 256-byte encoding. Zeros in front bring it to full width.
            block.assign(nl - made, 0);
            block.insert(block.end(), encoded.getBuffer(), encoded.getBuffer() + made);
        } catch (const std::exception &) {
            return CKR_FUNCTION_FAILED;
        }
        // The block is already complete, so the card must apply the bare RSA operation and add no
        // padding of its own.
        mechanism.mechanism = CKM_RSA_X_509;
    } else if (tableHash != 0) {
        block = DigestInfoOf(tableHash, data, length);
        if (block.empty()) return CKR_ARGUMENTS_BAD;
        const int bits = GetKeySizeBits();
        // The padding needs 11 bytes besides the DigestInfo. With SHA-256 on a 2048-bit key 62 of
        // 256 bytes are used; with SHA-512 on a 512-bit key 94 would be needed and 64 are there.
        // An unknown key size skips the check.
        if (bits > 0 && block.size() + 11 >= static_cast<std::size_t>((bits + 7) / 8)) return CKR_ARGUMENTS_BAD;
    }
    CK_ULONG pinBytes = 0;
    // A negative length means that the PIN ends with a zero byte and is measured here; without a
    // PIN the length stays 0.
    if (pin != nullptr) pinBytes = pinLength < 0 ? static_cast<CK_ULONG>(std::char_traits<char>::length(pin))
                                                 : static_cast<CK_ULONG>(pinLength);
    const std::int32_t result =
        device->Sign(SlotIndex(), handle, &mechanism, block.data(), static_cast<CK_ULONG>(block.size()), signature,
                     signatureLength, reinterpret_cast<const std::uint8_t *>(pin), pinBytes);
    if (result == tokendesk::E_P11D_OK) return CKR_OK;
    // When the module itself refused, its own code is passed on, so a caller can tell a wrong PIN
    // from other failures.
    return result == tokendesk::E_P11D_PKCS ? device->GetLastRv() : CKR_FUNCTION_FAILED;
}

bool PrvKey::ComputeTestSignature() {
    const int algorithm = TestAlgorithmOfKeyType(GetKeyType());
    if (algorithm == 0) {
        testSignatureState = 0;
        return false;
    }
    bool flag = false;
    // Keys that ask for a separate authentication are left out, as no PIN is passed below;
    // testSignatureState then keeps its former value.
    if (keyObject->GetBool(CKA_ALWAYS_AUTHENTICATE, flag) && flag) return false;
    if (keyObject->GetBool(CKA_SECONDARY_AUTH, flag) && flag) return false;
    std::vector<std::uint8_t> buffer(kSignatureBuffer);
    // Goes in as the room in the buffer and comes back as the length of the signature.
    CK_ULONG length = static_cast<CK_ULONG>(buffer.size());
    if (SignOnCard(algorithm, TestMessage(), kTestMessageLength, buffer.data(), &length) != CKR_OK) {
        testSignatureState = 0;
        return false;
    }
    // A success with an impossible length gives state -1, apart from the 0 of a refused signature,
    // and the stored signature is dropped.
    if (length == 0 || length > buffer.size()) {
        testSignature.clear();
        testSignatureLength = 0;
        testSignatureState = -1;
        return false;
    }
    testSignature.assign(buffer.begin(), buffer.begin() + static_cast<long>(length));
    testSignatureLength = static_cast<std::uint32_t>(length);
    testSignatureState = 1;
    return true;
}

CK_RV PublKey::VerifyWithKey(int algorithm, const std::uint8_t *data, CK_ULONG length, const std::uint8_t *signature,
                             CK_ULONG signatureLength) {
    const CK_ULONG keyType = GetKeyType();
    if (keyType == CK_UNAVAILABLE_INFORMATION) return CKR_KEY_HANDLE_INVALID;
    if (device == nullptr) return CKR_FUNCTION_FAILED;
    if ((keyType != CKK_RSA && keyType != CKK_DSA && keyType != CKK_EC) ||
        !IsSigAlgForKeyKind(algorithm, keyType, kSigUsageAny))
        return CKR_ARGUMENTS_BAD;
    SubPubKeyInfo info;
    // The public key structure is put together from the key node, and the check then runs in
    // software, not on the card.
    if (!MakePublicKeyInfo(info)) return CKR_FUNCTION_FAILED;
    return VerifyWithPublicKeyInfo(info, algorithm, data, length, signature, signatureLength);
}

int PublKey::VerifyTestSignature(const std::uint8_t *signature, CK_ULONG length) {
    const int algorithm = TestAlgorithmOfKeyType(GetKeyType());
    if (algorithm == 0) return -1;
    const CK_RV rv = VerifyWithKey(algorithm, TestMessage(), kTestMessageLength, signature, length);
    // 1 is a match and 0 a signature that does not fit the key; -1 means that no verdict was
    // possible, so it must not be read as a mismatch.
    return rv == CKR_OK ? 1 : rv == CKR_SIGNATURE_INVALID ? 0 : -1;
}
