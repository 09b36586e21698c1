// The validation data of a XAdES signature at verification: certificate,
// CRL and OCSP references with their digests and identifiers, and the
// certificate and revocation values.

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/ess.h"
#include "libcms/ocspresp.h"
#include "libutils/src/digest.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/xml/libxmlsignature/etsi_verify.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlder.h"
#include "src/xml/libxmlsignature/xmlissuerserial.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {

// The element's text as Base64; any failure but memory is malformed.
std::vector<std::uint8_t> encodedValue(xmlNodePtr element) {
    try {
        return xmlBase64Decode(propertyText(element));
    } catch (const OrvApiException &e) {
        // Memory failure keeps its code so that callers do not mistake it for bad input.
        if (e.code == EORV_MEM) throw;
        malformedProperty();
    }
}

// DigestMethod then DigestValue. A DigestValue that is no Base64 passes on
// the decoder's EORV_XML_TRANSFORM_FAILED.
void readDigestPair(xmlNodePtr method, bool xades111, int &algorithm, std::vector<std::uint8_t> &digest) {
    // The namespace is tested for each element separately, so a ds:DigestMethod may be followed by
    // a DigestValue in the XAdES namespace.
    const auto inDigestNamespace = [xades111](xmlNodePtr element, const char *name) {
        return isElement(element, name, xns::Ds) || isElement(element, name, xns::Xades) ||
               (xades111 && isElement(element, name, xns::Xades111));
    };
    // The name is tested first, so the Algorithm attribute is looked up only on a real
    // DigestMethod. A URI with no known hash is malformed, and algorithm is not used further.
    if (!inDigestNamespace(method, xel::DigestMethod) || !hashIdFromDigestUri(attributeText(method, "Algorithm"), algorithm))
        malformedProperty();
    xmlNodePtr value = nextElement(method);
    if (!inDigestNamespace(value, xel::DigestValue)) malformedProperty();
    digest = xmlBase64Decode(propertyText(value));
    // The digest must have the length of its algorithm: for SHA-256 that is 32 bytes, so a 20-byte
    // value is malformed. Later code can then rely on algorithm and digest fitting together.
    if (digest.size() != static_cast<std::size_t>(hashAlgoDigestLength(algorithm))) malformedProperty();
}

// The first child of xades:DigestAlgAndValue as a digest pair.
void readDigestAlgAndValue(xmlNodePtr element, int &algorithm, std::vector<std::uint8_t> &digest) {
    // The child is tested here so that readDigestPair is not handed a null method node.
    if (!isElement(element, xel::DigestAlgAndValue, xns::Xades) || !firstChildElement(element)) malformedProperty();
    readDigestPair(firstChildElement(element), false, algorithm, digest);
}

// xades:IssuerSerialV2: the DER of an IssuerSerial whose one name must be a
// directoryName (EORV_INV_CRT_FMT otherwise).
void readIssuerSerialV2(xmlNodePtr element, DistinguishedName &issuer, ASNinteger &serial) {
    auto value = decodeWhole<IssuerSerial>(encodedValue(element));
    // Exactly one name is required, so an empty list and a list of two are both refused, and
    // GetHead below has an element to return.
    if (!value || value->issuer.GetCount() != 1) malformedProperty();
    GeneralName *name = value->issuer.GetHead();
    // The chosen alternative is recognised by address: m_chosenObject points at the member in use.
    // Reading directoryName without this test could take the contents of an alternative that was
    // not chosen.
    if (name->m_chosenObject != &name->directoryName) throw OrvApiException(EORV_INV_CRT_FMT);
    try {
        issuer = name->directoryName.inner.rdnSequence;
        serial.copyFrom(value->serialNumber);
    } catch (const std::bad_alloc &) {
        // Turned into an OrvApiException because withElementReport catches that type alone; a bare
        // bad_alloc would pass it without a report entry.
        throw OrvApiException(EORV_MEM);
    }
}

// Reads Issuer, IssueTime and an optional Number in that fixed order, writing straight into ref. A
// failure partway can leave the issuer or time already filled in, which is why the caller tracks
// validity in crlIdPresent.
void readCrlIdentifier(xmlNodePtr identifier, CrlRef &ref) {
    xmlNodePtr issuer = firstChildElement(identifier);
    if (!isElement(issuer, xel::Issuer, xns::Xades)) malformedProperty();
    readDistinguishedNameText(propertyText(issuer), ref.issuer);
    xmlNodePtr issueTime = nextElement(issuer);
    if (!isElement(issueTime, xel::IssueTime, xns::Xades)) malformedProperty();
    xmlDateTimeToX509Time(propertyText(issueTime), ref.issueTime);
    xmlNodePtr number = nextElement(issueTime);
    // Without a Number the identifier is still complete, and numberPresent stays as it was.
    if (!number) return;
    if (!isElement(number, xel::Number, xns::Xades)) malformedProperty();
    decimalToInteger(propertyText(number), ref.number);
    // Set after the conversion, so the flag never vouches for a number that failed to parse.
    ref.numberPresent = true;
}

// An identifier that is malformed leaves the reference without one.
void readCrlRef(xmlNodePtr element, CrlRef &ref) {
    xmlNodePtr digest = firstChildElement(element);
    // The digest is read outside the try block, so a bad digest fails the whole reference, while a
    // bad identifier is tolerated.
    readDigestAlgAndValue(digest, ref.digestAlgorithm, ref.digest);
    xmlNodePtr identifier = nextElement(digest);
    if (!identifier) return;
    // Also outside the try block: a different element in this place is an error, not a missing
    // identifier.
    if (!isElement(identifier, xel::CRLIdentifier, xns::Xades)) malformedProperty();
    try {
        readCrlIdentifier(identifier, ref);
        ref.crlIdPresent = true;
    } catch (const OrvApiException &e) {
        // For example, a valid Issuer followed by an empty IssueTime makes propertyText throw
        // EORV_INV_ORV_MSG. The reference is kept with its digest and crlIdPresent false, though
        // ref.issuer is already filled, so readers must go by the flag. Failures with other codes,
        // such as memory, still end the reading.
        if (e.code != EORV_INV_ORV_MSG) throw;
        ref.crlIdPresent = false;
    }
}

// A responder name that is malformed is left out.
void readOcspIdentifier(xmlNodePtr identifier, OcspRef &ref) {
    xmlNodePtr responder = firstChildElement(identifier);
    if (!isElement(responder, xel::ResponderID, xns::Xades)) malformedProperty();
    xmlNodePtr choice = firstChildElement(responder);
    if (isElement(choice, xel::ByName, xns::Xades)) {
        // This leniency covers the name alone. A ByName with empty or unreadable text leaves
        // responderNamePresent unset and reading goes on to the production time, while an empty
        // ByKey below fails the reference.
        try {
            readDistinguishedNameText(propertyText(choice), ref.responderName);
            ref.responderNamePresent = true;
        } catch (const OrvApiException &e) {
            if (e.code != EORV_INV_ORV_MSG) throw;
        }
    } else if (isElement(choice, xel::ByKey, xns::Xades)) {
        ref.responderKeyHash = xmlBase64Decode(propertyText(choice));
        ref.responderKeyHashPresent = true;
    } else {
        malformedProperty();
    }
    xmlNodePtr producedAt = nextElement(responder);
    // The production time is mandatory, even when the responder's name was left out.
    if (!producedAt) malformedProperty();
    xmlDateTimeToGenTime(propertyText(producedAt), ref.producedAt);
}

void readOcspRef(xmlNodePtr element, OcspRef &ref) {
    // Here the identifier comes first and is required, and the digest is optional, the reverse of
    // a CRL reference.
    xmlNodePtr identifier = firstChildElement(element);
    if (!isElement(identifier, xel::OCSPIdentifier, xns::Xades)) malformedProperty();
    readOcspIdentifier(identifier, ref);
    xmlNodePtr digest = nextElement(identifier);
    if (!digest) return;
    readDigestAlgAndValue(digest, ref.digestAlgorithm, ref.digest);
    // Tells a reference without a digest from one whose digest was read and checked.
    ref.digestPresent = true;
}

// CRLRefs or OCSPRefs: every child is a `refName`, each read into a new
// revocation reference.
template <class Ref, class Read>
void readRevocationRefList(xmlNodePtr list, const char *refName, std::unique_ptr<Ref> SignatureCrlOrOcspRef::*slot,
                           Read read, SignatureCrlOrOcspRefs &refs) {
    // A list element that is present but empty is malformed; to have no references of a kind, the
    // list itself is omitted.
    xmlNodePtr child = firstChildElement(list);
    if (!child) malformedProperty();
    for (; child; child = nextElement(child)) {
        if (!isElement(child, refName, xns::Xades)) malformedProperty();
        auto entry = std::make_unique<SignatureCrlOrOcspRef>();
        // slot is a pointer to member that selects the crl or the ocsp pointer of the entry, so
        // each entry gets just one of the two. ref refers to the heap object behind that pointer
        // and stays valid when the entry is moved into the list on the next line.
        Ref &ref = *((*entry).*slot = std::make_unique<Ref>());
        refs.items.push_back(std::move(entry));
        read(child, ref);
    }
}

// A basic OCSP response, or the basic response of a complete successful one.
std::unique_ptr<BasicOCSPResponse> ocspValue(const std::vector<std::uint8_t> &der) {
    // The bare basic response is tried first, and a failure to decode it is no error yet, since
    // the same bytes may be a complete OCSPResponse.
    if (auto basic = decodeWhole<BasicOCSPResponse>(der)) return basic;
    auto whole = decodeWhole<OCSPResponse>(der);
    // Status 0 is "successful" in OCSP. The length is tested before the conversion, so an
    // oversized integer is refused without being converted: a five-byte status fails at the first
    // comparison. Other statuses carry no usable response.
    if (!whole || whole->responseStatus.significantLength() > 4 || whole->responseStatus.toUint64() != 0 ||
        !whole->responseBytesPresent)
        malformedProperty();
    ResponseBytes &bytes = whole->responseBytes.inner;
    // The response octets can be read as a basic response only if the type says so.
    if (!(bytes.responseType == oids::id_pkix_ocsp_basic)) malformedProperty();
    const std::uint8_t *octets = bytes.response.valueData();
    // The octet string's content is itself an encoded structure and is decoded a second time. With
    // a null pointer the length is taken as 0, which gives an empty vector instead of a range
    // starting at null.
    auto basic = decodeWhole<BasicOCSPResponse>(
        std::vector<std::uint8_t>(octets, octets + (octets ? bytes.response.length : 0)));
    if (!basic) malformedProperty();
    return basic;
}

// Callers pass one of the two pointers and nullptr for the other, so each record holds either a
// CRL or an OCSP response.
void appendRevocationValue(RevocationValueList &values, std::shared_ptr<SignedCertRevList> crl,
                           std::shared_ptr<BasicOCSPResponse> ocsp) {
    auto value = std::make_shared<CrlOrOcspValue>();
    value->m_crl = std::move(crl);
    value->m_ocsp = std::move(ocsp);
    values.push_back(std::move(value));
}

}  // namespace

void readCertificateReference(xmlNodePtr cert, const char *xadesNs, bool xades111, CertRef &out) {
    if (!cert) throw OrvApiException(EORV_INV_ORV_MSG, "processCert, node == NULL");
    xmlNodePtr certDigest = firstChildElement(cert);
    if (!certDigest) throw OrvApiException(EORV_INV_ORV_MSG, "processCert, certDigestNode == NULL");
    if (!isElement(certDigest, xel::CertDigest, xadesNs)) malformedProperty();
    xmlNodePtr method = firstChildElement(certDigest);
    if (!method) throw OrvApiException(EORV_INV_ORV_MSG, "processCert, childNode == NULL");
    // The pair is written directly into out, so after an exception out may be partly filled and
    // should not be used.
    readDigestPair(method, xades111, out.digestAlgorithm, out.digest);

    xmlNodePtr issuerSerial = nextElement(certDigest);
    // The issuer and serial are optional. Returning here leaves issuerSerialPresent untouched, so
    // it keeps the value the caller's object had.
    if (!issuerSerial) return;
    if (isElement(issuerSerial, xel::IssuerSerial, xadesNs)) {
        // The older form reports through its return value whether an issuer and serial were
        // obtained. The V2 form either throws or succeeds, so its flag is simply set to true.
        out.issuerSerialPresent = readXadesIssuerSerial(issuerSerial, out.issuer, out.serial);
    } else if (isElement(issuerSerial, xel::IssuerSerialV2, xadesNs)) {
        readIssuerSerialV2(issuerSerial, out.issuer, out.serial);
        out.issuerSerialPresent = true;
    } else {
        throw OrvApiException(EORV_INV_ORV_MSG, "processCert, Wrong value at IssuerSerial");
    }
}

void readCompleteCertificateRefs(xmlNodePtr element, SignatureCrtRefs &refs) {
    // The container's own name is not looked at.
    xmlNodePtr container = firstChildElement(element);
    xmlNodePtr cert = firstChildElement(container);
    if (!cert) malformedProperty();
    for (; cert; cert = nextElement(cert)) {
        if (!isElement(cert, xel::Cert, xns::Xades)) malformedProperty();
        auto ref = std::make_unique<SignatureCrtRef>();
        // The reference is taken before the move, because ref is null afterwards. The object
        // itself does not move, so reading into it after it has joined the list is valid.
        SignatureCrtRef &read = *ref;
        refs.items.push_back(std::move(ref));
        // The digest pair may not use the 1.1.1 namespace here, in contrast to callers that pass
        // true.
        readCertificateReference(cert, xns::Xades, false, read);
    }
}

void readCompleteRevocationRefs(xmlNodePtr element, SignatureCrlOrOcspRefs &refs) {
    xmlNodePtr current = firstChildElement(element);
    if (!current) malformedProperty();
    // CRLRefs may stand alone, OCSPRefs may stand alone, or both may appear with CRLRefs first.
    // When they are in the opposite order, CRLRefs is left over after OCSPRefs and the last test
    // refuses it.
    if (isElement(current, xel::CRLRefs, xns::Xades)) {
        readRevocationRefList(current, xel::CRLRef, &SignatureCrlOrOcspRef::crl, readCrlRef, refs);
        current = nextElement(current);
        if (!current) return;
    }
    if (isElement(current, xel::OCSPRefs, xns::Xades))
        readRevocationRefList(current, xel::OCSPRef, &SignatureCrlOrOcspRef::ocsp, readOcspRef, refs);
    if (nextElement(current)) malformedProperty();
}

void readCertificateValues(xmlNodePtr element, SignatureCrtValues &values) {
    xmlNodePtr child = firstChildElement(element);
    if (!child) malformedProperty();
    for (; child; child = nextElement(child)) {
        if (!isElement(child, xel::EncapsulatedX509Certificate, xns::Xades)) malformedProperty();
        // decodeWhole gives null when the bytes do not decode, which is tested next. The result is
        // held as a shared_ptr because the values list shares ownership of its certificates.
        std::shared_ptr<SignedCertificate> certificate = decodeWhole<SignedCertificate>(encodedValue(child));
        if (!certificate) malformedProperty();
        // Certificates are added one at a time, so if the third is malformed the first two are
        // already in the list when the exception leaves.
        values.items.push_back(std::move(certificate));
    }
}

void readRevocationValues(xmlNodePtr element, RevocationValueList &values) {
    xmlNodePtr current = firstChildElement(element);
    if (!current) malformedProperty();
    if (isElement(current, xel::CRLValues, xns::Xades)) {
        // The first child of another name ends the CRLs.
        for (xmlNodePtr value = firstChildElement(current); isElement(value, xel::EncapsulatedCRLValue, xns::Xades);
             value = nextElement(value)) {
            std::shared_ptr<SignedCertRevList> crl = decodeWhole<SignedCertRevList>(encodedValue(value));
            if (!crl) malformedProperty();
            appendRevocationValue(values, std::move(crl), nullptr);
        }
        current = nextElement(current);
        // CRL values with no OCSP values after them are complete.
        if (!current) return;
    }
    // Whatever follows the CRLs, or stands first without them, has to be OCSPValues; another name
    // is refused at once.
    if (!isElement(current, xel::OCSPValues, xns::Xades)) malformedProperty();
    for (xmlNodePtr value = firstChildElement(current); isElement(value, xel::EncapsulatedOCSPValue, xns::Xades);
         value = nextElement(value))
        appendRevocationValue(values, nullptr, ocspValue(encodedValue(value)));
    // Nothing may follow OCSPValues, so a second one, or a CRLValues placed after it, is
    // malformed.
    if (nextElement(current)) malformedProperty();
}
