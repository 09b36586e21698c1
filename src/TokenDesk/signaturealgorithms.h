#pragma once

// The card manager's signature-algorithm table: the algorithms its request
// panels, key generation and test signatures offer, by algorithm id (100-109
// RSA PKCS#1 v1.5, 200-209 RSA-PSS, 300, 400-402 DSA, 500-504 ECDSA, 600,
// 601), with rows of id 0 that only name further identifiers.

#include <cstdint>

class ASNobjectId;

// Scheme kinds and hash ids of the table.
enum : int {
    kSigKindRsaPkcs1 = 1,
    kSigKindRsaPss = 2,
    kSigKindDsa = 4,
    kSigKindEcdsa = 5,
    kSigKindGost = 6,
};
enum : int {
    kSigHashNone = 0,
    kSigHashSha1 = 1,
    kSigHashSha224 = 2,
    kSigHashSha256 = 3,
    kSigHashSha384 = 4,
    kSigHashSha512 = 5,
    kSigHashRipemd128 = 6,
    kSigHashRipemd160 = 7,
    kSigHashMd5 = 8,
    kSigHashMd2 = 9,
    kSigHashMd4 = 10,
};
// Uses of IsSigAlgForKeyKind.
enum : int {
    kSigUsageAny = 0,
    kSigUsageX509 = 1,
    kSigUsageCv = 2,
};

struct SignatureAlgorithmEntry {
    const char *oid;        // dotted
    const char *name;       // "sha256WithRsaEncryption"
    int hashId;
    int kind;
    int algorithm;          // 0: a row that only names the identifier
    unsigned long keyType;  // CKK_ value of the keys that make it
    const char *shortName;  // "SHA256withRSA"
    const char *altName;    // "RSA-SHA256"
};

inline constexpr int kSignatureAlgorithmRows = 61;
// Row `index` (0-60), null outside.
const SignatureAlgorithmEntry *GetSignatureAlgorithmRow(int index);

// The first row of an algorithm id, or null (also for 0).
const SignatureAlgorithmEntry *FindSignatureAlgorithm(int algorithm);
// The first row of an identifier, or null.
const SignatureAlgorithmEntry *FindSignatureAlgorithmByOid(const ASNobjectId &oid);
// Name, kind, hash id and key type of an algorithm id: null or 0 when absent.
const char *GetSignatureAlgorithmName(int algorithm);
int GetSignatureAlgorithmKind(int algorithm);
int GetSignatureAlgorithmHashId(int algorithm);
unsigned long GetSignatureAlgorithmKeyType(int algorithm);

// The id after `algorithm` in the walk over the table's ids (see
// SignatureAlgorithmWalk); the ranges' gaps are jumped.
int GetNextSignatureAlgorithmId(int algorithm);
// Visits 100-109, 200-209, 300, 400-402, 500-504, 600, 601 in order.
template <typename Visit>
void SignatureAlgorithmWalk(Visit &&visit)
{
    for (int id = 100; id <= 601;) {
        visit(id);
        const int next = GetNextSignatureAlgorithmId(id);
        id = next > id ? next : id + 1;
    }
}

// Whether an algorithm suits a key type (0 RSA, 1 DSA, 3 EC) in a use: any
// (0), X.509 requests (1, no hash-less ids) or card-verifiable requests (2:
// the terminal-authentication algorithms).
bool IsSigAlgForKeyKind(int algorithm, unsigned long keyType, int usage);
// The terminal-authentication identifier of an algorithm in CV requests, or null.
const char *GetCvSignatureAlgorithmOid(int algorithm);

// The table's name of an identifier, else the ASN.1 library's (standard
// curves, digests), else null.
const char *GetOidName(const ASNobjectId &oid);

// The crypto library's hash id of a table hash id: 1-8 stay, others 0.
int GetLibraryHashId(int hashId);
