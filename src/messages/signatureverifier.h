#pragma once

// The verification context of one signature (CMS or XML), one timestamp
// token or one certificate on an engine context: the verdict (status and
// reason in a SigInfo or CertInfo) and its trail in the context's report,
// and afterwards the completion of the signature to its long or archive
// form with the validation data gathered while verifying.
//
// Calling order: construct; set the switches and the caller's lists;
// verifySignatureETSI once; optionally one completion; destroy.
//
// Failures are OrvApiException with an engine code (VididException for a
// broken assumption); a negative or incomplete verdict is no failure.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "libasn/asngent.h"
#include "src/engine/signatureproperties.h"
#include "src/validation/verdictstatus.h"
#include "src/validation/verificationvalues.h"
#include "src/stores/lcrtstore.h"
#include "src/validation/certificateverifier.h"

class CertInfo;
class CertificatePath;
class DSAParameters;
class DSAPublicKey;
class DistinguishedName;
class ECPublicKey;
class RSAPublicKey;
class ASNinteger;
class SigInfo;
class SignedCertificate;
class SignatureCrlOrOcspRefs;
struct ORVctx;

// Options the verifier reads.
inline constexpr std::int32_t ORVOPT_VERIFY_ALL_TIMESTAMPS = 12;
inline constexpr std::int32_t ORVOPT_ADD_COMPLETE_REFS = 34;
inline constexpr std::int32_t ORVOPT_STRICT_FOR_FORMS = 35;
inline constexpr std::int32_t ORVOPT_VALUE_WITHOUT_PATH = 47;
inline constexpr std::int32_t ORVOPT_STRICT_PEER_PATH = 55;

class SignatureVerifier : public CertificateVerifier {
public:
    // A null context: OrvApiException EORV_API_INV_PAR.
    explicit SignatureVerifier(ORVctx *ctx);
    ~SignatureVerifier();
    SignatureVerifier(const SignatureVerifier &) = delete;
    SignatureVerifier &operator=(const SignatureVerifier &) = delete;

    // ---- verdict and form dispatch ----
    // The verdict of one signature or timestamp token. `timemark`: a proven
    // time of existence; `givenTime`: the time to verify at; either may be null.
    void verifySignatureETSI(SigInfo *info, SignatureProperties *properties, const ASNgenTime *timemark,
                             const ASNgenTime *givenTime);
    // Forms SIGF_SIMPLE and SIGF_BES, and the tail of the others.
    void verifyBasicForm(SigInfo *info, SignatureProperties *properties, const ASNgenTime *existenceTime,
                         const ASNgenTime *verificationTime);
    // SIGF_T, and the later forms with signature timestamps.
    void verifyTimestampedForm(SigInfo *info, SignatureProperties *properties, const ASNgenTime *existenceTime,
                               const ASNgenTime *verificationTime);
    // SIGF_C and the X-Long forms.
    void verifyCompleteForm(SigInfo *info, SignatureProperties *properties, const ASNgenTime *timemark,
                            const ASNgenTime *verificationTime);
    // ---- end of verdict and form dispatch ----

    // ---- signer and certification path ----
    // Signer found, path built and value verified, once per verifier. The
    // path search, building and verification and the verdict of a lone
    // certificate are CertificateVerifier's.
    bool prepareSigner(SigInfo *info, SignatureProperties *properties);
    bool findSignerCertificate(SigInfo *info, SignatureProperties *properties);
    // ---- end of signer and certification path ----

    // ---- signature value and signed attributes ----
    // The signer certificate (the first of `info->path`) may sign, the value
    // is right for the signed data's digest and the signed attributes bind
    // the certificate and the content; false leaves status and reason in `info`.
    bool verifySignatureValue(SigInfo *info, SignatureProperties *properties);
    // The signing-certificate digest and the message digest; the signature
    // must have signed attributes.
    bool checkSignedAttributes(SigInfo *info, SignatureProperties *properties);
    // The digest the properties computed over the content against the one
    // the signature names (digestOptional CMS properties pass); false leaves
    // status 2, reason 5 in `info`.
    bool checkContentDigest(SigInfo *info, SignatureProperties *properties);
    // The key manager's checks of a value over a digest: true when it is
    // right; false with `reason` 3 (does not match) or 4 (malformed) and an
    // "E" entry in the report of `ctx` (may be null). Memory: OrvApiException
    // EORV_MEM.
    static bool verifyRsaSignatureValue(ORVctx *ctx, RSAPublicKey &key, const std::uint8_t *signature,
                                        int signatureLength, const std::uint8_t *digest, int digestLength,
                                        int digestAlgorithm, int &reason);
    static bool verifyRsaPssSignatureValue(ORVctx *ctx, RSAPublicKey &key, const std::uint8_t *signature,
                                           int signatureLength, const std::uint8_t *digest, int digestLength,
                                           int hashAlgorithm, int mgfHashAlgorithm, int saltLength, int trailer,
                                           int &reason);
    static bool verifyDsaSignatureValue(ORVctx *ctx, DSAPublicKey &key, DSAParameters &parameters,
                                        const std::uint8_t *signature, int signatureLength,
                                        const std::uint8_t *digest, int digestLength, int digestAlgorithm,
                                        int &reason);
    // `key` bound to its curve.
    static bool verifyEcSignatureValue(ORVctx *ctx, ECPublicKey &key, const std::uint8_t *signature,
                                       int signatureLength, const std::uint8_t *digest, int digestLength,
                                       int digestAlgorithm, int &reason);
    // ---- end of signature value and signed attributes ----

    // ---- timestamps and archive timestamps ----
    bool verifySignatureTimestamps(SigInfo *info, SignatureProperties *properties,
                                   std::vector<std::shared_ptr<TimeStampToken>> &tokens, const ASNgenTime *timemark,
                                   const ASNgenTime *verificationTime);
    // Form SIGF_A: the archive timestamps newest first, each at the time of
    // the next newer one, then the signature at the oldest one's time.
    void verifyArchiveForm(SigInfo *info, SignatureProperties *properties, const ASNgenTime *timemark,
                           const ASNgenTime *verificationTime);
    // ---- end of timestamps and archive timestamps ----

    // ---- long and archive form completion ----
    // After a verification with collectValidationData set; the result of
    // the last call.
    int completeLongForm(SignatureProperties *properties);
    int completeArchiveForm(SignatureProperties *properties, ORVctx *tsaCtx);
    // ---- end of long and archive form completion ----

    // The signer's path and qualification came from the verification cache.
    bool signerFromCache = false;
    // strictPathOption: option ORVOPT_PATH_SYSTEM_CERTIFICATES at construction.
    ORVctx *ctx;
    ItemsToArchive itemsToArchive;
    // Supplied by the caller, not owned.
    SignatureCrtValues *extraCertificateValues = nullptr;
    RevocationValueList *extraRevocationValues = nullptr;
    CertificateSet *extraCertificates = nullptr;
    // Archive timestamps over the signature kept outside it (the document
    // timestamps that follow a PDF signature), supplied by the caller, not
    // owned: they are verified as its archive timestamps, and the signature
    // is of the archive form once all of them held.
    const std::vector<std::shared_ptr<TimeStampToken>> *documentTimeStamps = nullptr;
};

// ---- timestamps and archive timestamps ----
// The verdict of a timestamp token's own signature, left in `result`: its
// SignerInfo verified by a nested verifier at `tokenTime` (the timemark)
// and `verificationTime`, offered the validation data of the timestamped
// signature (`outerProperties`, may be null). With `collect` and a positive
// verdict, the authority's certificate and what the nested verification
// gathered go to `collector` (may be null), and the token is completed in
// place to its long form.
void verifyTimeStampSignature(ORVctx *ctx, ContentInfo<SignedData> &token, SignatureProperties *outerProperties,
                              const ASNgenTime *tokenTime, const ASNgenTime *verificationTime, bool pathBuildSwitch,
                              bool collect, ItemsToArchive *collector, SigInfo &result);
// ---- end of timestamps and archive timestamps ----
