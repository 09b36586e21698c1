// The signature value and the signed attributes of a signature: the signer
// certificate's key usage and key kind, the key manager's check of the value
// over the signed data's digest, the RSASSA-PSS restrictions of the key, the
// signing-certificate binding and the message digest.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnbitst.h"
#include "libasn/asnoids.h"
#include "libasn/asnseql.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/dsapukey.h"
#include "libx509/ecpubkey.h"
#include "libx509/rsapssparams.h"
#include "libx509/rsapukey.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"

namespace {

// Decides whether a signature's value and signed attributes hold for the signer's certificate.
// verifySignatureValue first checks that the certificate may be used for this purpose, then picks
// the key kind and passes the digest to one of four wrappers around KeyManager, which turn its
// results into reasons. After a correct value, checkSignedAttributes and checkContentDigest tie
// the signature to the certificate and to the content. A failed check leaves its verdict in
// SigInfo, while success leaves SigInfo unchanged for the caller to complete.
constexpr const char *kVididUnit = "src/api/signatureproperties";

constexpr const char *kSignaturePrefix = "Błąd podczas weryfikacji podpisu: ";
constexpr const char *kTokenPrefix = "Błąd weryfikacji znacznika czasu";
constexpr const char *kUnfitKey = "Niepoprawne zastosowanie klucza w certyfikacie do weryfikacji podpisu";

// These numbers end up in SigInfo::reason and are turned into texts by orvReasonTextAPI, so they
// must keep matching that function and the plain numbers prepareSigner and findSignerCertificate
// write.
constexpr int kReasonNoSigner = 1;
constexpr int kReasonNoPath = 2;
constexpr int kReasonWrongValue = 3;
constexpr int kReasonMalformedValue = 4;
constexpr int kReasonDigestMismatch = 5;

// Bit numbers of the X.509 KeyUsage string, counted from the most significant bit of its first
// octet.
constexpr int kDigitalSignature = 0;
constexpr int kNonRepudiation = 1;

// Properties built for the signer of a timestamp token.
bool isTimestampToken(SignatureProperties &properties) { return properties.requireSigningCertificate; }

const char *errorPrefix(SignatureProperties &properties) {
    return isTimestampToken(properties) ? kTokenPrefix : kSignaturePrefix;
}

void reportError(ORVctx *ctx, const std::string &text) {
    // Without a context the report entry is left out, but the wrappers still deliver their result
    // and reason.
    if (ctx) ctx->report.entry(ReportEntryTag::error()) << text;
}

void setVerdict(SigInfo &info, int status, int reason) {
    info.status = status;
    info.reason = reason;
}

// A key-usage extension that decodes and allows neither signing nor
// non-repudiation; an absent or undecodable extension allows both.
bool signingUsageMissing(SignedCertificate &certificate) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText("2.5.29.15");
    if (!extension) return false;
    ASNbitstr usage;
    if (usage.readFrom(extension->extnValue, 0) <= 0) return false;
    // One of the two bits is enough: a usage octet of 0x40 has only bit 1 set and passes, while
    // 0x20 has neither and counts as missing.
    return usage.getBit(kDigitalSignature) != 1 && usage.getBit(kNonRepudiation) != 1;
}

// RFC 3161 2.3: the authority's certificate has one extended key usage,
// id-kp-timeStamping, in a critical extension. An absent, non-critical or
// undecodable extension, or one with another purpose beside it, fails.
bool timeStampingOnly(SignedCertificate &certificate) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText("2.5.29.37");
    if (!extension || !extension->critical.notEquals(0)) return false;
    ASNsequenceList<ASNobjectId> purposes;
    // The count is checked before GetHead is dereferenced below, so an empty list fails here.
    if (purposes.readFrom(extension->extnValue, 0) <= 0 || purposes.GetCount() != 1) return false;
    return *purposes.GetHead() == oids::id_kp_timeStamping;
}

// The value the signature carries, wiped when it goes.
class SignatureValue {
public:
    explicit SignatureValue(SignatureProperties &properties) {
        // The value is fetched in two calls: the first, with a null buffer, only asks for the
        // size, and the second fills a buffer of that size. A size of 0 gives an empty value,
        // which the wrappers refuse as malformed.
        int size = 0;
        VIDID_UNIT_ASSERT(properties.getSignatureValue(nullptr, &size) == ORV_OK && size >= 0);
        bytes.resize(static_cast<std::size_t>(size));
        VIDID_UNIT_ASSERT(properties.getSignatureValue(bytes.data(), &size) == ORV_OK);
    }
    ~SignatureValue() { laSecureZero(bytes.data(), bytes.size()); }
    SignatureValue(const SignatureValue &) = delete;
    SignatureValue &operator=(const SignatureValue &) = delete;

    const std::uint8_t *data() const { return bytes.data(); }
    int length() const { return static_cast<int>(bytes.size()); }

private:
    std::vector<std::uint8_t> bytes;
};

// The wrappers' answer to a value that fails: the "E" entry of the reason.
bool valueRefused(ORVctx *ctx, int reasonCode, int &reason) {
    // Sets the reason, reports it and returns false, so that a wrapper can refuse a value in a
    // single return statement.
    reason = reasonCode;
    reportError(ctx, std::string(kSignaturePrefix) + orvReasonTextAPI(reasonCode));
    return false;
}

// An empty value never reaches the key manager, which would take it for a
// missing argument.
bool emptyValue(const std::uint8_t *signature, int signatureLength) { return !signature || signatureLength <= 0; }

// The key manager takes a DSA or ECDSA value that does not decode as
// SEQUENCE { r, s } for a memory failure; here it is a malformed value.
bool decodesAsDsaSignature(const std::uint8_t *signature, int signatureLength) {
    DSASignature decoded;
    // The decoder must consume the value to its last byte. If 68 of 70 bytes form the SEQUENCE,
    // the two left over make the value malformed.
    return decoded.readFrom(signature, signatureLength, 0) == signatureLength;
}

// Key-manager results of the RSA kinds.
bool rsaVerdict(ORVctx *ctx, int result, int &reason) {
    // The reason is written only on refusal. EKM_CRYPTO becomes reason 3, a wrong value, and
    // EKM_BAD_SIGNATURE reason 4, a malformed one. Lack of memory says nothing about the
    // signature, so it is thrown and does not become a verdict.
    switch (result) {
        case EKM_OK: return true;
        case EKM_MEM: throw OrvApiException(EORV_MEM);
        case EKM_CRYPTO: return valueRefused(ctx, kReasonWrongValue, reason);
        case EKM_BAD_SIGNATURE: return valueRefused(ctx, kReasonMalformedValue, reason);
        default: VIDID_UNIT_ASSERT_TEXT(false, "unexpected RSA verification result"); return false;
    }
}

// Key-manager results of DSA and ECDSA.
bool dsaVerdict(ORVctx *ctx, int result, int &reason) {
    // EKM_BAD_SIGNATURE means a wrong value here, not a malformed one as with RSA: the callers
    // have already refused values that do not decode, so what is left is a mismatch. The two
    // switches therefore cannot be merged.
    switch (result) {
        case EKM_OK: return true;
        case EKM_MEM: throw OrvApiException(EORV_MEM);
        case EKM_BAD_SIGNATURE: return valueRefused(ctx, kReasonWrongValue, reason);
        default: VIDID_UNIT_ASSERT_TEXT(false, "unexpected DSA/ECDSA verification result"); return false;
    }
}

bool isRsaKey(const ASNobjectId &algorithm) {
    // An RSA key can be named by the PKCS #1 identifier or by the older X.500 one. The RSASSA-PSS
    // branch of verifySignatureValue does not use this test and accepts only the former beside its
    // own identifier.
    return algorithm == oids::rsaEncryption || algorithm == oids::id_ea_rsa;
}

// The RSASSA-PSS values of `params`; false when one is unknown or out of range.
struct PssValues {
    // Salt and trailer are kept in 64 bits so that pssValues can check their range before they are
    // narrowed to int.
    int hash = 0;
    int mgfHash = 0;
    std::int64_t salt = 0;
    std::int64_t trailer = 0;
};

bool pssValues(const RsaPssParams &params, PssValues &out) {
    // `out` is filled even when the result is false, so a caller must not use it then.
    out.hash = params.getHashId();
    out.salt = params.getSaltLength();
    out.trailer = params.getTrailerField();
    // The upper bound makes the later casts to int lossless: a salt length of 2147483647 is
    // accepted and 2147483648 is refused.
    return out.hash > 0 && params.getMgfHashId(&out.mgfHash) == 1 && out.salt >= 0 && out.salt <= INT32_MAX &&
           out.trailer >= 0 && out.trailer <= INT32_MAX;
}

// The parameters of an algorithm identifier; absent ones are the defaults.
bool readPssParameters(const AlgorithmIdentifier &algorithm, PssValues &out) {
    RsaPssParams params;
    // Parameters that are present but cannot be read fail; they are not replaced by the defaults.
    if (algorithm.parametersPresent && params.readFromParameters(algorithm.parameters) != 1) return false;
    return pssValues(params, out);
}

}  // namespace

// The four wrappers share one contract: true leaves `reason` as it was, and a refused value sets
// it to 3 or 4 and is reported. An out-of-memory result leaves as OrvApiException, so callers must
// be ready for it.
bool SignatureVerifier::verifyRsaSignatureValue(ORVctx *ctx, RSAPublicKey &key, const std::uint8_t *signature,
                                                int signatureLength, const std::uint8_t *digest, int digestLength,
                                                int digestAlgorithm, int &reason) {
    if (emptyValue(signature, signatureLength)) return valueRefused(ctx, kReasonMalformedValue, reason);
    return rsaVerdict(ctx,
                      KeyManager::verifyRsaSignature(&key, signature, signatureLength, digest, digestLength,
                                                     digestAlgorithm),
                      reason);
}

// Salt length and trailer arrive as plain int, so the caller has to check their range first, as
// verifySignatureValue does through readPssParameters.
bool SignatureVerifier::verifyRsaPssSignatureValue(ORVctx *ctx, RSAPublicKey &key, const std::uint8_t *signature,
                                                   int signatureLength, const std::uint8_t *digest, int digestLength,
                                                   int hashAlgorithm, int mgfHashAlgorithm, int saltLength,
                                                   int trailer, int &reason) {
    if (emptyValue(signature, signatureLength)) return valueRefused(ctx, kReasonMalformedValue, reason);
    return rsaVerdict(ctx,
                      KeyManager::verifyRsaPssSignature(&key, signature, signatureLength, digest, digestLength,
                                                        hashAlgorithm, mgfHashAlgorithm, saltLength, trailer),
                      reason);
}

// The domain parameters come separately from the key because a certificate carries them in the
// algorithm identifier, apart from the public value.
bool SignatureVerifier::verifyDsaSignatureValue(ORVctx *ctx, DSAPublicKey &key, DSAParameters &parameters,
                                                const std::uint8_t *signature, int signatureLength,
                                                const std::uint8_t *digest, int digestLength, int digestAlgorithm,
                                                int &reason) {
    // The emptiness test comes first and short-circuits, so the decoder is not given a null
    // pointer.
    if (emptyValue(signature, signatureLength) || !decodesAsDsaSignature(signature, signatureLength))
        return valueRefused(ctx, kReasonMalformedValue, reason);
    return dsaVerdict(ctx,
                      KeyManager::verifyDsaSignature(&key, &parameters, signature, signatureLength, digest,
                                                     digestLength, digestAlgorithm),
                      reason);
}

// The key must already be bound to its curve, which verifySignatureValue does with setDomain. As
// with DSA, the value is a SEQUENCE of two integers and is decoded once beforehand to tell a
// malformed value from a wrong one.
bool SignatureVerifier::verifyEcSignatureValue(ORVctx *ctx, ECPublicKey &key, const std::uint8_t *signature,
                                               int signatureLength, const std::uint8_t *digest, int digestLength,
                                               int digestAlgorithm, int &reason) {
    if (emptyValue(signature, signatureLength) || !decodesAsDsaSignature(signature, signatureLength))
        return valueRefused(ctx, kReasonMalformedValue, reason);
    return dsaVerdict(ctx,
                      KeyManager::verifyEcdsaSignature(&key, signature, signatureLength, digest, digestLength,
                                                       digestAlgorithm),
                      reason);
}

// Runs the checks in a fixed order: certificate, key kind, value, then attributes or content
// digest. The first failure sets the verdict and ends the run, so a reason from a later step
// implies that the earlier ones passed. The path in `info` must already hold the signer, otherwise
// the result is SGN_NOT_VER with reason 1.
bool SignatureVerifier::verifySignatureValue(SigInfo *info, SignatureProperties *properties) {
    VIDID_UNIT_ASSERT(info != nullptr && properties != nullptr);
    SignedCertificate *signer = nullptr;
    if (info->getSignerCertificate(signer) != 0 || !signer) {
        setVerdict(*info, SGN_NOT_VER, kReasonNoSigner);
        return false;
    }

    if (signingUsageMissing(*signer)) {
        // An unfit key usage gives SGN_NOT_VER, since the value has not been tested at this point;
        // the timestamping check below gives SGN_INV with the same reason.
        setVerdict(*info, SGN_NOT_VER, kReasonNoPath);
        reportError(ctx, kUnfitKey);
        reportError(ctx, std::string(errorPrefix(*properties)) +
                             " znaleziony certyfikat nie posiada zastosowania do podpisywania lub niezaprzeczalnosci");
        return false;
    }

    // Any certificate under a trusted CA could otherwise issue timestamps.
    if (isTimestampToken(*properties) && !timeStampingOnly(*signer)) {
        setVerdict(*info, SGN_INV, kReasonNoPath);
        reportError(ctx, kUnfitKey);
        reportError(ctx, std::string(kTokenPrefix) +
                             " znaleziony certyfikat nie posiada jedynego, krytycznego zastosowania do znakowania "
                             "czasem");
        return false;
    }

    std::vector<std::uint8_t> digest;
    properties->computeSignedDataDigest(properties->digestAlgorithm, digest);
    const int digestLength = static_cast<int>(digest.size());
    // Lives until the function returns, so the destructor wipes the bytes on every way out,
    // including an exception from a wrapper.
    const SignatureValue value(*properties);

    SubPubKeyInfo &publicKey = signer->tbsCertificate.subjectPublicKeyInfo;
    const ASNobjectId &keyKind = publicKey.algorithm.algorithm;
    int reason = 0;
    bool verified = false;
    // The signature names the algorithm and the certificate names the key kind, and the two must
    // agree before a key member is read. An ECDSA signature with an RSA certificate, for example,
    // ends with SGN_NOT_VER and reason 1, as if the signer had not been found, and KeyManager is
    // not called.
    switch (properties->keyAlgorithm) {
        case SIGKEY_RSA:
            if (!isRsaKey(keyKind)) {
                setVerdict(*info, SGN_NOT_VER, kReasonNoSigner);
                return false;
            }
            verified = verifyRsaSignatureValue(ctx, publicKey.rsaKey, value.data(), value.length(), digest.data(),
                                               digestLength, properties->digestAlgorithm, reason);
            break;
        case SIGKEY_DSA:
            if (keyKind != oids::id_dsa) {
                setVerdict(*info, SGN_NOT_VER, kReasonNoSigner);
                return false;
            }
            verified = verifyDsaSignatureValue(ctx, publicKey.dsaKey, publicKey.dsaParameters, value.data(),
                                               value.length(), digest.data(), digestLength,
                                               properties->digestAlgorithm, reason);
            break;
        case SIGKEY_ECDSA: {
            if (keyKind != oids::id_ecPublicKey) {
                setVerdict(*info, SGN_NOT_VER, kReasonNoSigner);
                return false;
            }
            // The point bound to the curve of the key's parameters, on a copy.
            ECPublicKey point;
            // The signer belongs to the path in `info`, so binding the curve in place would alter
            // the certificate that later steps still use. If the parameters do not fit, the
            // certificate is treated as unusable and the value is not judged.
            point.assign(publicKey.ecKey);
            if (!point.setDomain(publicKey.ecParameters)) {
                setVerdict(*info, SGN_NOT_VER, kReasonNoSigner);
                return false;
            }
            verified = verifyEcSignatureValue(ctx, point, value.data(), value.length(), digest.data(), digestLength,
                                              properties->digestAlgorithm, reason);
            break;
        }
        case SIGKEY_RSASSA_PSS: {
            // An RSASSA-PSS signature can be made with a key marked for that scheme or with a
            // general RSA key. The latter carries no restrictions, so the comparison further down
            // does not apply to it.
            const bool pssKey = keyKind == oids::id_RSASSA_PSS;
            if (!pssKey && keyKind != oids::rsaEncryption) {
                reportError(ctx, kUnfitKey);
                setVerdict(*info, SGN_INV, kReasonMalformedValue);
                return false;
            }
            PssValues signature;
            // These are the signature's own parameters, and the value is checked with them.
            // Unreadable ones make the signature invalid, not merely unverified.
            if (!readPssParameters(properties->signatureAlgorithm, signature)) {
                setVerdict(*info, SGN_INV, kReasonMalformedValue);
                return false;
            }
            // A key marked for RSASSA-PSS but without parameters restricts nothing, so its
            // defaults must not be compared with the signature's values.
            if (pssKey && publicKey.algorithm.parametersPresent) {
                // The key's restrictions: the same hash, MGF hash and trailer,
                // a salt not below the key's.
                PssValues restriction;
                // The salt is a minimum while the other values must be equal. With a key that sets
                // a salt of 32, a signature with 20 is refused, and 32 or 64 is accepted if the
                // hashes and the trailer match.
                if (!readPssParameters(publicKey.algorithm, restriction) || signature.hash != restriction.hash ||
                    signature.mgfHash != restriction.mgfHash || signature.trailer != restriction.trailer ||
                    signature.salt < restriction.salt) {
                    reportError(ctx, kUnfitKey);
                    setVerdict(*info, SGN_INV, kReasonMalformedValue);
                    return false;
                }
            }
            // The casts lose nothing, because pssValues has limited both numbers to the range from
            // 0 to INT32_MAX.
            verified = verifyRsaPssSignatureValue(
                ctx, publicKey.rsaKey, value.data(), value.length(), digest.data(), digestLength, signature.hash,
                signature.mgfHash, static_cast<int>(signature.salt), static_cast<int>(signature.trailer), reason);
            break;
        }
        default:
            // The analysis refuses every other algorithm.
            VIDID_UNIT_ASSERT_TEXT(false, "unknown key algorithm");
    }
    if (!verified) {
        // `reason` was set by the wrapper that refused the value: 3 for a wrong one, 4 for a
        // malformed one.
        setVerdict(*info, SGN_INV, reason);
        return false;
    }

    // Without signed attributes a CMS signature value covers the content directly, so the check
    // above is sufficient and the function ends with true. With attributes the value covers only
    // them, and the content is bound through the message digest they carry.
    SignedAttributes *attributes = properties->getSignedAttributes();
    if (attributes && attributes->getCount() > 0) return checkSignedAttributes(info, properties);
    // An XML signature value covers the references' digests, not the data:
    // they are compared whether or not signed properties are present.
    if (properties->isXml()) return checkContentDigest(info, properties);
    return true;
}

// Requires a non-empty attribute set and a signer in `info`, both ensured by verifySignatureValue.
// The values compared here come from attributes the signature covers, so this check means
// something only after the value has been verified.
bool SignatureVerifier::checkSignedAttributes(SigInfo *info, SignatureProperties *properties) {
    VIDID_UNIT_ASSERT(info != nullptr && properties != nullptr);
    SignedAttributes *attributes = properties->getSignedAttributes();
    VIDID_UNIT_ASSERT_TEXT(attributes != nullptr && attributes->getCount() > 0, "signed attributes present");

    const int certificateDigestAlgorithm = attributes->getSigningCertificateDigestAlgorithm();
    // An algorithm of 0 means there is no signing-certificate reference to compare; the check then
    // goes straight on to the content digest.
    if (certificateDigestAlgorithm != 0) {
        SignedCertificate *signer = nullptr;
        VIDID_UNIT_ASSERT(info->getSignerCertificate(signer) == 0 && signer != nullptr);
        std::vector<std::uint8_t> computed;
        // The certificate actually used is hashed with the algorithm the reference names. This
        // catches another certificate for the same key, with which the signature value alone would
        // verify just as well.
        signer->digest(certificateDigestAlgorithm, computed);
        const std::vector<std::uint8_t> referenced = attributes->getSigningCertificateDigest();
        // A reference shorter than the algorithm's digest binds nothing.
        if (referenced.size() != computed.size() ||
            !std::equal(referenced.begin(), referenced.end(), computed.begin())) {
            reportError(ctx, std::string(errorPrefix(*properties)) + orvReasonTextAPI(kReasonNoPath));
            setVerdict(*info, SGN_NOT_VER, kReasonNoSigner);
            return false;
        }
    }

    return checkContentDigest(info, properties);
}

// Last step for signatures with signed attributes and for XML signatures without them. A mismatch
// gives SGN_INV with reason 5, because the value was correct but the content is not what was
// signed.
bool SignatureVerifier::checkContentDigest(SigInfo *info, SignatureProperties *properties) {
    if (properties->checkMessageDigest()) return true;
    // The cast gives null for properties that are not PKCS #7, so digestOptional can excuse a
    // failed digest check for that kind alone; for others a failure is final.
    const auto *cms = dynamic_cast<SignaturePropertiesPkcs7 *>(properties);
    if (cms && cms->digestOptional) return true;
    reportError(ctx, std::string(errorPrefix(*properties)) + orvReasonTextAPI(kReasonDigestMismatch));
    setVerdict(*info, SGN_INV, kReasonDigestMismatch);
    return false;
}
