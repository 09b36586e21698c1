/*
 * Supplies the literal strings that the engine's readers and builders share, so that markup is
 * written and looked up under the same names. A lookup pairs a name from xel with a namespace from
 * xns, as in isElementExact(element, xel::Transforms, xns::Ds), because the names alone say
 * nothing of their namespace. The values in xuri are compared with attribute values such as
 * Algorithm and Type. The templates in xtpl repeat prefixes and namespace URIs as plain text, so a
 * change to one of those constants has to be made there as well.
 */
#pragma once

// The XML signature engine's vocabulary: namespaces with their prefixes,
// element local names, type, algorithm and encoding URIs, and the markup
// templates new signatures grow from. Everything is a constant; elements are
// matched by local name and namespace URI.

namespace xns {
// isElementExact compares the whole URI, so the closing # is part of the value; the Signature
// templates below spell out the same text.
inline constexpr char Ds[] = "http://www.w3.org/2000/09/xmldsig#";
// Holds the additions of version 1.1 only: ECKeyValue and its children belong here, while the
// KeyValue around them stays in Ds.
inline constexpr char Dsig11[] = "http://www.w3.org/2009/xmldsig11#";
// XAdES 1.3.2 is written and read; 1.1.1 and 1.4.1 are read only.
inline constexpr char Xades[] = "http://uri.etsi.org/01903/v1.3.2#";
// Differs from Xades in the version part alone, yet an exact comparison with Xades does not match
// it; a reader has to ask for each version it accepts.
inline constexpr char Xades111[] = "http://uri.etsi.org/01903/v1.1.1#";
// Extends the 1.3.2 vocabulary and does not replace it, so one signature can hold elements of both
// namespaces.
inline constexpr char Xades141[] = "http://uri.etsi.org/01903/v1.4.1#";
inline constexpr char Xenc[] = "http://www.w3.org/2001/04/xmlenc#";
// KeyDerivationMethod belongs here, whereas EncryptedKey and AgreementMethod belong to Xenc.
inline constexpr char Xenc11[] = "http://www.w3.org/2009/xmlenc11#";
// Covers the token elements only. The WS-Security encoding and value type URIs in xuri have other
// stems and cannot be built from this text.
inline constexpr char Wsse[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
// The vocabulary of the stylesheet itself; the transform that applies a stylesheet is identified
// by xuri::Xslt.
inline constexpr char Xsl[] = "http://www.w3.org/1999/XSL/Transform";
// The same text as xuri::ExcC14n: here it is the namespace of InclusiveNamespaces, there an
// algorithm identifier.
inline constexpr char Ec[] = "http://www.w3.org/2001/10/xml-exc-c14n#";
// Spelled out again in xtpl::AsicSignature; the two have to agree.
inline constexpr char Asic[] = "http://uri.etsi.org/02918/v1.2.1#";
// The namespace of HKDFParams and also the stem of xuri::Hkdf, which adds "hkdf" after the #.
inline constexpr char DsigMore2021[] = "http://www.w3.org/2021/04/xmldsig-more#";
}  // namespace xns

// The prefixes written into new markup and bound for XPath and XPointer.
namespace xpfx {
// buildSameDocumentChain binds this prefix to xns::Ds for XPath expressions, and the markup
// templates use the same one.
inline constexpr char Ds[] = "ds";
inline constexpr char Dsig11[] = "dsig11";
// XML_NESTED_SIGNATURES_XPOINTER binds the same namespace to "etsi" instead; a prefix may differ
// from place to place as long as the URI agrees.
inline constexpr char Xades[] = "xades";
inline constexpr char Xenc[] = "xenc";
inline constexpr char Xenc11[] = "xenc11";
inline constexpr char Wsse[] = "wsse";
inline constexpr char Xsl[] = "xsl";
inline constexpr char Ec[] = "ec";
inline constexpr char Asic[] = "asic";
}  // namespace xpfx

// Element local names.
namespace xel {
// XML Signature (ds)
inline constexpr char Signature[] = "Signature";
// The signature value is computed over the canonical form of this element; the signed data is tied
// in through the digests of its References.
inline constexpr char SignedInfo[] = "SignedInfo";
inline constexpr char CanonicalizationMethod[] = "CanonicalizationMethod";
inline constexpr char SignatureMethod[] = "SignatureMethod";
inline constexpr char Reference[] = "Reference";
// Optional in a Reference: without it parseReference expects DigestMethod as the first child
// element.
inline constexpr char Transforms[] = "Transforms";
// Needs an Algorithm attribute, from which parseTransforms gets the kind of the step.
inline constexpr char Transform[] = "Transform";
// The child element that carries the expression; xuri::XPath is the Algorithm value of the
// Transform around it.
inline constexpr char XPath[] = "XPath";
// Has to come directly before DigestValue, since parseReference walks the child elements in order
// and does not search for them.
inline constexpr char DigestMethod[] = "DigestMethod";
// Has to be the last child element of a Reference. Its text is Base64, and parseReference keeps
// the decoded bytes.
inline constexpr char DigestValue[] = "DigestValue";
inline constexpr char SignatureValue[] = "SignatureValue";
inline constexpr char KeyInfo[] = "KeyInfo";
inline constexpr char KeyValue[] = "KeyValue";
inline constexpr char RSAKeyValue[] = "RSAKeyValue";
inline constexpr char Modulus[] = "Modulus";
inline constexpr char Exponent[] = "Exponent";
inline constexpr char DSAKeyValue[] = "DSAKeyValue";
inline constexpr char P[] = "P";
inline constexpr char Q[] = "Q";
inline constexpr char G[] = "G";
inline constexpr char Y[] = "Y";
inline constexpr char X509Data[] = "X509Data";
inline constexpr char X509IssuerSerial[] = "X509IssuerSerial";
// Also used inside xades:IssuerSerial: that element is in the XAdES namespace, but this child and
// X509SerialNumber stay in Ds.
inline constexpr char X509IssuerName[] = "X509IssuerName";
inline constexpr char X509SerialNumber[] = "X509SerialNumber";
inline constexpr char X509SubjectName[] = "X509SubjectName";
inline constexpr char X509Certificate[] = "X509Certificate";
inline constexpr char X509CRL[] = "X509CRL";
// Takes arbitrary content into the signature; XAdES places its QualifyingProperties in one.
inline constexpr char Object[] = "Object";
// Lists References as SignedInfo does, but XML Signature leaves it to the application whether
// their digests are checked.
inline constexpr char Manifest[] = "Manifest";
inline constexpr char SignatureProperties[] = "SignatureProperties";
// The container of several signatures (no namespace)
inline constexpr char Signatures[] = "Signatures";
// Exclusive canonicalisation (ec)
inline constexpr char InclusiveNamespaces[] = "InclusiveNamespaces";
// WS-Security (wsse)
inline constexpr char SecurityTokenReference[] = "SecurityTokenReference";
inline constexpr char KeyIdentifier[] = "KeyIdentifier";
inline constexpr char BinarySecurityToken[] = "BinarySecurityToken";
// XML Signature 1.1 (dsig11)
inline constexpr char ECKeyValue[] = "ECKeyValue";
// Names the curve in its URI attribute and has no text content.
inline constexpr char NamedCurve[] = "NamedCurve";
inline constexpr char PublicKey[] = "PublicKey";
// XML Encryption (xenc, xenc11)
inline constexpr char EncryptedData[] = "EncryptedData";
inline constexpr char EncryptedKey[] = "EncryptedKey";
inline constexpr char EncryptionMethod[] = "EncryptionMethod";
inline constexpr char CipherData[] = "CipherData";
inline constexpr char CipherValue[] = "CipherValue";
inline constexpr char AgreementMethod[] = "AgreementMethod";
inline constexpr char OriginatorKeyInfo[] = "OriginatorKeyInfo";
inline constexpr char KeyDerivationMethod[] = "KeyDerivationMethod";
inline constexpr char HKDFParams[] = "HKDFParams";
// XAdES (xades)
inline constexpr char QualifyingProperties[] = "QualifyingProperties";
// Protected by a Reference of type xuri::TypeSignedProperties in SignedInfo. Content under
// UnsignedProperties has no such Reference, so it can be added after signing.
inline constexpr char SignedProperties[] = "SignedProperties";
inline constexpr char SignedSignatureProperties[] = "SignedSignatureProperties";
inline constexpr char SigningTime[] = "SigningTime";
inline constexpr char SigningCertificate[] = "SigningCertificate";
// Takes the place of SigningCertificate; its Cert entries hold IssuerSerialV2 where the older form
// has IssuerSerial, as the two QualifyingProperties templates show.
inline constexpr char SigningCertificateV2[] = "SigningCertificateV2";
inline constexpr char Cert[] = "Cert";
inline constexpr char CertDigest[] = "CertDigest";
inline constexpr char IssuerSerial[] = "IssuerSerial";
// Holds a single Base64 value of a DER structure, unlike IssuerSerial with its separate name and
// number elements.
inline constexpr char IssuerSerialV2[] = "IssuerSerialV2";
inline constexpr char SignaturePolicyIdentifier[] = "SignaturePolicyIdentifier";
inline constexpr char SignaturePolicyId[] = "SignaturePolicyId";
// The empty alternative to SignaturePolicyId: SignaturePolicyIdentifier holds one of the two.
inline constexpr char SignaturePolicyImplied[] = "SignaturePolicyImplied";
inline constexpr char SigPolicyId[] = "SigPolicyId";
inline constexpr char Identifier[] = "Identifier";
inline constexpr char Description[] = "Description";
inline constexpr char DocumentationReferences[] = "DocumentationReferences";
inline constexpr char SigPolicyHash[] = "SigPolicyHash";
inline constexpr char SigPolicyQualifiers[] = "SigPolicyQualifiers";
inline constexpr char SigPolicyQualifier[] = "SigPolicyQualifier";
inline constexpr char SPURI[] = "SPURI";
inline constexpr char SPUserNotice[] = "SPUserNotice";
inline constexpr char SignatureProductionPlace[] = "SignatureProductionPlace";
inline constexpr char SignerRole[] = "SignerRole";
inline constexpr char SignedDataObjectProperties[] = "SignedDataObjectProperties";
inline constexpr char DataObjectFormat[] = "DataObjectFormat";
inline constexpr char ObjectIdentifier[] = "ObjectIdentifier";
inline constexpr char MimeType[] = "MimeType";
inline constexpr char Encoding[] = "Encoding";
inline constexpr char CommitmentTypeIndication[] = "CommitmentTypeIndication";
inline constexpr char CommitmentTypeId[] = "CommitmentTypeId";
// The element form, used in CommitmentTypeIndication; DataObjectFormat has an attribute of the
// same name.
inline constexpr char ObjectReference[] = "ObjectReference";
// Stands in place of the ObjectReference elements when a commitment covers all the signed data.
inline constexpr char AllSignedDataObjects[] = "AllSignedDataObjects";
inline constexpr char CommitmentTypeQualifiers[] = "CommitmentTypeQualifiers";
inline constexpr char AllDataObjectsTimeStamp[] = "AllDataObjectsTimeStamp";
inline constexpr char IndividualDataObjectsTimeStamp[] = "IndividualDataObjectsTimeStamp";
// XML names are case-sensitive, so this element and the stylesheet's lower-case "include" below
// are different names.
inline constexpr char Include[] = "Include";
inline constexpr char HashDataInfo[] = "HashDataInfo";
inline constexpr char UnsignedProperties[] = "UnsignedProperties";
inline constexpr char UnsignedSignatureProperties[] = "UnsignedSignatureProperties";
// Wraps a complete ds:Signature; signaturesOutsideCountersignatures recognises countersignatures
// by this parent.
inline constexpr char CounterSignature[] = "CounterSignature";
inline constexpr char SignatureTimeStamp[] = "SignatureTimeStamp";
inline constexpr char EncapsulatedTimeStamp[] = "EncapsulatedTimeStamp";
inline constexpr char CompleteCertificateRefs[] = "CompleteCertificateRefs";
inline constexpr char CompleteRevocationRefs[] = "CompleteRevocationRefs";
inline constexpr char AttributeCertificateRefs[] = "AttributeCertificateRefs";
inline constexpr char AttributeRevocationRefs[] = "AttributeRevocationRefs";
inline constexpr char CertRefs[] = "CertRefs";
inline constexpr char CRLRefs[] = "CRLRefs";
inline constexpr char CRLRef[] = "CRLRef";
inline constexpr char CRLIdentifier[] = "CRLIdentifier";
inline constexpr char Issuer[] = "Issuer";
inline constexpr char IssueTime[] = "IssueTime";
inline constexpr char Number[] = "Number";
inline constexpr char OCSPRefs[] = "OCSPRefs";
inline constexpr char OCSPRef[] = "OCSPRef";
inline constexpr char OCSPIdentifier[] = "OCSPIdentifier";
inline constexpr char ResponderID[] = "ResponderID";
// ByName and ByKey are alternatives inside ResponderID: the responder's name, or a hash of its
// key.
inline constexpr char ByName[] = "ByName";
inline constexpr char ByKey[] = "ByKey";
inline constexpr char ProducedAt[] = "ProducedAt";
inline constexpr char DigestAlgAndValue[] = "DigestAlgAndValue";
inline constexpr char SigAndRefsTimeStamp[] = "SigAndRefsTimeStamp";
inline constexpr char RefsOnlyTimeStamp[] = "RefsOnlyTimeStamp";
// Holds the certificates themselves, whereas CompleteCertificateRefs holds their digests and
// identifiers.
inline constexpr char CertificateValues[] = "CertificateValues";
inline constexpr char EncapsulatedX509Certificate[] = "EncapsulatedX509Certificate";
inline constexpr char RevocationValues[] = "RevocationValues";
inline constexpr char CRLValues[] = "CRLValues";
inline constexpr char EncapsulatedCRLValue[] = "EncapsulatedCRLValue";
inline constexpr char OCSPValues[] = "OCSPValues";
inline constexpr char EncapsulatedOCSPValue[] = "EncapsulatedOCSPValue";
inline constexpr char ArchiveTimeStamp[] = "ArchiveTimeStamp";
// Defined in the 1.4.1 namespace, so it has to be matched with xns::Xades141 and not with
// xns::Xades.
inline constexpr char TimeStampValidationData[] = "TimeStampValidationData";
// XSLT (xsl)
inline constexpr char stylesheet[] = "stylesheet";
inline constexpr char include[] = "include";
}  // namespace xel

// Attribute names of element identifiers, in order of preference.
inline constexpr const char *XML_ID_ATTRIBUTES[] = {"Id", "id", "ID", nullptr};

// Type, transform and encoding URIs.
namespace xuri {
// Carries no version, although the elements it points to are in a versioned namespace.
inline constexpr char TypeSignedProperties[] = "http://uri.etsi.org/01903#SignedProperties";
// This older form has the version in the URI, so a comparison with TypeSignedProperties alone
// misses it.
inline constexpr char TypeSignedProperties111[] = "http://uri.etsi.org/01903/v1.1.1#SignedProperties";
inline constexpr char TypeCountersignedSignature[] = "http://uri.etsi.org/01903#CountersignedSignature";
inline constexpr char TypeObject[] = "http://www.w3.org/2000/09/xmldsig#Object";
inline constexpr char TypeManifest[] = "http://www.w3.org/2000/09/xmldsig#Manifest";
inline constexpr char Base64[] = "http://www.w3.org/2000/09/xmldsig#base64";
// The encoding URIs keep v1.2.2 while new elements are written in the 1.3.2 namespace; the URIs of
// commitmentTypeUri do the same.
inline constexpr char EncodingDer[] = "http://uri.etsi.org/01903/v1.2.2#DER";
inline constexpr char EncodingBer[] = "http://uri.etsi.org/01903/v1.2.2#BER";
inline constexpr char C14n[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
// Begins with the whole text of C14n, so algorithm URIs have to be compared in full and not by
// their beginning.
inline constexpr char C14nWithComments[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
inline constexpr char ExcC14n[] = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr char ExcC14nWithComments[] = "http://www.w3.org/2001/10/xml-exc-c14n#WithComments";
// Takes out the one signature that contains the transform, whereas XML_ENVELOPED_XPATH takes out
// each ds:Signature subtree in its input.
inline constexpr char EnvelopedSignature[] = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr char XPath[] = "http://www.w3.org/TR/1999/REC-xpath-19991116";
inline constexpr char Xslt[] = "http://www.w3.org/TR/1999/REC-xslt-19991116";
inline constexpr char XPathFilter2[] = "http://www.w3.org/TR/2002/REC-xmldsig-filter2-20021108";
// The algorithm identifier that XPath Filter 2.0 defines for its transform; the constant above is
// the address of the Recommendation's text.
inline constexpr char XPathFilter2Draft[] = "http://www.w3.org/2002/06/xmldsig-filter2";
// Signature methods.
inline constexpr char RsaSha1[] = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr char RsaSha256[] = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr char RsaSha384[] = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384";
inline constexpr char RsaSha512[] = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
inline constexpr char DsaSha1[] = "http://www.w3.org/2000/09/xmldsig#dsa-sha1";
// Lives under xmldsig-more although RsaSha1 and DsaSha1 are under the original xmldsig, so the
// stem cannot be derived from the digest.
inline constexpr char EcdsaSha1[] = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1";
// An XML signature stores an ECDSA value as r||s of fixed width and not as DER;
// signatureValueRawToDer and signatureValueDerToRaw convert between the two.
inline constexpr char EcdsaSha256[] = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
inline constexpr char EcdsaSha384[] = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384";
inline constexpr char EcdsaSha512[] = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512";
// XML Encryption: content ciphers, key transport, key wraps, derivation.
inline constexpr char TripleDesCbc[] = "http://www.w3.org/2001/04/xmlenc#tripledes-cbc";
// With the CBC ciphers the initialisation vector is stored in front of the ciphertext inside
// CipherValue.
inline constexpr char Aes128Cbc[] = "http://www.w3.org/2001/04/xmlenc#aes128-cbc";
inline constexpr char Aes192Cbc[] = "http://www.w3.org/2001/04/xmlenc#aes192-cbc";
inline constexpr char Aes256Cbc[] = "http://www.w3.org/2001/04/xmlenc#aes256-cbc";
inline constexpr char Rsa15[] = "http://www.w3.org/2001/04/xmlenc#rsa-1_5";
inline constexpr char KwAes128[] = "http://www.w3.org/2001/04/xmlenc#kw-aes128";
inline constexpr char KwAes192[] = "http://www.w3.org/2001/04/xmlenc#kw-aes192";
inline constexpr char KwAes256[] = "http://www.w3.org/2001/04/xmlenc#kw-aes256";
inline constexpr char Hkdf[] = "http://www.w3.org/2021/04/xmldsig-more#hkdf";
// WS-Security: the Base64 encoding type, and the token value types of one
// X.509 certificate and of a certificate path.
inline constexpr char WssBase64Binary[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
inline constexpr char WssX509v3[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
inline constexpr char WssX509PKIPathv1[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509PKIPathv1";
}  // namespace xuri

// The enveloped-signature expression of an API reference's XPath transform.
inline constexpr char XML_ENVELOPED_XPATH[] = "not(ancestor-or-self::ds:Signature)";
// The signatures that expression leaves out, as an XPointer from the root.
inline constexpr char XML_NESTED_SIGNATURES_XPOINTER[] =
    "xmlns(ds=http://www.w3.org/2000/09/xmldsig#) xmlns(etsi=http://uri.etsi.org/01903/v1.3.2#) "
    "xpointer(//*/ds:Signature)";

// Commitment-type identifiers by number 1-6; null outside.
const char *commitmentTypeUri(int type);

// Markup templates.
namespace xtpl {
// None of the templates below has a declaration of its own.
inline constexpr char XmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// A skeleton that still needs its Algorithm attributes, at least one Reference and the signature
// value. It declares ds itself, so it parses on its own. It has no white space between elements,
// because text inside SignedInfo would become part of the signed canonical form.
inline constexpr char Signature[] =
    "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:CanonicalizationMethod/>"
    "<ds:SignatureMethod/></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo/></ds:Signature>";
// The same skeleton under an asic root: here ds:Signature is a child and not the document element.
inline constexpr char AsicSignature[] =
    "<asic:XAdESSignatures xmlns:asic=\"http://uri.etsi.org/02918/v1.2.1#\"><ds:Signature "
    "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:CanonicalizationMethod/>"
    "<ds:SignatureMethod/></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo/></ds:Signature></asic:XAdESSignatures>";
// The Target attribute, which XAdES requires to point to the signature's Id, is not in the
// template and has to be set afterwards.
inline constexpr char QualifyingPropertiesV1[] =
    "<xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\"><xades:SignedProperties>"
    "<xades:SignedSignatureProperties><xades:SigningTime/><xades:SigningCertificate><xades:Cert><xades:CertDigest/>"
    "<xades:IssuerSerial/></xades:Cert></xades:SigningCertificate></xades:SignedSignatureProperties>"
    "</xades:SignedProperties></xades:QualifyingProperties>";
// Differs from V1 only in SigningCertificateV2 and IssuerSerialV2; a change to the remaining
// structure belongs in both.
inline constexpr char QualifyingPropertiesV2[] =
    "<xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\"><xades:SignedProperties>"
    "<xades:SignedSignatureProperties><xades:SigningTime/><xades:SigningCertificateV2><xades:Cert><xades:CertDigest/>"
    "<xades:IssuerSerialV2/></xades:Cert></xades:SigningCertificateV2></xades:SignedSignatureProperties>"
    "</xades:SignedProperties></xades:QualifyingProperties>";
// The container of several signatures of one signature document.
inline constexpr char Signatures[] = "<Signatures/>";
}  // namespace xtpl
