/*
 * Translates between algorithm identifiers, small numbers for signature kinds and digests, and
 * display names. One constant table pairs a kind and digest number with a name, the other gives
 * cipher properties by identifier. Name queries on an AlgorithmIdentifier first reduce it to a
 * (kind, digest) pair, look that up and fall back to the dotted identifier; RSA-PSS and elliptic
 * curve keys also decode their parameters when detail is asked for. Results of type char* come
 * from new[], while const char* results are not the caller's to free. No state is kept between
 * calls.
 */
#include "src/core/algutils.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "libasn/asnoids.h"
#include "libx509/algid.h"
#include "libx509/ecparams.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"
#include "libx509/stdcurves.h"

namespace {

// A display name keyed by the pair (kind, digest). Kind -1 marks a digest alone and digest 0 a
// kind alone: (0, 3) is "SHA-256 RSA", (-1, 3) is "SHA-256" and (0, 0) is "RSA".
struct AlgorithmRow {
    const char *name;
    int kind;
    int digest;
};

// A pair without a row counts as unsupported: there is no (1, 3), so algorithmName(1, 3) gives
// null. A new row for a signature kind with a digest also makes isSignatureCombination accept that
// pair.
const AlgorithmRow algorithmTable[] = {
    {"SHA-1 RSA", 0, 1},          {"SHA-224 RSA", 0, 2},        {"SHA-256 RSA", 0, 3},
    {"SHA-384 RSA", 0, 4},        {"SHA-512 RSA", 0, 5},        {"SHA-3-224 RSA", 0, 10},
    {"SHA-3-256 RSA", 0, 11},     {"SHA-3-384 RSA", 0, 12},     {"SHA-3-512 RSA", 0, 13},
    {"MD5 RSA", 0, 8},            {"RIPEMD-160 RSA", 0, 7},
    {"SHA-1 RSA-PSS", 3, 1},      {"SHA-224 RSA-PSS", 3, 2},    {"SHA-256 RSA-PSS", 3, 3},
    {"SHA-384 RSA-PSS", 3, 4},    {"SHA-512 RSA-PSS", 3, 5},    {"SHA-3-224 RSA-PSS", 3, 10},
    {"SHA-3-256 RSA-PSS", 3, 11}, {"SHA-3-384 RSA-PSS", 3, 12}, {"SHA-3-512 RSA-PSS", 3, 13},
    {"SHA-1 DSA", 1, 1},          {"RIPEMD-160 DSA", 1, 7},
    {"SHA-1 ECDSA", 2, 1},        {"SHA-224 ECDSA", 2, 2},      {"SHA-256 ECDSA", 2, 3},
    {"SHA-384 ECDSA", 2, 4},      {"SHA-512 ECDSA", 2, 5},      {"SHA-3-224 ECDSA", 2, 10},
    {"SHA-3-256 ECDSA", 2, 11},   {"SHA-3-384 ECDSA", 2, 12},   {"SHA-3-512 ECDSA", 2, 13},
    {"SHA-1", -1, 1},             {"SHA-224", -1, 2},           {"SHA-256", -1, 3},
    {"SHA-384", -1, 4},           {"SHA-512", -1, 5},           {"SHA-3-224", -1, 10},
    {"SHA-3-256", -1, 11},        {"SHA-3-384", -1, 12},        {"SHA-3-512", -1, 13},
    {"MD5", -1, 8},               {"RIPEMD-128", -1, 6},        {"RIPEMD-160", -1, 7},
    {"RSA", 0, 0},                {"RSA-PSS", 3, 0},            {"DSA", 1, 0},
    {"ECDSA", 2, 0},
};

constexpr int kNoValue = -1;

struct CipherRow {
    const ASNobjectId *oid;
    int blockSize;
    int mode;       // kNoValue: the cipher has no mode number
    int keyLength;  // kNoValue: not fixed by the identifier
    const char *name;
    unsigned char variant;
};

// Searched from the top by identifier, so each identifier needs its own row. The other columns may
// repeat: the two DES-EDE rows differ only in identifier and variant.
const CipherRow cipherTable[] = {
    {&oids::desCBC, 8, 3, 8, "DES", 0},
    {&oids::des_ede3_cbc, 8, 4, 24, "DES-EDE", 0},
    {&oids::id_aes128_CBC, 16, 1, 16, "AES-128", 0},
    {&oids::id_aes192_CBC, 16, 1, 24, "AES-192", 0},
    {&oids::id_aes256_CBC, 16, 1, 32, "AES-256", 0},
    {&oids::id_aes128_wrap, 16, 1, 16, "AES-128-KW", 0},
    {&oids::id_aes192_wrap, 16, 1, 24, "AES-192-KW", 0},
    {&oids::id_aes256_wrap, 16, 1, 32, "AES-256-KW", 0},
    {&oids::desEee, 8, 5, 24, "DES-EEE", 0},
    {&oids::desXeeex, 8, 6, 40, "DES-XEEEX", 0},
    {&oids::orvalisZede1, 8, kNoValue, 32, "ZEDE1", 0},
    {&oids::orvalisDesEde, 8, 4, 24, "DES-EDE", 1},
    {&oids::orvalisDesEee, 8, 5, 24, "DES-EEE", 1},
    {&oids::orvalisDesXeeex, 8, 6, 40, "DES-XEEEX", 1},
    {&oids::rc2_cbc, 8, 7, kNoValue, "RC2", 0},
};

// Accepts 1 to 8 and 10 to 13. 0 stands for no digest, and 9 is refused like a number outside both
// ranges.
bool knownDigest(int digest) { return (digest >= 1 && digest <= 8) || (digest >= 10 && digest <= 13); }

int digestLength(int digest) {
    if (!knownDigest(digest)) return 0;
    int length = 0;
    hashInfoFromId(digest, nullptr, &length);
    return length;
}

// A conversion that throws yields an empty string, so callers see the failure as empty text.
std::string dotted(const ASNobjectId &oid) {
    std::string text;
    try {
        oid.toText(text);
    } catch (const std::exception &) {
        text.clear();
    }
    return text;
}

char *dupString(const std::string &text) { return strDupNew(text.c_str()); }

// The digest named inside the parameters of a mask generation function.
bool mgfDigestIdentifier(const RsaPssParams &params, ASNobjectId &digestOid) {
    // An absent field stands for the standard default, MGF1 with SHA-1, so this is a success.
    if (!params.maskGenAlgorithmPresent) {
        digestOid = oids::id_sha1;
        return true;
    }
    const AlgorithmIdentifier &mgf = params.maskGenAlgorithm.inner;
    if (!mgf.parametersPresent) return false;
    // The parameters of MGF1 are themselves an AlgorithmIdentifier, so the digest sits one level
    // further in. If decoding fails, digestOid stays as it was.
    AlgorithmIdentifier inner(TAG_SEQUENCE);
    ASNany copy;
    copy.copyFrom(const_cast<ASNany &>(mgf.parameters));
    if (inner.decodeFromAny(copy) != 1) return false;
    digestOid = inner.algorithm;
    return true;
}

}  // namespace

// Fills the requested outputs in turn and may stop half way: for ZEDE1 with a mode requested it
// writes blockSize 8 and then returns false. A caller that can do without the mode or key length
// passes null for it.
bool bcOidToParameters(const ASNobjectId &oid, int *blockSize, int *mode, unsigned char *makerVariant,
                       const char **name, int *keyLength) {
    if (makerVariant) *makerVariant = 0;
    for (const CipherRow &row : cipherTable) {
        if (*row.oid != oid) continue;
        if (blockSize) *blockSize = row.blockSize;
        if (mode) {
            if (row.mode == kNoValue) return false;
            *mode = row.mode;
        }
        if (name) *name = row.name;
        if (makerVariant) *makerVariant = row.variant;
        if (keyLength) {
            if (row.keyLength == kNoValue) return false;
            *keyLength = row.keyLength;
        }
        return true;
    }
    return false;
}

// The name in algorithmTable wins over the library's, so a digest reads here as it does in the
// signature names.
bool digestToOidAndLen(int digest, ASNobjectId *oid, int *length, const char **name) {
    if (!knownDigest(digest)) return false;
    int len = 0;
    const char *libraryName = hashInfoFromId(digest, oid, &len);
    if (!libraryName) return false;
    if (length) *length = len;
    if (name) {
        const char *own = algorithmNameById(digest);
        *name = own ? own : libraryName;
    }
    return true;
}

bool oidToDigestAndLen(const ASNobjectId &oid, int *length, int *digest, const char **name) {
    int len = 0;
    int id = 0;
    const char *libraryName = hashNameFromOid(oid, &len, &id);
    if (!libraryName) return false;
    if (length) *length = len;
    if (digest) *digest = id;
    if (name) {
        const char *own = algorithmNameById(id);
        *name = own ? own : libraryName;
    }
    return true;
}

const char *algorithmName(int kind, int digest) {
    for (const AlgorithmRow &row : algorithmTable)
        if (row.kind == kind && row.digest == digest) return row.name;
    return nullptr;
}

const char *algorithmNameById(int digest) { return digest == 0 ? nullptr : algorithmName(SIG_KIND_DIGEST, digest); }

const char *keyKindName(int kind) { return kind == SIG_KIND_DIGEST ? nullptr : algorithmName(kind, 0); }

// Both halves must be given: (2, 0) has the name "ECDSA" but is no full combination, and (1, 2)
// has no row.
bool isSignatureCombination(int kind, int digest) {
    return kind != SIG_KIND_DIGEST && digest != 0 && algorithmName(kind, digest) != nullptr;
}

// The kind comes from the identifier alone, the digest from describeSignatureAlgorithm. A known
// kind may thus come with digest 0, which still maps to a name such as "RSA".
int signatureAlgorithmKind(const AlgorithmIdentifier &id, int *digest) {
    int kind = -1;
    if (isRsaPssOid(id.algorithm)) kind = SIG_KIND_RSA_PSS;
    else if (isRsaPkcs1SignatureOid(id.algorithm)) kind = SIG_KIND_RSA;
    else if (isDsaSignatureOid(id.algorithm)) kind = SIG_KIND_DSA;
    else if (isEcdsaSignatureOid(id.algorithm)) kind = SIG_KIND_ECDSA;
    if (digest) {
        SignatureAlgorithmDescription description;
        *digest = describeSignatureAlgorithm(id, description) ? description.digestAlgorithm : 0;
    }
    return kind;
}

// Gives null for another algorithm, for parameters that cannot be decoded, for a trailer field
// other than 1 and for a salt length outside unsigned int. A digest or mask function without a
// name does not fail; it appears in dotted form or as a placeholder.
char *rsaPssDescription(const AlgorithmIdentifier &id) {
    if (!isRsaPssOid(id.algorithm)) return nullptr;
    RsaPssParams params;
    if (id.parametersPresent && params.readFromParameters(id.parameters) != 1) return nullptr;
    if (params.getTrailerField() != 1) return nullptr;
    if (!id.parametersPresent) return strDupNew("RSA-PSS");

    const int digest = params.getHashId();
    std::string digestName;
    if (const char *n = algorithmNameById(digest)) digestName = n;
    else if (params.hashAlgorithmPresent) digestName = dotted(params.hashAlgorithm.inner.algorithm);
    if (digestName.empty()) digestName = "<unknown hash>";

    const bool mgf1 = !params.maskGenAlgorithmPresent || params.maskGenAlgorithm.inner.algorithm == oids::id_mgf1;
    std::string mgfName = mgf1 ? "MGF1" : dotted(params.maskGenAlgorithm.inner.algorithm);
    if (mgfName.empty()) mgfName = "<unknown mgf>";

    ASNobjectId mgfDigestOid;
    int mgfDigest = 0;
    std::string mgfDigestName;
    if (mgfDigestIdentifier(params, mgfDigestOid)) {
        hashNameFromOid(mgfDigestOid, nullptr, &mgfDigest);
        if (const char *n = algorithmNameById(mgfDigest)) mgfDigestName = n;
        else if (mgf1) mgfDigestName = dotted(mgfDigestOid);
    }
    if (mgfDigestName.empty() && mgf1) mgfDigestName = "<unknown hash>";

    const long long salt = params.getSaltLength();
    if (salt < 0 || salt > UINT_MAX) return nullptr;
    // The short form is for one digest throughout and a salt as long as that digest. SHA-256 with
    // MGF1 SHA-256 and salt 32 gives "SHA-256 RSA-PSS"; salt 20 gives "SHA-256 RSA-PSS (mgf: MGF1
    // SHA-256, saltLen: 20)". The test against 0 keeps two unnumbered digests from passing as
    // equal.
    if (mgf1 && mgfDigest != 0 && mgfDigest == digest && salt == digestLength(digest))
        return formatAlloc("%s %s", digestName.c_str(), "RSA-PSS");
    return formatAlloc("%s %s (mgf: %s %s, saltLen: %u)", digestName.c_str(), "RSA-PSS", mgfName.c_str(),
                       mgfDigestName.c_str(), static_cast<unsigned>(salt));
}

// With detail, an RSA-PSS identifier goes wholly to rsaPssDescription, whose null is passed on
// without a fallback to the plain name.
char *signatureAlgorithmName(const AlgorithmIdentifier &id, bool detailed) {
    int digest = 0;
    const int kind = signatureAlgorithmKind(id, &digest);
    if (detailed && kind == SIG_KIND_RSA_PSS) return rsaPssDescription(id);
    if (kind != -1)
        if (const char *name = algorithmName(kind, digest)) return strDupNew(name);
    return dupString(dotted(id.algorithm));
}

bool getSignatureAlgorithmName(std::string &out, const AlgorithmIdentifier &id, bool detailed) {
    char *name = signatureAlgorithmName(id, detailed);
    if (!name) return false;
    out = name;
    delete[] name;
    return true;
}

// A curve given by name and one given by explicit domain values are both looked up among the
// standard curves, so explicit parameters can yield a name too.
const char *ecCurveName(const AlgorithmIdentifier &id) {
    if (id.algorithm != oids::id_ecPublicKey || !id.parametersPresent) return nullptr;
    ECDomainParameters params(0x30);
    ASNany copy;
    copy.copyFrom(const_cast<ASNany &>(id.parameters));
    if (params.decodeFromAny(copy) != 1) return nullptr;
    const StandardCurve *curve = nullptr;
    if (params.getParametersType() == 2) {
        curve = findStandardCurve(params.namedCurve);
    } else if (params.getParametersType() == 1) {
        if (LaGeneralDsaKeyDomain *domain = params.getKeyDomain()) curve = findStandardCurveByDomain(*domain, -1);
    }
    return curve ? curve->shortName : nullptr;
}

char *publicKeyAlgorithmName(const AlgorithmIdentifier &id, bool detailed) {
    if (isRsaPssOid(id.algorithm)) return detailed ? rsaPssDescription(id) : strDupNew("RSA-PSS");
    if (isRsaKeyOid(id.algorithm)) return strDupNew("RSA");
    if (id.algorithm == oids::id_dsa) return strDupNew("DSA");
    if (id.algorithm == oids::id_ecPublicKey) {
        if (detailed && id.parametersPresent) {
            std::string curve;
            if (const char *name = ecCurveName(id)) {
                curve = name;
            } else {
                // A named curve outside the standard list is shown by its dotted identifier.
                // Parameters that are not a bare identifier leave curve empty, and the text
                // becomes plain "ECDSA".
                ASNobjectId named;
                ASNany copy;
                copy.copyFrom(const_cast<ASNany &>(id.parameters));
                if (named.decodeFromAny(copy) == 1) curve = dotted(named);
            }
            if (!curve.empty()) return formatAlloc("%s, %s", "ECDSA", curve.c_str());
        }
        return strDupNew("ECDSA");
    }
    return dupString(dotted(id.algorithm));
}

bool getPublicKeyAlgorithmName(std::string &out, const AlgorithmIdentifier &id, bool detailed) {
    char *name = publicKeyAlgorithmName(id, detailed);
    if (!name) return false;
    out = name;
    delete[] name;
    return true;
}

bool setSignatureAlgorithm(AlgorithmIdentifier &out, int kind, int digest) {
    switch (kind) {
        case SIG_KIND_RSA: return out.setRsaSignatureAlgorithm(digest);
        case SIG_KIND_DSA: return out.setDsaSignatureAlgorithm(digest);
        case SIG_KIND_ECDSA: return out.setEcdsaSignatureAlgorithm(digest);
        case SIG_KIND_RSA_PSS: {
            // Length 0 covers digest 0, 9 and the other unknown numbers, and stops before any
            // parameters are built.
            const int length = digestLength(digest);
            if (length == 0) return false;
            RsaPssParams params;
            if (!params.set(digest, 1, digest, length, 1)) return false;
            return out.set(oids::id_RSASSA_PSS, &params);
        }
        default: return false;
    }
}

// A memory failure throws here, whereas formatAlloc returns null for it.
char *strDupNew(const char *text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char *copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// Measures first, then formats into an array of that size plus the terminator. A format error, a
// failed allocation or a second pass of different length gives null.
char *formatAlloc(const char *format, ...) {
    if (!format) return nullptr;
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the copy for the second pass must be taken before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char *out = nullptr;
    if (n >= 0) {
        out = new (std::nothrow) char[static_cast<std::size_t>(n) + 1];
        if (out && std::vsnprintf(out, static_cast<std::size_t>(n) + 1, format, again) != n) {
            delete[] out;
            out = nullptr;
        }
    }
    va_end(again);
    return out;
}

// Numbers ending in 2 to 4 take few, except those ending in 12 to 14. So 22 gives few, while 12,
// 21 and 112 give many.
const char *polishPluralForm(long count, const char *singular, const char *few, const char *many) {
    if (count == 1) return singular;
    // The remainder is taken before the sign is dropped, so the smallest long does not overflow on
    // negation. -3 becomes 3 and takes few; -1 misses the test above and takes many.
    const long magnitude = count < 0 ? -(count % 100) : count % 100;
    const long last = magnitude % 10;
    if (last >= 2 && last <= 4 && !(magnitude >= 12 && magnitude <= 14)) return few ? few : many;
    return many;
}
