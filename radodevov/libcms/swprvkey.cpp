/*
 * Signs and decrypts with RSA and ECDSA keys and names the matching signature algorithm.
 * signMessage hashes the message and passes the digest to signPkcs, signPss or sign, which can
 * also be called directly with a digest made elsewhere. attrFor must be asked with the same hash
 * and the same padding settings as the signing call, or the algorithm named will not fit the
 * signature. Signing needs `rbg` to be set beforehand; failures of the key operations come out as
 * std::runtime_error.
 */
#include "libcms/swprvkey.h"

#include <memory>
#include <stdexcept>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "libasn/asnoids.h"
#include "libx509/dsapukey.h"
#include "libx509/intrun.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"

namespace {

constexpr int kSha256 = 3;

// The digest of `message` with `hashId`; `failure` when the hash is unknown.
ByteVector digestOf(int hashId, const ByteVector &message, const char *failure) {
    // The caller passes the error text because any LaException, from creating the hash or from
    // running it, is replaced by a runtime_error with that text.
    try {
        const std::unique_ptr<LaHash> hash(laHashCreateObject(LaHashAlgo(hashId)));
        hash->init();
        // An empty vector may have a null data pointer; skipping the step still yields the digest
        // of the empty message.
        if (!message.empty()) hash->step(message.data(), static_cast<unsigned int>(message.size()));
        hash->finish();
        return ByteVector(hash->getHashPtr(), hash->getHashPtr() + hash->getHashOctets());
    } catch (const LaException &) {
        throw std::runtime_error(failure);
    }
}

// The octets of `file` as a vector; `failure` when there are none.
ByteVector takeOutput(MemFile &file, const char *failure) {
    const std::int32_t n = file.GetSize();
    // Zero octets count as failure, so decrypt does not return an empty vector either.
    if (n <= 0) throw std::runtime_error(failure);
    ByteVector out(file.GetPointer(0), file.GetPointer(0) + n);
    // Wiped only after the copy is made; after decrypt this buffer holds the plaintext.
    wipeMemory(file.GetPointer(0), n);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- IPrivateKey

IPrivateKey::~IPrivateKey() = default;

void IPrivateKey::signToBitString(int hashId, const ByteVector &message, ASNbitstr &target) {
    const ByteVector signature = signMessage(hashId, message);
    // A signature is whole octets, hence 0 unused bits in the last one.
    target.setBits(signature.data(), static_cast<int>(signature.size()), 0);
}

// The additional octets are ignored here, so the result is that of the shorter form.
void IPrivateKey::signToBitString(int hashId, const ByteVector &message, const ByteVector &, ASNbitstr &target) {
    signToBitString(hashId, message, target);
}

// ---------------------------------------------------------------- RSA

SoftIRSAPrivateKey::~SoftIRSAPrivateKey() = default;

// signPss and attrFor both ask here, which keeps the signature and its stated parameters in
// agreement. With mgfKind 1 and hash 5 the mask hash is 5; with another kind it is 3 whatever the
// message hash.
int SoftIRSAPrivateKey::maskHashFor(int hashId) const { return mgfKind == 1 ? hashId : kSha256; }

ByteVector SoftIRSAPrivateKey::signMessage(int hashId, const ByteVector &message) {
    if (usePss) {
        // Checked before hashing, so a missing generator is reported without working through the
        // message; signPss checks again for direct callers.
        if (rbg == nullptr) throw std::runtime_error("SoftIRSAPrivateKey::signPss() larbgPtr == nullptr ");
        return signPss(hashId, digestOf(hashId, message, "SoftRSAPrivateKey::signPss Nie udalo sie wykonac podpisu"));
    }
    if (rbg == nullptr) throw std::runtime_error("SoftIRSAPrivateKey::signPkcs() larbgPtr == nullptr ");
    return signPkcs(hashId, digestOf(hashId, message, "SoftRSAPrivateKey::signPkcs Nie udalo sie wykonac podpisu"));
}

ByteVector SoftIRSAPrivateKey::signPkcs(int hashId, const ByteVector &digest) {
    if (rbg == nullptr) throw std::runtime_error("SoftIRSAPrivateKey::signPkcs() larbgPtr == nullptr ");
    MemFile out;
    // The RSA key operations report success as 0, unlike signDigest of the ECDSA key, which gives
    // 1.
    if (key.signPkcs1(digest.data(), static_cast<int>(digest.size()), hashId, rbg, out) != 0)
        throw std::runtime_error("SoftRSAPrivateKey::signPkcs Nie udalo sie wykonac podpisu");
    return takeOutput(out, "SoftRSAPrivateKey::signPkcs Nie udalo sie zapisac danych do wektora");
}

ByteVector SoftIRSAPrivateKey::signPss(int hashId, const ByteVector &digest) {
    if (rbg == nullptr) throw std::runtime_error("SoftIRSAPrivateKey::signPss() larbgPtr == nullptr ");
    MemFile out;
    const int digestLength = static_cast<int>(digest.size());
    // The digest length goes in twice, as the size of the input and as the salt length: a 32-octet
    // digest gets a 32-octet salt, the value attrFor also states.
    if (key.signPss(digest.data(), digestLength, hashId, rbg, out, mgfKind, maskHashFor(hashId), digestLength) != 0)
        throw std::runtime_error("SoftRSAPrivateKey::signPss Nie udalo sie wykonac podpisu");
    return takeOutput(out, "SoftRSAPrivateKey::signPss Nie udalo sie zapisac danych do wektora");
}

ByteVector SoftIRSAPrivateKey::decrypt(const std::uint8_t *data, int length) {
    // The input may not be longer than the modulus: with a 2048-bit key, 256 octets pass and 257
    // are refused. A refused argument and a failed decryption carry the same text.
    if (data == nullptr || length < 0 || length > key.getModulusBytes())
        throw std::runtime_error("SoftRSAPrivateKey::decrypt Nie udalo sie odszyfrowac danych");
    MemFile out;
    if (key.decryptPkcs1(data, length, out) != 0)
        throw std::runtime_error("SoftRSAPrivateKey::decrypt Nie udalo sie odszyfrowac danych");
    return takeOutput(out, "SoftRSAPrivateKey::decrypt Nie udalo sie zapisac do wektora");
}

// Counts whole octets, so a 2047-bit modulus also gives 2048.
int SoftIRSAPrivateKey::keyBits() { return key.getModulusBytes() * 8; }

void SoftIRSAPrivateKey::attrFor(int hashId, AlgorithmIdentifier &out) {
    if (!usePss) {
        if (!out.setRsaSignatureAlgorithm(hashId))
            throw std::runtime_error(
                "SignedData::attrForPkcs Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego");
        return;
    }
    const char *refused = "SignedData::attrForPss Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego";
    const int digestLength = digestOctetsOf(hashId);
    RsaPssParams params(0x30);
    // The mask hash named is the one signPss uses.
    if (digestLength == 0 || !params.set(hashId, 1, maskHashFor(hashId), digestLength, 1) ||
        !out.set(oids::id_RSASSA_PSS, &params))
        throw std::runtime_error(refused);
}

// ---------------------------------------------------------------- ECDSA

SoftIECDSAPrivateKey::~SoftIECDSAPrivateKey() = default;

ByteVector SoftIECDSAPrivateKey::signMessage(int hashId, const ByteVector &message) {
    if (rbg == nullptr) throw std::runtime_error("SoftIECDSAPrivateKey::sign() larbgPtr == nullptr ");
    return sign(hashId, digestOf(hashId, message, "SoftECDSAPrivateKey::sign Nie udalo sie wykonac podpisu "));
}

ByteVector SoftIECDSAPrivateKey::sign(int hashId, const ByteVector &digest) {
    if (rbg == nullptr) throw std::runtime_error("SoftIECDSAPrivateKey::sign() larbgPtr == nullptr ");
    DSASignature signature;
    // An empty digest is refused before the key is used.
    if (digest.empty() ||
        key.signDigest(digest.data(), static_cast<int>(digest.size()), hashId, rbg, signature) != 1)
        throw std::runtime_error("SoftECDSAPrivateKey::sign Nie udalo sie wykonac podpisu ");
    ByteVector out;
    // The pair of signature numbers is returned in its encoded form; a size of zero or less is a
    // failure.
    if (signature.encode(out) <= 0)
        throw std::runtime_error("SoftECDSAPrivateKey::sign Nie udalo sie zapisac danych do wektora");
    return out;
}

void SoftIECDSAPrivateKey::attrFor(int hashId, AlgorithmIdentifier &out) {
    ASNobjectId oid;
    // The hash is part of the ECDSA algorithm's object identifier, so no parameters are given.
    if (!ecdsaSignatureOidForHash(hashId, &oid, nullptr) || !out.set(oid, nullptr))
        throw std::runtime_error(
            "SignedData::attrForECDsa Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego");
}
