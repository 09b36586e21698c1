// The unsigned signature properties of a XAdES signature at verification:
// signature and archive timestamps (the 1.3.2 and the 1.1.1 forms), the
// complete references, the certificate and revocation values, the
// timestamp validation data and the countersignatures.

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libasn/asnany.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/timestamptoken.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/etsi_verify.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"

namespace {

// The element's local name is joined straight after the colon, so CertificateValues gives an entry
// ending in "etsi:CertificateValues". The text has to keep ending there, without a space.
constexpr char kElementReport[] = "błąd przetwarzania elementu: etsi:";

// "#" and at least one character.
bool isFragmentUri(const std::string &uri) { return uri.size() > 1 && uri[0] == '#'; }

bool isKnownC14n(const std::string &uri) {
    return uri == xuri::C14n || uri == xuri::C14nWithComments || uri == xuri::ExcC14n ||
           uri == xuri::ExcC14nWithComments;
}

// xades:EncapsulatedTimeStamp in `ns` into `token`: DER (or with
// `berAllowed` BER) of a ContentInfo holding a timestamp token.
void readEncapsulatedTimeStamp(xmlNodePtr element, const char *ns, bool berAllowed, TimeStampToken &token) {
    if (!isElement(element, xel::EncapsulatedTimeStamp, ns)) malformedProperty();
    // Encoding is optional, and when it is absent nothing is assumed about the form. A stated
    // encoding is only compared with the accepted URIs; it does not change how the bytes are
    // decoded below.
    if (xmlHasProp(element, xmlChars("Encoding"))) {
        const std::string encoding = attributeText(element, "Encoding");
        if (encoding != xuri::EncodingDer && !(berAllowed && encoding == xuri::EncodingBer)) malformedProperty();
    }
    std::vector<std::uint8_t> der;
    try {
        der = xmlBase64Decode(propertyText(element));
    } catch (const OrvApiException &e) {
        // Running out of memory says nothing about the message, so that code is kept. Empty text
        // and bad Base64 both end as malformed content.
        if (e.code == EORV_MEM) throw;
        malformedProperty();
    }
    ASNany value;
    // The value has to fill the decoded bytes exactly. If 2001 bytes were decoded and the value
    // ends after 2000, the counts differ and the trailing byte makes the property malformed.
    if (der.empty() || value.readFrom(der, 0) != static_cast<int>(der.size())) malformedProperty();
    if (readTimeStampToken(value, token) != 1) malformedProperty();
}

// Include elements, an optional ds:CanonicalizationMethod, then the token.
void readTimeStamp132(xmlNodePtr timestamp, XmlTimeStampToken &token) {
    // One cursor moves forward through the children, so the order Include, CanonicalizationMethod,
    // token is enforced by position alone. The loop has no null test of its own and relies on
    // isElement being false once the children run out.
    xmlNodePtr current = firstChildElement(timestamp);
    // What the Include elements name is not compared.
    for (; isElement(current, xel::Include, xns::Xades); current = nextElement(current))
        if (!isFragmentUri(attributeText(current, "URI"))) malformedProperty();
    if (isElement(current, xel::CanonicalizationMethod, xns::Ds)) {
        // A missing Algorithm is malformed content, while one that is present but not among the
        // four known URIs gives EORV_NOT_IMPL, so the two cases can be told apart by code. Without
        // a CanonicalizationMethod, c14nUri is left as the token was created.
        if (!xmlHasProp(current, xmlChars("Algorithm"))) malformedProperty();
        token.c14nUri = attributeText(current, "Algorithm");
        if (!isKnownC14n(token.c14nUri)) throw OrvApiException(EORV_NOT_IMPL);
        current = nextElement(current);
        if (!current) malformedProperty();
    }
    readEncapsulatedTimeStamp(current, xns::Xades, true, token);
}

// HashDataInfo elements naming exactly the `expected` entries, then the
// token (DER only).
void readTimeStamp111(xmlNodePtr timestamp, const char *ns, const CoveredEntries &expected,
                      XmlTimeStampToken &token) {
    xmlNodePtr current = firstChildElement(timestamp);
    if (!isElement(current, xel::HashDataInfo, ns)) malformedProperty();
    // The list is matched in step with the elements, so order counts as well as content. With a
    // single expected entry "sv1", one HashDataInfo with URI "#sv1" matches. A second one meets
    // the end of the list and is malformed, and so is a first one naming another Id.
    auto entry = expected.begin();
    for (; isElement(current, xel::HashDataInfo, ns); current = nextElement(current)) {
        const std::string uri = attributeText(current, "URI");
        if (!isFragmentUri(uri)) malformedProperty();
        // Transforms are optional, but if given they must hold a single ds:Transform with plain
        // C14n. A second one, or another algorithm, is malformed even when the URI matches.
        if (xmlNodePtr transforms = firstChildElement(current)) {
            xmlNodePtr transform = firstChildElement(transforms);
            if (!isElement(transform, xel::Transform, xns::Ds) || attributeText(transform, "Algorithm") != xuri::C14n ||
                nextElement(transform))
                malformedProperty();
        }
        // Just the literal "true" counts. An absent attribute, or the value "1", is taken as false
        // and must then match an entry whose flag is false.
        const bool referencedData = attributeText(current, "referencedData") == "true";
        // The end test has to come first, because the other two comparisons dereference the
        // iterator. substr(1) drops the "#" that isFragmentUri has already established.
        if (entry == expected.end() || entry->id != uri.substr(1) || entry->referencedData != referencedData)
            malformedProperty();
        ++entry;
    }
    // Entries left over mean the timestamp names fewer nodes than it must cover.
    if (entry != expected.end()) malformedProperty();
    readEncapsulatedTimeStamp(current, ns, false, token);
}

// The two archive forms are separate kinds because they come from different namespaces, though one
// method reads both. The kind also serves as the key for detecting repeated properties.
enum class Property {
    signatureTimeStamp,
    archiveTimeStamp,
    archiveTimeStamp141,
    certificateRefs,
    revocationRefs,
    certificateValues,
    revocationValues,
    counterSignature,
    timeStampValidationData,
    other,
};

// Works in two passes: the properties are read in document order into the parser, then the covered
// entries of the archive tokens are worked out. It keeps a reference to the parser and a pointer
// into its m_xadesNs string, so the parser must outlive the reader and that string must not change
// while it runs.
class UnsignedPropertiesReader {
public:
    UnsignedPropertiesReader(ORVctx *engine, XmlSigParser &parser)
        : engine_(engine), parser_(parser), ns_(parser.m_xadesNs.c_str()) {}

    void read(xmlNodePtr properties) {
        for (xmlNodePtr child = firstChildElement(properties); child; child = nextElement(child)) {
            const Property kind = kindOf(child);
            // A property of unknown name or namespace is skipped without an error or a report
            // entry.
            if (kind == Property::other) continue;
            // Handled before the reporting wrapper, which would otherwise add an entry for a
            // failure inside it.
            if (kind == Property::timeStampValidationData) {
                readTimeStampValidationData(child);
                continue;
            }
            withElementReport(engine_, reinterpret_cast<const char *>(child->name), [&] { readOne(kind, child); });
        }
        // This waits until the loop above has finished because archiveEntries is given the whole
        // list of archive tokens. Calling it while tokens are still being added would show it an
        // incomplete list.
        for (const std::shared_ptr<TimeStampToken> &token : parser_.m_archiveTimestamps) {
            // The list is typed by the base class, and the cast relies on its tokens being
            // XmlArchiveTimeStampToken, as readArchiveTimeStamp creates them. Adding a token of
            // another type would make this undefined behaviour.
            auto *archive = static_cast<XmlArchiveTimeStampToken *>(token.get());
            withElementReport(engine_, xel::ArchiveTimeStamp, [&] {
                archiveEntries(parser_.m_signatureNode, archive->entries, archive, &parser_.m_archiveTimestamps);
            });
        }
    }

private:
    Property kindOf(xmlNodePtr element) const {
        static constexpr struct {
            const char *name;
            Property kind;
        } kRows[] = {
            {xel::SignatureTimeStamp, Property::signatureTimeStamp},
            {xel::ArchiveTimeStamp, Property::archiveTimeStamp},
            {xel::CompleteCertificateRefs, Property::certificateRefs},
            {xel::CompleteRevocationRefs, Property::revocationRefs},
            {xel::CertificateValues, Property::certificateValues},
            {xel::RevocationValues, Property::revocationValues},
            {xel::CounterSignature, Property::counterSignature},
        };
        // The rows are tried in the signature's own XAdES namespace first. An ArchiveTimeStamp in
        // the 1.4.1 namespace therefore matches no row and is picked up below as a kind of its
        // own.
        for (const auto &row : kRows)
            if (isElement(element, row.name, ns_)) return row.kind;
        if (isElement(element, xel::ArchiveTimeStamp, xns::Xades141)) return Property::archiveTimeStamp141;
        if (isElement(element, xel::TimeStampValidationData, xns::Xades141)) return Property::timeStampValidationData;
        return Property::other;
    }

    void readOne(Property kind, xmlNodePtr element) {
        // Timestamps and countersignatures may repeat, whereas the references and values may each
        // appear once.
        const bool onlyOnce = kind == Property::certificateRefs || kind == Property::revocationRefs ||
                              kind == Property::certificateValues || kind == Property::revocationValues;
        // insert returns false in second when the kind is already in the set, so a second
        // CertificateValues is refused before any of it is read. The kind is recorded before
        // reading.
        if (onlyOnce && !seen_.insert(kind).second) malformedProperty();
        // A 1.1.1 signature may carry signature timestamps and countersignatures; the other kinds
        // that reach this point are malformed there rather than skipped.
        if (parser_.m_xades111 && kind != Property::signatureTimeStamp && kind != Property::counterSignature)
            malformedProperty();
        switch (kind) {
        case Property::signatureTimeStamp: return readSignatureTimeStamp(element);
        case Property::archiveTimeStamp: return readArchiveTimeStamp(element, false);
        case Property::archiveTimeStamp141: return readArchiveTimeStamp(element, true);
        case Property::certificateRefs: return readCompleteCertificateRefs(element, parser_.m_certificateRefs);
        case Property::revocationRefs:
            readCompleteRevocationRefs(element, parser_.m_revocationRefs);
            // readCompleteRevocationRefs can return without adding anything when its one child is
            // neither CRLRefs nor OCSPRefs. The empty list is what turns that case into an error.
            if (parser_.m_revocationRefs.items.empty()) malformedProperty();
            return;
        case Property::certificateValues: return readCertificateValues(element, parser_.m_values);
        case Property::revocationValues: return readRevocationValues(element, parser_.m_revocationValues);
        case Property::counterSignature: return readCounterSignature(element);
        // read() filters out the other and timeStampValidationData kinds, so neither gets here. A
        // new kind needs its own case above.
        default: VIDID_ASSERT(0);
        }
    }

    // What signature timestamps cover is fixed before the first is read:
    // the signature value, named by its Id in 1.1.1.
    void readSignatureTimeStamp(xmlNodePtr element) {
        // Built once and kept for the later signature timestamps, so in 1.1.1 each of them is
        // compared with the same list. The covered elements are also added to the parser's
        // m_timestampedNodes.
        if (!expectedBuilt_) {
            if (parser_.m_xades111)
                addSignatureValueEntryWithId(false, parser_.m_ctx, parser_.m_signatureNode, expected_);
            else
                addSignatureValueEntry(parser_.m_signatureNode, expected_);
            for (const CoveredEntry &entry : expected_) parser_.m_timestampedNodes.insert(entry.element);
            expectedBuilt_ = true;
        }
        auto token = std::make_shared<XmlSignatureTimeStampToken>();
        if (parser_.m_xades111)
            readTimeStamp111(element, ns_, expected_, *token);
        else
            readTimeStamp132(element, *token);
        token->element = element;
        // The token joins the list after it has been read completely, so one that throws halfway
        // leaves no partial record behind.
        parser_.m_timestamps.push_back(token);
    }

    void readArchiveTimeStamp(xmlNodePtr element, bool version141) {
        auto token = std::make_shared<XmlArchiveTimeStampToken>();
        token->version141 = version141;
        readTimeStamp132(element, *token);
        token->element = element;
        // This has to follow readTimeStamp132, which fills the token that the imprint algorithm is
        // taken from.
        parser_.addDataDigestAlg(token->imprintAlgorithm);
        parser_.m_archiveTimestamps.push_back(token);
    }

    // A record of its own for the countersignature's ds:Signature, verified later.
    void readCounterSignature(xmlNodePtr element) {
        xmlNodePtr signature = firstChildElement(element);
        if (!signature) malformedProperty();
        // The nested parser gets the same context, root, documents and digest settings as the
        // outer one, but it collects its own results, so nothing from the countersignature mixes
        // with the outer signature's lists.
        auto counterParser = std::make_unique<XmlSigParser>(parser_.m_ctx, parser_.m_root, parser_.m_docs,
                                                            parser_.m_computeDigests, parser_.m_skipDetached);
        counterParser->m_msgInfo = parser_.m_msgInfo;
        auto properties = std::make_unique<SignaturePropertiesXml>(engine_, parser_.m_ctx, nullptr, signature, 0);
        // Ownership is released once the properties object exists. If its construction throws, the
        // unique_ptr still frees the nested parser.
        properties->parser = counterParser.release();
        auto info = std::make_unique<SigInfo>();
        info->properties = std::move(properties);
        parser_.m_counterSigs.push_back(std::move(info));
    }

    // Failures here carry no element report.
    void readTimeStampValidationData(xmlNodePtr element) {
        // The values go to lists apart from those of the signature itself. Repeated children are
        // appended rather than refused, since seen_ is not consulted here, and children of other
        // names are passed over.
        for (xmlNodePtr child = firstChildElement(element); child; child = nextElement(child)) {
            if (isElement(child, xel::CertificateValues, ns_))
                readCertificateValues(child, parser_.m_tsValidationValues);
            else if (isElement(child, xel::RevocationValues, ns_))
                readRevocationValues(child, parser_.m_tsRevocationValues);
        }
    }

    ORVctx *engine_;
    XmlSigParser &parser_;
    const char *ns_;
    std::set<Property> seen_;
    CoveredEntries expected_;
    // Kept apart from expected_ itself, so that the building is not tied to whether the list is
    // empty.
    bool expectedBuilt_ = false;
};

}  // namespace

// Being declared noreturn, it can end a branch of a function that returns a value, as in
// propertyText and kindOf's callers, with no dummy return after it.
void malformedProperty() { throw OrvApiException(EORV_INV_ORV_MSG); }

std::string propertyText(xmlNodePtr element) {
    std::string text;
    if (!elementText(element, text) || text.empty()) malformedProperty();
    return text;
}

void reportPropertyElement(ORVctx *engine, const char *localName) {
    reportVerificationError(engine, std::string(kElementReport) + localName);
}

// The reader is a temporary, so the set of seen kinds and the covered entries start empty on each
// call. The results live on in the parser.
void readUnsignedSignatureProperties(ORVctx *engine, XmlSigParser &parser, xmlNodePtr properties) {
    UnsignedPropertiesReader(engine, parser).read(properties);
}
