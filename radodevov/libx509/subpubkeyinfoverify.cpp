/*
 * Checks a signature against the key held in a SubPubKeyInfo, starting from the message or from
 * its digest. verifyMessageSignature hashes the message when the algorithm names a digest and
 * hands over to verifySignature, which splits composite signatures and sends each part through
 * verifyScheme. That settles the RSASSA-PSS parameters, and verifySignatureDigest then calls the
 * typed key. Results share one scale: 1 valid, 0 not valid, -1 unusable key, -3 refused by the
 * key's own restrictions, -4 for cases such as an unknown algorithm or unreadable parameters. An
 * unknown scheme or a failed hash throws instead.
 */
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"
#include "lahash/lahash.h"
#include "libasn/asnoids.h"
#include "libx509/intrun.h"
#include "libx509/sigalg.h"
#include "libx509/subpubkeyinfo.h"
#include "libutils/src/vidid.h"

namespace {

// RSASSA-PSS parameters as a check uses them.
struct PssParameters {
    int hashId = 0;
    int mgfScheme = 1;
    int mgfHashId = 0;   // 0: the signature's hash
    int saltLength = -1;  // -1: the digest length
    int trailerField = 1;
};

// The parameters of an id-RSASSA-PSS identifier that carries them; false
// when they cannot be read.
bool readPssParameters(const AlgorithmIdentifier &id, PssParameters &out) {
    // The call wants this flag, but both callers have already tested parametersPresent.
    bool present = false;
    return id.getRsaPssParameters(&out.hashId, &out.saltLength, &out.mgfScheme, &out.mgfHashId, &out.trailerField,
                                  &present);
}

// A key whose own RSASSA-PSS parameters restrict it accepts only signatures
// with the same hash, mask generation and trailer and a salt not shorter.
int checkKeyRestrictions(const AlgorithmIdentifier &keyAlgorithm, const PssParameters &signature) {
    if (keyAlgorithm.algorithm != oids::id_RSASSA_PSS || !keyAlgorithm.parametersPresent) return 1;
    PssParameters key;
    if (!readPssParameters(keyAlgorithm, key)) return -4;
    // The signature's shorthand values are resolved first, because they are compared with the
    // key's as plain numbers. With hash 3 (SHA-256), mask hash 0 becomes 3 and salt -1 becomes 32;
    // a key asking for a salt of 32 then accepts 32 or 64 and refuses 20 with -3.
    const int signatureMgfHash = signature.mgfHashId == 0 ? signature.hashId : signature.mgfHashId;
    const int signatureSalt = signature.saltLength == -1 ? digestOctetsOf(signature.hashId) : signature.saltLength;
    if (key.hashId != signature.hashId || key.mgfScheme != signature.mgfScheme ||
        key.mgfHashId != signatureMgfHash || key.trailerField != signature.trailerField ||
        signatureSalt < key.saltLength)
        return -3;
    return 1;
}

// Maps a typed-key result in which `valid` means a valid signature and
// `unusable` an unusable key.
int mapResult(int result, int valid, int unusable) {
    // The RSA and DSA calls below pass valid 0 and unusable 2, so 0 becomes 1, 2 becomes -1 and
    // any other result becomes 0.
    if (result == valid) return 1;
    return result == unusable ? -1 : 0;
}

// The unique_ptr frees the hash object on return or throw, so the digest is copied out first. A
// LaException, also one from creating the object, leaves as a VididException.
std::vector<std::uint8_t> hashWith(int hashId, const std::uint8_t *data, std::size_t length) {
    try {
        std::unique_ptr<LaHash> hash(laHashCreateObject(LaHashAlgo(hashId)));
        hash->init();
        hash->step(data, static_cast<unsigned int>(length));
        hash->finish();
        const LaOctet *digest = hash->getHashPtr();
        return std::vector<std::uint8_t>(digest, digest + hash->getHashOctets());
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

}  // namespace

int SubPubKeyInfo::verifySignatureDigest(int scheme, int hashId, const std::uint8_t *digest, int digestLength,
                                         ASNbitstr &signature, int mgfScheme, int mgfHashId, int saltLength,
                                         const std::vector<std::uint8_t> &context) {
    // Gives the typed keys a valid pointer to go with a count of 0 when the bit string has no
    // octets.
    static const std::uint8_t none = 0;
    const bool empty = signature.length < 1;
    const std::uint8_t *octets = empty ? &none : signature.octets() + 1;
    const int octetCount = empty ? 0 : signature.length - 1;
    switch (scheme) {
        case 1:
            return mapResult(rsaKey.verifyPkcs1(digest, digestLength, hashId, octets, octetCount), 0, 2);
        case 4:
            return mapResult(rsaKey.verifyPss(digest, digestLength, hashId, octets, octetCount, mgfScheme,
                                              mgfHashId, saltLength),
                             0, 2);
        case 2: {
            DSASignature value;
            if (value.readFrom(octets, octetCount, 0) <= 0) return 0;
            return mapResult(dsaKey.verifyDigest(digest, digestLength, dsaParameters, value), 0, 2);
        }
        case 3: {
            DSASignature value;
            if (value.readFrom(octets, octetCount, 0) <= 0) return 0;
            ECPublicKey working;
            // setDomain acts on a copy, so ecKey stays as it was decoded.
            working.assign(ecKey);
            if (!working.setDomain(ecParameters)) return -1;
            const int r = working.verifyDigest(digest, digestLength, value);
            if (r == 1) return 1;
            // The curve code has its own scale: its -4 is the unusable key, -1 here, its -3
            // becomes -4, and what remains counts as not valid.
            if (r == -4) return -1;
            return r == -3 ? -4 : 0;
        }
        case 300:
        case 301:
        case 302: {
            // The whole bit string goes to verify here, not the substitute pointer, so an empty
            // one has to stop first.
            if (empty) return 0;
            // For these schemes the digest argument carries the message to be verified, of
            // whatever length.
            const std::vector<std::uint8_t> message(digest, digest + digestLength);
            return mldsaKey.verify(message, signature, context) ? 1 : 0;
        }
        default:
            throw std::runtime_error("SubPubKeyInfo::verifySignatureDigest");
    }
}

int SubPubKeyInfo::verifyScheme(const AlgorithmIdentifier &signatureAlgorithm, int scheme, int hashId,
                                const std::uint8_t *data, int dataLength, ASNbitstr &signature,
                                const std::vector<std::uint8_t> &context) {
    // Mask generation and salt are used by scheme 4 alone; 1, 0, 0 only fill the arguments.
    if (scheme != 4)
        return verifySignatureDigest(scheme, hashId, data, dataLength, signature, 1, 0, 0, context);
    PssParameters pss;
    // The hash comes from the caller in either case. Without parameters the struct's defaults
    // stand: the mask uses the signature's hash and the salt is as long as the digest.
    pss.hashId = hashId;
    if (signatureAlgorithm.parametersPresent) {
        PssParameters read;
        if (!readPssParameters(signatureAlgorithm, read)) return -4;
        pss.mgfScheme = read.mgfScheme;
        pss.mgfHashId = read.mgfHashId;
        pss.saltLength = read.saltLength;
        pss.trailerField = read.trailerField;
    }
    // Has to follow the block above, since the key's limits apply to the final parameter values.
    const int allowed = checkKeyRestrictions(algorithm, pss);
    if (allowed != 1) return allowed;
    return verifySignatureDigest(4, hashId, data, dataLength, signature, pss.mgfScheme, pss.mgfHashId,
                                 pss.saltLength, context);
}

int SubPubKeyInfo::verifySignature(const AlgorithmIdentifier &signatureAlgorithm, const std::uint8_t *data,
                                   int dataLength, ASNbitstr &signature) {
    SignatureAlgorithmDescription description;
    if (!describeSignatureAlgorithm(signatureAlgorithm, description)) return -4;
    if (description.secondScheme == 0)
        return verifyScheme(signatureAlgorithm, description.scheme, description.digestAlgorithm, data, dataLength,
                            signature, {});

    ASNbitstr mldsaPart, traditionalPart;
    if (!splitCompositeSignature(description.scheme, signature, mldsaPart, traditionalPart)) return 0;
    const std::string label = compositeOID2Label(signatureAlgorithm.algorithm);
    // Both halves cover this one message: the ML-DSA part is checked over it directly with the
    // label as context, the traditional part over its hash. Neither suffices alone; the second is
    // tried only once the first has returned 1.
    const std::vector<std::uint8_t> message =
        compositeMessage(label, std::vector<std::uint8_t>(data, data + dataLength), {});
    const std::vector<std::uint8_t> labelOctets(label.begin(), label.end());
    const int first = verifyScheme(signatureAlgorithm, description.scheme, 0, message.data(),
                                   static_cast<int>(message.size()), mldsaPart, labelOctets);
    if (first != 1) return first;
    const std::vector<std::uint8_t> digest = hashWith(description.secondDigestAlgorithm, message.data(),
                                                      message.size());
    return verifyScheme(signatureAlgorithm, description.secondScheme, description.secondDigestAlgorithm,
                        digest.data(), static_cast<int>(digest.size()), traditionalPart, {});
}

int SubPubKeyInfo::verifyMessageSignature(const AlgorithmIdentifier &signatureAlgorithm,
                                          const std::uint8_t *message, int messageLength, ASNbitstr &signature) {
    SignatureAlgorithmDescription description;
    if (!describeSignatureAlgorithm(signatureAlgorithm, description)) return -4;
    // With no digest named, the message is passed on unhashed.
    if (description.digestAlgorithm == 0)
        return verifySignature(signatureAlgorithm, message, messageLength, signature);
    const std::vector<std::uint8_t> digest =
        hashWith(description.digestAlgorithm, message, static_cast<std::size_t>(messageLength));
    return verifySignature(signatureAlgorithm, digest.data(), static_cast<int>(digest.size()), signature);
}

int SubPubKeyInfo::verifyMessageSignature(const AlgorithmIdentifier &signatureAlgorithm,
                                          const std::uint8_t *message, int messageLength,
                                          const std::uint8_t *signature, int signatureLength) {
    ASNbitstr bits;
    // The 0 says that no bits of the last octet are unused. A result other than 1 is reported as
    // lack of memory.
    if (bits.setBits(signature, signatureLength, 0) != 1) throw std::bad_alloc();
    return verifyMessageSignature(signatureAlgorithm, message, messageLength, bits);
}
