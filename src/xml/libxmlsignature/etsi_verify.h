#pragma once

// The readers of XAdES properties at verification, shared by the reader of
// xades:QualifyingProperties (etsi_verify.cpp), of the unsigned signature
// properties (etsi_verify_unsigned.cpp) and of the validation data
// (etsi_verify_values.cpp). Each throws OrvApiException (EORV_INV_ORV_MSG for
// malformed content unless said otherwise) and appends its records to the
// lists as it makes them.

#include <libxml/tree.h>

#include <string>

#include "src/base/orvexception.h"
#include "src/validation/verificationvalues.h"
#include "src/messages/signaturerefs.h"

class XmlSigParser;
struct ORVctx;

// OrvApiException EORV_INV_ORV_MSG.
[[noreturn]] void malformedProperty();
// The element's non-empty text; malformedProperty otherwise.
std::string propertyText(xmlNodePtr element);
// The entry "błąd przetwarzania elementu: etsi:" with `localName`.
void reportPropertyElement(ORVctx *engine, const char *localName);

// Runs `read`; a result-code failure is reported for the element first.
template <class Read>
void withElementReport(ORVctx *engine, const char *localName, Read &&read) {
    try {
        read();
    } catch (const OrvApiException &) {
        reportPropertyElement(engine, localName);
        throw;
    }
}

// xades:Cert: CertDigest, then optionally IssuerSerial or IssuerSerialV2,
// all three in `xadesNs`; the digest pair in the XML Signature or the XAdES
// 1.3.2 namespace, or with `xades111` also in the XAdES 1.1.1 one.
void readCertificateReference(xmlNodePtr cert, const char *xadesNs, bool xades111, CertRef &out);
// The contents of xades:CompleteCertificateRefs, CompleteRevocationRefs,
// CertificateValues and RevocationValues.
void readCompleteCertificateRefs(xmlNodePtr element, SignatureCrtRefs &refs);
void readCompleteRevocationRefs(xmlNodePtr element, SignatureCrlOrOcspRefs &refs);
void readCertificateValues(xmlNodePtr element, SignatureCrtValues &values);
void readRevocationValues(xmlNodePtr element, RevocationValueList &values);

// xades:UnsignedSignatureProperties into the parser's tokens, references,
// values and countersignatures, then the archive tokens' covered entries.
void readUnsignedSignatureProperties(ORVctx *engine, XmlSigParser &parser, xmlNodePtr properties);
