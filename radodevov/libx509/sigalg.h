#pragma once

// What the library knows of signature and digest algorithm identifiers:
// the signature-algorithm table, composite ML-DSA labels and curves, ML-DSA
// levels, digest identifiers of the hash ids, and per-hash signature
// identifiers of RSA, ECDSA and DSA.

#include <cstdint>
#include <string>

#include "libasn/asnobjid.h"

class AlgorithmIdentifier;
class RsaPssParams;

struct SignatureAlgorithmDescription {
    std::int32_t digestAlgorithm = 0;        // hash id of the signed digest; 0: the message itself
    std::int32_t digestLength = 0;
    std::int32_t secondDigestAlgorithm = 0;  // composite: digest of the traditional component
    std::int32_t secondDigestLength = 0;
    std::int32_t algorithm = 0;              // key type that verifies it
    std::int32_t scheme = 0;                 // (first) scheme: algorithm, or ML-DSA 300-302 of a composite
    std::int32_t secondScheme = 0;           // composite: the traditional scheme; else 0
};

// Table lookup by signature identifier; false (out unchanged) when unknown.
bool signatureOidTable(const ASNobjectId &oid, SignatureAlgorithmDescription &out);
// The table entry, with the hash of the RSASSA-PSS parameters when they read
// and name a known hash and a usable mask generation.
bool describeSignatureAlgorithm(const AlgorithmIdentifier &id, SignatureAlgorithmDescription &out);
// The table's digest of the identifier (parameters ignored); outputs may be null.
bool getSignatureDigestAlgorithm(const AlgorithmIdentifier &id, int *hashId, int *digestLength);

// Label of a composite ML-DSA algorithm; std::runtime_error for any other.
std::string compositeOID2Label(const ASNobjectId &oid);
// The curve (or traditional algorithm) of a composite; false when it has none.
bool compositeOID2CurveOID(const ASNobjectId &oid, ASNobjectId &curve);
// NIST level of ML-DSA and HashML-DSA 300-305; std::runtime_error for others.
int keyAlgoMLDSA2NISTSecurityLevel(int algorithm);

// Digest identifiers (every output may be null).
const char *hashNameFromOid(const ASNobjectId &oid, int *digestLength, int *hashId);
// The length is written first for any id (ids outside 1-15 then throw
// LaArgumentRangeException); null for ids without a digest identifier.
const char *hashInfoFromId(int hashId, ASNobjectId *oid, int *digestLength);

// The digest of a signature identifier (for RSASSA-PSS the hash of its
// parameters, which `params` receives when given) into `hashId`; an
// algorithm without a digest leaves it. False (untouched) for an unknown
// algorithm and for RSASSA-PSS parameters that do not read.
bool signatureAlgoIdToDigestParameters(const AlgorithmIdentifier &id, int &hashId, RsaPssParams *params);

// Signature identifier of a scheme for a hash; false for other hashes.
bool dsaSignatureOidForHash(int hashId, ASNobjectId *oid, int *digestLength);
bool ecdsaSignatureOidForHash(int hashId, ASNobjectId *oid, int *digestLength);
bool rsaSignatureOidForHash(int hashId, ASNobjectId *oid, int *digestLength);

// Identifier families.
bool isDsaSignatureOid(const ASNobjectId &oid);
bool isEcdsaSignatureOid(const ASNobjectId &oid);
bool isRsaPkcs1SignatureOid(const ASNobjectId &oid);
bool isRsaSignatureOid(const ASNobjectId &oid);
bool isRsaPssOid(const ASNobjectId &oid);
bool isRsaKeyOid(const ASNobjectId &oid);
