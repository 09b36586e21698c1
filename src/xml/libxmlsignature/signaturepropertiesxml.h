#pragma once

// The signed properties of a XAdES signature as records (one per property,
// at most one per type), the XML side of SignedAttributes, and the
// properties of an XML signature that the verifier works on.

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "src/engine/signatureproperties.h"

class OVxmlCtx;
class XmlSigParser;
struct ORVctx;

// Signed-attribute type codes of the XAdES properties.
enum : int {
    XATTR_SIGNING_TIME = 8,
    XATTR_SIGNING_CERTIFICATE = 9,
    XATTR_COMMITMENT_TYPE = 14,
    XATTR_SIGNATURE_POLICY = 15,
    XATTR_PRODUCTION_PLACE = 16,
    XATTR_SIGNER_ROLE = 17,
    XATTR_DATA_OBJECT_FORMAT = 18,
};

class SignedAttributeXml {
public:
    explicit SignedAttributeXml(int type) : type(type) {}
    virtual ~SignedAttributeXml() = default;
    SignedAttributeXml(const SignedAttributeXml &) = delete;
    SignedAttributeXml &operator=(const SignedAttributeXml &) = delete;

    // The value as text in `language` (0 Polish, 1 English, 2 Ukrainian,
    // 3 Russian).
    virtual std::string description(int language) const = 0;

    int type;
};

class SignedAttributeXmlSigningTime : public SignedAttributeXml {
public:
    SignedAttributeXmlSigningTime() : SignedAttributeXml(XATTR_SIGNING_TIME) {}
    std::string description(int language) const override;

    ASNgenTime signingTime;
};

class SignedAttributeXmlSigningCertificate : public SignedAttributeXml {
public:
    SignedAttributeXmlSigningCertificate() : SignedAttributeXml(XATTR_SIGNING_CERTIFICATE) {}
    std::string description(int language) const override;

    std::vector<std::uint8_t> digest;
    int digestAlgorithm = 0;
    bool issuerSerialPresent = false;
    std::string issuerName;
    std::string serialNumber;
};

class SignedAttributeXmlCommitmentType : public SignedAttributeXml {
public:
    SignedAttributeXmlCommitmentType() : SignedAttributeXml(XATTR_COMMITMENT_TYPE) {}
    std::string description(int language) const override;

    std::string identifier;
    bool allSignedDataObjects = false;
    std::vector<std::string> objectReferences;
};

// The kinds described by their stored text: the property element as
// indented UTF-8 XML ("nieokreślona wprost (implied)" for an implied policy).
class SignedAttributeXmlText : public SignedAttributeXml {
public:
    SignedAttributeXmlText(int type, std::string text) : SignedAttributeXml(type), text(std::move(text)) {}
    std::string description(int /*language*/) const override { return text; }

    std::string text;
};

class SignedAttributeXmlSignaturePolicyIdentifier : public SignedAttributeXmlText {
public:
    explicit SignedAttributeXmlSignaturePolicyIdentifier(std::string text)
        : SignedAttributeXmlText(XATTR_SIGNATURE_POLICY, std::move(text)) {}
};

class SignedAttributeXmlSignatureProductionPlace : public SignedAttributeXmlText {
public:
    explicit SignedAttributeXmlSignatureProductionPlace(std::string text)
        : SignedAttributeXmlText(XATTR_PRODUCTION_PLACE, std::move(text)) {}
};

class SignedAttributeXmlSignerRole : public SignedAttributeXmlText {
public:
    explicit SignedAttributeXmlSignerRole(std::string text)
        : SignedAttributeXmlText(XATTR_SIGNER_ROLE, std::move(text)) {}
};

class SignedAttributeXmlDataObjectFormat : public SignedAttributeXmlText {
public:
    explicit SignedAttributeXmlDataObjectFormat(std::string text)
        : SignedAttributeXmlText(XATTR_DATA_OBJECT_FORMAT, std::move(text)) {}
};

class SignedAttributesXml : public SignedAttributes {
public:
    // Takes `attribute`; one of a type already held is dropped (the first stays).
    void add(std::unique_ptr<SignedAttributeXml> attribute);
    // Null when there is none of `type`.
    SignedAttributeXml *find(int type) const;

    int getCount() override;
    int getAttribute(int index, int &type, char *&text, int &size, int language) override;
    std::vector<std::uint8_t> getSigningCertificateDigest() override;
    int getSigningCertificateDigestAlgorithm() override;
    const ASNgenTime &getSigningTime() override;
    bool hasSigningTime() override;

private:
    std::map<int, std::unique_ptr<SignedAttributeXml>> attributes_;
};

// The properties of one ds:Signature over its parser: analyze() parses the
// signature and fixes its algorithms and form; the reading operations give
// what the parser recorded; the adding operations write XAdES unsigned
// properties into the signature's document and throw OrvApiException (or
// VididException for a broken assumption) on failure.
class SignaturePropertiesXml : public SignatureProperties {
public:
    SignaturePropertiesXml(ORVctx *engine, OVxmlCtx *ctx, XmlSigParser *parser, xmlNodePtr signature, int flags);
    ~SignaturePropertiesXml() override;

    int analyze(int language) override;
    bool isXml() override { return true; }
    bool checkMessageDigest() override;
    SignedAttributes *getSignedAttributes() override;
    int getSignatureValue(std::uint8_t *buffer, int *size) override;
    int getCounterSigCount() override;
    SigInfo *getCounterSigInfo(unsigned index) override;
    void computeSignedDataDigest(int digest, std::vector<std::uint8_t> &out) override;
    void computeSignatureTimeStampInput(TimeStampToken *token, int digest, std::vector<std::uint8_t> &out) override;
    void computeArchiveTimeStampInputs(TimeStampToken *reference, int digest,
                                       std::vector<std::vector<std::uint8_t>> &out) override;
    IssuerAndSerialNumber *getSignerIdentifier() override;
    void replaceTimeStampToken(TimeStampToken *token, int kind) override;
    CertificateSet *getCertificates() override;
    SignatureCrtValues *getCertificateValues() override;
    RevocationValueList *getRevocationValues() override;
    SignatureCrtValues *getTimeStampCertificateValues() override;
    RevocationValueList *getTimeStampRevocationValues() override;
    SignatureCrtRefs *getCertificateRefs() override;
    SignatureCrlOrOcspRefs *getRevocationRefs() override;
    std::vector<std::shared_ptr<TimeStampToken>> &getSignatureTimeStamps() override;
    TimeStampTokenList &getArchiveTimeStamps() override;
    void addSignatureTimeStamp(std::shared_ptr<TimeStampToken> token) override;
    void addArchiveTimeStamp(std::shared_ptr<TimeStampToken> token) override;
    void addArchiveForm(ORVctx *ctx) override;
    void addValidationRefs(ItemsToArchive &items) override;
    void addValidationValues(ItemsToArchive &items) override;

    // The XAdES namespace the signature uses (the parser's).
    const std::string &xadesNamespace() const;

    ORVctx *engine;
    OVxmlCtx *ctx;
    // Owned: released with the properties.
    XmlSigParser *parser;
    xmlNodePtr signature;
    int flags;
    // A countersignature: the parser of the signature it countersigns, set
    // by the countersignature reader; null otherwise.
    XmlSigParser *countersigned = nullptr;
};
