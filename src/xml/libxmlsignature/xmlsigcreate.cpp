// Creation of a new ds:Signature: the references with their transforms and
// digests, the enveloping objects, and the order of the signed properties,
// KeyInfo, SignedInfo and SignatureValue.

#include <libxml/tree.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "libutils/src/strutil.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsha1transform.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlxpathtransform.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"
#include "src/xml/libxmlsignature/xmlxslttransform.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlsignature";

constexpr char kDigestError[] = "Błąd liczenia skrótu: ";
constexpr char kReadError[] = "błąd odczytu pliku wejściowego";
constexpr char kTransformError[] = "błąd wykonania transformacji";
constexpr char kNoDocument[] = "dokument (lub skrót) nie został wskazany";
constexpr char kUnknownDigest[] = "funkcjonalność niezaimplementowana (nieznany algorytm skrótu)";

constexpr std::int32_t kReadBlock = 0x4000;




// The report entry holds "Błąd liczenia skrótu: " and `text` as two texts.
[[noreturn]] void fail(ORVctx *engine, int code, const char *text) {
    engine->report.entry(ReportEntryTag::error()) << kDigestError << text;
    throw OrvApiException(code);
}

// The report entry holds one text, "Błąd liczenia skrótu: " + `text`.
[[noreturn]] void failWhole(ORVctx *engine, int code, const char *text) {
    engine->report.entry(ReportEntryTag::error()) << std::string(kDigestError) + text;
    throw OrvApiException(code);
}

// Turns the numeric hash id into the algorithm URI for ds:DigestMethod. An id that
// digestUriFromHashId does not know ends the reference with an error entry and EORV_NOT_IMPL, so
// callers get a usable URI or an exception.
std::string digestUri(ORVctx *engine, int hashId) {
    std::string uri;
    if (!digestUriFromHashId(hashId, &uri))
        fail(engine, EORV_NOT_IMPL, kUnknownDigest);
    return uri;
}

// Makes sure the document has a parsed tree before its root is used. A null document gives
// EORV_INV_WRK_MODE, a failed parse gives the code of ensureParsed; wholeText changes only whether
// the report entry holds one text or two.
void parseDocument(ORVctx *engine, OVxmlDoc *document, bool wholeText = false) {
    if (!document)
        failWhole(engine, EORV_INV_WRK_MODE, kNoDocument);
    const int rc = document->ensureParsed(engine);
    if (rc && wholeText)
        failWhole(engine, rc, kReadError);
    if (rc)
        fail(engine, rc, kReadError);
}

// The bytes of a non-XML document: in memory as they are, else read in blocks.
void documentBytes(ORVctx *engine, OVxmlDoc &document, MemFile &copy, const std::uint8_t *&data,
                   std::int32_t &length) {
    if (!document.file)
        failWhole(engine, EORV_INV_WRK_MODE, kNoDocument);
    auto *memory = dynamic_cast<MemFile *>(document.file);
    // Both tests must hold before the buffer is used in place. The data then points into the
    // document's own memory, while on the path below it points into `copy`, so the caller has to
    // keep both alive for as long as it uses the bytes.
    if (document.inMemory && memory) {
        length = memory->GetSize();
        data = length > 0 ? memory->GetPointer(0) : nullptr;
        return;
    }
    const std::int32_t size = document.file->GetSize();
    if (size < 0)
        throw OrvApiException(EORV_MEM);
    if (document.file->Seek(0) != 0)
        failWhole(engine, EORV_RD_INFILE, kReadError);
    // The size is only a hint for the allocation, raised to 1 for an empty file. The length handed
    // back comes from what the loop really wrote.
    copy.Reserve(size > 0 ? size : 1);
    std::vector<std::uint8_t> block(kReadBlock);
    // Reads until a call delivers no bytes. With full blocks of 16384, a file of 40000 bytes
    // arrives as 16384, 16384 and 7232, and a fourth read with got = 0 ends the loop. A status of
    // -1 is a read error and stops the creation.
    for (;;) {
        std::int32_t got = 0;
        const std::int16_t status = document.file->Read(kReadBlock, block.data(), &got);
        if (status == -1)
            failWhole(engine, EORV_RD_INFILE, kReadError);
        VIDID_UNIT_ASSERT(status == 0);
        if (got <= 0)
            break;
        if (copy.Write(got, block.data()) != 0)
            throw OrvApiException(EORV_MEM);
    }
    length = copy.GetSize();
    // An empty document yields null and length 0, so the caller has to test the length before it
    // touches the pointer.
    data = length > 0 ? copy.GetPointer(0) : nullptr;
}

// Adds the ds:Object that will enclose a document and rewrites `uri` to point to it. The Id is
// document.extra when set, else a new one with the prefix Obj_; an extra of "Data1" gives
// Id="Data1" and the URI "#Data1".
xmlNodePtr newObject(OVxmlCtx *ctx, xmlNodePtr signature, OVxmlDoc &document, std::string &uri) {
    std::string objectId = document.extra;
    if (objectId.empty())
        ctx->newId("Obj_", objectId);
    uri = "#" + objectId;
    xmlNodePtr object = createChild(signature, xel::Object, xpfx::Ds);
    setAttribute(object, "Id", objectId);
    return object;
}

// The ds:Transform element of `algorithm` under `transforms`.
xmlNodePtr writeTransform(xmlNodePtr transforms, const char *algorithm) {
    xmlNodePtr transform = createChild(transforms, xel::Transform, xpfx::Ds);
    setAttribute(transform, "Algorithm", algorithm);
    return transform;
}

void writeInclusiveNamespaces(xmlNodePtr transform, const std::vector<std::string> &prefixes) {
    std::string list;
    // A space follows each prefix and the last one is trimmed off: "ds" and "xs" become "ds xs "
    // and then "ds xs". Without prefixes the element is still written, with an empty PrefixList.
    for (const std::string &prefix : prefixes)
        list += prefix + " ";
    trimString(list);
    xmlNodePtr inclusive = createChild(transform, xel::InclusiveNamespaces, xpfx::Ec);
    setAttribute(inclusive, "PrefixList", list);
}

void writeXPath(xmlNodePtr transform, const std::string &expression) {
    addText(createChild(transform, xel::XPath, xpfx::Ds), expression);
}

// Canonicalisation without comments of the target: the whole document
// outside `excluded` when the target is the document's root element (so that
// what lies around the root is covered as a verifier sees it), else the
// target's subtree.
std::unique_ptr<XmlC14DocTransform> targetC14n(xmlNodePtr target, const std::vector<xmlNodePtr> &excluded,
                                               bool exclusive, const std::vector<std::string> &prefixes) {
    // Exclusion works only from the document's root element. If the target is a deeper element, or
    // nothing is to be excluded, `excluded` is ignored and the step takes the target's subtree.
    const bool wholeDocument = !excluded.empty() && target == xmlDocGetRootElement(target->doc);
    auto step = std::make_unique<XmlC14DocTransform>(false, !wholeDocument, exclusive, false);
    if (wholeDocument)
        step->roots = excluded;
    step->inclusivePrefixes = prefixes;
    return step;
}

// A failure writes its entry (two texts when `twoTexts`) and is passed on.
void runChain(ORVctx *engine, XmlTransforms &chain, xmlNodePtr node, OVxmlDoc *document, bool twoTexts) {
    try {
        // A document selects the run that reads from its file, as detached references need;
        // otherwise the chain starts from a node in a tree.
        if (document)
            chain.runOnFile(document);
        else
            chain.run(node);
    } catch (...) {
        if (twoTexts)
            engine->report.entry(ReportEntryTag::error()) << kDigestError << kTransformError;
        else
            engine->report.entry(ReportEntryTag::error()) << std::string(kDigestError) + kTransformError;
        // The same exception goes on, so its result code still reaches create; the entry above
        // adds only the text.
        throw;
    }
}

// Copies the result by its length, without relying on a terminator, so the string stays valid
// after the chain is destroyed.
std::string chainOutput(const XmlTransforms &chain) {
    return std::string(reinterpret_cast<const char *>(chain.resultData()),
                       static_cast<std::size_t>(chain.resultLength()));
}

// Ends a chain with the hash and then its Base64 form, which is the text of ds:DigestValue. Both
// steps work in memory on what the step before them produced, so the chain must already hold a
// step that delivers bytes.
void appendDigestSteps(XmlTransforms &chain, int hashId) {
    appendTransform(chain, std::make_unique<XmlHashMemoryTransform>(hashId));
    appendTransform(chain, std::make_unique<XmlB64MemoryTransform>(false));
}

// What the last step of a chain under construction produced; Enveloped: the
// document without its signatures, canonicalised by the method that follows.
enum class ChainState { Empty, NodeSet, Enveloped, Node, Canonical };

// The transforms of a same-document reference: the chain and the
// ds:Transform elements. The chain follows what a verifier computes from
// the written transforms: a same-document node set carries no comments, an
// XPath transform starts the chain anew, a canonicalisation after a node set
// (the enveloped-signature XPath's too) canonicalises that node set by its
// method, and one after another canonicalisation adds nothing.
void sameDocumentTransforms(const XmlRef &ref, bool enveloped, xmlNodePtr target, xmlNodePtr signature,
                            xmlNodePtr transforms, XmlTransforms &chain) {
    VIDID_UNIT_ASSERT_TEXT(target != nullptr, "idNode != NULL");
    const std::vector<xmlNodePtr> ownSignature{signature};
    ChainState state = ChainState::Empty;
    // Points to a step that the chain owns. It is used only in the state Enveloped, which is set
    // right after the pointer; a later XPath transform deletes the step but also changes the
    // state, so the old pointer is not followed.
    XmlC14DocTransform *envelopedStep = nullptr;
    for (const TransformDesc &desc : ref.transforms) {
        switch (desc.kind) {
        case XMLT_C14N:
        case XMLT_C14N_COMMENTS:
        case XMLT_EXC_C14N:
        case XMLT_EXC_C14N_COMMENTS: {
            const bool exclusive = desc.kind == XMLT_EXC_C14N || desc.kind == XMLT_EXC_C14N_COMMENTS;
            // The URI is written as requested, with or without comments, but the chain steps built
            // below leave comments out in both cases.
            const char *uri = desc.kind == XMLT_C14N            ? xuri::C14n
                              : desc.kind == XMLT_C14N_COMMENTS ? xuri::C14nWithComments
                              : desc.kind == XMLT_EXC_C14N      ? xuri::ExcC14n
                                                                : xuri::ExcC14nWithComments;
            xmlNodePtr transform = writeTransform(transforms, uri);
            if (exclusive)
                writeInclusiveNamespaces(transform, desc.prefixes);
            // What is added depends on the step before. At the start the target itself is
            // canonicalised, after an XPath its node set is, and after the enveloped transform the
            // existing step is adjusted. In the state Canonical the ds:Transform is written and
            // the chain stays as it is.
            if (state == ChainState::Empty) {
                appendTransform(chain,
                                targetC14n(target, enveloped ? ownSignature : std::vector<xmlNodePtr>{}, exclusive,
                                           exclusive ? desc.prefixes : std::vector<std::string>{}));
            } else if (state == ChainState::NodeSet) {
                auto *step =
                    appendTransform(chain, std::make_unique<XmlC14NodeSetTransform>(target->doc, false, exclusive));
                if (exclusive)
                    step->inclusivePrefixes = desc.prefixes;
            } else if (state == ChainState::Enveloped) {
                // The enveloped step already canonicalises, so the method is set on it instead of
                // appending a second step. Enveloped followed by exclusive canonicalisation with
                // the prefix "xs" thus stays one step, now exclusive with that prefix.
                envelopedStep->exclusive = exclusive;
                envelopedStep->inclusivePrefixes = exclusive ? desc.prefixes : std::vector<std::string>{};
            }
            state = ChainState::Canonical;
            break;
        }
        case XMLT_XPATH: {
            writeXPath(writeTransform(transforms, xuri::XPath), desc.text);
            // Only the computation restarts; the ds:Transform elements already written remain.
            // Canonicalisation followed by XPath leaves two elements in the document but a single
            // XPath step in the chain.
            chain.DeleteAll();
            // Binds the ds prefix for the evaluation, so that the expression can name signature
            // elements.
            appendTransform(chain, std::make_unique<XmlXPathTransform>(target, desc.text))
                ->addNamespace(xpfx::Ds, xns::Ds);
            state = ChainState::NodeSet;
            break;
        }
        case XML_ENVELOPED_TRANSFORM: {
            writeXPath(writeTransform(transforms, xuri::XPath), desc.text);
            chain.DeleteAll();
            std::vector<xmlNodePtr> signatures;
            // Looks for signatures in the whole document of the target, starting at its root.
            // Those found become the excluded roots; when there are none, the signature being
            // built is the one handed over for exclusion.
            const int rc =
                findNodesByXPointer(xmlDocGetRootElement(target->doc), XML_NESTED_SIGNATURES_XPOINTER, signatures);
            if (rc)
                throw OrvApiException(rc);
            if (signatures.empty()) {
                envelopedStep = appendTransform(chain, targetC14n(target, ownSignature, false, {}));
            } else {
                envelopedStep =
                    appendTransform(chain, std::make_unique<XmlC14DocTransform>(false, false, false, false));
                envelopedStep->roots = signatures;
            }
            state = ChainState::Enveloped;
            break;
        }
        default:
            throw OrvApiException(EORV_NOT_IMPL);
        }
    }
    // A node set cannot be hashed, so a list that ends in an XPath gets inclusive canonicalisation
    // without comments. XPath alone becomes XPath plus this step; XPath followed by
    // canonicalisation is already in the state Canonical and gets nothing more.
    if (state == ChainState::NodeSet)
        appendTransform(chain, std::make_unique<XmlC14NodeSetTransform>(target->doc, false, false));
}

// The transforms of a detached reference; false when none was written.
bool detachedTransforms(ORVctx *engine, const XmlRef &ref, xmlNodePtr transforms, XmlTransforms &chain) {
    ChainState state = ChainState::Empty;
    for (const TransformDesc &desc : ref.transforms) {
        switch (desc.kind) {
        case XMLT_XSLT: {
            // A stylesheet is accepted only as the first effective transform. After another
            // stylesheet or a canonicalisation the reference is refused with
            // EORV_XML_TRANSFORM_FAILED.
            if (state != ChainState::Empty)
                throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
            xsltStylesheetPtr stylesheet = findStylesheet(engine, desc.text);
            if (!stylesheet)
                throw OrvApiException(EORV_INV_ORV_MSG);
            appendTransform(chain, std::make_unique<XmlXsltFileTransform>(stylesheet));
            // The transform carries a small stylesheet that includes the real one by href. That
            // href is the same text by which the stylesheet was found for the chain, so the
            // written transform names what was applied.
            xmlNodePtr sheet = createChild(writeTransform(transforms, xuri::Xslt), xel::stylesheet, xpfx::Xsl);
            setAttribute(sheet, "version", "1.0");
            setAttribute(createChild(sheet, xel::include, xpfx::Xsl), "href", desc.text);
            state = ChainState::Node;
            break;
        }
        case XMLT_C14N:
        case XMLT_C14N_COMMENTS: {
            const bool withComments = desc.kind == XMLT_C14N_COMMENTS;
            // As the first step, canonicalisation reads the document's file; after a stylesheet it
            // takes the result tree. A second canonicalisation is refused here, whereas in a
            // same-document reference it just adds no step. Comments are kept if the method asks
            // for them.
            if (state == ChainState::Empty)
                appendTransform(chain, std::make_unique<XmlC14FileTransform>(withComments, false));
            else if (state == ChainState::Node)
                appendTransform(chain, std::make_unique<XmlC14DocTransform>(withComments, true, false, false));
            else
                throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
            writeTransform(transforms, withComments ? xuri::C14nWithComments : xuri::C14n);
            state = ChainState::Canonical;
            break;
        }
        // Other kinds write no element and leave the state alone. A list made up of such kinds
        // returns false, and the caller then removes the empty ds:Transforms.
        default:
            break;
        }
    }
    // A stylesheet's result document has to be canonicalised to be digested.
    if (state == ChainState::Node)
        throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    return state != ChainState::Empty;
}

// Completes a ds:Reference with its Id, URI, digest method and value. Call it once ds:Transforms
// is in place, because the signature schema wants Transforms, DigestMethod and DigestValue in this
// order.
void writeDigest(OVxmlCtx *ctx, XmlRef &ref, xmlNodePtr reference, const std::string &uri,
                 const std::string &method, const std::string &value) {
    std::string id;
    ctx->newId("Ref_", id);
    setAttribute(reference, "Id", id);
    setAttribute(reference, "URI", uri);
    setAttribute(createChild(reference, xel::DigestMethod, xpfx::Ds), "Algorithm", method);
    addText(createChild(reference, xel::DigestValue, xpfx::Ds), value);
    // Keeps the new Id with the data object's format. build calls addSignedDataObjectProperties
    // after the references are written, when these Ids exist.
    ref.getDataObjectFormat()->referenceId = id;
}
}  // namespace

xmlNodePtr XmlSigCreator::referenceTarget(ORVctx *engine, XmlRef &ref, xmlNodePtr signature,
                                          const std::string &id) {
    // The signed properties and the KeyInfo travel with the signature, which
    // may have left its template document already.
    if (ref.document && (ref.document == m_signatureDoc.get() || ref.document == m_propertiesDoc.get()))
        return resolveIdReference(signature, id);
    // A null document passes the comparison above and is refused here with EORV_INV_WRK_MODE.
    parseDocument(engine, ref.document);
    return resolveIdReference(ref.document->parsed.root, id);
}

void XmlSigCreator::addReferences(ORVctx *engine, xmlNodePtr signature, int hashId, OVxmlRefs &refs) {
    for (ListPosition pos = refs.GetHeadPosition(); pos;)
        addOneReference(engine, signature, hashId, *refs.GetNext(pos));
}

// Works in two stages. Type and URI first decide what is signed: a new ds:Object, an element found
// by Id, a whole document, or a detached file. Then a transform chain digests it while the
// matching ds:Transform elements are written, and writeDigest records the result.
void XmlSigCreator::addOneReference(ORVctx *engine, xmlNodePtr signature, int hashId, XmlRef &ref) {
    std::string uri = ref.uri;
    // ds:SignedInfo has to be the first element of the signature; the new reference is added to
    // it.
    xmlNodePtr signedInfo = firstElement(signature->children);
    VIDID_UNIT_ASSERT(signedInfo != nullptr);
    xmlNodePtr reference = createChild(signedInfo, xel::Reference, xpfx::Ds);
    xmlNodePtr target = nullptr;
    bool enveloped = ref.enveloped;
    bool detached = false;

    if (!ref.typeUri.empty()) {
        if (ref.typeUri == xuri::TypeObject) {
            if (!ref.document)
                failWhole(engine, EORV_INV_WRK_MODE, kNoDocument);
            // Binary content is embedded as Base64 text in a ds:Object. The target is that
            // element, so the digest covers the canonicalised ds:Object and not the raw bytes. An
            // empty document leaves the element without text.
            if (ref.document->kind == XDOC_BINARY) {
                target = newObject(m_ctx, signature, *ref.document, uri);
                MemFile copy;
                const std::uint8_t *data = nullptr;
                std::int32_t length = 0;
                documentBytes(engine, *ref.document, copy, data, length);
                setAttribute(target, xel::Encoding, xuri::Base64);
                if (length > 0)
                    addText(target, xmlBase64Encode(data, static_cast<std::size_t>(length)));
            } else if (!uri.empty()) {
                if (uri[0] != '#')
                    failWhole(engine, EORV_INV_WRK_MODE,
                              "URI powinno wskazywać na element wewnątrz podpisywanego dokumentu XML");
                target = referenceTarget(engine, ref, signature, uri.substr(1));
            } else {
                parseDocument(engine, ref.document, true);
                target = newObject(m_ctx, signature, *ref.document, uri);
                setAttribute(target, xel::MimeType, "text/xml");
                // The 1 asks for a deep copy, made for the signature's document, so the source
                // tree stays intact. Until xmlAddChild succeeds the copy belongs to no tree and
                // has to be freed here; xmlFreeNode accepts null.
                xmlNodePtr copy = xmlDocCopyNode(ref.document->parsed.root, signature->doc, 1);
                if (!copy || !xmlAddChild(target, copy)) {
                    xmlFreeNode(copy);
                    throw OrvApiException(EORV_MEM);
                }
            }
        } else if (ref.typeUri == xuri::TypeSignedProperties || ref.typeUri == xuri::TypeCountersignedSignature) {
            // substr(1) on an empty string would throw std::out_of_range, so an empty URI is
            // passed on as it is. Otherwise the leading character is dropped and "#abc" is looked
            // up as "abc".
            target = referenceTarget(engine, ref, signature, uri.empty() ? uri : uri.substr(1));
            setAttribute(reference, "Type", ref.typeUri);
        } else {
            fail(engine, EORV_NOT_IMPL, "funkcjonalność niezaimplementowana (tworzenie elementu ds:Manifest)");
        }
    } else if (!uri.empty() && uri[0] == '#') {
        target = referenceTarget(engine, ref, signature, uri.substr(1));
    } else if (!uri.empty()) {
        detached = true;
    } else {
        // An empty URI without a type means the whole document. It is always treated as enveloped,
        // so that the signature stays out of its own digest.
        parseDocument(engine, ref.document);
        target = ref.document->parsed.root;
        enveloped = true;
    }

    // Looked up before anything is hashed, so an unknown hashId ends the reference here, even one
    // whose digest was supplied.
    const std::string method = digestUri(engine, hashId);

    if (detached) {
        // A supplied digest is written unchanged under its own algorithm, not under hashId. No
        // document is needed, and no transforms are written.
        if (ref.digestSupplied) {
            writeDigest(m_ctx, ref, reference, uri, digestUri(engine, ref.digestAlgorithm), ref.digestValue);
            return;
        }
        if (!ref.document || !ref.document->file)
            failWhole(engine, EORV_INV_WRK_MODE, kNoDocument);
        XmlTransforms chain;
        bool withTransforms = false;
        if (!ref.transforms.empty()) {
            xmlNodePtr transforms = createChild(reference, xel::Transforms, xpfx::Ds);
            withTransforms = detachedTransforms(engine, ref, transforms, chain);
            if (!withTransforms) {
                // The element was created before it was known whether a transform would be
                // written. xmlFreeNode does not detach a node from its parent, so the unlink has
                // to come first.
                xmlUnlinkNode(transforms);
                xmlFreeNode(transforms);
            }
        }
        // With transforms the hash takes the output of the last step from memory; without them it
        // reads the file directly.
        if (withTransforms) {
            appendDigestSteps(chain, hashId);
        } else {
            appendTransform(chain, std::make_unique<XmlHashFileTransform>(hashId));
            appendTransform(chain, std::make_unique<XmlB64MemoryTransform>(false));
        }
        runChain(engine, chain, nullptr, ref.document, withTransforms);
        writeDigest(m_ctx, ref, reference, uri, method, chainOutput(chain));
        return;
    }

    VIDID_UNIT_ASSERT_TEXT(target != nullptr, "idNode != NULL");
    xmlNodePtr transforms = createChild(reference, xel::Transforms, xpfx::Ds);
    XmlTransforms chain;
    // Without requested transforms, both cases canonicalise inclusively and without comments. The
    // enveloped case names only the enveloped-signature transform, since XML Signature applies
    // this canonicalisation by default when a node set has to become bytes.
    if (ref.transforms.empty()) {
        if (enveloped) {
            appendTransform(chain, targetC14n(target, {signature}, false, {}));
            writeTransform(transforms, xuri::EnvelopedSignature);
        } else {
            appendTransform(chain, targetC14n(target, {}, false, {}));
            writeTransform(transforms, xuri::C14n);
        }
    } else {
        sameDocumentTransforms(ref, enveloped, target, signature, transforms, chain);
    }
    appendDigestSteps(chain, hashId);
    runChain(engine, chain, target, nullptr, false);
    writeDigest(m_ctx, ref, reference, uri, method, chainOutput(chain));
}

int XmlSigCreator::create(ORVctx *engine, xmlNodePtr *rootNode, xmlNodePtr parentNode, int signatureType, int asic,
                          int keyInfoFlags, bool timestamp) {
    // The helpers report failure by exceptions, and here they become result codes: the code
    // carried by OrvApiException, EORV_MEM for a failed allocation, EORV_INTERNAL_ERROR for the
    // rest.
    try {
        return build(engine, rootNode, parentNode, signatureType, asic, keyInfoFlags, timestamp);
    } catch (const OrvApiException &e) {
        return e.code;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    } catch (...) {
        return EORV_INTERNAL_ERROR;
    }
}

int XmlSigCreator::build(ORVctx *engine, xmlNodePtr *rootNode, xmlNodePtr parentNode, int signatureType, int asic,
                         int keyInfoFlags, bool timestamp) {
    if (!engine || !rootNode)
        return EORV_API_INV_PAR;
    if (!engine->keyManager.hasSigningCertificate())
        return EORV_SKEYS_NOT_PRES;
    if (m_refs.IsEmpty())
        return EORV_INV_WRK_MODE;

    // The context may still point into the documents of an earlier signature.
    if (m_signatureDoc)
        m_earlierSignatureDocs.push_back(std::move(m_signatureDoc));
    // Moving leaves the member null, so referenceTarget cannot take the properties of an earlier
    // signature for those of this one.
    if (m_propertiesDoc)
        m_earlierSignatureDocs.push_back(std::move(m_propertiesDoc));
    m_signatureDoc = std::make_unique<OVxmlDoc>(XDOC_XML);
    const char *markup = asic ? xtpl::AsicSignature : xtpl::Signature;
    const int rc = parseXmlMemory(m_signatureDoc->parsed, markup, std::strlen(markup));
    if (rc)
        return rc;
    xmlNodePtr root = m_signatureDoc->parsed.root;
    xmlNodePtr signature = asic ? findDescendant(root, xel::Signature) : root;
    if (!signature)
        return EORV_INV_ORV_MSG;
    // The caller's root is kept only when both a root and a parent are given, that is, when the
    // signature joins an existing tree. Otherwise the signature element becomes the root, also
    // when the template wraps it in a container.
    if (!*rootNode || !parentNode)
        *rootNode = signature;

    const int hashId = engine->cfgManager.getHashAlgo(false, true, false);
    m_ctx->newId("Sgn_", m_signatureId);
    setAttribute(signature, "Id", m_signatureId);
    // Type 1 writes signed properties and type 2 sets a flag for buildKeyInfo. Each of the two
    // later gets one additional reference; other types get neither.
    if (signatureType == 1)
        writeSignedProperties(engine, signature, hashId);
    else if (signatureType == 2)
        keyInfoFlags |= 4;
    buildKeyInfo(engine, signature, keyInfoFlags);
    // The caller's references are digested while the signature is still in its template document,
    // before it is added under parentNode.
    addReferences(engine, signature, hashId, m_refs);
    if (signatureType == 1)
        addSignedDataObjectProperties(engine);

    // Remembered before the unlink, which clears signature->parent; the failure path below needs
    // it to put the signature back.
    xmlNodePtr container = signature->parent;
    if (parentNode) {
        xmlUnlinkNode(signature);
        if (!xmlAddChild(parentNode, signature)) {
            // The signature is about to be freed and belongs to no tree, so the caller must not be
            // left with a pointer to it.
            if (*rootNode == signature)
                *rootNode = nullptr;
            xmlFreeNode(signature);
            return EORV_MEM;
        }
    }
    try {
        // This reference waits until the signature is in its final place. Inclusive
        // canonicalisation also takes in the namespaces declared by ancestors, so a digest made in
        // the template could differ from the one computed in the finished document.
        if (signatureType == 1 || signatureType == 2) {
            auto ref = signatureType == 1 ? std::make_unique<XmlRef>(m_propertiesDoc.get(),
                                                                     ("#" + m_signedPropertiesId).c_str(), false,
                                                                     xuri::TypeSignedProperties)
                                          : std::make_unique<XmlRef>(m_signatureDoc.get(),
                                                                     ("#" + m_keyInfoId).c_str(), false, nullptr);
            OVxmlRefs last(true);
            last.AddTail(ref.get());
            // Ownership is given up only after AddTail has returned; if it throws, the unique_ptr
            // still frees the reference.
            ref.release();
            addReferences(engine, signature, hashId, last);
        }
        // Signing follows the last reference, because a later change to ds:SignedInfo would
        // invalidate the signature value. The timestamp comes after that, as it needs the finished
        // value, and is made only for types 1 and 2.
        signSignedInfo(engine, signature, hashId);
        if ((signatureType == 1 || signatureType == 2) && timestamp)
            addTimeStamp(engine, nullptr, m_ctx, signature, hashId, XTS_SIGNATURE, nullptr);
    } catch (...) {
        // A signature that failed does not stay in the caller's document;
        // what it took from there (names of its dictionary) becomes its own.
        if (parentNode && signature->parent == parentNode) adoptIntoParent(signature, container);
        throw;
    }
    return 0;
}

int OVxmlCtx::createSignature(ORVctx *engine, bool timestamp) {
    if (!m_creator)
        return EORV_API_INV_PAR;
    // The root is passed by address: create may set it to the new signature, or clear it when
    // attaching to the parent fails.
    return m_creator->create(engine, &m_rootNode, m_parentNode, m_signatureType, m_asic, m_keyInfoFlags, timestamp);
}
