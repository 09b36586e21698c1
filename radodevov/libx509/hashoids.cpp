/*
 * Maps hash ids to object identifiers and back, for plain digests and for DSA, ECDSA and RSA
 * signatures. Constant tables hold all the pairs, and the functions search them from the top, so
 * the first matching row wins. Lookups by hash id return the identifier to write, while the
 * is...Oid() functions only test membership and may accept more identifiers than are ever written.
 * Output pointers may be null when the caller does not need that value.
 */
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "lahash/lagenerichash.h"
#include "libasn/asnoids.h"
#include "libx509/intrun.h"
#include "libx509/sigalg.h"

namespace {

// One row per hash. `written` is the identifier given out for the hash and is also recognised on
// reading, unless `readable` is false.
struct DigestEntry {
    int hashId;
    const char *name;
    const ASNobjectId *written;
    const ASNobjectId *alsoRead;  // another identifier taken for the same hash; null when none
    // When false, hashNameFromOid() skips the row, though hashInfoFromId() still finds it by id.
    bool readable;
};

const DigestEntry digestTable[] = {
    {LA_HASH_SHA1, "SHA-1", &oids::id_sha1, nullptr, true},
    {LA_HASH_SHA224, "SHA-224", &oids::id_sha224, &oids::dhSinglePass_stdDH_sha224kdf_scheme, true},
    {LA_HASH_SHA256, "SHA-256", &oids::id_sha256, &oids::dhSinglePass_stdDH_sha256kdf_scheme, true},
    {LA_HASH_SHA384, "SHA-384", &oids::id_sha384, &oids::dhSinglePass_stdDH_sha384kdf_scheme, true},
    {LA_HASH_SHA512, "SHA-512", &oids::id_sha512, &oids::dhSinglePass_stdDH_sha512kdf_scheme, true},
    {LA_HASH_RIPEMD160, "RIPEMD-160", &oids::iso_ripemd160, nullptr, true},
    {LA_HASH_MD5, "MD5", &oids::md5, nullptr, true},
    {LA_HASH_SHA3_224, "SHA-3-224", &oids::id_sha3_224, nullptr, true},
    {LA_HASH_SHA3_256, "SHA-3-256", &oids::id_sha3_256, nullptr, true},
    {LA_HASH_SHA3_384, "SHA-3-384", &oids::id_sha3_384, nullptr, true},
    {LA_HASH_SHA3_512, "SHA-3-512", &oids::id_sha3_512, nullptr, true},
    {LA_HASH_SHAKE128, "SHAKE128", &oids::id_shake128, nullptr, false},
    {LA_HASH_SHAKE256, "SHAKE256", &oids::id_shake256, nullptr, false},
};

// One signature identifier and the hash it implies; a hash may occur in several rows of a family.
struct HashOid {
    int hashId;
    const ASNobjectId *oid;
};

const HashOid dsaSignatures[] = {
    {LA_HASH_SHA1, &oids::id_dsa_with_sha1},
    {LA_HASH_RIPEMD160, &oids::dsaWithRipemd160},
};

// Has no rows for MD5 or RIPEMD-160, so asking for ECDSA with either of them returns false.
const HashOid ecdsaSignatures[] = {
    {LA_HASH_SHA1, &oids::ecdsa_with_SHA1},
    {LA_HASH_SHA224, &oids::ecdsa_with_SHA224},
    {LA_HASH_SHA256, &oids::ecdsa_with_SHA256},
    {LA_HASH_SHA384, &oids::ecdsa_with_SHA384},
    {LA_HASH_SHA512, &oids::ecdsa_with_SHA512},
    {LA_HASH_SHA3_224, &oids::id_ecdsa_with_sha3_224},
    {LA_HASH_SHA3_256, &oids::id_ecdsa_with_sha3_256},
    {LA_HASH_SHA3_384, &oids::id_ecdsa_with_sha3_384},
    {LA_HASH_SHA3_512, &oids::id_ecdsa_with_sha3_512},
};

// The first sha1 entry is the one written; the OIW identifier is only recognised.
const HashOid rsaSignatures[] = {
    {LA_HASH_SHA1, &oids::sha1WithRSAEncryption},
    {LA_HASH_SHA224, &oids::sha224WithRSAEncryption},
    {LA_HASH_SHA256, &oids::sha256WithRSAEncryption},
    {LA_HASH_SHA384, &oids::sha384WithRSAEncryption},
    {LA_HASH_SHA512, &oids::sha512WithRSAEncryption},
    {LA_HASH_RIPEMD160, &oids::rsaSignatureWithripemd160},
    {LA_HASH_MD5, &oids::md5WithRSAEncryption},
    {LA_HASH_SHA3_224, &oids::id_rsassa_pkcs1_v1_5_with_sha3_224},
    {LA_HASH_SHA3_256, &oids::id_rsassa_pkcs1_v1_5_with_sha3_256},
    {LA_HASH_SHA3_384, &oids::id_rsassa_pkcs1_v1_5_with_sha3_384},
    {LA_HASH_SHA3_512, &oids::id_rsassa_pkcs1_v1_5_with_sha3_512},
    {LA_HASH_SHA1, &oids::sha1WithRSASignature},
};

// N is deduced from the array, so rows can be added without changing a count. When the family has
// no row for the hash, the result is false and both outputs stay untouched.
template <std::size_t N>
bool signatureOidForHash(const HashOid (&family)[N], int hashId, ASNobjectId *oid, int *digestLength) {
    // find_if() stops at the first match: SHA-1 in the RSA table yields its opening row and never
    // reaches the last one.
    const auto it = std::find_if(std::begin(family), std::end(family),
                                 [hashId](const HashOid &entry) { return entry.hashId == hashId; });
    if (it == std::end(family)) return false;
    if (oid) *oid = *it->oid;
    if (digestLength) *digestLength = digestOctetsOf(hashId);
    return true;
}

// Looks at every row, so identifiers that signatureOidForHash() never returns are recognised too.
template <std::size_t N>
bool inFamily(const HashOid (&family)[N], const ASNobjectId &oid) {
    return std::any_of(std::begin(family), std::end(family), [&oid](const HashOid &entry) { return *entry.oid == oid; });
}

bool isOneOf(const ASNobjectId &oid, std::initializer_list<const ASNobjectId *> candidates) {
    return std::any_of(candidates.begin(), candidates.end(), [&oid](const ASNobjectId *c) { return *c == oid; });
}

}  // namespace

// Returns null for an unknown identifier, leaving the outputs as they were. Either identifier of a
// row leads to the same name and id.
const char *hashNameFromOid(const ASNobjectId &oid, int *digestLength, int *hashId) {
    for (const DigestEntry &entry : digestTable) {
        if (!entry.readable) continue;
        if (*entry.written == oid || (entry.alsoRead && *entry.alsoRead == oid)) {
            if (hashId) *hashId = entry.hashId;
            if (digestLength) *digestLength = digestOctetsOf(entry.hashId);
            return entry.name;
        }
    }
    return nullptr;
}

// The length comes from the hash library before the table is searched, so a null result can still
// leave *digestLength set. If digestLength is null the library is not asked, and an id missing
// from the table simply gives null.
const char *hashInfoFromId(int hashId, ASNobjectId *oid, int *digestLength) {
    // An unknown id is refused by the hash library's exception.
    if (digestLength) *digestLength = static_cast<int>(LaGenericHash::getGenericHashOctets(LaHashAlgo(hashId)));
    for (const DigestEntry &entry : digestTable) {
        if (entry.hashId != hashId) continue;
        if (oid) *oid = *entry.written;
        return entry.name;
    }
    return nullptr;
}

bool dsaSignatureOidForHash(int hashId, ASNobjectId *oid, int *digestLength) {
    return signatureOidForHash(dsaSignatures, hashId, oid, digestLength);
}

bool ecdsaSignatureOidForHash(int hashId, ASNobjectId *oid, int *digestLength) {
    return signatureOidForHash(ecdsaSignatures, hashId, oid, digestLength);
}

bool rsaSignatureOidForHash(int hashId, ASNobjectId *oid, int *digestLength) {
    return signatureOidForHash(rsaSignatures, hashId, oid, digestLength);
}

bool isDsaSignatureOid(const ASNobjectId &oid) { return inFamily(dsaSignatures, oid); }
bool isEcdsaSignatureOid(const ASNobjectId &oid) { return inFamily(ecdsaSignatures, oid); }
// Does not cover PSS, whose identifier names no hash and so has no row in the table;
// isRsaSignatureOid() accepts both kinds.
bool isRsaPkcs1SignatureOid(const ASNobjectId &oid) { return inFamily(rsaSignatures, oid); }
bool isRsaPssOid(const ASNobjectId &oid) { return oid == oids::id_RSASSA_PSS; }
bool isRsaSignatureOid(const ASNobjectId &oid) { return isRsaPkcs1SignatureOid(oid) || isRsaPssOid(oid); }

// Covers identifiers that can label an RSA key, including those tied to OAEP or PSS. Combined ones
// such as sha256WithRSAEncryption are not in the list and give false.
bool isRsaKeyOid(const ASNobjectId &oid) {
    return isOneOf(oid, {&oids::id_ea_rsa, &oids::rsaEncryption, &oids::id_RSAES_OAEP, &oids::id_RSASSA_PSS});
}
