// Taking a ds:Signature apart for verification: the element order of
// Signature and SignedInfo, the methods, the references with their digests,
// KeyInfo, the XAdES properties and the signer's certificate.

#include <libxml/uri.h>
#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlissuerserial.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlrefverify.h"
#include "src/xml/libxmlsignature/xmlsigblocks.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"

namespace {

// Texts handed to failVerification and reportVerificationError. The same text can serve several
// checks, so the result code, not the message, tells some failures apart.
constexpr char kSignedInfoElement[] = "błędny format podpisu XML (element ds:SignedInfo)";
constexpr char kSignatureValueElement[] = "błędny format podpisu XML (element ds:SignatureValue)";
constexpr char kTwoQualifyingProperties[] = "błędny format podpisu XML (element etsi:QualifyingProperties)";
constexpr char kSignedInfoTransform[] = "błąd wykonania transformacji dla elementu ds:SignedInfo";
constexpr char kCanonicalizationMethod[] = "błędny format podpisu XML (element ds:CanonicalizationMethod)";
constexpr char kSignatureMethod[] = "błędny format podpisu XML (element ds:SignatureMethod)";
constexpr char kNoDataReference[] = "błędny format podpisu XML (brak elementów ds:Reference dla danych aplikacji)";
constexpr char kAmbiguousSigner[] =
    "błędny format podpisu (nie można jednoznacznie wskazać certyfikatu do weryfikacji podpisu)";
constexpr char kManifest[] = "funkcjonalność niezaimplementowana (element ds:Manifest)";
constexpr char kUnknownType[] = "Nierozpoznana wartość atrybutu Type elementu ds:Reference!";
constexpr char kReferenceElement[] = "błędny format podpisu XML (element ds:Reference)";
constexpr char kUnsupportedUri[] = "funkcjonalność niezaimplementowana (element ds:Reference atrybut URI)";
constexpr char kUnexpectedReference[] = "brak oczekiwanej referencji w podpisie (element ds:Reference)";
constexpr char kDetachedMissing[] = "błąd otwarcia odłączonego pliku";
constexpr char kKeyInfoSignedTwice[] = "błędny format podpisu XML (element ds:KeyInfo może być podpisany tylko raz)";
constexpr char kKeyInfoTransform[] =
    "błędny format podpisu XML (niedozwolona transformacja dla elementu ds:KeyInfo)";
constexpr char kPropertiesSignedTwice[] =
    "błędny format podpisu XML (element etsi:SignedProperties może być podpisany tylko raz)";
constexpr char kPropertiesElsewhere[] =
    "błędny format podpisu XML (element etsi:SignedProperties musi znajdować się w tym samym dokumencie co podpis)";
constexpr char kPropertiesTransform[] =
    "błędny format podpisu XML (niedozwolona transformacja dla elementu etsi:SignedProperties)";
constexpr char kAmbiguousId[] =
    "błędny format podpisu XML (identyfikator wskazany w podpisie nosi więcej niż jeden element)";

// Limit on the decoded bytes of ds:SignatureValue, not on its base64 text: 0x8000 is 32768, and a
// value of exactly that length still passes.
constexpr std::size_t kMaxSignatureValue = 0x8000;
// Each reference may digest the whole document, which grows with the
// references: far above what real signatures carry.
constexpr int kMaxReferences = 1000;

// Maps a SignatureMethod URI to the key family and the digest it implies. keyKind is 0 for RSA, 1
// for DSA, 2 for ECDSA and 3 for RSA with MGF1; hashId uses the same numbers as kDigestUris in
// xmltransform.cpp, so 3 is SHA-256.
struct SignatureMethodRow {
    const char *uri;
    int keyKind;
    int hashId;
};

// parseSignedInfo looks for an exact match here and rejects a URI outside the table. A new row of
// kind 1 or 2 also gets the raw-to-DER conversion at the end of parseSignature.
constexpr SignatureMethodRow kSignatureMethods[] = {
    {"http://www.w3.org/2000/09/xmldsig#rsa-sha1", 0, 1},
    {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", 0, 3},
    {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384", 0, 4},
    {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", 0, 5},
    {"http://www.w3.org/2000/09/xmldsig#dsa-sha1", 1, 1},
    {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1", 2, 1},
    {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256", 2, 3},
    {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384", 2, 4},
    {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512", 2, 5},
    {"http://www.w3.org/2007/05/xmldsig-more#sha1-rsa-MGF1", 3, 1},
    {"http://www.w3.org/2007/05/xmldsig-more#sha224-rsa-MGF1", 3, 2},
    {"http://www.w3.org/2007/05/xmldsig-more#sha256-rsa-MGF1", 3, 3},
    {"http://www.w3.org/2007/05/xmldsig-more#sha384-rsa-MGF1", 3, 4},
    {"http://www.w3.org/2007/05/xmldsig-more#sha512-rsa-MGF1", 3, 5},
};

// Numbers given to canonicalizationMethodUri to get the accepted URIs. 8 and 9 are handled as the
// exclusive methods, and 0 must stay out because parseSignedInfo uses it for "no match".
constexpr int kC14nMethods[] = {1, 2, 8, 9};

// Reference kinds by Type; -1 for a Type outside the table.
int referenceKindOf(const std::string &type) {
    // Type is optional in ds:Reference, so its absence means plain data and not an error.
    if (type.empty()) return XREF_DATA;
    if (type == xuri::TypeObject) return XREF_OBJECT;
    // Both XAdES namespace versions lead to one kind, so later checks need not know which version
    // the signature uses.
    if (type == xuri::TypeSignedProperties111 || type == xuri::TypeSignedProperties) return XREF_SIGNED_PROPERTIES;
    if (type == xuri::TypeCountersignedSignature) return XREF_COUNTERSIGNATURE;
    return -1;
}

// True when the transforms can only serialise the element, not filter or decode it; an empty list
// passes too. processReference asks this of ds:KeyInfo and etsi:SignedProperties, where a
// filtering transform could leave signed content out of the digest.
bool onlyCanonicalisations(const std::vector<TransformDesc> &transforms) {
    for (const TransformDesc &desc : transforms)
        if (desc.kind != XMLT_C14N && desc.kind != XMLT_C14N_COMMENTS && desc.kind != XMLT_EXC_C14N &&
            desc.kind != XMLT_EXC_C14N_COMMENTS)
            return false;
    return true;
}

// libxml2 gives a null pointer for an absent URI component, and a std::string must not be built
// from null.
std::string uriPart(const char *part) { return part ? part : ""; }

// Lets a unique_ptr own the parsed URI, so it is freed also when a check in processReference
// throws halfway.
struct UriFree {
    void operator()(xmlURIPtr uri) const { xmlFreeURI(uri); }
};

// The caller's reference to a detached document with a digest of its own
// whose URI text is `uri`; null when there is none.
XmlRef *suppliedReference(OVxmlDocs *docs, const std::string &uri, bool anyUri = false) {
    if (!docs) return nullptr;
    for (ListPosition pos = docs->GetHeadPosition(); pos;) {
        OVxmlDoc *document = docs->GetNext(pos);
        for (ListPosition at = document->refs.GetHeadPosition(); at;) {
            XmlRef *ref = document->refs.GetNext(at);
            // With anyUri the text is ignored and the answer only tells whether the caller
            // supplied a digest at all. processReference uses that to tell an unexpected reference
            // from an unsupported one.
            if (ref->digestSupplied && (anyUri || ref->uri == uri)) return ref;
        }
    }
    return nullptr;
}

// The digest of the certificate's DER with `algorithm` equals `expected`.
bool certificateDigestIs(SignedCertificate &certificate, int algorithm, const std::vector<std::uint8_t> &expected) {
    // An unknown hash number or an empty expected digest counts as "not this certificate" and
    // raises no error, so findSigner goes on to its next candidate.
    if (!digestUriFromHashId(algorithm) || expected.empty()) return false;
    MessageDigestCtx digest(algorithm);
    digest.updateFrom(certificate);
    digest.finish();
    std::string value;
    // Sizes are compared before the bytes, so a shortened digest that agrees on its first bytes is
    // no match, and memcmp stays within both buffers.
    return digest.result(value) && value.size() == expected.size() &&
           std::memcmp(value.data(), expected.data(), value.size()) == 0;
}

// The new object is filled completely before it replaces the old one; an exception on the way
// leaves the previous signer in place.
void setSigner(std::unique_ptr<IssuerAndSerialNumber> &signer, DistinguishedName &issuer, ASNinteger &serial) {
    auto made = std::make_unique<IssuerAndSerialNumber>();
    made->issuer = issuer;
    made->serialNumber.copyFrom(serial);
    signer = std::move(made);
}

}  // namespace

xmlNodePtr XmlSigParser::findIdElement(ORVctx *engine, const std::string &id) {
    // Normally parse() has built the index already; this branch serves a call that comes before
    // it, and the flag keeps the document from being walked again.
    if (!m_idsIndexed) {
        m_ids = indexIds(m_root);
        m_idsIndexed = true;
    }
    const auto found = m_ids.find(id);
    // An unknown Id is returned as null and not reported here. processReference turns it into a
    // failure only when it has to compute the digest.
    if (found == m_ids.end()) return nullptr;
    // Two elements with the same Id would leave open which one was signed. The duplicate matters
    // only when a reference names it, so a document may repeat Ids that the signature does not
    // use.
    if (found->second.count > 1) failVerification(engine, kAmbiguousId);
    return found->second.first;
}

// Entry point that turns OrvApiException and bad_alloc into result codes; other exceptions pass
// through. Zero means the signature could be taken apart, not that it verifies: processReference
// stores computed digests beside the expected ones without comparing them. After an error the
// members keep what was read up to that point.
int XmlSigParser::parse(ORVctx *engine, xmlNodePtr signature) {
    if (!signature) return EORV_API_INV_PAR;
    try {
        // The Id index of the references is made in the same walk.
        registerIds(m_root, XML_ID_ATTRIBUTES, m_idsIndexed ? nullptr : &m_ids);
        // Set only after the walk has returned, so an exception inside it does not leave a partial
        // index marked as complete.
        m_idsIndexed = true;
        m_signatureNode = signature;
        parseSignature(engine, signature, m_docs);
        return 0;
    } catch (const OrvApiException &e) {
        return e.code;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
}

// Walks the children of ds:Signature in schema order, but handles them by dependency. The
// qualifying properties and the KeyInfo Id come first, because processReference compares
// references with m_signedPropertiesId and m_keyInfoId. findSigner comes after the references,
// since it relies on m_signedPropertiesSigned. Checks here rely on failVerification not returning.
void XmlSigParser::parseSignature(ORVctx *engine, xmlNodePtr signature, OVxmlDocs *docs) {
    m_signatureNode = signature;
    if (xmlHasProp(signature, xmlChars("Id"))) m_signatureId = attributeText(signature, "Id");

    // Each expected element is looked up from the sibling after the previous one, so a missing,
    // repeated or misplaced element fails the name test at its position.
    xmlNodePtr signedInfo = firstElement(signature->children);
    if (!isElementExact(signedInfo, xel::SignedInfo, xns::Ds)) failVerification(engine, kSignedInfoElement);
    m_signedInfoNode = signedInfo;

    xmlNodePtr value = firstElement(signedInfo->next);
    if (!isElementExact(value, xel::SignatureValue, xns::Ds)) failVerification(engine, kSignatureValueElement);
    m_signatureValueNode = value;
    std::string text;
    if (!elementText(value, text) || text.empty()) failVerification(engine, kSignatureValueElement);
    XmlB64MemoryTransform decoder(true);
    // The message names the element at fault, while the rethrow keeps the decoder's own code as
    // the result of parse().
    try {
        decoder.transformData(reinterpret_cast<const std::uint8_t *>(text.c_str()), 0);
    } catch (const OrvApiException &) {
        reportVerificationError(engine, kSignatureValueElement);
        throw;
    }
    // Text that is not empty may still decode to no bytes, so the length is checked again after
    // decoding.
    const auto decodedLength = static_cast<std::size_t>(decoder.outputLength());
    if (decodedLength < 1 || decodedLength > kMaxSignatureValue) failVerification(engine, kSignatureValueElement);
    m_signatureValue.assign(reinterpret_cast<const char *>(decoder.outputData()), decodedLength);

    // ds:KeyInfo is optional. Without it, next stays on the element after SignatureValue and the
    // ds:Object loop starts there.
    xmlNodePtr next = firstElement(value->next);
    xmlNodePtr keyInfo = nullptr;
    if (isElementExact(next, xel::KeyInfo, xns::Ds)) {
        keyInfo = next;
        m_keyInfoNode = keyInfo;
        next = firstElement(next->next);
    }

    bool qualifyingSeen = false;
    // Everything left must be a ds:Object. Only the first element inside each is looked at, and
    // objects that hold something other than QualifyingProperties are passed over without error.
    for (xmlNodePtr object = next; object; object = firstElement(object->next)) {
        if (!isElementExact(object, xel::Object, xns::Ds)) failVerification(engine, xverr::OutsideSchema);
        xmlNodePtr content = firstElement(object->children);
        const bool current = isElementExact(content, xel::QualifyingProperties, xns::Xades);
        if (!current && !isElementExact(content, xel::QualifyingProperties, xns::Xades111)) continue;
        // The flag covers both namespaces, so one current and one 1.1.1 container in the same
        // signature are refused just like two of the same version.
        if (qualifyingSeen) failVerification(engine, kTwoQualifyingProperties);
        qualifyingSeen = true;
        // The older namespace is recorded before checkQualifyingProperties is called; for the
        // current one the members keep their values.
        if (!current) {
            m_xades111 = true;
            m_xadesNs = xns::Xades111;
        }
        checkQualifyingProperties(engine, content);
    }

    // Must precede parseSignedInfo, which uses the Id to recognise a reference to ds:KeyInfo.
    // Without an Id the member stays empty, and the users of m_keyInfoId test for that so that an
    // empty fragment cannot match.
    if (keyInfo && xmlHasProp(keyInfo, xmlChars("Id"))) m_keyInfoId = attributeText(keyInfo, "Id");
    parseSignedInfo(engine, signedInfo, docs);
    if (keyInfo) readKeyInfo(engine, keyInfo);
    findSigner(engine);

    // The prefix list has a meaning only in exclusive canonicalisation, so it is handed over for
    // methods 8 and 9 alone.
    const bool exclusive = m_c14nMethod == 8 || m_c14nMethod == 9;
    XmlC14DocTransform c14n(false, true, exclusive, false);
    if (exclusive) c14n.inclusivePrefixes = m_inclusivePrefixes;
    // Catches every type, so that a memory failure is reported as well, and rethrows it unchanged
    // for parse() to translate.
    try {
        c14n.transformNode(signedInfo);
    } catch (...) {
        reportVerificationError(engine, kSignedInfoTransform);
        throw;
    }
    // In XML Signature the signature value covers these canonical bytes and not the text as it
    // stands in the document, so they are kept for the later check.
    m_signedInfoC14n.assign(reinterpret_cast<const char *>(c14n.outputData()),
                            static_cast<std::size_t>(c14n.outputLength()));

    // XML Signature stores DSA and ECDSA values as r and s side by side, for P-256 as 32 + 32 = 64
    // bytes, whereas DER wraps them as two integers. The RSA kinds 0 and 3 keep the decoded bytes.
    // The size limit above was applied to the raw form.
    if (m_keyKind == 1 || m_keyKind == 2) {
        std::vector<std::uint8_t> der;
        if (!signatureValueRawToDer(reinterpret_cast<const std::uint8_t *>(m_signatureValue.data()),
                                    m_signatureValue.size(), der))
            failVerification(engine, kSignatureValueElement, EORV_MEM);
        m_signatureValue.assign(der.begin(), der.end());
    }
}

// Reads the two methods, then goes through the references twice: once to count them, once to
// process them. Afterwards it checks that application data is among what they cover. m_keyInfoId
// has to be set by then.
void XmlSigParser::parseSignedInfo(ORVctx *engine, xmlNodePtr signedInfo, OVxmlDocs *docs) {
    xmlNodePtr method = firstElement(signedInfo->children);
    if (!isElementExact(method, xel::CanonicalizationMethod, xns::Ds) || !xmlHasProp(method, xmlChars("Algorithm")))
        failVerification(engine, kCanonicalizationMethod);
    const std::string c14nUri = attributeText(method, "Algorithm");
    int c14nMethod = 0;
    for (int candidate : kC14nMethods)
        if (c14nUri == canonicalizationMethodUri(candidate)) c14nMethod = candidate;
    if (!c14nMethod) failVerification(engine, kCanonicalizationMethod);
    m_c14nMethod = c14nMethod;
    // For the other methods a child element of CanonicalizationMethod is not examined.
    if (c14nMethod == 8 || c14nMethod == 9)
        if (xmlNodePtr inclusive = firstElement(method->children))
            parseInclusiveNamespaces(engine, inclusive, m_inclusivePrefixes);

    xmlNodePtr signatureMethod = firstElement(method->next);
    if (!isElementExact(signatureMethod, xel::SignatureMethod, xns::Ds) ||
        !xmlHasProp(signatureMethod, xmlChars("Algorithm")))
        failVerification(engine, kSignatureMethod);
    const std::string methodUri = attributeText(signatureMethod, "Algorithm");
    const SignatureMethodRow *row = nullptr;
    for (const SignatureMethodRow &candidate : kSignatureMethods)
        if (methodUri == candidate.uri) row = &candidate;
    if (!row) failVerification(engine, kSignatureMethod);
    m_signatureMethodUri = methodUri;
    m_keyKind = row->keyKind;
    m_hashId = row->hashId;

    // The algorithms must be registered before the first reference is processed, because
    // m_dataDigests is fed while the references are digested and earlier data is not read again
    // for it.
    for (int algorithm : m_dataDigestAlgs) m_dataDigests.add(algorithm);
    m_dataDigests.add(engine->cfgManager.getHashAlgo(false, true, false));

    xmlNodePtr first = firstElement(signatureMethod->next);
    // Counting is a separate pass so that a signature with too many references fails before any
    // digest work starts: 1000 are accepted, the 1001st is refused.
    int references = 0;
    for (xmlNodePtr element = first; isElementExact(element, xel::Reference, xns::Ds);
         element = firstElement(element->next))
        if (++references > kMaxReferences) failVerification(engine, kReferenceElement);
    xmlNodePtr element = first;
    // The loop stops at the first element that is not a ds:Reference and leaves it in element for
    // the check at the end.
    for (; isElementExact(element, xel::Reference, xns::Ds); element = firstElement(element->next))
        processReference(engine, element, docs);

    // A signature must cover more than its own KeyInfo and SignedProperties. With m_keyInfoId
    // "K1", a data reference to "#K1" plus one to the signed properties leaves the flag false and
    // fails. The same check catches a SignedInfo without references.
    bool applicationData = false;
    for (const XmlRef &ref : m_references) {
        const bool keyInfoReference = ref.type == XREF_DATA && ref.uriType == REF_URI_INTERNAL &&
                                      !m_keyInfoId.empty() && ref.uri == "#" + m_keyInfoId;
        if (ref.type != XREF_SIGNED_PROPERTIES && !keyInfoReference) applicationData = true;
    }
    if (!applicationData) failVerification(engine, kNoDataReference);
    if (element) failVerification(engine, xverr::OutsideSchema);
}

// Handles one ds:Reference: decides its kind from Type and its target from URI, digests the
// target, applies the rules for KeyInfo and SignedProperties, and records the result. The URI must
// be classified first, since it selects between the detached and the same-document path.
void XmlSigParser::processReference(ORVctx *engine, xmlNodePtr reference, OVxmlDocs *docs) {
    ReferenceElements read;
    parseReference(engine, reference, read);

    int kind = referenceKindOf(read.type);
    // referenceKindOf has no entry for Manifest, so this test has to stand before the branch
    // below, which would otherwise treat a manifest as plain data.
    if (read.type == xuri::TypeManifest) failVerification(engine, kManifest, EORV_NOT_IMPL);
    // An unknown Type is reported, but the reference is still digested and counted as data.
    if (kind < 0) {
        reportVerificationError(engine, kUnknownType);
        kind = XREF_DATA;
    }

    // An empty URI means the document that contains the signature, so this is the starting value
    // and the block below is skipped.
    int uriKind = XREF_URI_DOCUMENT;
    std::string part;
    if (!read.uri.empty()) {
        std::unique_ptr<xmlURI, UriFree> parsed(xmlParseURI(read.uri.c_str()));
        // Text that libxml2 cannot parse, such as a file name with a raw space, is taken literally
        // as the name of a detached document.
        if (!parsed) {
            uriKind = REF_URI_DETACHED;
            part = read.uri;
        } else if (parsed->scheme) {
            const std::string scheme = parsed->scheme;
            // A digest supplied by the caller is looked for before the scheme matters, so a
            // reference to an http address can be handled without its content.
            if (suppliedReference(docs, read.uri)) {
                uriKind = REF_URI_DETACHED;
                part = read.uri;
            } else if (scheme.size() >= 4 && strncasecmp(scheme.c_str(), "file", 4) == 0) {
                if (!parsed->path) failVerification(engine, kReferenceElement);
                if (parsed->fragment) failVerification(engine, kUnsupportedUri, EORV_NOT_IMPL);
                uriKind = REF_URI_DETACHED;
                // If the caller supplied digests but none for this URI, the reference itself is
                // unexpected; without any supplied digest the scheme is simply unsupported.
                part = parsed->path;
            } else if (suppliedReference(docs, read.uri, true)) {
                failVerification(engine, kUnexpectedReference);
            } else {
                uriKind = XREF_URI_UNSUPPORTED;
            }
        } else if (parsed->fragment) {
            uriKind = REF_URI_INTERNAL;
            part = parsed->fragment;
        } else {
            if (!parsed->path) failVerification(engine, kUnsupportedUri, EORV_NOT_IMPL);
            uriKind = REF_URI_DETACHED;
            // libxml2 has unescaped the path, so "a%20b.xml" arrives as "a b.xml", the form in
            // which it is compared with document names.
            part = uriPart(parsed->path);
        }
    }
    if (uriKind == XREF_URI_UNSUPPORTED) failVerification(engine, kUnsupportedUri, EORV_NOT_IMPL);
    // These kinds point at elements next to or inside the signature, so they are accepted only as
    // "#id".
    if ((kind == XREF_OBJECT || kind == XREF_SIGNED_PROPERTIES || kind == XREF_COUNTERSIGNATURE) &&
        uriKind != REF_URI_INTERNAL)
        failVerification(engine, xverr::ReferenceUri);

    // Holds the expected value beside the computed one. It is created even when m_computeDigests
    // is off.
    auto digest = std::make_unique<MessageDigestXml>();
    digest->expected = read.digestValue;
    digest->digestId = read.digestId;
    digest->add(read.digestId);

    std::vector<TransformDesc> transforms;
    bool enveloped = false;
    if (uriKind == REF_URI_DETACHED) {
        // The raw URI is needed to match caller-supplied references and the unescaped part to
        // match document names, so both are passed on.
        if (m_computeDigests) digestDetachedReference(engine, read.uri, part, read.transforms, *digest, docs);
    } else {
        std::vector<xmlNodePtr> elements;
        if (read.transforms) parseTransforms(engine, read.transforms, transforms, &enveloped, &elements);
        // From here on the reference counts as one to the whole document, also in the record kept
        // at the end.
        if (enveloped) uriKind = XREF_URI_DOCUMENT;
        xmlNodePtr input = m_signatureNode;
        if (uriKind == REF_URI_INTERNAL) input = findIdElement(engine, part);
        XmlTransforms chain;
        try {
            // The chain is built even when no digest is wanted, so transforms that cannot be
            // combined are still refused.
            buildSameDocumentChain(transforms, elements, uriKind == XREF_URI_DOCUMENT, m_signatureNode, m_root, chain);
        } catch (const OrvApiException &) {
            reportVerificationError(engine, xverr::ReferencedTransformFailed);
            throw;
        }
        if (m_computeDigests) {
            // A null input means that the Id was not found.
            if (!input) failVerification(engine, xverr::ReferencedTransformFailed, EORV_XML_EMPTY_TRANSFORM);
            try {
                chain.run(input);
            } catch (...) {
                reportVerificationError(engine, xverr::ReferencedTransformFailed);
                throw;
            }
            const std::int32_t length = chain.resultLength();
            // One pass feeds both this reference's digest and the data digests shared by the
            // references; an empty result adds nothing to either.
            if (length > 0) digest->updateAlongside(m_dataDigests, chain.resultData(), static_cast<unsigned int>(length));
        }
    }
    // One entry is pushed per reference here and one to m_references below, so the same index in
    // both lists means the same reference.
    m_refDigests.push_back(std::move(digest));

    if (kind == XREF_DATA && uriKind == REF_URI_INTERNAL && !m_keyInfoId.empty() && part == m_keyInfoId) {
        // The flag is checked before it is set, so the second reference to the same ds:KeyInfo
        // fails.
        if (m_keyInfoSigned) failVerification(engine, kKeyInfoSignedTwice);
        if (!onlyCanonicalisations(transforms)) failVerification(engine, kKeyInfoTransform);
        m_keyInfoSigned = true;
    } else if (kind == XREF_SIGNED_PROPERTIES) {
        if (m_signedPropertiesSigned) failVerification(engine, kPropertiesSignedTwice);
        // The URI was already required to be "#id", so this can only be reached when an enveloped
        // transform has changed uriKind above.
        if (uriKind != REF_URI_INTERNAL) failVerification(engine, kPropertiesElsewhere);
        // Only a reference to the Id of the properties that were read raises the flag. While it is
        // down, findSigner does not use the signing-certificate property.
        if (part == m_signedPropertiesId) {
            if (!onlyCanonicalisations(transforms)) failVerification(engine, kPropertiesTransform);
            m_signedPropertiesSigned = true;
        }
    }

    // The URI is kept as written, with its "#", which is the form parseSignedInfo compares with
    // the KeyInfo Id. The type and URI kind decided above are then stored over the constructed
    // entry.
    XmlRef &kept = m_references.emplace_back(nullptr, read.uri.c_str(), enveloped, read.type.c_str());
    kept.uriType = uriKind;
    kept.type = kind;
    kept.digestValue = read.digestValue;
    kept.digestAlgorithm = read.digestId;
}

// Finds the digest source for a detached reference: a digest supplied under the same URI, a
// document with the same name, or the only document not yet marked as searched. Of these, only a
// document is read and put through the transforms.
void XmlSigParser::digestDetachedReference(ORVctx *engine, const std::string &uri, const std::string &path,
                                           xmlNodePtr transforms, MessageDigestXml &digest, OVxmlDocs *docs) {
    OVxmlDoc *detached = nullptr;
    for (ListPosition pos = docs ? docs->GetHeadPosition() : nullptr; pos && !detached;) {
        OVxmlDoc *document = docs->GetNext(pos);
        for (ListPosition at = document->refs.GetHeadPosition(); at;) {
            XmlRef *ref = document->refs.GetNext(at);
            if (!ref->digestSupplied || ref->uri != uri) continue;
            // A bad algorithm number here comes from the caller and not from the signature, hence
            // the parameter error.
            if (!digestUriFromHashId(ref->digestAlgorithm)) throw OrvApiException(EORV_API_INV_PAR);
            XmlB64MemoryTransform decoder(true);
            decoder.transformData(reinterpret_cast<const std::uint8_t *>(ref->digestValue.c_str()), 0);
            if (!digest.add(ref->digestAlgorithm)->setResult(decoder.outputData(),
                                                            static_cast<unsigned int>(decoder.outputLength())))
                throw OrvApiException(EORV_INV_ORV_MSG);
            // Returns before the transforms are parsed: the supplied value stands for the finished
            // result, and nothing is added to m_dataDigests because there is no content to read.
            digest.supplied = true;
            return;
        }
        // Display names are UTF-8 here, as the API takes them.
        if (!document->name.empty() && document->name == path) detached = document;
    }
    if (!detached) {
        // Without a match by name, a single remaining document is taken whatever it is called: for
        // "a.xml" a lone "b.xml" is used. With two left the choice would be a guess, so it fails
        // with a code of its own.
        int candidates = 0;
        for (ListPosition pos = docs ? docs->GetHeadPosition() : nullptr; pos;) {
            OVxmlDoc *document = docs->GetNext(pos);
            if (document->searched) continue;
            detached = document;
            ++candidates;
        }
        if (candidates > 1) failVerification(engine, kDetachedMissing, EORV_DETACHED_FILE_MISSING);
        if (candidates == 0 && !m_skipDetached) failVerification(engine, std::string(kDetachedMissing) + ": " + path);
    }
    std::vector<TransformDesc> descriptions;
    // Parsed even when the document will be skipped, so a malformed transform still fails.
    if (transforms) parseTransforms(engine, transforms, descriptions);
    // A missing document gets this far only with m_skipDetached set; otherwise the check above has
    // already failed.
    if (m_skipDetached || !detached) return;
    XmlTransforms chain;
    digestDetachedDocument(engine, detached, digest, m_dataDigests, descriptions, chain);
}

// Chooses the certificate that the signature is to be checked with and stores its issuer and
// serial number. A signed signing-certificate property decides first; without one, the KeyInfo
// certificates do. What remains is a single issuer and serial entry in KeyInfo, and anything less
// clear is refused.
void XmlSigParser::findSigner(ORVctx *engine) {
    // The property counts only when a reference covers the signed properties, since otherwise it
    // could be changed without breaking the signature.
    auto *property = m_signedPropertiesSigned ? dynamic_cast<SignedAttributeXmlSigningCertificate *>(
                                                    m_signedAttrs.find(XATTR_SIGNING_CERTIFICATE))
                                              : nullptr;
    if (property) {
        for (ListPosition pos = m_keyInfoCerts.GetHeadPosition(); pos;) {
            SignedCertificate *certificate = m_keyInfoCerts.GetNext(pos);
            if (!certificateDigestIs(*certificate, property->digestAlgorithm, property->digest)) continue;
            setSigner(m_signer, certificate->tbsCertificate.issuer, certificate->tbsCertificate.serialNumber);
            m_signerInKeyInfo = true;
            return;
        }
        DistinguishedName issuer;
        ASNinteger serial;
        if (property->issuerSerialPresent &&
            readIssuerSerialText(property->issuerName, property->serialNumber, issuer, serial)) {
            for (ListPosition pos = m_keyInfoCerts.GetHeadPosition(); pos;) {
                SignedCertificate *certificate = m_keyInfoCerts.GetNext(pos);
                if (!certificate->tbsCertificate.serialNumber.equals(serial) ||
                    !(certificate->tbsCertificate.issuer == issuer))
                    continue;
                setSigner(m_signer, certificate->tbsCertificate.issuer, certificate->tbsCertificate.serialNumber);
                m_signerInKeyInfo = true;
                return;
            }
        }
        // Certificates from m_values are compared by digest alone. m_signerInKeyInfo is not set
        // here, because the match was not found in KeyInfo.
        for (const std::shared_ptr<SignedCertificate> &value : m_values.items) {
            if (!value || !certificateDigestIs(*value, property->digestAlgorithm, property->digest)) continue;
            setSigner(m_signer, value->tbsCertificate.issuer, value->tbsCertificate.serialNumber);
            return;
        }
    } else if (!m_keyInfoCerts.IsEmpty()) {
        // Without the property, the signer is the one certificate that is not a CA. An end
        // certificate with two CA certificates is clear, two end certificates are not, and with CA
        // certificates alone the search goes on below.
        SignedCertificate *candidate = nullptr;
        for (ListPosition pos = m_keyInfoCerts.GetHeadPosition(); pos;) {
            SignedCertificate *certificate = m_keyInfoCerts.GetNext(pos);
            if (certificate->isCA()) continue;
            if (candidate) failVerification(engine, kAmbiguousSigner);
            candidate = certificate;
        }
        if (candidate) {
            setSigner(m_signer, candidate->tbsCertificate.issuer, candidate->tbsCertificate.serialNumber);
            m_signerInKeyInfo = true;
            return;
        }
    }
    // Exactly one entry is required; this also keeps GetHead from being called on an empty list.
    if (m_keyInfoIssuerSerials.GetCount() != 1) failVerification(engine, kAmbiguousSigner);
    IssuerAndSerialNumber *only = m_keyInfoIssuerSerials.GetHead();
    setSigner(m_signer, only->issuer, only->serialNumber);
}
