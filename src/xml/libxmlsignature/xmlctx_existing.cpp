// Operations of the XML context on signatures that exist already: a further
// signature beside one, a countersignature, the long and archive forms.

#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/formacceptance.h"
#include "src/messages/signatureverifier.h"
#include "src/misc/mimetypes.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmlsigblocks.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"

namespace {

// Appends `ref` to its document's references and to the creator's.
void keepReference(OVxmlCtx *ctx, OVxmlDoc *document, std::unique_ptr<XmlRef> ref) {
    // The plain pointer is taken first because release() empties `ref`. The document's list
    // becomes the owner and the creator's list only points at the same object.
    XmlRef *kept = ref.get();
    document->refs.AddTail(ref.release());
    ctx->m_creator->m_refs.AddTail(kept);
}

// The document a detached reference of the existing signature names: the
// one of that name, else the only document not searched yet.
OVxmlDoc *detachedDocument(ORVctx *engine, OVxmlCtx *ctx, const std::string &uri) {
    // An exact name match wins at once, even for a document already searched. Otherwise the choice
    // is by elimination: with the signature's document marked searched and one data document left,
    // that one is taken whatever its name. With two left the URI is ambiguous, and with none there
    // is nothing to choose, so both cases go to failVerification.
    OVxmlDoc *unsearched = nullptr;
    int candidates = 0;
    for (ListPosition pos = ctx->m_docs.GetHeadPosition(); pos;) {
        OVxmlDoc *document = ctx->m_docs.GetNext(pos);
        if (document->name == uri) return document;
        if (!document->searched) {
            unsearched = document;
            ++candidates;
        }
    }
    if (candidates == 1) return unsearched;
    if (candidates > 1) failVerification(engine, "błąd otwarcia odłączonego pliku");
    failVerification(engine, "błąd otwarcia odłączonego pliku: " + uri);
}

// The registered MIME type of the URI's extension as the reference's
// data-object format.
void setMimeTypeFromExtension(XmlRef *ref, const std::string &uri) {
    // Only the text after the last dot counts: `report.pdf` looks up `pdf`. A URI without a dot,
    // or ending in one, leaves the reference without a format and is no error.
    const std::string::size_type dot = uri.rfind('.');
    if (dot == std::string::npos || dot + 1 == uri.size()) return;
    std::string type;
    mimeTypeOfExtension(uri.substr(dot + 1), type);
    DataObjectFormatInfo *format = nullptr;
    if (const int rc = ovXmlRefGetDataObjectFormat(ref, &format); rc > WORV_GENERIC_WARNING)
        throw OrvApiException(rc);
    if (const int rc = ovXmlSetDataObjectFormat(format, 2, type.c_str()); rc > WORV_GENERIC_WARNING)
        throw OrvApiException(rc);
}

// The data and object references of the existing signature, made again for
// the new one.
void copyDataReferences(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *signatureDocument, XmlSigParser &parser) {
    for (const XmlRef &read : parser.m_references) {
        // References of other types are not carried over; the new signature covers what the old
        // one signed as data or object.
        if (read.type != XREF_DATA && read.type != XREF_OBJECT) continue;
        // An internal URI points into the signature's own document, so the reference is attached
        // there. An object reference gets its type URI again, a data reference has none.
        if (read.uriType == REF_URI_INTERNAL) {
            const char *type = read.type == XREF_OBJECT ? xuri::TypeObject : nullptr;
            keepReference(ctx, signatureDocument,
                          std::make_unique<XmlRef>(signatureDocument, read.uri.c_str(), false, type));
        } else if (read.uriType == REF_URI_DETACHED) {
            OVxmlDoc *document = detachedDocument(engine, ctx, read.uri);
            auto ref = std::make_unique<XmlRef>(document, read.uri.c_str(), false, nullptr);
            // The plain pointer stays valid after the move, because keepReference hands the same
            // object to the document's list.
            XmlRef *made = ref.get();
            keepReference(ctx, document, std::move(ref));
            setMimeTypeFromExtension(made, read.uri);
        } else {
            // One reference of another URI kind stops the whole operation: addSignature catches
            // this and returns the code before anything is signed.
            throw OrvApiException(EORV_INV_ORV_MSG);
        }
    }
}

// An element of that local name in namespace `nsUri`, or in none for null.
bool isNamed(xmlNodePtr node, const char *localName, const char *nsUri) {
    // A null node is simply not a match, so the result of a child search can be passed in
    // untested. strcmp gives nonzero for a different name.
    if (!node || node->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char *>(node->name), localName))
        return false;
    if (!nsUri) return node->ns == nullptr;
    return node->ns && node->ns->href && std::strcmp(reinterpret_cast<const char *>(node->ns->href), nsUri) == 0;
}

}  // namespace

int existingSignature(ORVctx *engine, xmlNodePtr root, xmlNodePtr &signature) {
    signature = nullptr;
    // Two shapes are accepted: a `Signatures` root without namespace, or ds:Signature itself as
    // root. In the first, only the first child element is examined, so later signatures are not
    // returned. `signature` stays null on failure.
    if (isNamed(root, xel::Signatures, nullptr)) {
        xmlNodePtr first = xmlFirstElementChild(root);
        if (!isNamed(first, xel::Signature, xns::Ds)) {
            reportVerificationError(engine, "błędny format podpisu XML (brak elementu ds:Signature)");
            return EORV_INV_ORV_MSG;
        }
        signature = first;
        return 0;
    }
    if (!isNamed(root, xel::Signature, xns::Ds)) return EORV_INV_ORV_MSG;
    signature = root;
    return 0;
}

// Puts a copy of a bare ds:Signature under a new `Signatures` root, so that a second signature can
// stand beside it. The original tree stays untouched. The returned root belongs to the container
// document, which the context's list holds from AddTail on; an exception before that frees the
// container.
xmlNodePtr signatureContainer(OVxmlCtx *ctx, xmlNodePtr signature) {
    auto container = std::make_unique<OVxmlDoc>(XDOC_XML);
    container->ctx = ctx;
    // A signature document: no candidate for detached references.
    container->searched = true;
    if (parseXmlMemory(container->parsed, xtpl::Signatures, sizeof xtpl::Signatures - 1) != 0 ||
        !container->parsed.root)
        throw OrvApiException(EORV_INV_ORV_MSG);
    xmlNodePtr root = container->parsed.root;
    // The last argument 1 copies the whole subtree, and the copy is made for the container's
    // document, where it is going to live.
    xmlNodePtr copy = xmlDocCopyNode(signature, container->parsed.doc, 1);
    if (!copy) throw OrvApiException(EORV_MEM);
    if (!xmlAddChild(root, copy)) {
        // Until xmlAddChild succeeds the copy hangs in no tree, so freeing the container would not
        // reach it.
        xmlFreeNode(copy);
        throw OrvApiException(EORV_MEM);
    }
    ctx->m_docs.AddTail(container.release());
    return root;
}

int OVxmlCtx::addSignature(ORVctx *engine, OVxmlDoc *signatureDocument, bool timestamp) {
    if (!engine || !signatureDocument) return EORV_API_INV_PAR;
    try {
        if (const int rc = signatureDocument->ensureParsed(nullptr)) return rc;
        // Must come before copyDataReferences: left unmarked, this document would count as a
        // candidate in detachedDocument, and a single unnamed data document would become
        // ambiguous.
        signatureDocument->searched = true;
        xmlNodePtr root = signatureDocument->parsed.root;
        xmlNodePtr signature = nullptr;
        if (const int rc = existingSignature(engine, root, signature)) return rc;

        auto parser = std::make_unique<XmlSigParser>(this, root, &m_docs, false, false);
        // The reference keeps the parser reachable after release() has passed it to `properties`;
        // it is read again below.
        XmlSigParser &read = *parser;
        SignaturePropertiesXml properties(engine, this, parser.release(), signature, 0);
        if (const int rc = properties.analyze(0); rc > WORV_GENERIC_WARNING) return rc;
        copyDataReferences(engine, this, signatureDocument, read);

        m_rootNode = signature == root ? signatureContainer(this, signature) : root;
        // Type 1 and KeyInfo 6 are fixed here, whatever the context's options hold; addCounterSig
        // passes the context's own values instead.
        return m_creator->create(engine, &m_rootNode, m_rootNode, 1, 0, 6, timestamp);
    } catch (const OrvApiException &e) {
        return e.code;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
}

int OVxmlCtx::addCounterSig(ORVctx *engine, SignaturePropertiesXml *properties, bool timestamp) {
    if (!m_rootNode || !properties || !engine || !m_currentDoc) return EORV_API_INV_PAR;
    try {
        XmlSigParser *parser = properties->parser;
        xmlNodePtr signature = properties->signature;
        xmlNodePtr value = parser && parser->m_signatureValueNode
                               ? parser->m_signatureValueNode
                               : findChildElement(signature, xel::SignatureValue, xns::Ds);
        if (!value) return EORV_INV_ORV_MSG;
        // The countersignature refers to the signature value by Id. An existing Id is kept, so
        // references to it still resolve; a missing one is generated and written to the element
        // before the URI `#` + id is built from it.
        std::string id = attributeText(value, "Id");
        if (id.empty()) {
            newId("SgnVal_", id);
            if (!xmlSetProp(value, reinterpret_cast<const xmlChar *>("Id"),
                            reinterpret_cast<const xmlChar *>(id.c_str())))
                return EORV_MEM;
        }
        xmlNodePtr unsignedProperties = parser && parser->m_unsignedSignaturePropertiesNode
                                            ? parser->m_unsignedSignaturePropertiesNode
                                            : unsignedSignatureProperties(this, signature);
        xmlNodePtr counterSignature = createChild(unsignedProperties, xel::CounterSignature, xpfx::Xades);
        const std::string uri = "#" + id;
        // Recorded before create() runs, so the creator's list already holds it when the new
        // signature is built under the CounterSignature element.
        keepReference(this, m_currentDoc,
                      std::make_unique<XmlRef>(m_currentDoc, uri.c_str(), false, xuri::TypeCountersignedSignature));
        return m_creator->create(engine, &m_rootNode, counterSignature, m_signatureType, 0, m_keyInfoFlags,
                                 timestamp);
    } catch (const OrvApiException &e) {
        return e.code;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
}

int OVxmlCtx::extendSignatures(ORVctx *engine, int formFlag, ORVctx *timestampEngine) {
    if (!m_rootNode || !engine || (formFlag != static_cast<int>(MSG_ADD_LONG) && formFlag != static_cast<int>(MSG_ADD_ARCHIVE)))
        return EORV_API_INV_PAR;
    try {
        // Each signature gets its own parser, properties and verification. An empty list returns 0
        // with nothing changed, and a return in mid-loop leaves the signatures before it already
        // extended in the tree.
        for (xmlNodePtr signature : m_signatureNodes) {
            auto parser = std::make_unique<XmlSigParser>(this, m_rootNode, &m_docs, true, false);
            XmlSigParser &read = *parser;
            SigInfo info;
            info.properties = std::make_unique<SignaturePropertiesXml>(engine, this, parser.release(), signature, 0);
            SignatureProperties *properties = info.properties.get();
            SignatureVerifier verifier(engine);
            // The completion adds what the verification gathered.
            verifier.collectValidationData = true;
            verifier.verifySignatureETSI(&info, properties, nullptr, engine->verifyTime.get());
            // Tested before the form flag matters, so a XAdES 1.1.1 signature ends the long form
            // as well as the archive form.
            if (read.m_xades111) {
                engine->report.entry(ReportEntryTag::error()) << "Błąd podczas tworzenia postaci archiwalnej: ";
                engine->report.entry(ReportEntryTag::error())
                    << "błędna wersja podpisu XAdES (jest 1.1.1 powinna być 1.3.2)";
                return EORV_ADD_ARCHIVE_ERROR;
            }
            if (!verdictAllowsForms(engine, info)) return reportFormRefusal(engine, info, ReportEntryTag::error());
            int rc = 0;
            // The archive form is completed whatever form the signature has, and only it receives
            // `timestampEngine`. The long form is skipped from SIGF_X_LONG upwards, where `rc`
            // stays 0.
            if (formFlag == MSG_ADD_ARCHIVE)
                rc = verifier.completeArchiveForm(properties, timestampEngine);
            else if (properties->form < SIGF_X_LONG)
                rc = verifier.completeLongForm(properties);
            // A completion that failed is no extended signature.
            if (rc > WORV_GENERIC_WARNING) return rc;
        }
    } catch (const OrvApiException &e) {
        return e.code;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
    // Warnings from the completions are dropped; the caller sees 0.
    return 0;
}
