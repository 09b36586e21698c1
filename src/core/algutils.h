#pragma once

// One vocabulary for algorithms: symmetric cipher parameters by identifier,
// display names of signature, digest and key algorithms, RSA-PSS
// descriptions, digest numbers and their identifiers, and three small text
// helpers. Names returned as char* are new arrays for the caller to delete[].

#include <string>

class ASNobjectId;
class AlgorithmIdentifier;

// Signature kinds.
inline constexpr int SIG_KIND_DIGEST = -1;  // a row that names a digest alone
inline constexpr int SIG_KIND_RSA = 0;
inline constexpr int SIG_KIND_DSA = 1;
inline constexpr int SIG_KIND_ECDSA = 2;
inline constexpr int SIG_KIND_RSA_PSS = 3;

// Every output may be null; `makerVariant` is set to 0 on entry. False for
// an unknown identifier, and for an output the identifier cannot give.
bool bcOidToParameters(const ASNobjectId &oid, int *blockSize, int *mode, unsigned char *makerVariant,
                       const char **name, int *keyLength);

bool digestToOidAndLen(int digest, ASNobjectId *oid, int *length, const char **name);
bool oidToDigestAndLen(const ASNobjectId &oid, int *length, int *digest, const char **name);

const char *algorithmNameById(int digest);
const char *algorithmName(int kind, int digest);
const char *keyKindName(int kind);
bool isSignatureCombination(int kind, int digest);

// The signature kind of a signature identifier, -1 for others; the digest
// number through `digest` when given.
int signatureAlgorithmKind(const AlgorithmIdentifier &id, int *digest);
char *signatureAlgorithmName(const AlgorithmIdentifier &id, bool detailed);
bool getSignatureAlgorithmName(std::string &out, const AlgorithmIdentifier &id, bool detailed);
char *publicKeyAlgorithmName(const AlgorithmIdentifier &id, bool detailed);
bool getPublicKeyAlgorithmName(std::string &out, const AlgorithmIdentifier &id, bool detailed);
char *rsaPssDescription(const AlgorithmIdentifier &id);
// The name of the named or recognised curve of an id-ecPublicKey key, or null.
const char *ecCurveName(const AlgorithmIdentifier &id);
bool setSignatureAlgorithm(AlgorithmIdentifier &out, int kind, int digest);

char *strDupNew(const char *text);
char *formatAlloc(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *polishPluralForm(long count, const char *singular, const char *few, const char *many);
