// The reader of xades:QualifyingProperties at verification: the Target, the
// signed properties into signed-attribute records, and the hand-over of the
// unsigned signature properties.

#include <libxml/tree.h>

#include <memory>
#include <string>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/xml/libxmlsignature/etsi_verify.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"

namespace {

// Checks the qualifying properties of a signature being verified and turns the signed ones into
// records in m_signedAttrs of the parser. checkQualifyingProperties is the way in: it compares
// Target with the signature's Id, then walks the children in order, first the signed and then the
// unsigned properties. The parser must already hold the signature node, its Id and the XAdES
// namespace, which the readers use to recognise elements. Problems take two routes: code placed
// after failVerification and malformedProperty counts on them not returning, while
// reportVerificationError records a finding and lets the reading continue.
constexpr const char *kVididUnit = "src/xml/libxmlsignature/etsi_verify";

constexpr char kNoTarget[] = "błędny format podpisu XML (element etsi:QualifyingProperties atrybut Target)";
constexpr char kNoIdOrTarget[] =
    "błędny format podpisu XML (brak atrybutu Id elementu ds:Signature lub Target elementu "
    "etsi:QualifyingProperties)";
constexpr char kTargetValue[] =
    "błędny format podpisu XML (błędna wartość atrybutu Target elementu etsi:QualifyingProperties)";
constexpr char kTargetElsewhere[] =
    "błędny format podpisu XML (atrybut Target elementu etsi:QualifyingProperties nie wskazuje na weryfikowany "
    "podpis)";
constexpr char kOutsideSchema[] = "błędny format podpisu XML (element spoza schematu XAdES)";
constexpr char kNoSignedPropertiesId[] = "błędny format podpisu XML (element etsi:SignedProperties brak atrybutu Id)";
constexpr char kSignedSignatureProperties[] = "błędny format podpisu XML (element etsi:SignedSignatureProperties)";
constexpr char kSignedDataObjectProperties[] = "błędny format podpisu XML (element etsi:SignedDataObjectProperties)";
constexpr char kNoSigningCertificate[] = "błędny format podpisu XML (brak elementu etsi:SigningCertificate)";
// Not an error text: it is stored as the value of the policy record when the signature declares
// its policy as implied.
constexpr char kImpliedPolicy[] = "nieokreślona wprost (implied)";

std::string serialized(xmlNodePtr element) {
    std::string text;
    serializeElement(element, text);
    return text;
}

// The signed signature properties of one signature, read child by child.
class SignedSignaturePropertiesReader {
public:
    // ns_ points into the parser's m_xadesNs, so that string must not change while the reader is
    // in use. The flags for elements already seen belong to one signature, which is why a new
    // reader is made for each call.
    SignedSignaturePropertiesReader(ORVctx *engine, XmlSigParser &parser)
        : engine_(engine), parser_(parser), ns_(parser.m_xadesNs.c_str()) {}

    void read(xmlNodePtr properties) {
        xmlNodePtr child = firstChildElement(properties);
        // An element without children is refused outright; the loop would otherwise just run zero
        // times.
        if (!child) malformedProperty();
        for (; child; child = nextElement(child)) {
            // Both forms share one reader and one flag, so a signature that carries
            // SigningCertificate as well as SigningCertificateV2 is refused as having a duplicate.
            if (isElement(child, xel::SigningCertificate, ns_) || isElement(child, xel::SigningCertificateV2, ns_)) {
                withElementReport(engine_, xel::SigningCertificate, [&] { readSigningCertificate(child); });
            } else if (isElement(child, xel::SigningTime, ns_)) {
                withElementReport(engine_, xel::SigningTime, [&] { readSigningTime(child); });
            } else if (isElement(child, xel::SignaturePolicyIdentifier, ns_)) {
                // An implied policy has no identifier worth keeping, so a fixed text takes the
                // place of the serialised element.
                const bool implied = isElement(firstChildElement(child), xel::SignaturePolicyImplied, ns_);
                add(std::make_unique<SignedAttributeXmlSignaturePolicyIdentifier>(implied ? kImpliedPolicy
                                                                                           : serialized(child)));
            } else if (isElement(child, xel::SignatureProductionPlace, ns_)) {
                add(std::make_unique<SignedAttributeXmlSignatureProductionPlace>(serialized(child)));
            } else if (isElement(child, xel::SignerRole, ns_)) {
                add(std::make_unique<SignedAttributeXmlSignerRole>(serialized(child)));
            } else {
                failVerification(engine_, kOutsideSchema);
            }
        }
        // This can be decided only after the loop, as the children may come in any order. The
        // signing certificate is mandatory; a missing signing time passes here.
        if (!signingCertificateSeen_) failVerification(engine_, kNoSigningCertificate);
    }

private:
    // Ownership passes to the parser's list; the reader keeps no record of its own.
    void add(std::unique_ptr<SignedAttributeXml> attribute) { parser_.m_signedAttrs.add(std::move(attribute)); }

    // The record is listed first and filled from the first Cert.
    void readSigningCertificate(xmlNodePtr element) {
        if (signingCertificateSeen_) malformedProperty();
        signingCertificateSeen_ = true;
        xmlNodePtr cert = firstChildElement(element);
        if (!cert) malformedProperty();
        if (!isElement(cert, xel::Cert, ns_)) return;
        add(std::make_unique<SignedAttributeXmlSigningCertificate>());
        // The list now owns the record, so it is looked up again by its kind and the pointer is
        // merely borrowed. The flag above lets this reader add no more than one of them, so the
        // lookup is unambiguous.
        auto *record = static_cast<SignedAttributeXmlSigningCertificate *>(
            parser_.m_signedAttrs.find(XATTR_SIGNING_CERTIFICATE));
        VIDID_UNIT_ASSERT(record != nullptr);
        CertRef ref;
        readCertificateReference(cert, ns_, parser_.m_xades111, ref);
        record->digest = ref.digest;
        record->digestAlgorithm = ref.digestAlgorithm;
        record->issuerSerialPresent = ref.issuerSerialPresent;
        // Issuer and serial are filled in only when the reference carries them;
        // issuerSerialPresent tells a reader of the record whether they mean anything. The serial
        // is kept in decimal, the form writeIssuerSerial writes.
        if (ref.issuerSerialPresent) {
            distinguishedNameToString(&ref.issuer, record->issuerName);
            integerToDecimal(&ref.serial, record->serialNumber);
        }
    }

    void readSigningTime(xmlNodePtr element) {
        if (signingTimeSeen_) malformedProperty();
        signingTimeSeen_ = true;
        auto record = std::make_unique<SignedAttributeXmlSigningTime>();
        xmlDateTimeToGenTime(propertyText(element), record->signingTime);
        // Added after the time has been converted, so an exception on the way leaves no
        // half-filled record in the list.
        add(std::move(record));
    }

    ORVctx *engine_;
    XmlSigParser &parser_;
    const char *ns_;
    bool signingCertificateSeen_ = false;
    bool signingTimeSeen_ = false;
};

// A commitment record, listed only when the whole indication reads.
void readCommitmentTypeIndication(xmlNodePtr indication, const char *ns, SignedAttributesXml &attributes) {
    // CommitmentTypeId must come first and Identifier must be its first child. The loop below
    // starts at the sibling after it.
    xmlNodePtr typeId = firstChildElement(indication);
    if (!isElement(typeId, xel::CommitmentTypeId, ns)) malformedProperty();
    xmlNodePtr identifier = firstChildElement(typeId);
    if (!isElement(identifier, xel::Identifier, nullptr)) malformedProperty();
    auto record = std::make_unique<SignedAttributeXmlCommitmentType>();
    record->identifier = propertyText(identifier);
    bool qualifiersSeen = false;
    for (xmlNodePtr child = nextElement(typeId); child; child = nextElement(child)) {
        if (isElement(child, xel::AllSignedDataObjects, ns)) {
            // Once AllSignedDataObjects has been read, neither a second one nor a later
            // ObjectReference is accepted, since the commitment already applies to everything.
            // Separate references are gathered in order: "#R1" and "#R2" give a list of two.
            if (record->allSignedDataObjects) malformedProperty();
            record->allSignedDataObjects = true;
        } else if (isElement(child, xel::ObjectReference, ns)) {
            if (record->allSignedDataObjects) malformedProperty();
            record->objectReferences.push_back(propertyText(child));
        } else if (isElement(child, xel::CommitmentTypeQualifiers, ns)) {
            // At most one qualifiers element may appear; its presence is checked, but its content
            // is not put into the record.
            if (qualifiersSeen) malformedProperty();
            qualifiersSeen = true;
        } else {
            malformedProperty();
        }
    }
    attributes.add(std::move(record));
}

void readSignedDataObjectProperties(ORVctx *engine, XmlSigParser &parser, xmlNodePtr properties) {
    const char *ns = parser.m_xadesNs.c_str();
    // More lenient than the reader of the signature properties: a child with another name is
    // passed over without an error.
    for (xmlNodePtr child = firstChildElement(properties); child; child = nextElement(child)) {
        if (isElement(child, xel::CommitmentTypeIndication, ns)) {
            withElementReport(engine, xel::CommitmentTypeIndication,
                              [&] { readCommitmentTypeIndication(child, ns, parser.m_signedAttrs); });
        } else if (isElement(child, xel::DataObjectFormat, ns)) {
            // Kept as serialised markup and not split into fields, in contrast to the commitment
            // record.
            parser.m_signedAttrs.add(std::make_unique<SignedAttributeXmlDataObjectFormat>(serialized(child)));
        }
    }
}

void readSignedProperties(ORVctx *engine, XmlSigParser &parser, xmlNodePtr properties) {
    const char *ns = parser.m_xadesNs.c_str();
    if (!xmlHasProp(properties, xmlChars("Id"))) failVerification(engine, kNoSignedPropertiesId);
    // Stored in the parser before the properties are read, so it is set even when a later check
    // stops the reading.
    parser.m_signedPropertiesId = attributeText(properties, "Id");

    xmlNodePtr signatureProperties = firstChildElement(properties);
    if (!isElement(signatureProperties, xel::SignedSignatureProperties, ns))
        failVerification(engine, kSignedSignatureProperties);
    SignedSignaturePropertiesReader(engine, parser).read(signatureProperties);

    // The data-object properties are optional, but if a second child exists it must be this
    // element.
    xmlNodePtr dataObjectProperties = nextElement(signatureProperties);
    if (!dataObjectProperties) return;
    if (!isElement(dataObjectProperties, xel::SignedDataObjectProperties, ns))
        failVerification(engine, kSignedDataObjectProperties);
    readSignedDataObjectProperties(engine, parser, dataObjectProperties);
}

}  // namespace

void XmlSigParser::checkQualifyingProperties(ORVctx *engine, xmlNodePtr qualifyingProperties) {
    VIDID_UNIT_ASSERT(qualifyingProperties != nullptr && m_signatureNode != nullptr);
    if (!xmlHasProp(qualifyingProperties, xmlChars("Target"))) failVerification(engine, kNoTarget);
    std::string target = attributeText(qualifyingProperties, "Target");
    // Both values are needed for the comparison, and an empty Target has to be ruled out before
    // its first character is examined.
    if (m_signatureId.empty() || target.empty()) failVerification(engine, kNoIdOrTarget);
    // Both findings are reported and the reading goes on.
    if (target[0] != '#')
        reportVerificationError(engine, kTargetValue);
    else
        target.erase(0, 1);
    // For the Id "Sgn_1", "#Sgn_1" passes; "Sgn_1" gives one finding for the missing "#" but still
    // matches; "#Other" gives one finding here; "Other" gives both.
    if (target != m_signatureId) reportVerificationError(engine, kTargetElsewhere);

    const char *ns = m_xadesNs.c_str();
    xmlNodePtr child = firstChildElement(qualifyingProperties);
    if (!child) return;
    // The signed properties may be absent, in which case the first child must be
    // UnsignedProperties, just as the second must be when they are present.
    if (isElement(child, xel::SignedProperties, ns)) {
        readSignedProperties(engine, *this, child);
        child = nextElement(child);
        if (!child) return;
    }
    if (!isElement(child, xel::UnsignedProperties, ns)) failVerification(engine, kOutsideSchema);
    xmlNodePtr unsignedSignatureProperties = firstChildElement(child);
    if (!isElement(unsignedSignatureProperties, xel::UnsignedSignatureProperties, ns)) return;
    // The node is kept in the parser before the hand-over, so it is already in place while
    // readUnsignedSignatureProperties runs.
    m_unsignedSignaturePropertiesNode = unsignedSignatureProperties;
    readUnsignedSignatureProperties(engine, *this, unsignedSignatureProperties);
}
