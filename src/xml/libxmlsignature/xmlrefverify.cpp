/*
 * Turns a ds:Reference and its ds:Transforms into plain records, then builds the chain of steps
 * whose octets are digested. parseReference and parseTransforms check the markup and report a
 * failure to the engine. For data in the same document, buildSameDocumentChain takes those records
 * with their elements and only assembles the steps. For a separate file, digestDetachedDocument
 * assembles the chain, runs it and feeds the digests. Both builders follow what the last step
 * produces and throw EORV_XML_TRANSFORM_FAILED when the next one cannot take it.
 */
#include "src/xml/libxmlsignature/xmlrefverify.h"

#include <memory>
#include <string>
#include <vector>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsha1transform.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"
#include "src/xml/libxmlsignature/xmlxpathfiltertransform.h"
#include "src/xml/libxmlsignature/xmlxpathtransform.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"
#include "src/xml/libxmlsignature/xmlxslttransform.h"

namespace {

// Polish texts for the verification report, each naming the element concerned; the two that speak
// of an unimplemented function accompany EORV_NOT_IMPL.
constexpr char kTransformsElement[] = "błędny format podpisu XML (element ds:Transforms)";
constexpr char kDigestMethodElement[] = "błędny format podpisu XML (element ds:DigestMethod)";
constexpr char kDigestMethodAlgorithm[] = "błędny format podpisu XML (element ds:DigestMethod atrybut Algorithm)";
constexpr char kDigestMethodUnknown[] =
    "funkcjonalność niezaimplementowana (element ds:DigestMethod atrybut Algorithm)";
constexpr char kDigestValueElement[] = "błędny format podpisu XML (element ds:DigestValue)";
constexpr char kTransformElement[] = "błędny format podpisu XML (element ds:Transform)";
constexpr char kTransformAlgorithm[] = "błędny format podpisu XML (element ds:Transform atrybut Algorithm)";
constexpr char kTransformUnsupported[] =
    "funkcjonalność niezaimplementowana (nieobsługiwana transformacja w elemencie ds:Transform)";

// The expression of the enveloped signature written as an XPath transform.
constexpr char kEnvelopedXPath[] = "not(ancestor-or-self::ds:Signature)";
// XPath Filter 2.0 takes the qualified name through name(): the filter's
// document binds no prefixes of its own.
constexpr char kFilterSignatures[] = "/descendant::ds:Signature";
constexpr char kFilterSignaturesByName[] = "/descendant::*[name()='ds:Signature']";

[[noreturn]] void brokenChain() { throw OrvApiException(EORV_XML_TRANSFORM_FAILED); }

// The four canonicalisation kinds vary in two independent ways, exclusive or inclusive and with or
// without comments; the two helpers below tell them apart.
bool isCanonicalisation(std::int32_t kind) {
    return kind == XMLT_C14N || kind == XMLT_C14N_COMMENTS || kind == XMLT_EXC_C14N || kind == XMLT_EXC_C14N_COMMENTS;
}

bool isExclusive(std::int32_t kind) { return kind == XMLT_EXC_C14N || kind == XMLT_EXC_C14N_COMMENTS; }

bool withComments(std::int32_t kind) { return kind == XMLT_C14N_COMMENTS || kind == XMLT_EXC_C14N_COMMENTS; }

// What the chain under construction produces last.
enum class Output { Nothing, Octets, NodeSet, FilterResult };

// The step of a chain without transforms (canonicalisation without
// comments): the input's subtree, or the whole document without the
// signature.
std::unique_ptr<XmlC14DocTransform> referencedDataC14n(bool wholeDocument, xmlNodePtr signature, bool exclusive,
                                                       const std::vector<std::string> &prefixes) {
    // With the second argument false, the step covers the whole document and `roots` lists the
    // subtrees left out.
    auto step = std::make_unique<XmlC14DocTransform>(false, !wholeDocument, exclusive, false);
    if (wholeDocument) step->roots = {signature};
    step->inclusivePrefixes = prefixes;
    return step;
}

// The element the XPath expression of `transform` is written in: the here()
// node and the source of the expression's namespaces.
xmlNodePtr xpathElement(xmlNodePtr transform) {
    // A transform without a child element stands for itself, and a null transform stays null.
    xmlNodePtr xpath = transform ? firstElement(transform->children) : nullptr;
    return xpath ? xpath : transform;
}

}  // namespace

// Walks the child elements strictly in order: optional Transforms, DigestMethod, DigestValue, then
// nothing more. failVerification must not return, since the lines after each check rely on what it
// tested. `out` is filled along the way, so after a failure it may be partly set.
void parseReference(ORVctx *engine, xmlNodePtr reference, ReferenceElements &out) {
    xmlNodePtr element = firstElement(reference->children);
    if (!element) failVerification(engine, kTransformsElement);
    // When Transforms is absent, out.transforms keeps the value the caller gave it.
    if (isElementExact(element, xel::Transforms, xns::Ds)) {
        out.transforms = element;
        element = firstElement(element->next);
    }
    if (!isElementExact(element, xel::DigestMethod, xns::Ds)) failVerification(engine, kDigestMethodElement);
    // Presence is tested apart from the value because attributeText gives an empty text for both a
    // missing and an empty attribute.
    if (!xmlHasProp(element, xmlChars("Algorithm"))) failVerification(engine, kDigestMethodAlgorithm);
    if (!hashIdFromDigestUri(attributeText(element, "Algorithm"), out.digestId))
        failVerification(engine, kDigestMethodUnknown, EORV_NOT_IMPL);
    xmlNodePtr value = firstElement(element->next);
    if (!isElementExact(value, xel::DigestValue, xns::Ds)) failVerification(engine, kDigestValueElement);
    // firstElement passes over text and comments, so only a further element is refused here.
    if (firstElement(value->next)) failVerification(engine, xverr::OutsideSchema);
    // URI="" is valid and means the whole document; only a missing attribute fails.
    if (!xmlHasProp(reference, xmlChars("URI"))) failVerification(engine, xverr::ReferenceUri);
    out.uri = attributeText(reference, "URI");
    out.type = attributeText(reference, "Type");

    std::string text;
    if (!elementText(value, text)) failVerification(engine, kDigestValueElement);
    XmlB64MemoryTransform decoder(true);
    try {
        decoder.transformData(reinterpret_cast<const std::uint8_t *>(text.c_str()), 0);
    } catch (const OrvApiException &) {
        // The decoder's own error is replaced, so bad Base64 is reported as a malformed
        // DigestValue.
        failVerification(engine, kDigestValueElement);
    }
    // The digest is raw bytes held in a string; the explicit length keeps zero bytes.
    out.digestValue.assign(reinterpret_cast<const char *>(decoder.outputData()),
                           static_cast<std::size_t>(decoder.outputLength()));
}

// Collects into local lists and appends them to `out` and `elements` at the end, so a failure
// leaves both as they were, though *enveloped may already be set. For example, C14N, enveloped,
// exclusive C14N gives one record, the exclusive one, and *enveloped is true.
void parseTransforms(ORVctx *engine, xmlNodePtr transforms, std::vector<TransformDesc> &out, bool *enveloped,
                     std::vector<xmlNodePtr> *elements) {
    std::vector<TransformDesc> read;
    std::vector<xmlNodePtr> readElements;
    xmlNodePtr transform = firstElement(transforms->children);
    if (!transform) failVerification(engine, kTransformElement);
    for (; transform; transform = firstElement(transform->next)) {
        if (!isElementExact(transform, xel::Transform, xns::Ds)) failVerification(engine, kTransformElement);
        if (!xmlHasProp(transform, xmlChars("Algorithm"))) failVerification(engine, kTransformAlgorithm);
        TransformDesc desc;
        if (transformTypeFromUri(attributeText(transform, "Algorithm"), desc.kind) != 0)
            failVerification(engine, kTransformUnsupported, EORV_NOT_IMPL);
        try {
            readTransformParameters(engine, transform, desc);
        } catch (const OrvApiException &e) {
            // Adds the element's text to the report for these two codes, then rethrows the same
            // exception; other codes pass through without a text from here.
            if (e.code == EORV_INV_ORV_MSG) reportVerificationError(engine, kTransformElement);
            if (e.code == EORV_NOT_IMPL) reportVerificationError(engine, kTransformUnsupported);
            throw;
        }
        // The enveloped signature becomes a flag and not a record, and the records read before it
        // are dropped.
        if (desc.kind == XMLT_ENVELOPED) {
            read.clear();
            readElements.clear();
            if (enveloped) *enveloped = true;
            continue;
        }
        // Drops the earlier records, so an XPath or Filter 2.0 record comes first among those
        // read. buildSameDocumentChain needs this, as it accepts either kind only as its first
        // step.
        if (desc.kind == XMLT_XPATH || desc.kind == XMLT_XPATH_FILTER2) {
            read.clear();
            readElements.clear();
        }
        read.push_back(std::move(desc));
        // Kept in step with `read`: elements[i] has to be the element of transforms[i] when the
        // chain is built.
        readElements.push_back(transform);
    }
    out.insert(out.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    if (elements) elements->insert(elements->end(), readElements.begin(), readElements.end());
}

// Each record is checked against `output`, the form the chain ends in so far, and the chain always
// ends in octets. For example, the enveloped XPath expression followed by exclusive C14N gives a
// single canonicalisation step: the first record creates it and the second switches it to
// exclusive. `signature` must not be null, and `elements` may be shorter than `transforms`.
void buildSameDocumentChain(const std::vector<TransformDesc> &transforms, const std::vector<xmlNodePtr> &elements,
                            bool wholeDocument, xmlNodePtr signature, xmlNodePtr root, XmlTransforms &chain) {
    xmlDocPtr document = signature->doc;
    if (transforms.empty()) {
        appendTransform(chain, referencedDataC14n(wholeDocument, signature, false, {}));
        return;
    }
    Output output = Output::Nothing;
    // The step that stands for the enveloped XPath expression: the document
    // without its signatures, canonicalised by the method that follows it.
    XmlC14DocTransform *enveloped = nullptr;
    // Tells octets made by canonicalisation from decoded Base64: another canonicalisation is
    // accepted after the former and refused after the latter.
    bool lastIsC14n = false;
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        const TransformDesc &desc = transforms[i];
        const bool first = output == Output::Nothing;
        const xmlNodePtr element = i < elements.size() ? elements[i] : nullptr;
        switch (desc.kind) {
        // As the first transform it needs an extra step that turns the node's content into memory.
        // After a node set or filter result the chain is broken; octets go straight to the
        // decoder.
        case XMLT_BASE64:
            if (first)
                appendTransform(chain, std::make_unique<XmlNodeContToMemTransform>());
            else if (output != Output::Octets)
                brokenChain();
            appendTransform(chain, std::make_unique<XmlB64MemoryTransform>(true));
            output = Output::Octets;
            lastIsC14n = false;
            enveloped = nullptr;
            break;
        case XMLT_XPATH:
            if (!first) brokenChain();
            // The text must match exactly. XmlRef::addTransform writes the same expression from
            // XML_ENVELOPED_XPATH, so the two constants have to stay equal; another spelling takes
            // the general XPath branch.
            if (desc.text == kEnvelopedXPath) {
                std::vector<xmlNodePtr> signatures;
                if (const int rc = findNodesByXPointer(root, XML_NESTED_SIGNATURES_XPOINTER, signatures))
                    throw OrvApiException(rc);
                // Starts as inclusive canonicalisation without comments, which stands if no method
                // follows.
                enveloped = appendTransform(chain, std::make_unique<XmlC14DocTransform>(false, false, false, false));
                // The XPointer finds signatures that have a parent element. When there is none, as
                // with a lone ds:Signature at the root, the signature being verified is left out
                // instead.
                enveloped->roots = signatures.empty() ? std::vector<xmlNodePtr>{signature} : signatures;
                output = Output::Octets;
                lastIsC14n = true;
            } else {
                auto step = std::make_unique<XmlXPathTransform>(xpathElement(element), desc.text);
                // Lets the expression use ds: even where its element does not declare that prefix.
                step->addNamespace(xpfx::Ds, xns::Ds);
                appendTransform(chain, std::move(step));
                output = Output::NodeSet;
                lastIsC14n = false;
            }
            break;
        case XMLT_XPATH_FILTER2: {
            if (!first) brokenChain();
            std::string expression = desc.text;
            // Only this exact text is replaced; other expressions go to the filter unchanged.
            if (expression == kFilterSignatures) expression = kFilterSignaturesByName;
            appendTransform(chain, std::make_unique<XmlXPathFilterTransform>(xpathElement(element), expression));
            output = Output::FilterResult;
            lastIsC14n = false;
            break;
        }
        case XMLT_C14N:
        case XMLT_C14N_COMMENTS:
        case XMLT_EXC_C14N:
        case XMLT_EXC_C14N_COMMENTS: {
            // The kinds with comments build the same steps as the plain ones: each canonicaliser
            // in this chain is created with comments off.
            const bool exclusive = isExclusive(desc.kind);
            const std::vector<std::string> prefixes = exclusive ? desc.prefixes : std::vector<std::string>{};
            // As the first transform it takes the place of the default canonicalisation that an
            // empty list would get.
            if (first) {
                appendTransform(chain, referencedDataC14n(wholeDocument, signature, exclusive, prefixes));
            } else if (output == Output::FilterResult) {
                appendTransform(chain, std::make_unique<XmlC14DocTransform>(false, true, exclusive, false))
                    ->inclusivePrefixes = prefixes;
            } else if (output == Output::NodeSet) {
                appendTransform(chain, std::make_unique<XmlC14NodeSetTransform>(document, false, exclusive))
                    ->inclusivePrefixes = prefixes;
            } else if (!lastIsC14n) {
                // Octets from the Base64 decoder are not canonicalised.
                brokenChain();
            } else if (enveloped) {
                // The enveloped expression selects a node set; its method is this one.
                enveloped->exclusive = exclusive;
                enveloped->inclusivePrefixes = prefixes;
                // Only the first method after the expression sets the step. A canonicalisation
                // that follows another adds no step: C14N followed by exclusive C14N stays
                // inclusive.
                enveloped = nullptr;
            }
            output = Output::Octets;
            lastIsC14n = true;
            break;
        }
        default:
            // Kinds without a case above, a stylesheet among them, cannot be part of a
            // same-document chain.
            brokenChain();
        }
    }
    // A digest needs octets, so a chain that ends in nodes gets inclusive canonicalisation without
    // comments as its last step.
    if (output == Output::NodeSet)
        appendTransform(chain, std::make_unique<XmlC14NodeSetTransform>(document, false, false));
    else if (output == Output::FilterResult)
        appendTransform(chain, std::make_unique<XmlC14DocTransform>(false, true, false, false));
    else if (output != Output::Octets)
        brokenChain();
}

// Expects an empty chain, because chain.IsEmpty() is how it recognises the first step. A file can
// be hashed as it is, canonicalised, or run through a stylesheet whose result is then
// canonicalised.
void digestDetachedDocument(ORVctx *engine, OVxmlDoc *document, MessageDigestCtxList &referenceDigest,
                            MessageDigestCtxList &dataDigests, const std::vector<TransformDesc> &transforms,
                            XmlTransforms &chain) {
    bool stylesheetLast = false;
    try {
        for (const TransformDesc &desc : transforms) {
            const bool first = chain.IsEmpty();
            if (desc.kind == XMLT_XSLT) {
                // A stylesheet is accepted only as the first step and only when its document is
                // present in the record.
                if (!first || !desc.stylesheet) brokenChain();
                appendTransform(chain, std::make_unique<XmlXsltFileTransform>(desc.stylesheet));
                stylesheetLast = true;
            } else if (isCanonicalisation(desc.kind)) {
                // The first canonicalisation reads the file, while one after a stylesheet works on
                // the result document. A second one in a row is refused, unlike in
                // buildSameDocumentChain.
                if (first)
                    appendTransform(chain, std::make_unique<XmlC14FileTransform>(withComments(desc.kind),
                                                                                 isExclusive(desc.kind)));
                else if (stylesheetLast)
                    appendTransform(chain, std::make_unique<XmlC14DocTransform>(withComments(desc.kind), true,
                                                                       isExclusive(desc.kind), false));
                else
                    brokenChain();
                stylesheetLast = false;
            }
        }
        // A stylesheet's result document is no octets to digest.
        if (stylesheetLast) brokenChain();
        // Without steps the hashing transform feeds both digest sets itself, so this path returns
        // before the update below, which would otherwise follow it.
        if (chain.IsEmpty()) {
            appendTransform(chain, std::make_unique<XmlHashFileTransform>(0, &referenceDigest, &dataDigests));
            chain.runOnFile(document);
            return;
        }
        chain.runOnFile(document);
    } catch (...) {
        // Covers both building and running the chain; the rethrow keeps the original error code.
        reportVerificationError(engine, xverr::ReferencedTransformFailed);
        throw;
    }
    const std::int32_t length = chain.resultLength();
    // An empty result adds nothing to the digests; a positive length converts to unsigned without
    // loss.
    if (length > 0) referenceDigest.updateAlongside(dataDigests, chain.resultData(), static_cast<unsigned int>(length));
}
