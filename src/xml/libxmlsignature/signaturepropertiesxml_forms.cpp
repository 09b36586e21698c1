// The long and archive forms of an XML signature: complete references,
// certificate and revocation values and archive timestamps written into its
// xades:UnsignedSignatureProperties, and a verified timestamp's token put
// back in place of the one the signature held.

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "libcms/ocspresp.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/certrefs.h"
#include "src/core/conv_xml.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {
// Turns collected certificates, CRLs and OCSP responses into XAdES elements below the signature
// and records the level reached in `form`. The two adders for references and values run the same
// course: they check the digest algorithm, find the unsigned properties, create a certificate
// property and then a revocation property, and fill each from the signature's values before the
// timestamps' values. `form` is set last, so an exception leaves it as it was, while elements
// appended before the exception stay in the tree. Archive timestamps go through addTimeStamp, and
// a token replacement rewrites an element that is already there.
constexpr const char *kVididUnit = "src/xml/libxmlsignature/signaturepropertiesxml";

// The profile's digest algorithm of the forms; OrvApiException
// EORV_NOT_IMPL when it has no digest-method URI.
int formsDigest(ORVctx *engine) {
    const int hashId = engine->cfgManager.getHashAlgo(false, true, false);
    if (!digestUriFromHashId(hashId)) throw OrvApiException(EORV_NOT_IMPL);
    return hashId;
}

// The signature's xades:UnsignedSignatureProperties, created below its
// xades:QualifyingProperties when missing; OrvApiException EORV_INV_ORV_MSG
// when the signature has no qualifying properties.
xmlNodePtr existingUnsignedProperties(OVxmlCtx *ctx, xmlNodePtr signature) {
    // Tested before anything is created, so a plain signature is refused with its tree unchanged.
    if (!findElement(signature->children, xel::QualifyingProperties, nullptr, 2))
        throw OrvApiException(EORV_INV_ORV_MSG);
    return unsignedSignatureProperties(ctx, signature);
}

// A new `localName` with a new Id of `idPrefix`; OrvApiException
// EORV_INV_ORV_MSG when `properties` holds one already.
xmlNodePtr newProperty(OVxmlCtx *ctx, xmlNodePtr properties, const char *localName, const char *idPrefix) {
    // Looked up before createChild, so a refusal never leaves a second element. What the caller
    // wrote earlier in the same call is not taken back.
    if (findChildElement(properties, localName, nullptr)) throw OrvApiException(EORV_INV_ORV_MSG);
    xmlNodePtr property = createChild(properties, localName, xpfx::Xades);
    std::string id;
    ctx->newId(idPrefix, id);
    setAttribute(property, "Id", id);
    return property;
}

// The one-line Base64 of the object's DER; OrvApiException EORV_MEM when it
// encodes to nothing.
std::string derBase64(ASNobject &object) {
    std::vector<std::uint8_t> der;
    // Both a non-positive result and an empty buffer are refused, so no encapsulating element is
    // written without content.
    if (object.encode(der) <= 0 || der.empty()) throw OrvApiException(EORV_MEM);
    return xmlBase64Encode(der.data(), der.size());
}

// The complete OCSPResponse carrying `basic`; OrvApiException EORV_MEM when
// the basic response encodes to nothing.
void completeResponse(BasicOCSPResponse &basic, OCSPResponse &out) {
    if (!wrapBasicOcspResponse(basic, out)) throw OrvApiException(EORV_MEM);
}

std::string nameText(DistinguishedName &name) {
    std::string text;
    distinguishedNameToString(&name, text);
    return text;
}

// A template because the CRL's thisUpdate and the OCSP producedAt need not share one ASN.1 time
// type.
template <class Time>
std::string timeText(const Time &time) {
    std::string text;
    x509TimeToXmlDateTime(time, text);
    return text;
}

// The digest pair is written for every certificate. `issuerSerial` adds to it: 1 gives
// IssuerSerial, 2 gives IssuerSerialV2, and another value such as 0 leaves the digest alone.
void writeCertificateRef(xmlNodePtr certRefs, SignedCertificate &certificate, int hashId, int issuerSerial) {
    xmlNodePtr cert = createChild(certRefs, xel::Cert, xpfx::Xades);
    writeDigestPair(createChild(cert, xel::CertDigest, xpfx::Xades), certificate, hashId);
    if (issuerSerial == 1)
        writeIssuerSerial(createChild(cert, xel::IssuerSerial, xpfx::Xades), certificate);
    else if (issuerSerial == 2)
        addTextChild(cert, xel::IssuerSerialV2, xpfx::Xades, issuerSerialV2Text(certificate));
}

void writeCrlRef(xmlNodePtr crlRefs, SignedCertRevList &crl, int hashId) {
    xmlNodePtr ref = createChild(crlRefs, xel::CRLRef, xpfx::Xades);
    writeDigestPair(createChild(ref, xel::DigestAlgAndValue, xpfx::Xades), crl, hashId);
    xmlNodePtr identifier = createChild(ref, xel::CRLIdentifier, xpfx::Xades);
    TBSCertRevList &list = crl.tbsCertList;
    addTextChild(identifier, xel::Issuer, xpfx::Xades, nameText(list.issuer));
    addTextChild(identifier, xel::IssueTime, xpfx::Xades, timeText(list.thisUpdate));
    ASNinteger number;
    // The CRL number is an optional extension, so the Number element appears only when one was
    // read. It is written in decimal.
    if (readCrlNumber(crl, number)) {
        std::string decimal;
        integerToDecimal(&number, decimal);
        addTextChild(identifier, xel::Number, xpfx::Xades, decimal);
    }
}

void writeOcspRef(xmlNodePtr ocspRefs, BasicOCSPResponse &response, int hashId) {
    xmlNodePtr ref = createChild(ocspRefs, xel::OCSPRef, xpfx::Xades);
    xmlNodePtr identifier = createChild(ref, xel::OCSPIdentifier, xpfx::Xades);
    xmlNodePtr responderId = createChild(identifier, xel::ResponderID, xpfx::Xades);
    ResponseData &data = response.tbsResponseData;
    ResponderID &responder = data.responderID;
    // The index follows the ASN.1 choice: 0 is the responder's name, 1 its key hash. Any other
    // index is refused, because a reference without a responder would identify nothing.
    if (responder.chosenIndex() == 0) {
        addTextChild(responderId, xel::ByName, xpfx::Xades, nameText(responder.byName.inner));
    } else if (responder.chosenIndex() == 1) {
        ASNoctstr &key = responder.byKey.inner;
        addTextChild(responderId, xel::ByKey, xpfx::Xades,
                     xmlBase64Encode(key.valueData(), static_cast<std::size_t>(key.length)));
    } else {
        throw OrvApiException(EORV_INV_ORV_MSG);
    }
    addTextChild(identifier, xel::ProducedAt, xpfx::Xades, timeText(data.producedAt));
    // The items hold only the basic response, but the digest covers the complete one.
    // addValidationValues wraps it through the same helper, so the digest written here matches the
    // bytes embedded there.
    OCSPResponse complete;
    completeResponse(response, complete);
    writeDigestPair(createChild(ref, xel::DigestAlgAndValue, xpfx::Xades), complete, hashId);
}

// Whether any revocation value of the two groups is a CRL (`crl`) or an
// OCSP response.
bool anyRevocationValue(ItemsToArchive &items, bool crl) {
    bool found = false;
    // `found ||` keeps an earlier hit while the walk goes on through the remaining values.
    auto test = [&](CrlOrOcspValue &value) { found = found || (crl ? !!value.m_crl : !!value.m_ocsp); };
    forEachRevocationValue(items.values, test);
    forEachRevocationValue(items.timestampValues, test);
    return found;
}

// The CRL and the OCSP container children of `parent`, each made only when
// a value of its kind is there.
struct RevocationContainers {
    // Null means that the items hold no value of that kind. The writers use a container only for a
    // value of its kind, so they do not meet a null one.
    xmlNodePtr crls = nullptr;
    xmlNodePtr ocsps = nullptr;
};

RevocationContainers revocationContainers(ItemsToArchive &items, xmlNodePtr parent, const char *crlName,
                                          const char *ocspName) {
    RevocationContainers containers;
    // CRLs come first because the XAdES schema puts the CRL container before the OCSP one, for
    // references and for values alike.
    if (anyRevocationValue(items, true)) containers.crls = createChild(parent, crlName, xpfx::Xades);
    if (anyRevocationValue(items, false)) containers.ocsps = createChild(parent, ocspName, xpfx::Xades);
    return containers;
}

// `f` is handed on as an lvalue and not forwarded, since it is called for both groups.
template <class F>
void forEachCertificateOf(ItemsToArchive &items, F &&f) {
    forEachCertificate(items.values, f);
    forEachCertificate(items.timestampValues, f);
}

template <class F>
void forEachRevocationValueOf(ItemsToArchive &items, F &&f) {
    forEachRevocationValue(items.values, f);
    forEachRevocationValue(items.timestampValues, f);
}

}  // namespace

void SignaturePropertiesXml::replaceTimeStampToken(TimeStampToken *token, int kind) {
    // The kind is only checked; the element to rewrite comes from the token itself.
    if (kind != SIGTS_SIGNATURE && kind != SIGTS_ARCHIVE) VIDID_UNIT_ASSERT(0);
    // A null token, a token of another class, one without an element and an element without the
    // encapsulated child all end in a null node, so the single assertion below covers them.
    auto *xmlToken = dynamic_cast<XmlTimeStampToken *>(token);
    xmlNodePtr encapTimeStampNode =
        xmlToken && xmlToken->element
            ? findElement(xmlToken->element->children, xel::EncapsulatedTimeStamp, xns::Xades, -1)
            : nullptr;
    VIDID_UNIT_ASSERT_TEXT(encapTimeStampNode != nullptr, "encapTimeStampNode != NULL");
    // Encoded before the old content is cleared, so a token that cannot be encoded leaves the
    // stored one in place.
    const std::string text = derBase64(token->token);
    // Clearing first makes the new Base64 the only child; addText alone would append it to the old
    // token.
    xmlNodeSetContent(encapTimeStampNode, nullptr);
    addText(encapTimeStampNode, text);
}

void SignaturePropertiesXml::addArchiveForm(ORVctx *servingCtx) {
    const int hashId = engine->cfgManager.getHashAlgo(false, true, false);
    // No earlier form is demanded, so this works on a BES signature and again on one that is
    // already archived. The digest algorithm comes from this object's engine, not from
    // `servingCtx`.
    addTimeStamp(engine, servingCtx, ctx, signature, hashId, XTS_ARCHIVE, &parser->m_dataDigests);
    form = SIGF_A;
}

void SignaturePropertiesXml::addValidationRefs(ItemsToArchive &items) {
    // Both checks run before the first element is added, so an unsupported algorithm or a plain
    // signature changes nothing.
    const int hashId = formsDigest(engine);
    xmlNodePtr properties = existingUnsignedProperties(ctx, signature);

    xmlNodePtr certificateRefs = newProperty(ctx, properties, xel::CompleteCertificateRefs, "CCRefs_");
    // Read from the configuration: the API's option reader would clear the
    // warnings the operation has recorded.
    const int issuerSerial = engine->cfgManager.getIntOption(ORVOPT_SIGNING_CERTIFICATE_VERSION);
    xmlNodePtr certRefs = createChild(certificateRefs, xel::CertRefs, xpfx::Xades);
    forEachCertificateOf(items, [&](SignedCertificate &certificate) {
        writeCertificateRef(certRefs, certificate, hashId, issuerSerial);
    });

    // Created only after the certificate references are filled. If revocation references exist
    // already, the exception leaves the new certificate references behind.
    xmlNodePtr revocationRefs = newProperty(ctx, properties, xel::CompleteRevocationRefs, "CRRefs_");
    const RevocationContainers refs = revocationContainers(items, revocationRefs, xel::CRLRefs, xel::OCSPRefs);
    forEachRevocationValueOf(items, [&](CrlOrOcspValue &value) {
        if (value.m_crl)
            writeCrlRef(refs.crls, *value.m_crl, hashId);
        else if (value.m_ocsp)
            writeOcspRef(refs.ocsps, *value.m_ocsp, hashId);
    });
    form = SIGF_C;
}

void SignaturePropertiesXml::addValidationValues(ItemsToArchive &items) {
    // Called for its exception alone: no digest is written here, but a profile algorithm without a
    // URI is refused just as for the references.
    formsDigest(engine);
    xmlNodePtr properties = existingUnsignedProperties(ctx, signature);

    xmlNodePtr certificateValues = newProperty(ctx, properties, xel::CertificateValues, "CertVals_");
    auto writeCertificate = [&](SignedCertificate &certificate) {
        addTextChild(certificateValues, xel::EncapsulatedX509Certificate, xpfx::Xades, derBase64(certificate));
    };
    // The signer's certificate, unless ds:KeyInfo carries it.
    if (!parser->m_signerInKeyInfo) {
        // Checked before the dereference below; the certificate is required only when KeyInfo
        // lacks it.
        VIDID_UNIT_ASSERT_TEXT(items.userCertificate != nullptr, "itemsToArchive->userCertificate != NULL");
        writeCertificate(*items.userCertificate);
    }
    // Runs after the signer's certificate, which therefore leads the list whenever it is written.
    forEachCertificateOf(items, writeCertificate);

    xmlNodePtr revocationValues = newProperty(ctx, properties, xel::RevocationValues, "RevVals_");
    const RevocationContainers values = revocationContainers(items, revocationValues, xel::CRLValues, xel::OCSPValues);
    forEachRevocationValueOf(items, [&](CrlOrOcspValue &value) {
        if (value.m_crl) {
            addTextChild(values.crls, xel::EncapsulatedCRLValue, xpfx::Xades, derBase64(*value.m_crl));
        } else if (value.m_ocsp) {
            // The basic response is wrapped again, since the encapsulated value has to be a
            // complete OCSPResponse.
            OCSPResponse complete;
            completeResponse(*value.m_ocsp, complete);
            addTextChild(values.ocsps, xel::EncapsulatedOCSPValue, xpfx::Xades, derBase64(complete));
        }
    });
    form = SIGF_X_LONG;
}
