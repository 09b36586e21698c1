// The SignerInfo of the context's signing key: scheme and hash settled
// against the key and the certificate, the CAdES-BES signed attributes, the
// signer's certificate, the signature value and the signature timestamp.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/base64.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"
#include "libx509/x509time.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/extsigctx.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimectx_signing.h"

namespace {
// Builds a SignerInfo and adds it to a SignedData, using either the context's signing key or an
// outside signer's certificate. addSignerInfo settles certificate, scheme and hash, fillSignerInfo
// writes the algorithms, signer identifier and signed attributes, and createSignature supplies the
// value. An outside signature takes two passes: the first leaves the prepared SignerInfo in
// ExtSigCtx, the second resumes from that copy and only inserts the value. The order is fixed,
// because the signature covers the attributes and the timestamp covers the signature.
constexpr const char kVididUnit[] = "src/api/smimectx";

constexpr int kOptionCertificates = 2;
constexpr int kOptionCommitmentType = 28;  // ORVOPT_COMMITMENT_TYPE_INDICATION
constexpr int kOptionSigningTime = 52;     // ORVOPT_USE_SIGNING_TIME_ATTRIBUTE
constexpr int kOptionHintsType = 42;
constexpr int kOptionHintsDescription = 43;
constexpr int kTimestampServers = 3;

constexpr int kSchemeRsa = 0;
constexpr int kSchemeDsa = 1;
constexpr int kSchemeEcdsa = 2;
constexpr int kSchemePss = 3;

constexpr char kPssParametersInvalid[] = "Niepoprawne parametry podpisu RSA-PSS w certyfikacie użytkownika";
constexpr char kHashNotForKey[] = "Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego";

// The RSASSA-PSS parameters of a certificate key: 0 none, 1 read, -1 unreadable.
int certificatePssParameters(SignedCertificate *certificate, int &hash, int &mgfHash, int &salt) {
    // A missing certificate counts as "none", so the caller's own hash and salt stay in force.
    if (!certificate) return 0;
    const AlgorithmIdentifier &key = certificate->tbsCertificate.subjectPublicKeyInfo.algorithm;
    // A PSS key without parameters places no limits on the signature and is treated like a key
    // with no PSS restrictions.
    if (!isRsaPssOid(key.algorithm) || !key.parametersPresent) return 0;
    int mgfStatus = 0, trailer = 0;
    bool hasParameters = false;
    if (!key.getRsaPssParameters(&hash, &salt, &mgfStatus, &mgfHash, &trailer, &hasParameters)) return -1;
    return 1;
}

// False has two meanings, told apart by result: 0 says the hash does not fit the scheme, nonzero
// says the certificate's PSS parameters could not be read. fillSignerInfo chooses its report entry
// by this.
bool setSignatureAlgorithm(AlgorithmIdentifier &out, int scheme, int hashId, int digestLength,
                           SignedCertificate *signerCert, int &result) {
    result = 0;
    ASNobjectId oid;
    switch (scheme) {
        case kSchemeRsa: return out.setRsaSignatureAlgorithm(hashId);
        case kSchemeDsa:
            if (!dsaSignatureOidForHash(hashId, &oid, nullptr)) return false;
            return out.set(oid, nullptr);
        case kSchemeEcdsa:
            if (!ecdsaSignatureOidForHash(hashId, &oid, nullptr)) return false;
            return out.set(oid, nullptr);
        case kSchemePss: {
            // Defaults for a key without parameters: one hash for both message and mask, and a
            // salt as long as the digest, so 32 bytes for SHA-256.
            int hash = hashId, mgfHash = hashId, salt = digestLength;
            int certHash = 0, certMgfHash = 0, certSalt = 0;
            const int bound = certificatePssParameters(signerCert, certHash, certMgfHash, certSalt);
            if (bound < 0) {
                result = EORV_CRTNOTFOUND;
                return false;
            }
            if (bound > 0) {
                hash = certHash;
                mgfHash = certMgfHash;
                // The certificate's salt length is a minimum, so the longer one wins: digest 32
                // with certificate salt 20 gives 32, with certificate salt 64 gives 64.
                salt = std::max(digestLength, certSalt);
            }
            RsaPssParams params;
            if (!params.set(hash, 1, mgfHash, salt, 1)) return false;
            return out.set(oids::id_RSASSA_PSS, &params);
        }
        // An undetermined scheme (-1) is refused earlier by addSignerInfo, so only another
        // unexpected value from there ends here.
        default: throw OrvApiException(EORV_INTERNAL_ERROR, "Niepoprawny schemat podpisu");
    }
}

// The option's value, or its getter's code with the entry `failure`. The
// getter clears the warnings of the call; those of the operation so far stay.
int readOption(ORVctx *ctx, int option, const char *failure, int &value) {
    const std::uint32_t warnings = ctx->warnings;
    const int rc = orvGetOptionInt(ctx, option, &value);
    // Put back before rc is looked at, so success and failure alike keep the earlier warnings;
    // those the getter raised itself are dropped.
    ctx->warnings = warnings;
    return rc == 0 ? 0 : reportSigningFailure(ctx, failure, rc);
}

}  // namespace

// Returns code unchanged so that a caller can report and return in one statement. It only writes
// the entry, which is why code 0 can be used for the first line of a two-line message.
int reportSigningFailure(ORVctx *ctx, const char *text, int code) {
    ctx->report.entry(ReportEntryTag::error()) << text;
    return code;
}

// Returns 0 once the signer is in signedData. With an outside signer but no value yet,
// createSignature stores the digest in ExtSigCtx and also returns 0, so this first pass succeeds
// with no signature value set.
int SMIMEctx::addSignerInfo(SignedData &signedData) {
    ORVctx *ctx = orvCtx;
    KeyManager &km = ctx->keyManager;
    ExtSigCtx *ext = ctx->extSigCtx.get();
    // True only in the second pass, when the outside signer's value has arrived.
    const bool outsideValue = ext && !ext->signatureValue.empty();

    int keyType = -1;
    SignedCertificate *certificate = nullptr;
    DistinguishedName *issuer = nullptr;
    ASNinteger *serial = nullptr;
    if (ext) {
        // With an outside signer the key type, issuer and serial come from its certificate and the
        // key manager is not asked. The pointers are borrowed from ext, which has to keep the
        // certificate until this call ends.
        certificate = ext->certificate.get();
        if (!certificate) return EORV_USERCRT;
        keyType = KeyManager::getCertificateKeyType(certificate);
        issuer = &certificate->tbsCertificate.issuer;
        serial = &certificate->tbsCertificate.serialNumber;
    } else {
        keyType = km.getSigningKeyType();
        issuer = km.getCertificateIssuer(0);
        if (!issuer)
            return reportSigningFailure(ctx, "Nie znaleziono identyfikatora wyróżniającego wystawcy certyfikatu użytkownika",
                                        EORV_CRTNOTFOUND);
        serial = km.getSigningCertificateSerial();
        if (!serial)
            return reportSigningFailure(ctx, "Nie znaleziono numeru seryjnego certyfikatu użytkownika", EORV_INV_WRK_MODE);
        // Copied only when the context has none yet; later signatures reuse the same certificate.
        if (!ctx->userCertificate) {
            if (const int rc = ctx->copyUserCertificate()) return rc;
        }
        certificate = ctx->userCertificate.get();
    }
    if (!certificate) return EORV_USERCRT;

    // Scheme and hash: the configured signature algorithm, else the hash in
    // force with the key's scheme.
    int scheme = keyType;
    int hashId = 0;
    AlgorithmIdentifier configured(TAG_SEQUENCE);
    if (ctx->cfgManager.getSignatureAlgorithm(configured, false)) {
        scheme = signatureAlgorithmKind(configured, &hashId);
        // A configured scheme may differ from the key's in permitted cases only. A PSS key (3)
        // with plain RSA configured (0) is refused, while a plain RSA key (0) with PSS configured
        // (3) passes, and createSignature then switches the key manager's mode.
        if (scheme != keyType && keyType != kSchemeRsa && scheme != kSchemePss)
            return reportSigningFailure(ctx, "Schemat podpisu użytkownika niezgodny z algorytmem klucza do podpisywania",
                                        EORV_INV_WRK_MODE);
    }
    // 0 means not settled yet: the hash of the configured algorithm comes first, then the
    // configured hash, then 3.
    if (hashId == 0) hashId = ctx->cfgManager.getHashAlgo(false, false, false);
    if (hashId == 0) hashId = 3;
    // Reached with -1 when the key type is unknown and no algorithm is configured, or when the
    // configured algorithm is not recognised.
    if (scheme == -1) return reportSigningFailure(ctx, "Nieokreślony schemat podpisu użytkownika", EORV_INV_WRK_MODE);

    int pssHash = 0, pssMgfHash = 0, pssSalt = 0;
    const int certPss = scheme == kSchemePss ? certificatePssParameters(certificate, pssHash, pssMgfHash, pssSalt) : 0;
    if (certPss < 0) return reportSigningFailure(ctx, kPssParametersInvalid, EORV_CRTNOTFOUND);
    // The certificate's hash overrides the configured one, and everything below uses it. The
    // message must have been digested with this hash too, otherwise contentDigest fails with
    // EORV_INV_WRK_MODE.
    if (certPss > 0) hashId = pssHash;

    // The certificate's digest for the signing-certificate attribute.
    std::vector<std::uint8_t> certDigest;
    // Hashes 2 to 5 digest the certificate with the signature's own hash, checked against the
    // expected length; other ids use digest 1.
    if (hashId >= 2 && hashId <= 5) {
        int length = 0;
        if (!digestToOidAndLen(hashId, nullptr, &length, nullptr))
            return reportSigningFailure(ctx, "Niepoprawna wartość algorytmu funkcji skrótu", EORV_INV_WRK_MODE);
        certificate->digest(hashId, certDigest);
        VIDID_UNIT_ASSERT(static_cast<int>(certDigest.size()) == length);
    } else {
        certificate->digest(1, certDigest);
    }

    addDigestAlgorithm(signedData, hashId);

    auto signerInfo = std::make_unique<SignerInfo>();
    if (outsideValue) {
        // The second pass depends on the copy that createSignature stored in the first.
        VIDID_UNIT_ASSERT(ext->signerInfo);
        // fillSignerInfo is skipped on purpose: rebuilding could, for example, take a new signing
        // time, and the signature would no longer match the attributes.
        signerInfo->assign(*ext->signerInfo);
    } else if (const int rc = fillSignerInfo(*signerInfo, hashId, scheme, *issuer, *serial, certDigest.data(),
                                             static_cast<int>(certDigest.size()), certificate)) {
        return rc;
    }

    // Option 2 as stored (the API's getter answers it in its own numbering).
    bool includeCertificate = (mode & MSG_TIME_STAMP_REQ) != 0;
    // A timestamp request includes the certificate whatever the option says. Otherwise only the
    // stored value 1 includes it, 0 and 2 leave it out, and other values fail the assertion.
    if (!includeCertificate) {
        const std::int32_t option = ctx->cfgManager.getIntOption(kOptionCertificates);
        VIDID_UNIT_ASSERT(option == 0 || option == 1 || option == 2);
        includeCertificate = option == 1;
    }

    if (outsideValue) {
        if (signerInfo->signature.setValue(ext->signatureValue) != 1) return EORV_MEM;
    } else {
        // The key's algorithm is passed on only when the certificate carries PSS parameters that
        // were read; otherwise the key manager gets null.
        const AlgorithmIdentifier *certKey =
            certPss > 0 ? &certificate->tbsCertificate.subjectPublicKeyInfo.algorithm : nullptr;
        if (const int rc = createSignature(signedData, *signerInfo, hashId, certKey)) return rc;
    }

    // A timestamp request does not get a signature timestamp of its own, even when both flags are
    // set.
    if ((mode & MSG_ADD_TIME_STAMP) && !(mode & MSG_TIME_STAMP_REQ)) {
        if (!ctx->netManager.checkNetworkEnabled(kTimestampServers, nullptr)) {
            // The message takes two report entries, so the return value of this first call is
            // dropped.
            reportSigningFailure(ctx, "Błąd pobierania znacznika czasu: ", 0);
            return reportSigningFailure(ctx, "brak zdefiniowanych serwerów znakowania czasem.", EORV_TS_NO_SERVER_DEF);
        }
        // Has to follow the signature value, because that value is what the timestamp covers.
        if (const int rc = addSignatureTimestamp(*signerInfo)) return rc;
    }

    // The signer joins the SignedData whole, with its certificate.
    if (includeCertificate) {
        // The list gets a copy because ctx or ext still owns the original.
        auto copy = std::make_unique<SignedCertificate>(*certificate);
        if (signedData.certificates.addItem(copy.get()) != 1) return EORV_MEM;
        // Ownership passes to the list only after addItem has returned 1; on failure the
        // unique_ptr still frees the copy. The signer below is handed over the same way.
        copy.release();
        signedData.certificatesPresent = true;
    }
    if (signedData.signerInfos.addItem(signerInfo.get()) != 1) return EORV_MEM;
    signerInfo.release();
    return 0;
}

// Fills everything except the messageDigest attribute and the signature value, which
// createSignature adds. Failures return an engine code, mostly with a report entry, and may leave
// signerInfo partly filled.
int SMIMEctx::fillSignerInfo(SignerInfo &signerInfo, int hashId, int scheme, DistinguishedName &issuer,
                             ASNinteger &serial, const std::uint8_t *certDigest, int certDigestLength,
                             SignedCertificate *signerCert) {
    ORVctx *ctx = orvCtx;
    int digestLength = 0;
    VIDID_UNIT_ASSERT(digestToOidAndLen(hashId, nullptr, &digestLength, nullptr));

    // Version 1 goes with naming the signer by issuer and serial number, as done below; a subject
    // key identifier would call for version 3.
    signerInfo.version.setUint64(1);
    VIDID_UNIT_ASSERT(signerInfo.digestAlgorithm.setDigestAlgorithm(hashId));
    int refusal = 0;
    if (!setSignatureAlgorithm(signerInfo.signatureAlgorithm, scheme, hashId, digestLength, signerCert, refusal)) {
        if (refusal) return reportSigningFailure(ctx, kPssParametersInvalid, refusal);
        return reportSigningFailure(ctx, kHashNotForKey, EORV_INV_WRK_MODE);
    }
    signerInfo.useSubjectKeyIdentifier = false;
    signerInfo.issuerAndSerialNumber.issuer = issuer;
    signerInfo.issuerAndSerialNumber.serialNumber.copyFrom(serial);

    int commitmentType = 0;
    if (const int rc = readOption(ctx, kOptionCommitmentType,
                                  "Błąd pobrania wartości opcji ORVOPT_COMMITMENT_TYPE_INDICATION", commitmentType))
        return rc;
    int signingTime = 0;
    if (const int rc = readOption(ctx, kOptionSigningTime,
                                  "Błąd pobrania wartości opcji ORVOPT_USE_SIGNING_TIME_ATTRIBUTE", signingTime))
        return rc;

    const ConfigurationManager &cfg = ctx->cfgManager;
    std::vector<std::uint8_t> policyHash;
    // All three policy settings are needed; if one is missing, the policy attribute is left out
    // without an error.
    const bool policy = !cfg.signaturePolicyId().empty() && !cfg.signaturePolicyHash().empty() &&
                        cfg.signaturePolicyHashAlgo() != 0;
    if (policy) {
        const std::string &text = cfg.signaturePolicyHash();
        // Base64 shrinks the data, so this size is ample and is trimmed after decoding: 44
        // characters reserve 47 bytes, and a 32-byte hash leaves 32.
        policyHash.resize(text.size() + 3);
        const std::int32_t length =
            base64Decode(text.data(), static_cast<std::int32_t>(text.size()), policyHash.data());
        // A decoded length of 0 is refused as well, so the policy attribute never carries an empty
        // hash.
        if (length <= 0)
            return reportSigningFailure(ctx, "Błąd pobrania wartości opcji polityki podpisu: SigPolicyHash",
                                        EORV_INTERNAL_ERROR);
        policyHash.resize(static_cast<std::size_t>(length));
    }

    ASNsetList<Attribute> &attributes = signerInfo.signedAttrs;
    // CMS does not allow a content-type attribute in a countersignature. Otherwise the type is
    // TSTInfo for a timestamp token and plain data for the rest.
    if (!ctx->counterSigning) {
        ASNobjectId contentType = (mode & MSG_IS_TIME_STAMP) ? oids::id_ct_TSTInfo : oids::id_data;
        appendAttribute(attributes, oids::contentType, contentType);
    }
    // Ties the signature to one certificate through its digest, issuer and serial, so another
    // certificate for the same key cannot be substituted.
    appendSigningCertificate(attributes, hashId, certDigest, certDigestLength, issuer, serial);
    if (signingTime) {
        X509time now;
        now.setSeconds(orvClockNow(), true);
        appendAttribute(attributes, oids::signingTime, now);
    }
    if (policy)
        appendSignaturePolicy(attributes, cfg.signaturePolicyId().c_str(), cfg.signaturePolicyHashAlgo(),
                              policyHash.data(), static_cast<int>(policyHash.size()));
    // 0 means no commitment type is configured, and the attribute is omitted.
    if (commitmentType) appendCommitmentType(attributes, commitmentType);
    // Read without the context getter, which would clear the operation's warnings.
    if (const char *hintsType = cfg.getStringOption(kOptionHintsType))
        appendContentHints(attributes, hintsType, cfg.getStringOption(kOptionHintsDescription));
    // Set before messageDigest exists; createSignature still has to append it before the
    // attributes are digested.
    signerInfo.signedAttrsPresent = true;
    return 0;
}
