// The XAdES properties of a new signature: xades:SignedProperties with the
// signing time, the signing certificate and the signature policy, the signed
// data-object properties, and the unsigned signature properties found or
// created when unsigned properties are added later.

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "labasic/laexception.h"
#include "libasn/asngent.h"
#include "libcms/ess.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {
// Builds the XAdES properties of a signature as libxml nodes. writeSignedProperties parses a
// template into m_propertiesDoc, moves its root under a new ds:Object of the signature and fills
// it in there. addSignedDataObjectProperties then continues from that same root, so it has to run
// after it. unsignedSignatureProperties stands apart: it works from the signature node and the
// context, and returns the container into which later timestamps are put. The digest and issuer
// writers append to whatever parent they are given.
constexpr const char *kVididUnit = "src/xml/libxmlsignature/etsi";

// Appends `text` as text content (escaped when written).


// The key manager's signing certificate, taken afresh: the one KeyInfo names.
SignedCertificate &signingCertificate(ORVctx *engine) {
    // A non-zero code becomes an exception, so the reference below is formed after a successful
    // copy. It refers to the object the engine holds, not to a copy owned by the caller.
    if (const int rc = engine->copyUserCertificate()) throw OrvApiException(rc);
    return *engine->userCertificate;
}

// Writes the policy identifier, its hash and its qualifier in that order. The hash is taken from
// the context as text: there is no Base64 step here, unlike in writeDigestPair, so m_policyHash
// must already be in the form that DigestValue holds.
void writeSignaturePolicy(xmlNodePtr signedSignatureProperties, const OVxmlCtx &ctx) {
    xmlNodePtr identifier = createChild(signedSignatureProperties, xel::SignaturePolicyIdentifier, xpfx::Xades);
    xmlNodePtr policyId = createChild(identifier, xel::SignaturePolicyId, xpfx::Xades);
    xmlNodePtr sigPolicyId = createChild(policyId, xel::SigPolicyId, xpfx::Xades);
    // The OID is written as a URN and the Qualifier says so: a policy OID of 1.2.3 becomes
    // "urn:oid:1.2.3".
    xmlNodePtr oid = addTextChild(sigPolicyId, xel::Identifier, xpfx::Xades, "urn:oid:" + ctx.m_policyOid);
    setAttribute(oid, "Qualifier", "OIDAsURN");

    xmlNodePtr hash = createChild(policyId, xel::SigPolicyHash, xpfx::Xades);
    std::string uri;
    digestUriFromHashId(ctx.m_policyHashAlg, &uri);
    setAttribute(createChild(hash, xel::DigestMethod, xpfx::Ds), "Algorithm", uri);
    addTextChild(hash, xel::DigestValue, xpfx::Ds, ctx.m_policyHash);

    xmlNodePtr qualifiers = createChild(policyId, xel::SigPolicyQualifiers, xpfx::Xades);
    xmlNodePtr qualifier = createChild(qualifiers, xel::SigPolicyQualifier, xpfx::Xades);
    addTextChild(qualifier, xel::SPURI, xpfx::Xades, ctx.m_policyUri);
}

// The child of `parent` named `localName` in the parent's namespace,
// appended in that namespace when missing.
xmlNodePtr childOrNew(xmlNodePtr parent, const char *localName) {
    // The namespace is read from the parent instead of being fixed, so whichever one the
    // qualifying properties carry is also used for the children looked up below them.
    const char *ns = parent->ns ? reinterpret_cast<const char *>(parent->ns->href) : nullptr;
    if (xmlNodePtr found = findChildElement(parent, localName, ns)) return found;
    return createChild(parent, localName, nullptr);
}

}  // namespace

std::string issuerSerialV2Text(SignedCertificate &certificate) {
    IssuerSerial value;
    GeneralName *name = value.issuer.AddNew();
    if (!name) throw OrvApiException(EORV_MEM);
    name->directoryName.setName(certificate.tbsCertificate.issuer);
    // GeneralName is a CHOICE: filling directoryName is not enough, the alternative must also be
    // marked as chosen for the encoder to write it.
    name->setChosen(&name->directoryName);
    value.serialNumber.copyFrom(certificate.tbsCertificate.serialNumber);
    std::vector<std::uint8_t> der;
    // A length of zero or less counts as failure, so an empty IssuerSerialV2 text does not reach
    // the document.
    if (value.encode(der) <= 0) throw OrvApiException(EORV_MEM);
    return xmlBase64Encode(der.data(), der.size());
}

// The URI lookup and the digest both come before the first node is created, so an exception from
// either leaves `parent` unchanged.
void writeDigestPair(xmlNodePtr parent, ASNobject &object, int hashId) {
    std::string uri;
    if (!digestUriFromHashId(hashId, &uri)) throw OrvApiException(EORV_NOT_IMPL);
    std::vector<std::uint8_t> digest;
    try {
        object.digest(hashId, digest);
    } catch (const LaException &e) {
        // Callers get the library's text under this program's own exception type.
        throw VididException(e.what());
    }
    xmlNodePtr method = createChild(parent, xel::DigestMethod, xpfx::Ds);
    setAttribute(method, "Algorithm", uri);
    addTextChild(parent, xel::DigestValue, xpfx::Ds, xmlBase64Encode(digest.data(), digest.size()));
}

// Both values are converted to text before a node is added. The name precedes the serial number,
// as the sequence of the XML signature schema requires.
void writeIssuerSerial(xmlNodePtr issuerSerial, SignedCertificate &certificate) {
    std::string issuer, serial;
    distinguishedNameToString(&certificate.tbsCertificate.issuer, issuer);
    integerToDecimal(&certificate.tbsCertificate.serialNumber, serial);
    addTextChild(issuerSerial, xel::X509IssuerName, xpfx::Ds, issuer);
    addTextChild(issuerSerial, xel::X509SerialNumber, xpfx::Ds, serial);
}

void XmlSigCreator::writeSignedProperties(ORVctx *engine, xmlNodePtr signature, int hashId) {
    VIDID_UNIT_ASSERT(engine != nullptr && signature != nullptr);
    // The nothrow form turns a failed allocation into a result code. A repeated call replaces the
    // document, and with it the root that addSignedDataObjectProperties works on.
    m_propertiesDoc.reset(new (std::nothrow) OVxmlDoc(XDOC_XML));
    if (!m_propertiesDoc) throw OrvApiException(EORV_MEM);

    // The option selects the template and, further down, the names looked up in it: 1 gives
    // SigningCertificate with issuer and serial as text, 2 gives SigningCertificateV2. With
    // another value templateText stays null and the call throws before the signature has been
    // touched.
    const int version = engine->cfgManager.getIntOption(ORVOPT_SIGNING_CERTIFICATE_VERSION);
    const char *const templateText =
        version == 1 ? xtpl::QualifyingPropertiesV1 : version == 2 ? xtpl::QualifyingPropertiesV2 : nullptr;
    if (!templateText) throw OrvApiException(EORV_MEM);
    XmlParsed &parsed = m_propertiesDoc->parsed;
    if (const int rc = parseXmlMemory(parsed, templateText, std::strlen(templateText))) throw OrvApiException(rc);
    xmlNodePtr qualifying = parsed.root;

    // m_signatureId must be set by now. On reading, checkQualifyingProperties removes the "#" and
    // compares the rest with the Id of the signature.
    setAttribute(qualifying, "Target", "#" + m_signatureId);
    xmlNodePtr object = createChild(signature, xel::Object, xpfx::Ds);

    xmlNodePtr etsiSgnPropNode = findChildElement(qualifying, xel::SignedProperties, xns::Xades);
    VIDID_UNIT_ASSERT_TEXT(etsiSgnPropNode != nullptr, "etsiSgnPropNode != NULL");
    // The new Id goes both into the member and onto the element; the two must stay equal for code
    // that names the signed properties by the member.
    m_ctx->newId("SgnProp_", m_signedPropertiesId);
    setAttribute(etsiSgnPropNode, "Id", m_signedPropertiesId);

    // The template document keeps no root; `parsed.root` goes on naming the
    // qualifying properties, now in the signature's document.
    if (!adoptIntoParent(qualifying, object)) {
        // The node failed to enter the signature's tree, so it is freed here. Clearing the root
        // keeps it from pointing at freed memory, and addSignedDataObjectProperties tests exactly
        // this pointer.
        xmlFreeNode(qualifying);
        parsed.root = nullptr;
        throw OrvApiException(EORV_MEM);
    }

    // The pointer was taken before the move and still serves, because the nodes were moved and not
    // copied.
    xmlNodePtr signedSignatureProperties =
        findChildElement(etsiSgnPropNode, xel::SignedSignatureProperties, xns::Xades);
    VIDID_UNIT_ASSERT_TEXT(signedSignatureProperties != nullptr, "signedSignatureProperties != NULL");
    xmlNodePtr signingTime = findChildElement(signedSignatureProperties, xel::SigningTime, xns::Xades);
    VIDID_UNIT_ASSERT_TEXT(signingTime != nullptr, "signingTime != NULL");
    ASNgenTime now;
    setClockNow(now);
    std::string nowText;
    x509TimeToXmlDateTime(now, nowText);
    addText(signingTime, nowText);

    SignedCertificate &certificate = signingCertificate(engine);
    xmlNodePtr signingCertificateNode = findChildElement(
        signedSignatureProperties, version == 1 ? xel::SigningCertificate : xel::SigningCertificateV2, xns::Xades);
    // A null is handed down from one lookup to the next, so the single assertion on certDigest
    // covers all three levels.
    xmlNodePtr cert = signingCertificateNode ? findChildElement(signingCertificateNode, xel::Cert, xns::Xades) : nullptr;
    xmlNodePtr certDigest = cert ? findChildElement(cert, xel::CertDigest, xns::Xades) : nullptr;
    VIDID_UNIT_ASSERT_TEXT(certDigest != nullptr, "certDigest != NULL");
    writeDigestPair(certDigest, certificate, hashId);

    if (version == 1) {
        xmlNodePtr issuerSerial = findChildElement(cert, xel::IssuerSerial, xns::Xades);
        VIDID_UNIT_ASSERT_TEXT(issuerSerial != nullptr, "issuerSerial != NULL");
        writeIssuerSerial(issuerSerial, certificate);
    } else {
        xmlNodePtr issuerSerialV2Node = findChildElement(cert, xel::IssuerSerialV2, xns::Xades);
        VIDID_UNIT_ASSERT_TEXT(issuerSerialV2Node != nullptr, "issuerSerialV2 != NULL");
        addText(issuerSerialV2Node, issuerSerialV2Text(certificate));
    }

    // Appended after the signing time and the certificate that the template supplies, which is
    // their order in the XAdES schema.
    if (m_ctx->m_policySet) writeSignaturePolicy(signedSignatureProperties, *m_ctx);
}

void XmlSigCreator::addSignedDataObjectProperties(ORVctx * /*engine*/) {
    // The root is present only after writeSignedProperties has adopted the template successfully.
    if (!m_propertiesDoc || !m_propertiesDoc->parsed.root) throw OrvApiException(EORV_MEM);
    xmlNodePtr etsiSgnPropNode = findElement(m_propertiesDoc->parsed.root, xel::SignedProperties, xns::Xades, -1);
    VIDID_UNIT_ASSERT_TEXT(etsiSgnPropNode != nullptr, "etsiSgnPropNode != NULL");

    // Created at the first use, so a signature with neither a commitment nor a usable data format
    // gets no empty SignedDataObjectProperties.
    xmlNodePtr dataObjectProperties = nullptr;
    // Type 0 means no commitment here, even when the flag is set.
    if (m_ctx->m_commitmentTypeSet && m_ctx->m_commitmentType != 0) {
        const char *uri = commitmentTypeUri(m_ctx->m_commitmentType);
        if (!uri) VIDID_UNIT_ASSERT(0);
        dataObjectProperties = createChild(etsiSgnPropNode, xel::SignedDataObjectProperties, xpfx::Xades);
        xmlNodePtr indication = createChild(dataObjectProperties, xel::CommitmentTypeIndication, xpfx::Xades);
        xmlNodePtr typeId = createChild(indication, xel::CommitmentTypeId, xpfx::Xades);
        addTextChild(typeId, xel::Identifier, xpfx::Xades, uri);
        createChild(indication, xel::AllSignedDataObjects, xpfx::Xades);
    }

    ListPosition pos = m_refs.GetHeadPosition();
    while (pos) {
        XmlRef *ref = m_refs.GetNext(pos);
        const DataObjectFormatInfo *format = ref->getDataObjectFormat();
        // A format needs the Id of its reference and at least one detail. With the Id "Ref1" and
        // just a MIME type, the result is a DataObjectFormat with ObjectReference "#Ref1" and one
        // MimeType child; with an empty Id the reference is passed over.
        if (format->referenceId.empty() || !(format->hasDescription || format->hasMimeType || format->hasEncoding))
            continue;
        if (!dataObjectProperties)
            dataObjectProperties = createChild(etsiSgnPropNode, xel::SignedDataObjectProperties, xpfx::Xades);
        xmlNodePtr element = createChild(dataObjectProperties, xel::DataObjectFormat, xpfx::Xades);
        setAttribute(element, "ObjectReference", "#" + format->referenceId);
        // Description, MimeType and Encoding follow the order of the schema, so these lines should
        // not be swapped.
        if (format->hasDescription) addTextChild(element, xel::Description, xpfx::Xades, format->description);
        if (format->hasMimeType) addTextChild(element, xel::MimeType, xpfx::Xades, format->mimeType);
        if (format->hasEncoding) addTextChild(element, xel::Encoding, xpfx::Xades, format->encoding);
    }
}

xmlNodePtr unsignedSignatureProperties(OVxmlCtx *ctx, xmlNodePtr signature) {
    VIDID_UNIT_ASSERT(ctx != nullptr && signature != nullptr);
    // The search starts at the children, which keeps it inside this signature. No namespace is
    // given; childOrNew then follows the one that was found.
    xmlNodePtr qualifying = findElement(signature->children, xel::QualifyingProperties, nullptr, 2);
    if (!qualifying) {
        xmlNodePtr object = createChild(signature, xel::Object, xpfx::Ds);
        qualifying = createChild(object, xel::QualifyingProperties, xpfx::Xades);
        std::string id = attributeText(signature, "Id");
        // Target has to name the signature, so one without an Id receives a new one. An existing
        // Id is kept, since changing it would break whatever already refers to it.
        if (id.empty()) {
            ctx->newId("Sgn_", id);
            setAttribute(signature, "Id", id);
        }
        setAttribute(qualifying, "Target", "#" + id);
    }
    // The inner call settles UnsignedProperties and the outer one the container within it. A
    // second call finds the same nodes, so new timestamps land beside the earlier ones.
    return childOrNew(childOrNew(qualifying, xel::UnsignedProperties), xel::UnsignedSignatureProperties);
}
