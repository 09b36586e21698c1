#pragma once

// The CMS side of the signature properties: one SignerInfo of a SignedData
// (a signature of a message, a countersignature found in another SignerInfo,
// or the signer of a timestamp token). analyze() checks the algorithms,
// reads the signed attributes (message digest, ESS signing certificate),
// fixes the signer and the form, then reads the unsigned attributes
// (timestamps, CAdES references and values, archive timestamps,
// countersignatures).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnsetl.h"
#include "libx509/attribut.h"
#include "src/engine/signatureproperties.h"
#include "src/validation/verificationvalues.h"
#include "src/messages/signaturerefs.h"

class CrlOcspRef;
class MessageDigestCtxList;
class OtherCertID;
class ReportStream;
class RevocationValues;
class SMIMEctx;
class SignedData;
class SignerInfo;

class SignedAttributesPkcs7 : public SignedAttributes {
public:
    // `attributes` := copies of the attributes of `source`.
    void copyAttributes(ASNsetList<Attribute> &source);
    int getCount() override;
    int getAttribute(int index, int &type, char *&text, int &size, int language) override;
    std::vector<std::uint8_t> getSigningCertificateDigest() override { return signingCertificateDigest; }
    int getSigningCertificateDigestAlgorithm() override { return signingCertificateDigestAlgorithm; }
    const ASNgenTime &getSigningTime() override { return signingTime; }
    bool hasSigningTime() override { return signingTimePresent; }

    bool signedAttributesPresent = false;
    // A copy of the SignerInfo's signed attributes.
    ASNsetList<Attribute> attributes;
    // The signing-time attribute's time in UTC, when it reads.
    ASNgenTime signingTime;
    bool signingTimePresent = false;
    // The certHash of the first ESSCertID or ESSCertIDV2.
    std::vector<std::uint8_t> signingCertificateDigest;
    int signingCertificateDigestAlgorithm = 0;
    // The content octets of the message-digest attribute's value.
    std::vector<std::uint8_t> messageDigest;
};

class SignaturePropertiesPkcs7 : public SignatureProperties {
public:
    // A signature of a message whose content `msgCtx` digested.
    SignaturePropertiesPkcs7(ORVctx *ctx, SMIMEctx *msgCtx, SignedData *signedData, SignerInfo *signerInfo,
                             bool requireSigningCertificate, bool digestOptional);
    // No message context: the object digests the encapsulated content itself.
    SignaturePropertiesPkcs7(ORVctx *ctx, SignedData *signedData, SignerInfo *signerInfo,
                             bool requireSigningCertificate, bool digestOptional);
    // A signature whose content the message run of `runDigests` (not owned) digested.
    SignaturePropertiesPkcs7(ORVctx *ctx, MessageDigestCtxList *runDigests, SignedData *signedData,
                             SignerInfo *signerInfo, bool digestOptional);
    // A countersignature over `parentSignatureValue`; takes `signerInfo`.
    SignaturePropertiesPkcs7(ORVctx *ctx, SignedData *signedData, const std::uint8_t *parentSignatureValue,
                             std::size_t parentSignatureLength, SignerInfo *signerInfo, bool digestOptional);
    ~SignaturePropertiesPkcs7() override;

    int analyze(int language) override;
    bool isXml() override { return false; }
    bool checkMessageDigest() override;
    SignedAttributes *getSignedAttributes() override { return signedAttributes.get(); }
    int getSignatureValue(std::uint8_t *buffer, int *size) override;
    int getCounterSigCount() override { return static_cast<int>(counterSigInfos.size()); }
    SigInfo *getCounterSigInfo(unsigned index) override;
    void computeSignedDataDigest(int digest, std::vector<std::uint8_t> &out) override;
    void computeSignatureTimeStampInput(TimeStampToken *token, int digest, std::vector<std::uint8_t> &out) override;
    IssuerAndSerialNumber *getSignerIdentifier() override { return &signerId; }
    bool identifySignerByKeyIdentifier(SignedCertificate &certificate) override;
    CertificateSet *getCertificates() override;
    SignatureCrtValues *getCertificateValues() override { return &validationValues; }
    RevocationValueList *getRevocationValues() override { return &revocationValues; }
    SignatureCrtValues *getTimeStampCertificateValues() override { return nullptr; }
    RevocationValueList *getTimeStampRevocationValues() override { return nullptr; }
    SignatureCrtRefs *getCertificateRefs() override;
    SignatureCrlOrOcspRefs *getRevocationRefs() override { return &revocationRefs; }
    std::vector<std::shared_ptr<TimeStampToken>> &getSignatureTimeStamps() override { return signatureTimeStamps; }
    TimeStampTokenList &getArchiveTimeStamps() override { return archiveTimeStamps; }

    // ---- unsigned attributes ----
    // Timestamps, references, values, archive timestamps and
    // countersignatures of the SignerInfo; with `countersigsOnly` only the
    // countersignatures are collected and the form stays. 0 or an engine code.
    int analyzeUnsignedAttributes(bool countersigsOnly);
    // Shared copies of the certificates, in order, appended to the values: 0.
    int takeCertificateValues(ASNsequenceList<SignedCertificate> &certValues);
    // Every CRL, then every OCSP response, appended to the revocation values: 0.
    int takeRevocationValues(RevocationValues &values);

    // ---- long and archive forms ----
    void computeArchiveTimeStampInputs(TimeStampToken *reference, int digest,
                                       std::vector<std::vector<std::uint8_t>> &out) override;
    void replaceTimeStampToken(TimeStampToken *token, int kind) override;
    void addSignatureTimeStamp(std::shared_ptr<TimeStampToken> token) override;
    void addArchiveTimeStamp(std::shared_ptr<TimeStampToken> token) override;
    void addArchiveForm(ORVctx *ctx) override;
    void addValidationRefs(ItemsToArchive &items) override;
    void addValidationValues(ItemsToArchive &items) override;
    // ---- end of long and archive forms ----

    ORVctx *ctx = nullptr;
    bool digestOptional = false;
    SMIMEctx *m_msgCtx = nullptr;
    SignedData *signedData = nullptr;
    // Owned only for a countersignature.
    SignerInfo *signerInfo = nullptr;
    IssuerAndSerialNumber signerId;
    // The running content digests of the message context or of the message
    // run given to the constructor; not owned.
    MessageDigestCtxList *digests = nullptr;
    // Computed by the object itself when there is no message context.
    std::unique_ptr<MessageDigestCtxList> ownDigests;
    // The message context's digests that also covered the encapsulated
    // content info; not owned.
    MessageDigestCtxList *mdWithECIFromSmimeCtx = nullptr;
    std::unique_ptr<SignedAttributesPkcs7> signedAttributes;
    SignatureCrlOrOcspRefs revocationRefs;
    SignatureCrtRefs certificateRefs;
    // Certificate values; the revocation values beside them.
    SignatureCrtValues validationValues;
    RevocationValueList revocationValues;
    std::vector<std::shared_ptr<TimeStampToken>> signatureTimeStamps;
    TimeStampTokenList archiveTimeStamps;
    // A countersignature's signed content: the signature value it countersigns.
    std::vector<std::uint8_t> parentSignatureValue;
    bool isCounterSig = false;
    std::vector<std::unique_ptr<SigInfo>> counterSigInfos;

private:
    // A SigInfo with the properties of the countersignature `value`; a value
    // that does not decode is reported and skipped. 0.
    int addCounterSignature(ASNany &value);
    // The references converted into certificateRefs and revocationRefs: 0 or 89.
    int takeCertificateRefs(ASNsequenceList<OtherCertID> &refs);
    int takeRevocationRefs(ASNsequenceList<CrlOcspRef> &refs);
    // The digest list in use: the message context's, else the object's own.
    MessageDigestCtxList *digestsInUse() const;
    // The "E" entry "Błąd podczas analizy podpisu: " + `text`: `code`.
    int analysisError(const std::string &text, int code);
    int analysisWarning(const std::string &text);
    ReportStream *report() const;
};
