// Signature checks of signed objects through the ISigned operations.

#include <stdexcept>

#include "lahash/lagenerichash.h"
#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/sigalg.h"
#include "libx509/signaturememo.h"

namespace {

// The extension `oid` of a signed object, or null.
Extension *extensionOf(ISigned &object, const ASNobjectId &oid) {
    ASNexpl<Extensions> *wrapper = object.getExtensions();
    return wrapper ? findExtensionByOid(wrapper->inner, oid) : nullptr;
}

// `octets` after their length, appended to `key`.
void appendOctets(std::string &key, const std::vector<std::uint8_t> &octets) {
    // The length keeps neighbouring parts apart: without it "ab" then "c" would give the same key
    // as "a" then "bc". Its native byte order does not matter, since the key is only compared
    // within the process.
    const std::uint32_t length = static_cast<std::uint32_t>(octets.size());
    key.append(reinterpret_cast<const char *>(&length), sizeof length);
    key.append(octets.begin(), octets.end());
}

// Results of SubPubKeyInfo::verifySignature as results of the checks here.
int checkResult(int keyResult) {
    // The two sets of codes overlap without meaning the same, so a key result must not be returned
    // directly: -3 becomes -1, -1 becomes -2, and anything not listed, 0 included, becomes -3.
    switch (keyResult) {
        case 1: return 1;
        case -4: return -4;
        case -3: return -1;
        case -1: return -2;
        default: return -3;
    }
}

// `object`'s encoding after its length, appended to `key`.
void appendEncoding(std::string &key, ASNobject &object) {
    std::vector<std::uint8_t> octets;
    object.encode(octets);
    appendOctets(key, octets);
}

}  // namespace

// Compares the identifiers only, not their parameters. An empty list throws, so a caller that gets
// a result may use front().
bool ISigned::isAlgorithmIdentifiersConsistent(const std::vector<AlgorithmIdentifier *> &ids) {
    if (ids.empty()) throw std::runtime_error("ISigned::isAlgorithmIdentifiersConsistent() Line:89:");
    for (const AlgorithmIdentifier *id : ids)
        if (id->algorithm != ids.front()->algorithm) return false;
    return true;
}

// With hash id 0 the result is not a digest but the full encoding of the covered data, for
// algorithms that sign the message itself.
std::vector<std::uint8_t> ISigned::signedDataDigest(int hashId, bool forAltSignature) {
    std::vector<std::uint8_t> result;
    if (!forAltSignature) {
        if (hashId == 0)
            getSignedPart().encode(result);
        else
            getSignedPart().digest(hashId, result);
        return result;
    }
    std::vector<std::uint8_t> covered = getAltSignatureData();
    if (hashId == 0) return covered;
    LaGenericHash hash(static_cast<LaHashAlgo>(hashId));
    hash.current->init();
    if (!covered.empty()) hash.current->step(covered.data(), static_cast<unsigned int>(covered.size()));
    hash.current->finish();
    // The buffer is sized from the hash object, so its length follows the chosen algorithm.
    result.assign(hash.current->getHashOctets(), 0);
    hash.current->getHash(static_cast<unsigned int>(result.size()), result.data());
    return result;
}

// Cheap refusals come first: differing identifiers (-1), an unknown algorithm (-4), a key of
// another type (-1), an empty signature (-3). Only then is the signed part encoded and hashed.
int ISigned::verifySignature(SubPubKeyInfo &key, SignatureCheckMemo *memo) {
    const std::vector<AlgorithmIdentifier *> ids = getAlgorithmIdentifiers();
    if (!isAlgorithmIdentifiersConsistent(ids)) return -1;
    const AlgorithmIdentifier &algorithm = *ids.front();
    SignatureAlgorithmDescription description;
    if (!describeSignatureAlgorithm(algorithm, description)) return -4;
    // RSA skips the type comparison because one RSA key can serve PKCS#1 v1.5 and PSS, which the
    // table lists as types 1 and 4. key.verifySignature decides those cases.
    const bool rsa = isRsaSignatureOid(key.algorithm.algorithm) || isRsaSignatureOid(algorithm.algorithm);
    if (!rsa && key.getKeyType() != description.algorithm) return -1;
    ASNbitstr &signature = getSignatureValue();
    if (signature.bitCount() <= 0) return -3;
    const std::vector<std::uint8_t> digest = signedDataDigest(description.digestAlgorithm, false);
    // RSA and EC keys are wholly given by their encoding (a DSA key may take
    // its parameters from elsewhere).
    if (memo && !key.isRSA() && !key.isEC()) memo = nullptr;
    std::string memoKey;
    if (memo) {
        // All four inputs of the check go into the key; leaving one out would let a result answer
        // for a different check. Failures are remembered as well as successes.
        appendOctets(memoKey, digest);
        appendEncoding(memoKey, const_cast<AlgorithmIdentifier &>(algorithm));
        appendEncoding(memoKey, signature);
        appendEncoding(memoKey, key);
        if (const int *known = memo->find(memoKey)) return *known;
    }
    const int result =
        checkResult(key.verifySignature(algorithm, digest.data(), static_cast<int>(digest.size()), signature));
    if (memo) memo->store(memoKey, result);
    return result;
}

// An issuer with an alternative key demands two valid signatures, the alternative one first.
// Without that key the primary check decides alone.
int ISigned::verifyAltSignature(SignedCertificate &issuer) {
    SubPubKeyInfo &issuerKey = issuer.tbsCertificate.subjectPublicKeyInfo;
    Extension *altKeyExtension = extensionOf(issuer, oids::subjectAltPublicKeyInfo);
    if (!altKeyExtension) return verifySignature(issuerKey);
    SubPubKeyInfo altKey;
    if (altKey.readFrom(altKeyExtension->extnValue, 0) <= 0) return -3;

    Extension *algorithmExtension = extensionOf(*this, oids::altSignatureAlgorithm);
    Extension *valueExtension = extensionOf(*this, oids::altSignatureValue);
    // The issuer has an alternative key but this object lacks the algorithm or the value: -5, a
    // code used for nothing else here.
    if (!algorithmExtension || !valueExtension) return -5;
    AlgorithmIdentifier altAlgorithm(0x30);
    ASNbitstr altValue;
    if (altAlgorithm.readFrom(algorithmExtension->extnValue, 0) <= 0) return -3;
    if (altValue.readFrom(valueExtension->extnValue, 0) <= 0) return -3;

    SignatureAlgorithmDescription description;
    // An alternative algorithm missing from the table leaves the decision to the primary
    // signature.
    if (!describeSignatureAlgorithm(altAlgorithm, description)) return verifySignature(issuerKey);
    const std::vector<std::uint8_t> digest = signedDataDigest(description.digestAlgorithm, true);
    // Only a valid alternative signature lets the primary check decide.
    const int altResult =
        checkResult(altKey.verifySignature(altAlgorithm, digest.data(), static_cast<int>(digest.size()), altValue));
    if (altResult != 1) return altResult;
    return verifySignature(issuerKey);
}
