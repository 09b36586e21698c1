#pragma once

// The questions the verifier, the long- and archive-form completion and the
// reports ask of every signature, CMS (a SignerInfo, a countersignature, the
// signer of a timestamp token) or XML (a ds:Signature), and the changes they
// ask it to make. One object per signature: constructed with what it
// describes, analyze() once, then the reading operations; the adding
// operations change the signature in memory and the caller re-encodes the
// message. Objects handed out by the reading operations stay owned by the
// properties, except the texts of SignedAttributes::getAttribute.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnsetl.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "src/engine/timestamptoken.h"
#include "src/validation/verificationvalues.h"

class IssuerAndSerialNumber;
struct ORVctx;
class SigInfo;
class SignatureCrlOrOcspRefs;
class SignatureCrtRefs;

// The key algorithm of a signature.
enum : int {
    SIGKEY_RSA = 0,
    SIGKEY_DSA = 1,
    SIGKEY_ECDSA = 2,
    SIGKEY_RSASSA_PSS = 3,
};

// The kinds of a stored timestamp replaced by replaceTimeStampToken.
enum : int {
    SIGTS_SIGNATURE = 0,
    SIGTS_ARCHIVE = 5,
};

// The verifier's validation data for a signature: the signer's certificate
// and what was gathered while the signature and its timestamps were verified.
struct ItemsToArchive {
    std::unique_ptr<SignedCertificate> userCertificate;
    VerificationValues values;
    VerificationValues timestampValues;
};

// The signed attributes of one signature.
class SignedAttributes {
public:
    SignedAttributes() = default;
    virtual ~SignedAttributes() = default;
    SignedAttributes(const SignedAttributes &) = delete;
    SignedAttributes &operator=(const SignedAttributes &) = delete;

    virtual int getCount() = 0;
    // Attribute `index`: its type code and its description in `language`
    // (0 Polish, 1 English, 2 Ukrainian, 3 Russian) as a new zero-terminated
    // text released with orvDeleteBuffer, `size` counting the zero. 0, or
    // EORV_API_INV_PAR when `index` is not below the count.
    virtual int getAttribute(int index, int &type, char *&text, int &size, int language) = 0;
    // The certificate digest of the signing-certificate attribute.
    virtual std::vector<std::uint8_t> getSigningCertificateDigest() = 0;
    // Its digest algorithm code, 0 when there is none.
    virtual int getSigningCertificateDigestAlgorithm() = 0;
    virtual const ASNgenTime &getSigningTime() = 0;
    virtual bool hasSigningTime() = 0;

protected:
    // Hands `description` out as getAttribute does: 0.
    static int describe(int typeCode, const std::string &description, int &type, char *&text, int &size);
};

using CertificateSet = ASNsetList<SignedCertificate>;
using TimeStampTokenList = std::list<std::shared_ptr<TimeStampToken>>;

class SignatureProperties {
public:
    SignatureProperties() = default;
    virtual ~SignatureProperties() = default;
    SignatureProperties(const SignatureProperties &) = delete;
    SignatureProperties &operator=(const SignatureProperties &) = delete;

    // Algorithms, form, signed and unsigned attributes and countersignatures;
    // error entries go to the processing report in `language`.
    virtual int analyze(int language) = 0;
    virtual bool isXml() = 0;
    // The computed digest of the signed content equals what the signature says.
    virtual bool checkMessageDigest() = 0;
    virtual SignedAttributes *getSignedAttributes() = 0;
    // Without `size`: CMS an internal error, XML EORV_TOO_MANY_KEYS. A null
    // `buffer`: `size` := the value's length, 0. A `size` below the length:
    // EORV_TOO_MANY_QVXS and nothing copied. Else copied, `size` := length, 0.
    virtual int getSignatureValue(std::uint8_t *buffer, int *size) = 0;
    virtual int getCounterSigCount() = 0;
    // The countersignature at a 0-based index in found order (owned by the
    // properties); null when `index` is not below the count.
    virtual SigInfo *getCounterSigInfo(unsigned index) = 0;
    // The digest the signature value was computed over, by `digest` (an
    // algorithm code), at most 64 bytes.
    virtual void computeSignedDataDigest(int digest, std::vector<std::uint8_t> &out) = 0;
    // The message imprint a signature timestamp must carry; `token` is the
    // timestamp it is for (read by the XML side only).
    virtual void computeSignatureTimeStampInput(TimeStampToken *token, int digest,
                                                std::vector<std::uint8_t> &out) = 0;
    // Candidate imprints of an archive timestamp, preferred first, appended to `out`.
    virtual void computeArchiveTimeStampInputs(TimeStampToken *reference, int digest,
                                               std::vector<std::vector<std::uint8_t>> &out) = 0;
    // What identifies the signer's certificate; null when unknown.
    virtual IssuerAndSerialNumber *getSignerIdentifier() = 0;
    // A signer named by subject key identifier alone (its issuer and serial
    // number not known): when `certificate` carries that identifier, its
    // issuer and serial number become the signer identifier and the result
    // is true. False for every other certificate and signer.
    virtual bool identifySignerByKeyIdentifier(SignedCertificate &) { return false; }
    // Replaces the stored timestamp of `kind` (SIGTS_SIGNATURE or SIGTS_ARCHIVE)
    // by the updated `token`; throws on failure.
    virtual void replaceTimeStampToken(TimeStampToken *token, int kind) = 0;
    // The certificates the message carries; null when there are none.
    virtual CertificateSet *getCertificates() = 0;
    virtual SignatureCrtValues *getCertificateValues() = 0;
    virtual RevocationValueList *getRevocationValues() = 0;
    // Validation data of the timestamps; null where the signature kind keeps none.
    virtual SignatureCrtValues *getTimeStampCertificateValues() = 0;
    virtual RevocationValueList *getTimeStampRevocationValues() = 0;
    // Null when the list is empty.
    virtual SignatureCrtRefs *getCertificateRefs() = 0;
    // The list, also when empty.
    virtual SignatureCrlOrOcspRefs *getRevocationRefs() = 0;
    virtual std::vector<std::shared_ptr<TimeStampToken>> &getSignatureTimeStamps() = 0;
    virtual TimeStampTokenList &getArchiveTimeStamps() = 0;
    virtual void addSignatureTimeStamp(std::shared_ptr<TimeStampToken> token) = 0;
    virtual void addArchiveTimeStamp(std::shared_ptr<TimeStampToken> token) = 0;
    // The adding operations throw OrvApiException (or VididException for a
    // broken assumption) on failure. Form SIGF_A.
    virtual void addArchiveForm(ORVctx *ctx) = 0;
    // Complete certificate and revocation references: form SIGF_C.
    virtual void addValidationRefs(ItemsToArchive &items) = 0;
    // Certificate and revocation values (`items.userCertificate` given): form SIGF_X_LONG.
    virtual void addValidationValues(ItemsToArchive &items) = 0;

    // The names of `digestAlgorithms` joined by ",", "nieznana" when none has a name.
    std::string getDocumentDigestNames() const;

    // 1 for a signature; a countersignature's properties hold its parent's plus 1.
    int nestingLevel = 1;
    int keyAlgorithm = SIGKEY_RSA;
    // Distinct digest algorithm codes in the order analyze met them.
    std::vector<int> digestAlgorithms;
    int digestAlgorithm = 0;
    int form = 0;
    // A signed signing-certificate attribute is mandatory.
    bool requireSigningCertificate = false;
    AlgorithmIdentifier signatureAlgorithm;

protected:
    // Appends `digest` unless it is listed.
    void addDigestAlgorithm(int digest);
    // What getSignatureValue does once a size is given.
    static int copySignatureValue(const std::uint8_t *value, std::size_t length, std::uint8_t *buffer, int &size);
};
