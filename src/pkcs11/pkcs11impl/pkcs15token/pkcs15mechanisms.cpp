/*
 * Works out which mechanisms the token offers from the capability fields that readCardInfo fills
 * in, together with those of the base class CPkcs11Token. GetMechanismList collects the types,
 * GetMechanismInfo gives the key sizes and flags of one type, and CheckMechanism decides whether
 * one type may be put to one use. Each calls readCardInfo again and keeps nothing between calls.
 * For a type that joins a digest with RSA, the base class is also asked about the bare digest.
 */
#include <cstring>

#include "libsmartcard/sc_card.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// The RSA bits are tested against SCCardInfo::algorithms and the EC bits against curveAlgorithms,
// so the equal values 0x01 and 0x10 do not clash.
constexpr std::uint32_t kRsaGenerate = 0x01;
constexpr std::uint32_t kRsaSign = 0x10;
constexpr std::uint32_t kRsaDecrypt = 0x40;
constexpr std::uint32_t kRsaPkcs1 = 0x10000;
constexpr std::uint32_t kRsaRaw = 0x20000;
constexpr std::uint32_t kEcSupported = 0x01;
constexpr std::uint32_t kEcSign = 0x10;
// Bounds the arrays on the stack. The token's own types take at most 11 places (two RSA, six with
// a digest, one RSA key generation, two EC), which leaves at least nine for the base class. Raise
// it when a digest pair is added.
constexpr std::size_t kMaxMechanisms = 20;

struct DigestPair {
    CK_MECHANISM_TYPE digest;
    CK_MECHANISM_TYPE combined;
};

constexpr DigestPair kDigestPairs[] = {
    {CKM_SHA_1, CKM_SHA1_RSA_PKCS},     {CKM_MD5, CKM_MD5_RSA_PKCS},       {CKM_SHA256, CKM_SHA256_RSA_PKCS},
    {CKM_SHA224, CKM_SHA224_RSA_PKCS}, {CKM_SHA384, CKM_SHA384_RSA_PKCS}, {CKM_SHA512, CKM_SHA512_RSA_PKCS},
};

// The digest of a digest-with-RSA type, or none.
CK_MECHANISM_TYPE digestOf(CK_MECHANISM_TYPE type)
{
    switch (type) {
    case CKM_MD5_RSA_PKCS: return CKM_MD5;
    case CKM_SHA1_RSA_PKCS: return CKM_SHA_1;
    case CKM_RIPEMD128_RSA_PKCS: return CKM_RIPEMD128;
    case CKM_RIPEMD160_RSA_PKCS: return CKM_RIPEMD160;
    case CKM_SHA256_RSA_PKCS: return CKM_SHA256;
    case CKM_SHA384_RSA_PKCS: return CKM_SHA384;
    case CKM_SHA512_RSA_PKCS: return CKM_SHA512;
    case CKM_SHA224_RSA_PKCS: return CKM_SHA224;
    // GetMechanismInfo relies on this value to tell an unknown type from a combined one.
    default: return CK_UNAVAILABLE_INFORMATION;
    }
}

// The module signs and decrypts on the card but neither verifies nor
// encrypts (C_VerifyInit and C_EncryptInit are not supported): no mechanism
// offers CKF_VERIFY or CKF_ENCRYPT.
CK_FLAGS rsaFlags(std::uint32_t caps)
{
    // For example, caps 0x10050 gives CKF_HW, CKF_SIGN and CKF_DECRYPT; the bit 0x10000 plays no
    // part here.
    CK_FLAGS flags = CKF_HW;
    if (caps & kRsaSign) flags |= CKF_SIGN;
    if (caps & kRsaDecrypt) flags |= CKF_DECRYPT;
    return flags;
}

}  // namespace

CK_RV CPkcs15Token::GetMechanismList(CK_MECHANISM_TYPE *list, CK_ULONG *count)
{
    if (!count) return CKR_ARGUMENTS_BAD;
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(nullptr, &record);
    // A card that is not yet initialized or activated can still be asked for its mechanisms; other
    // failures end the call.
    if (rv != CKR_OK && rv != CKR_P15_CARD_NOT_INITIALIZED && rv != CKR_P15_CARD_NOT_ACTIVATED) return rv;
    SCCardInfo info;
    readCardInfo(record, info);

    CK_MECHANISM_TYPE types[kMaxMechanisms];
    std::size_t n = 0;
    const std::uint32_t caps = info.algorithms;
    if (caps & (kRsaSign | kRsaDecrypt)) {
        // Raw RSA is enough for both types, PKCS#1 only for the first: caps 0x20010 lists
        // CKM_RSA_PKCS and CKM_RSA_X_509, caps 0x10010 lists CKM_RSA_PKCS alone.
        if (caps & (kRsaPkcs1 | kRsaRaw)) types[n++] = CKM_RSA_PKCS;
        if (caps & kRsaRaw) types[n++] = CKM_RSA_X_509;
        for (const DigestPair &pair : kDigestPairs)
            if (CPkcs11Token::CheckMechanism(pair.digest, CKF_DIGEST) == CKR_OK) types[n++] = pair.combined;
    }
    if (caps & kRsaGenerate) types[n++] = CKM_RSA_PKCS_KEY_PAIR_GEN;
    if (info.minCurveBits != 0 && info.maxCurveBits != 0) {
        types[n++] = CKM_EC_KEY_PAIR_GEN;
        types[n++] = CKM_ECDSA;
    }
    CK_ULONG baseCount = 0;
    if (CPkcs11Token::GetMechanismList(nullptr, &baseCount) == CKR_OK && baseCount > 0 && n < kMaxMechanisms) {
        // Goes in as the number of free places and comes back as the number of types written.
        CK_ULONG room = kMaxMechanisms - n;
        CK_MECHANISM_TYPE base[kMaxMechanisms];
        if (CPkcs11Token::GetMechanismList(base, &room) == CKR_OK)
            for (CK_ULONG i = 0; i < room && n < kMaxMechanisms; ++i) types[n++] = base[i];
    }

    // As PKCS#11 has it, a null list asks for the number alone.
    if (!list) {
        *count = n;
        return CKR_OK;
    }
    // The needed number is handed back so that the caller can try again. With room for 5 and 8
    // types found, the count becomes 8 and nothing is copied.
    if (*count < n) {
        *count = n;
        return CKR_BUFFER_TOO_SMALL;
    }
    std::memcpy(list, types, n * sizeof types[0]);
    *count = n;
    return CKR_OK;
}

CK_RV CPkcs15Token::GetMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info)
{
    if (!info) return CKR_ARGUMENTS_BAD;
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(nullptr, &record);
    if (rv != CKR_OK && rv != CKR_P15_CARD_NOT_INITIALIZED && rv != CKR_P15_CARD_NOT_ACTIVATED) return rv;
    SCCardInfo card;
    readCardInfo(record, card);
    const std::uint32_t caps = card.algorithms;
    const bool rsaUse = (caps & (kRsaSign | kRsaDecrypt)) != 0;
    // The two lambdas are the only places that write to info, so a refused type leaves the
    // caller's structure untouched.
    auto rsa = [&](CK_FLAGS flags) {
        info->ulMinKeySize = card.minRsaBits;
        info->ulMaxKeySize = card.maxRsaBits;
        info->flags = flags;
        return CKR_OK;
    };
    auto ec = [&](CK_FLAGS flags) {
        info->ulMinKeySize = card.minCurveBits;
        info->ulMaxKeySize = card.maxCurveBits;
        info->flags = flags;
        return CKR_OK;
    };
    switch (type) {
    case CKM_RSA_PKCS_KEY_PAIR_GEN:
        if (caps & kRsaGenerate) return rsa(CKF_HW | CKF_GENERATE_KEY_PAIR);
        break;
    case CKM_RSA_PKCS:
        if ((caps & (kRsaPkcs1 | kRsaRaw)) && rsaUse) return rsa(rsaFlags(caps));
        break;
    case CKM_RSA_X_509:
        if ((caps & kRsaRaw) && rsaUse) return rsa(rsaFlags(caps));
        break;
    case CKM_EC_KEY_PAIR_GEN:
        if (card.curveAlgorithms & kEcSupported) return ec(CKF_HW | CKF_GENERATE_KEY_PAIR);
        break;
    case CKM_ECDSA:
        if (card.curveAlgorithms & kEcSupported) return ec(CKF_HW | CKF_SIGN);
        break;
    default: {
        const CK_MECHANISM_TYPE digest = digestOf(type);
        if (digest == CK_UNAVAILABLE_INFORMATION) break;
        const CK_RV base = CPkcs11Token::CheckMechanism(digest, CKF_DIGEST);
        // The base class's own code is passed on here, not CKR_MECHANISM_INVALID.
        if (base != CKR_OK) return base;
        if ((caps & (kRsaPkcs1 | kRsaRaw)) && rsaUse) return rsa(rsaFlags(caps));
        break;
    }
    }
    return CKR_MECHANISM_INVALID;
}

CK_RV CPkcs15Token::CheckMechanism(CK_MECHANISM_TYPE type, CK_FLAGS usage)
{
    // Asked first, so that a type the base class accepts passes before this method looks for a
    // card.
    if (CPkcs11Token::CheckMechanism(type, usage) == CKR_OK) return CKR_OK;
    // The usage is compared as a whole, not as a mask: CKF_SIGN together with CKF_DECRYPT is
    // refused here.
    if (usage != 0 && usage != CKF_DECRYPT && usage != CKF_SIGN && usage != CKF_GENERATE_KEY_PAIR)
        return CKR_MECHANISM_INVALID;
    const SCReaderInfo *record = GetReaderRecord();
    if (!cardOf(record)) return CKR_TOKEN_NOT_PRESENT;
    SCCardInfo card;
    readCardInfo(record, card);
    const std::uint32_t caps = card.algorithms;
    auto rsaUsage = [&]() {
        // Usage 0 asks whether the type is there at all, and either signing or decrypting
        // satisfies it.
        return (usage == 0 && (caps & (kRsaSign | kRsaDecrypt))) || (usage == CKF_SIGN && (caps & kRsaSign)) ||
               (usage == CKF_DECRYPT && (caps & kRsaDecrypt));
    };
    switch (type) {
    case CKM_RSA_PKCS_KEY_PAIR_GEN:
        if ((usage == 0 || usage == CKF_GENERATE_KEY_PAIR) && (caps & kRsaGenerate)) return CKR_OK;
        break;
    case CKM_RSA_PKCS:
        if ((caps & (kRsaPkcs1 | kRsaRaw)) && rsaUsage()) return CKR_OK;
        break;
    case CKM_RSA_X_509:
        if ((caps & kRsaRaw) && rsaUsage()) return CKR_OK;
        break;
    case CKM_ECDSA:
        if (usage == CKF_SIGN && (card.curveAlgorithms & kEcSign)) return CKR_OK;
        break;
    case CKM_MD5_RSA_PKCS:
    case CKM_SHA1_RSA_PKCS:
    case CKM_RIPEMD128_RSA_PKCS:
    case CKM_RIPEMD160_RSA_PKCS:
    case CKM_SHA256_RSA_PKCS:
    case CKM_SHA384_RSA_PKCS:
    case CKM_SHA512_RSA_PKCS:
        // The card's signing bit alone does not settle it: the answer is the base class's verdict
        // on the digest, so CKM_SHA256_RSA_PKCS stands or falls with CKM_SHA256.
        if ((usage == 0 || usage == CKF_SIGN) && (caps & kRsaSign))
            return CPkcs11Token::CheckMechanism(digestOf(type), CKF_DIGEST);
        break;
    default: break;
    }
    return CKR_MECHANISM_INVALID;
}
