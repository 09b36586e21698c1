/*
 * Answers questions about signature algorithms from two constant tables: one joins object
 * identifiers, names, hash ids, kinds, key types and the numeric algorithm ids, the other gives
 * the identifiers used for CV certificates. Lookups by number or by identifier scan the main table
 * from the top, and the name, kind, hash and key type getters build on the lookup by number. The
 * stepping and key filter functions work on id ranges written into their code, so they must be
 * kept in line with the table. Returned rows and strings point to static data or to library
 * tables, and callers do not free them.
 */
#include "src/TokenDesk/signaturealgorithms.h"

#include "libasn/asnobjid.h"
#include "libx509/sigalg.h"
#include "libx509/stdcurves.h"
#include "pkcs11.h"

#include <array>

namespace {

constexpr unsigned long kRsa = CKK_RSA;
constexpr unsigned long kDsa = CKK_DSA;
constexpr unsigned long kEc = CKK_EC;
constexpr unsigned long kGost = CKK_GOSTR3410;
constexpr unsigned long kEdwards = 0x40;  // CKK_EC_EDWARDS

// Rows in lookup order: the first row of an id or an identifier wins.
constexpr SignatureAlgorithmEntry kRows[] = {
    {"1.2.840.113549.1.1.1", "rsaEncryption", 0, 1, 0, kRsa, "RSA", "rsaEncryption"},
    {"1.2.840.113549.1.1.1", "RSA-PKCS", 0, 1, 100, kRsa, "RSA-PKCS", "RSA"},
    {"1.2.840.113549.1.1.5", "sha1WithRsaEncryption", 1, 1, 101, kRsa, "SHA1withRSA", "RSA-SHA1"},
    {"1.3.14.3.2.29", "sha1WithRsaSignature", 1, 1, 101, kRsa, "SHA1withRSA", "RSA-SHA1"},
    {"1.2.840.113549.1.1.14", "sha224WithRsaEncryption", 2, 1, 102, kRsa, "SHA224withRSA", "RSA-SHA224"},
    {"1.2.840.113549.1.1.11", "sha256WithRsaEncryption", 3, 1, 103, kRsa, "SHA256withRSA", "RSA-SHA256"},
    {"1.2.840.113549.1.1.12", "sha384WithRsaEncryption", 4, 1, 104, kRsa, "SHA384withRSA", "RSA-SHA384"},
    {"1.2.840.113549.1.1.13", "sha512WithRsaEncryption", 5, 1, 105, kRsa, "SHA512withRSA", "RSA-SHA512"},
    {"1.3.36.3.3.1.3", "ripemd128WithRsaEncryption", 6, 1, 106, kRsa, "RIPEMD128withRSA", "RSA-RIPEMD128"},
    {"1.3.36.3.3.1.2", "ripemd160WithRsaEncryption", 7, 1, 107, kRsa, "RIPEMD160withRSA", "RSA-RIPEMD160"},
    {"1.2.840.113549.1.1.4", "md5WithRsaEncryption", 8, 1, 108, kRsa, "MD5withRSA", "RSA-MD5"},
    {"1.3.14.3.2.3", "md5WithRsa", 8, 1, 108, kRsa, "MD5withRSA", "RSA-MD5"},
    {"1.2.840.113549.1.1.2", "md2WithRsaEncryption", 9, 1, 109, kRsa, "MD2withRSA", "RSA-MD2"},
    {"1.3.14.3.2.24", "md2WithRsaSignature", 9, 1, 109, kRsa, "MD2withRSA", "RSA-MD2"},
    {"1.2.840.113549.1.1.3", "md4WithRsaEncryption", 10, 1, 0, kRsa, "MD4withRSA", "RSA-MD4"},
    {"2.5.8.1.1", "rsa", 0, 1, 0, kRsa, "RSA", "id-ea-rsa"},
    {"1.2.840.113549.1.1.10", "rsassaPss", 0, 2, 0, kRsa, "RSASSA-PSS", "RSA-PSS"},
    {"1.2.840.113549.1.1.10", "sha1WithRsaPss", 1, 2, 200, kRsa, "SHA1withRSA/PSS", "RSA-PSS-SHA1"},
    {"1.2.840.113549.1.1.10", "sha224WithRsaPss", 2, 2, 201, kRsa, "SHA224withRSA/PSS", "RSA-PSS-SHA224"},
    {"1.2.840.113549.1.1.10", "sha256WithRsaPss", 3, 2, 202, kRsa, "SHA256withRSA/PSS", "RSA-PSS-SHA256"},
    {"1.2.840.113549.1.1.10", "sha384WithRsaPss", 4, 2, 203, kRsa, "SHA384withRSA/PSS", "RSA-PSS-SHA384"},
    {"1.2.840.113549.1.1.10", "sha512WithRsaPss", 5, 2, 204, kRsa, "SHA512withRSA/PSS", "RSA-PSS-SHA512"},
    {"1.2.840.113549.1.1.10", "ripemd128WithRsaPss", 6, 2, 205, kRsa, "RIPEMD128withRSA/PSS", "RSA-PSS-RIPEMD128"},
    {"1.2.840.113549.1.1.10", "ripemd160WithRsaPss", 7, 2, 206, kRsa, "RIPEMD160withRSA/PSS", "RSA-PSS-RIPEMD160"},
    {"1.2.840.113549.1.1.10", "md5WithRsaPss", 8, 2, 207, kRsa, "MD5withRSA/PSS", "RSA-PSS-MD5"},
    {"1.2.840.113549.1.1.10", "md2WithRsaPss", 9, 2, 208, kRsa, "MD2withRSA/PSS", "RSA-PSS-MD2"},
    {"1.2.840.113549.1.1.10", "md4WithRsaPss", 10, 2, 209, kRsa, "MD4withRSA/PSS", "RSA-PSS-MD4"},
    {"1.3.36.3.3.1.4", "ripemd256WithRsaEncryption", 0, 1, 300, kRsa, "RIPEMD256withRSA", "RSA-RIPEMD256"},
    {"1.2.840.10040.4.1", "dsa", 0, 4, 400, kDsa, "DSA", "DSA"},
    {"1.3.14.3.2.12", "dsaOiw", 0, 4, 400, kDsa, "DSA", "DSA"},
    {"1.2.840.10040.4.3", "dsaWithSha1", 1, 4, 401, kDsa, "SHA1withDSA", "DSA-SHA1"},
    {"1.3.14.3.2.27", "dsaWithSha1Oiw", 1, 4, 401, kDsa, "SHA1withDSA", "DSA-SHA1"},
    {"2.16.840.1.101.3.4.3.2", "dsaWithSha256", 3, 4, 402, kDsa, "SHA256withDSA", "DSA-SHA256"},
    {"2.16.840.1.101.3.4.3.1", "dsaWithSha224", 2, 4, 0, kDsa, "SHA224withDSA", "DSA-SHA224"},
    {"2.16.840.1.101.3.4.3.3", "dsaWithSha384", 4, 4, 0, kDsa, "SHA384withDSA", "DSA-SHA384"},
    {"2.16.840.1.101.3.4.3.4", "dsaWithSha512", 5, 4, 0, kDsa, "SHA512withDSA", "DSA-SHA512"},
    {"1.2.840.10045.2.1", "ecPublicKey", 0, 5, 0, kEc, "EC", "id-ecPublicKey"},
    {"1.2.840.10045.4.1", "ecdsaWithSha1", 1, 5, 500, kEc, "SHA1withECDSA", "ECDSA-SHA1"},
    {"1.2.840.10045.4.3.1", "ecdsaWithSha224", 2, 5, 501, kEc, "SHA224withECDSA", "ECDSA-SHA224"},
    {"1.2.840.10045.4.3.2", "ecdsaWithSha256", 3, 5, 502, kEc, "SHA256withECDSA", "ECDSA-SHA256"},
    {"1.2.840.10045.4.3.3", "ecdsaWithSha384", 4, 5, 503, kEc, "SHA384withECDSA", "ECDSA-SHA384"},
    {"1.2.840.10045.4.3.4", "ecdsaWithSha512", 5, 5, 504, kEc, "SHA512withECDSA", "ECDSA-SHA512"},
    {"1.2.840.10045.4.2", "ecdsaWithRecommended", 0, 5, 0, kEc, "ECDSA", "ecdsa-with-Recommended"},
    {"1.2.643.2.2.3", "gostR3411-94-with-gostR3410-2001", 0, 6, 600, kGost, "GOST3411withGOST3410-2001",
     "GOST-2001"},
    {"1.2.643.2.2.4", "gostR3411-94-with-gostR3410-94", 0, 6, 601, kGost, "GOST3411withGOST3410-94",
     "GOST-94"},
    {"2.16.840.1.101.3.4.3.9", "ecdsaWithSha3-224", 0, 5, 0, kEc, "SHA3-224withECDSA", "ECDSA-SHA3-224"},
    {"2.16.840.1.101.3.4.3.10", "ecdsaWithSha3-256", 0, 5, 0, kEc, "SHA3-256withECDSA", "ECDSA-SHA3-256"},
    {"2.16.840.1.101.3.4.3.11", "ecdsaWithSha3-384", 0, 5, 0, kEc, "SHA3-384withECDSA", "ECDSA-SHA3-384"},
    {"2.16.840.1.101.3.4.3.12", "ecdsaWithSha3-512", 0, 5, 0, kEc, "SHA3-512withECDSA", "ECDSA-SHA3-512"},
    {"2.16.840.1.101.3.4.3.13", "rsaWithSha3-224", 0, 1, 0, kRsa, "SHA3-224withRSA", "RSA-SHA3-224"},
    {"2.16.840.1.101.3.4.3.14", "rsaWithSha3-256", 0, 1, 0, kRsa, "SHA3-256withRSA", "RSA-SHA3-256"},
    {"2.16.840.1.101.3.4.3.15", "rsaWithSha3-384", 0, 1, 0, kRsa, "SHA3-384withRSA", "RSA-SHA3-384"},
    {"2.16.840.1.101.3.4.3.16", "rsaWithSha3-512", 0, 1, 0, kRsa, "SHA3-512withRSA", "RSA-SHA3-512"},
    {"2.16.840.1.101.3.4.3.5", "dsaWithSha3-224", 0, 4, 0, kDsa, "SHA3-224withDSA", "DSA-SHA3-224"},
    {"2.16.840.1.101.3.4.3.6", "dsaWithSha3-256", 0, 4, 0, kDsa, "SHA3-256withDSA", "DSA-SHA3-256"},
    {"2.16.840.1.101.3.4.3.7", "dsaWithSha3-384", 0, 4, 0, kDsa, "SHA3-384withDSA", "DSA-SHA3-384"},
    {"2.16.840.1.101.3.4.3.8", "dsaWithSha3-512", 0, 4, 0, kDsa, "SHA3-512withDSA", "DSA-SHA3-512"},
    {"1.2.840.113549.1.1.15", "sha512-224WithRsaEncryption", 0, 1, 0, kRsa, "SHA512/224withRSA",
     "RSA-SHA512/224"},
    {"1.2.840.113549.1.1.16", "sha512-256WithRsaEncryption", 0, 1, 0, kRsa, "SHA512/256withRSA",
     "RSA-SHA512/256"},
    {"1.3.101.112", "ed25519", 0, 0, 0, kEdwards, "Ed25519", "Ed25519"},
    {"1.3.101.113", "ed448", 0, 0, 0, kEdwards, "Ed448", "Ed448"},
};
// The constant from the header is also the loop bound and the size of the parsed identifier array,
// so adding a row means raising it too; the build stops here otherwise.
static_assert(std::size(kRows) == kSignatureAlgorithmRows);

// The identifiers of the rows, parsed once.
const std::array<ASNobjectId, kSignatureAlgorithmRows> &RowOids()
{
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // ends. Entry i belongs to kRows[i]; the lookup by identifier relies on the two sharing the
    // same index.
    static const std::array<ASNobjectId, kSignatureAlgorithmRows> oids = [] {
        std::array<ASNobjectId, kSignatureAlgorithmRows> out;
        for (int i = 0; i < kSignatureAlgorithmRows; ++i)
            out[static_cast<std::size_t>(i)].set(kRows[i].oid);
        return out;
    }();
    return oids;
}

// Ties an algorithm id of the main table to the key type it needs and to its identifier in a CV
// certificate, which differs from the X.509 one: id 103 is 1.2.840.113549.1.1.11 there and
// 0.4.0.127.0.7.2.2.2.1.2 here.
struct CvAlgorithm {
    int algorithm;
    unsigned long keyType;
    const char *oid;
};
// Being listed here is what makes an algorithm usable for CV requests. Ids 503 and 504 are absent,
// so they are refused for that usage although EC keys take them elsewhere.
constexpr CvAlgorithm kCvAlgorithms[] = {
    {101, kRsa, "0.4.0.127.0.7.2.2.2.1.1"}, {103, kRsa, "0.4.0.127.0.7.2.2.2.1.2"},
    {200, kRsa, "0.4.0.127.0.7.2.2.2.1.3"}, {202, kRsa, "0.4.0.127.0.7.2.2.2.1.4"},
    {500, kEc, "0.4.0.127.0.7.2.2.2.2.1"},  {501, kEc, "0.4.0.127.0.7.2.2.2.2.2"},
    {502, kEc, "0.4.0.127.0.7.2.2.2.2.3"},
};

}  // namespace

// Null past either end, so a caller can walk the table from index 0 until it gets null.
const SignatureAlgorithmEntry *GetSignatureAlgorithmRow(int index)
{
    return index >= 0 && index < kSignatureAlgorithmRows ? &kRows[index] : nullptr;
}

const SignatureAlgorithmEntry *FindSignatureAlgorithm(int algorithm)
{
    // Many rows carry 0 because they have no numeric id, for example ed25519 and the SHA-3 ones.
    // Without this check, 0 would match the first of them, rsaEncryption.
    if (algorithm == 0)
        return nullptr;
    // Where rows share an id the upper one is returned: 101 gives sha1WithRsaEncryption, not
    // sha1WithRsaSignature, and 400 gives dsa, not dsaOiw. Reordering the table would change these
    // answers.
    for (const SignatureAlgorithmEntry &row : kRows)
        if (row.algorithm == algorithm)
            return &row;
    return nullptr;
}

// Compares the identifier alone, so one that stands in several rows gives the general row placed
// first. The RSASSA-PSS identifier gives rsassaPss with hash id 0, whatever hash the parameters
// name. The row found may have algorithm 0, and that number cannot be used to look the row up
// again.
const SignatureAlgorithmEntry *FindSignatureAlgorithmByOid(const ASNobjectId &oid)
{
    const auto &oids = RowOids();
    for (int i = 0; i < kSignatureAlgorithmRows; ++i)
        if (oids[static_cast<std::size_t>(i)] == oid)
            return &kRows[i];
    return nullptr;
}

// Gives the table's `name`, such as sha256WithRsaEncryption for 103, and null for 0 or an id that
// is not in the table.
const char *GetSignatureAlgorithmName(int algorithm)
{
    const SignatureAlgorithmEntry *row = FindSignatureAlgorithm(algorithm);
    return row != nullptr ? row->name : nullptr;
}

// Kinds separate what the key type does not: 103 is kind 1 and 202 is kind 2, though both use RSA
// keys. An unknown id gives 0.
int GetSignatureAlgorithmKind(int algorithm)
{
    const SignatureAlgorithmEntry *row = FindSignatureAlgorithm(algorithm);
    return row != nullptr ? row->kind : 0;
}

// A result of 0 does not prove the id unknown: rows such as 100, 400 and 600 are in the table with
// hash id 0.
int GetSignatureAlgorithmHashId(int algorithm)
{
    const SignatureAlgorithmEntry *row = FindSignatureAlgorithm(algorithm);
    return row != nullptr ? row->hashId : 0;
}

unsigned long GetSignatureAlgorithmKeyType(int algorithm)
{
    const SignatureAlgorithmEntry *row = FindSignatureAlgorithm(algorithm);
    return row != nullptr ? row->keyType : 0;
}

// Steps through the numeric ids and jumps the gaps between families. Starting from 0 it gives 100
// to 109, 200 to 209, 300, 400 to 402, 500 to 504 and then 600. The bounds repeat the last id of
// each family in the table, so a new id at the end of a family, say 403, is skipped until its
// bound is moved.
int GetNextSignatureAlgorithmId(int algorithm)
{
    if (algorithm < 100)
        return 100;
    if (algorithm >= 109 && algorithm <= 199)
        return 200;
    if (algorithm >= 209 && algorithm <= 299)
        return 300;
    if (algorithm >= 300 && algorithm <= 399)
        return 400;
    if (algorithm >= 402 && algorithm <= 499)
        return 500;
    if (algorithm >= 504)
        return 600;
    return algorithm + 1;
}

// Tells whether a key of this type can be offered the algorithm for the given usage. CV requests
// go by the CV table alone, and the other usages by id ranges. Key types without a case, such as
// GOST and Edwards, give false.
bool IsSigAlgForKeyKind(int algorithm, unsigned long keyType, int usage)
{
    if (usage == kSigUsageCv) {
        for (const CvAlgorithm &cv : kCvAlgorithms)
            if (cv.algorithm == algorithm)
                return cv.keyType == keyType;
        return false;
    }
    // For X.509 the ranges start one higher, which drops 100 and 400, the plain RSA and DSA ids
    // that name no hash. Id 100 with an RSA key is thus false for X.509 and true for other usages
    // outside CV.
    const bool x509 = usage == kSigUsageX509;
    switch (keyType) {
    case kRsa:
        return (algorithm >= (x509 ? 101 : 100) && algorithm <= 109) || (algorithm >= 200 && algorithm <= 209);
    case kDsa:
        return algorithm >= (x509 ? 401 : 400) && algorithm <= 402;
    case kEc:
        return algorithm >= 500 && algorithm <= 504;
    default:
        return false;
    }
}

// Null means that the algorithm has no CV identifier, as for 104, even when the main table knows
// it.
const char *GetCvSignatureAlgorithmOid(int algorithm)
{
    for (const CvAlgorithm &cv : kCvAlgorithms)
        if (cv.algorithm == algorithm)
            return cv.oid;
    return nullptr;
}

// Tries signature and key algorithms first, then named curves, and leaves the rest to the
// library's hash names. An identifier shared by several rows gets the first row's name, so
// 1.2.840.113549.1.1.1 reads rsaEncryption, not RSA-PKCS.
const char *GetOidName(const ASNobjectId &oid)
{
    if (const SignatureAlgorithmEntry *row = FindSignatureAlgorithmByOid(oid))
        return row->name;
    if (const StandardCurve *curve = findStandardCurve(oid))
        return curve->shortName;
    return hashNameFromOid(oid, nullptr, nullptr);
}

// Hash ids 1 to 8 pass unchanged. The others become 0, among them 9 and 10, which the table uses
// for MD2 and MD4.
int GetLibraryHashId(int hashId)
{
    return hashId >= 1 && hashId <= 8 ? hashId : 0;
}
