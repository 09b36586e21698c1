#pragma once

// The interface of every signed object (certificates, CRLs, basic OCSP
// responses) and the signature checks built on it.

#include <cstdint>
#include <vector>

class ASNobject;
class ASNbitstr;
class AlgorithmIdentifier;
class Extensions;
class SignatureCheckMemo;
class SignedCertificate;
class SubPubKeyInfo;
template <class T>
class ASNexpl;

class ISigned {
public:
    virtual ~ISigned() = default;

    // The to-be-signed component.
    virtual ASNobject &getSignedPart() = 0;
    virtual ASNbitstr &getSignatureValue() = 0;
    // The object's algorithm identifiers that must name one algorithm.
    virtual std::vector<AlgorithmIdentifier *> getAlgorithmIdentifiers() = 0;
    // The octets an X.509 alternative signature covers; empty when the
    // object has none of its own.
    virtual std::vector<std::uint8_t> getAltSignatureData() { return {}; }
    // The explicit wrapper of the object's extension list, or null.
    virtual ASNexpl<Extensions> *getExtensions() { return nullptr; }

    // True when every identifier has the algorithm OID of the first
    // (parameters not compared); std::runtime_error for an empty list.
    static bool isAlgorithmIdentifiersConsistent(const std::vector<AlgorithmIdentifier *> &ids);

    // Digest `hashId` of the signed part's encoding (forAltSignature false)
    // or of getAltSignatureData (true); hash 0 gives those octets themselves.
    std::vector<std::uint8_t> signedDataDigest(int hashId, bool forAltSignature);

    // The primary signature checked with the signer's key: 1 valid; -1 the
    // identifiers disagree, the key does not fit the algorithm, or the
    // RSASSA-PSS parameters of key and signature disagree; -2 the key or its
    // parameters cannot be used; -3 invalid or missing signature; -4 the
    // algorithm is unknown or cannot be checked. With `memo`, a check made
    // before on the same octets, algorithm, signature and key is not redone.
    int verifySignature(SubPubKeyInfo &key, SignatureCheckMemo *memo = nullptr);

    // The alternative signature (subjectAltPublicKeyInfo of the issuer,
    // altSignatureAlgorithm and altSignatureValue of this object), then the
    // primary one with the issuer's subject key. Only a valid alternative
    // signature goes on to the primary check, whose result is returned;
    // otherwise the alternative check's result in the codes of
    // verifySignature, -3 also for unreadable alternative extensions, -5 for
    // a missing one. Without subjectAltPublicKeyInfo, or for an alternative
    // algorithm not in the table, only the primary check.
    int verifyAltSignature(SignedCertificate &issuer);
};
