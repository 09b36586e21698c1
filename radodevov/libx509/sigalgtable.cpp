/*
 * Maps signature identifiers to the key type, schemes and digests needed to check them. One
 * constant map feeds everything through findEntry: signatureOidTable copies a whole entry into the
 * caller's description, getSignatureDigestAlgorithm reads just the digest, and
 * describeSignatureAlgorithm starts from the copy and refines it for RSASSA-PSS, whose real hash
 * stands in the parameters. Digest lengths are not stored but derived from the hash id at each
 * lookup. A digest id of 0 marks algorithms that sign the message itself, such as Ed25519 or pure
 * ML-DSA.
 */
#include <map>

#include "lahash/lagenerichash.h"
#include "libasn/asnoids.h"
#include "libx509/algid.h"
#include "libx509/intrun.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"

namespace {

// The composite rows fill this by position and all fields are ints, so a swapped pair still
// compiles. The traditional half comes before the ML-DSA half in both pairs: {404, 4, 301, SHA256,
// SHA512} means algorithm 404, RSASSA-PSS as second scheme, ML-DSA 301 as first, SHA-256 for the
// traditional component and SHA-512 for the composite as a whole.
struct SignatureEntry {
    int algorithm;
    int secondScheme;
    int scheme;
    int secondDigestAlgorithm;
    int digestAlgorithm;
};

// An entry whose scheme is its algorithm and whose digests are one.
SignatureEntry single(int algorithm, int digest) { return {algorithm, 0, algorithm, digest, digest}; }

// Constructed once, on first use. A new algorithm needs a row here to be recognised by any lookup
// below; a composite one also needs its row in compositeTable, which is kept separately.
const std::map<ASNobjectId, SignatureEntry> &signatureTable() {
    static const std::map<ASNobjectId, SignatureEntry> table = {
        {oids::md5WithRSAEncryption, single(1, LA_HASH_MD5)},
        {oids::sha1WithRSASignature, single(1, LA_HASH_SHA1)},
        {oids::sha1WithRSAEncryption, single(1, LA_HASH_SHA1)},
        {oids::sha224WithRSAEncryption, single(1, LA_HASH_SHA224)},
        {oids::sha256WithRSAEncryption, single(1, LA_HASH_SHA256)},
        {oids::sha384WithRSAEncryption, single(1, LA_HASH_SHA384)},
        {oids::sha512WithRSAEncryption, single(1, LA_HASH_SHA512)},
        {oids::id_rsassa_pkcs1_v1_5_with_sha3_224, single(1, LA_HASH_SHA3_224)},
        {oids::id_rsassa_pkcs1_v1_5_with_sha3_256, single(1, LA_HASH_SHA3_256)},
        {oids::id_rsassa_pkcs1_v1_5_with_sha3_384, single(1, LA_HASH_SHA3_384)},
        {oids::id_rsassa_pkcs1_v1_5_with_sha3_512, single(1, LA_HASH_SHA3_512)},
        {oids::rsaSignatureWithripemd160, single(1, LA_HASH_RIPEMD160)},
        {oids::ecdsa_with_SHA1, single(3, LA_HASH_SHA1)},
        {oids::ecdsa_with_SHA224, single(3, LA_HASH_SHA224)},
        {oids::ecdsa_with_SHA256, single(3, LA_HASH_SHA256)},
        {oids::ecdsa_with_SHA384, single(3, LA_HASH_SHA384)},
        {oids::ecdsa_with_SHA512, single(3, LA_HASH_SHA512)},
        {oids::id_ecdsa_with_sha3_224, single(3, LA_HASH_SHA3_224)},
        {oids::id_ecdsa_with_sha3_256, single(3, LA_HASH_SHA3_256)},
        {oids::id_ecdsa_with_sha3_384, single(3, LA_HASH_SHA3_384)},
        {oids::id_ecdsa_with_sha3_512, single(3, LA_HASH_SHA3_512)},
        {oids::id_dsa_with_sha1, single(2, LA_HASH_SHA1)},
        {oids::dsaWithRipemd160, single(2, LA_HASH_RIPEMD160)},
        {oids::id_RSASSA_PSS, single(4, LA_HASH_SHA1)},
        {oids::id_Ed25519, single(53, 0)},
        {oids::id_Ed448, single(54, 0)},
        {oids::id_ml_dsa_44, single(300, 0)},
        {oids::id_ml_dsa_65, single(301, 0)},
        {oids::id_ml_dsa_87, single(302, 0)},
        {oids::id_hash_ml_dsa_44_with_sha512, single(303, LA_HASH_SHA512)},
        {oids::id_hash_ml_dsa_65_with_sha512, single(304, LA_HASH_SHA512)},
        {oids::id_hash_ml_dsa_87_with_sha512, single(305, LA_HASH_SHA512)},
        {oids::id_slh_dsa_sha2_128s, single(307, 0)},
        {oids::id_slh_dsa_sha2_128f, single(308, 0)},
        {oids::id_slh_dsa_sha2_192s, single(309, 0)},
        {oids::id_slh_dsa_sha2_192f, single(310, 0)},
        {oids::id_slh_dsa_sha2_256s, single(311, 0)},
        {oids::id_slh_dsa_sha2_256f, single(312, 0)},
        {oids::id_slh_dsa_shake_128s, single(313, 0)},
        {oids::id_slh_dsa_shake_128f, single(314, 0)},
        {oids::id_slh_dsa_shake_192s, single(315, 0)},
        {oids::id_slh_dsa_shake_192f, single(316, 0)},
        {oids::id_slh_dsa_shake_256s, single(317, 0)},
        {oids::id_slh_dsa_shake_256f, single(318, 0)},
        {oids::id_hash_slh_dsa_sha2_128s_with_sha256, single(319, LA_HASH_SHA256)},
        {oids::id_hash_slh_dsa_sha2_128f_with_sha256, single(320, LA_HASH_SHA256)},
        {oids::id_hash_slh_dsa_sha2_192s_with_sha512, single(321, LA_HASH_SHA512)},
        {oids::id_hash_slh_dsa_sha2_192f_with_sha512, single(322, LA_HASH_SHA512)},
        {oids::id_hash_slh_dsa_sha2_256s_with_sha512, single(323, LA_HASH_SHA512)},
        {oids::id_hash_slh_dsa_sha2_256f_with_sha512, single(324, LA_HASH_SHA512)},
        {oids::id_hash_slh_dsa_shake_128s_with_shake128, single(325, LA_HASH_SHAKE128)},
        {oids::id_hash_slh_dsa_shake_128f_with_shake128, single(326, LA_HASH_SHAKE128)},
        {oids::id_hash_slh_dsa_shake_192s_with_shake256, single(327, LA_HASH_SHAKE256)},
        {oids::id_hash_slh_dsa_shake_192f_with_shake256, single(328, LA_HASH_SHAKE256)},
        {oids::id_hash_slh_dsa_shake_256s_with_shake256, single(329, LA_HASH_SHAKE256)},
        {oids::id_hash_slh_dsa_shake_256f_with_shake256, single(330, LA_HASH_SHAKE256)},
        // Composite ML-DSA: algorithm, traditional scheme, ML-DSA scheme,
        // traditional digest, digest.
        {oids::id_MLDSA44_RSA2048_PSS_SHA256, {400, 4, 300, LA_HASH_SHA256, LA_HASH_SHA256}},
        {oids::id_MLDSA44_RSA2048_PKCS15_SHA256, {401, 1, 300, LA_HASH_SHA256, LA_HASH_SHA256}},
        {oids::id_MLDSA44_Ed25519_SHA512, {402, 53, 300, LA_HASH_SHA512, LA_HASH_SHA512}},
        {oids::id_MLDSA44_ECDSA_P256_SHA256, {403, 3, 300, LA_HASH_SHA256, LA_HASH_SHA256}},
        {oids::id_MLDSA65_RSA3072_PSS_SHA512, {404, 4, 301, LA_HASH_SHA256, LA_HASH_SHA512}},
        {oids::id_MLDSA65_RSA3072_PKCS15_SHA512, {405, 1, 301, LA_HASH_SHA256, LA_HASH_SHA512}},
        {oids::id_MLDSA65_RSA4096_PSS_SHA512, {406, 4, 301, LA_HASH_SHA384, LA_HASH_SHA512}},
        {oids::id_MLDSA65_RSA4096_PKCS15_SHA512, {407, 1, 301, LA_HASH_SHA384, LA_HASH_SHA512}},
        {oids::id_MLDSA65_ECDSA_P256_SHA512, {408, 3, 301, LA_HASH_SHA256, LA_HASH_SHA512}},
        {oids::id_MLDSA65_ECDSA_P384_SHA512, {409, 3, 301, LA_HASH_SHA384, LA_HASH_SHA512}},
        {oids::id_MLDSA65_ECDSA_BP256_SHA512, {410, 3, 301, LA_HASH_SHA256, LA_HASH_SHA512}},
        {oids::id_MLDSA65_Ed25519_SHA512, {411, 53, 301, LA_HASH_SHA512, LA_HASH_SHA512}},
        {oids::id_MLDSA87_ECDSA_P384_SHA512, {412, 3, 302, LA_HASH_SHA384, LA_HASH_SHA512}},
        {oids::id_MLDSA87_ECDSA_BP384_SHA512, {413, 3, 302, LA_HASH_SHA384, LA_HASH_SHA512}},
        {oids::id_MLDSA87_Ed448_SHAKE256, {414, 54, 302, LA_HASH_SHAKE256, LA_HASH_SHAKE256}},
        {oids::id_MLDSA87_RSA3072_PSS_SHA512, {415, 4, 302, LA_HASH_SHA256, LA_HASH_SHA512}},
        {oids::id_MLDSA87_RSA4096_PSS_SHA512, {416, 4, 302, LA_HASH_SHA384, LA_HASH_SHA512}},
        {oids::id_MLDSA87_ECDSA_P521_SHA512, {417, 3, 302, LA_HASH_SHA512, LA_HASH_SHA512}},
    };
    return table;
}

// The pointer leads into the static map, which is never changed, so callers may hold it without
// copying.
const SignatureEntry *findEntry(const ASNobjectId &oid) {
    const auto &table = signatureTable();
    const auto it = table.find(oid);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// Each field of `out` is overwritten on success, so a description can be reused between calls. For
// a non-composite entry the second digest equals the first and secondScheme is 0; secondScheme is
// therefore the field that tells the two sorts apart, not secondDigestAlgorithm.
bool signatureOidTable(const ASNobjectId &oid, SignatureAlgorithmDescription &out) {
    const SignatureEntry *entry = findEntry(oid);
    if (!entry) return false;
    out.digestAlgorithm = entry->digestAlgorithm;
    out.digestLength = digestOctetsOf(entry->digestAlgorithm);
    out.secondDigestAlgorithm = entry->secondDigestAlgorithm;
    out.secondDigestLength = digestOctetsOf(entry->secondDigestAlgorithm);
    out.algorithm = entry->algorithm;
    out.scheme = entry->scheme;
    out.secondScheme = entry->secondScheme;
    return true;
}

// True means that the identifier is in the table, not that its parameters were understood. The
// table values are written first, and the later steps either replace both digests or leave them as
// they are.
bool describeSignatureAlgorithm(const AlgorithmIdentifier &id, SignatureAlgorithmDescription &out) {
    if (!signatureOidTable(id.algorithm, out)) return false;
    // Scheme 4 belongs to plain RSASSA-PSS alone. Composites with a PSS half carry 4 in
    // secondScheme and 300 to 302 here, so they keep the digests of the table.
    if (out.scheme != 4 || !isRsaPssOid(id.algorithm) || !id.parametersPresent) return true;
    RsaPssParams params;
    // Parameters that do not read leave the table's SHA-1 in `out`.
    // signatureAlgoIdToDigestParameters returns false in the same case.
    if (params.readFromParameters(id.parameters) != 1) return true;
    int mgfHash = 0;
    const int hash = params.getHashId();
    // Only the status of getMgfHashId matters; the mask hash itself is not passed on. Both checks
    // come before the first write, so `out` never holds a half-applied change.
    if (hash == 0 || params.getMgfHashId(&mgfHash) != 1) return true;
    // Both digests move together because a non-composite entry keeps them equal.
    out.digestAlgorithm = out.secondDigestAlgorithm = hash;
    out.digestLength = out.secondDigestLength = digestOctetsOf(hash);
    return true;
}

// For RSASSA-PSS this gives SHA-1 whatever the parameters say; describeSignatureAlgorithm is the
// call that looks at them. An algorithm that signs the message itself writes 0 to `hashId`,
// whereas signatureAlgoIdToDigestParameters leaves its output alone.
bool getSignatureDigestAlgorithm(const AlgorithmIdentifier &id, int *hashId, int *digestLength) {
    const SignatureEntry *entry = findEntry(id.algorithm);
    if (!entry) return false;
    if (hashId) *hashId = entry->digestAlgorithm;
    if (digestLength) *digestLength = digestOctetsOf(entry->digestAlgorithm);
    return true;
}
