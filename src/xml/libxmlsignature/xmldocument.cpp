#include "src/xml/libxmlsignature/xmldocument.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libutils/src/xmlmarkupbounds.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlsignature";

constexpr std::int32_t kChunkSize = 4096;
constexpr std::int32_t kProbeSize = 256;
// Detect IDs and complete default attributes from the document's own subset.
constexpr int kLoadSubset = XML_DETECT_IDS | XML_COMPLETE_ATTRS;

void declareEntity(void *userData, const xmlChar *name, int type, const xmlChar *publicId, const xmlChar *systemId,
                   xmlChar *content) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(userData);
    // libxml2 skips its amplification check while XML_PARSE_HUGE is set.
    if (ctxt->options & XML_PARSE_HUGE) {
        ctxt->options &= ~XML_PARSE_HUGE;
        if (ctxt->dict) xmlDictSetLimit(ctxt->dict, XML_MAX_DICTIONARY_LIMIT);
    }
    // External entities stay undeclared: a reference to one is an error
    // rather than a read of a file or a URL.
    if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
        type == XML_EXTERNAL_PARAMETER_ENTITY)
        return;
    xmlSAX2EntityDecl(userData, name, type, publicId, systemId, content);
}

// libxml2 drops its nesting bound under XML_PARSE_HUGE; the tree walkers
// of the engine and of libxml2 recurse by depth. True (the parse stopped as
// not well-formed) for an element nested deeper than libxml2's own bound.
bool stoppedTooDeep(xmlParserCtxtPtr ctxt) {
    if (ctxt->nameNr < static_cast<int>(xmlParserMaxDepth)) return false;
    ctxt->wellFormed = 0;
    xmlStopParser(ctxt);
    return true;
}

void startBoundedElement(void *userData, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                         int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
                         const xmlChar **attributes) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(userData);
    if (stoppedTooDeep(ctxt)) return;
    xmlSAX2StartElementNs(userData, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

void skipExternalSubset(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}

xmlParserInputPtr refuseEntity(void *, const xmlChar *, const xmlChar *) { return nullptr; }

void keepError(void *, xmlErrorPtr) {}

void freeParser(xmlParserCtxtPtr ctxt) {
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
}

int readFailed(xmlParserCtxtPtr ctxt, ORVctx *engine) {
    freeParser(ctxt);
    if (engine) engine->report.entry(ReportEntryTag::error()) << "Błąd czytania z pliku XML";
    return EORV_RD_INFILE;
}

int boundsPassed(xmlParserCtxtPtr ctxt, ORVctx *engine) {
    freeParser(ctxt);
    if (engine)
        engine->report.entry(ReportEntryTag::error())
            << "Element XML ma więcej niż " + std::to_string(XmlMarkupBounds::kMaxAttributesPerElement) +
                   " atrybutów i deklaracji przestrzeni nazw";
    return EORV_INV_ORV_MSG;
}

int chunkFailed(xmlParserCtxtPtr ctxt, int result, ORVctx *engine) {
    if (engine) {
        engine->report.entry(ReportEntryTag::error()) << "xmlParseChunk zwrócił błąd " + std::to_string(result);
        const xmlError *error = xmlCtxtGetLastError(ctxt);
        if (error && error->message && error->message[0]) {
            std::string message = error->message;
            while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
            engine->report.entry(ReportEntryTag::info()) << message;
        }
    }
    freeParser(ctxt);
    return EORV_INV_ORV_MSG;
}

// Takes the finished document of `ctxt` into `parsed`; 89 without root.
int takeDocument(XmlParsed &parsed, xmlParserCtxtPtr ctxt) {
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root) {
        if (doc) xmlFreeDoc(doc);
        return EORV_INV_ORV_MSG;
    }
    parsed.doc = doc;
    parsed.root = root;
    return 0;
}

// Feeds `stream` from its position to a parser with the settings of
// protectParserContext (limits lifted, names in a dictionary), each piece
// through the markup bounds before libxml2 sees it. `adapt` (may be empty)
// changes the parser before its first chunk; the parse ends early once
// `*enough` holds after a chunk. 0 with the parser in `out`, else the
// failure's code with its report entries and the parser freed.
int parseInChunks(GenericFile *stream, ORVctx *engine, const std::function<void(xmlParserCtxtPtr)> &adapt,
                  const bool *enough, xmlParserCtxtPtr &out) {
    std::string buffer(kChunkSize, '\0');
    std::int32_t got = 0;
    if (stream->Read(4, buffer.data(), &got) != 0 || got < 4) return EORV_RD_INFILE;
    XmlMarkupBounds bounds;
    bounds.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, buffer.data(), got, nullptr);
    if (!ctxt) return EORV_INV_ORV_MSG;
    // The documents of the caller take nodes in (signatures, properties)
    // but give none away by xmlAddChild: their names come from a dictionary.
    protectParserContext(ctxt, true, true);
    if (adapt) adapt(ctxt);
    for (;;) {
        got = 0;
        const std::int16_t status = stream->Read(kChunkSize, buffer.data(), &got);
        if (status == -1) return readFailed(ctxt, engine);
        if (status != 0) freeParser(ctxt);
        VIDID_UNIT_ASSERT(status == 0);
        if (!bounds.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return boundsPassed(ctxt, engine);
        const bool last = got == 0;
        const int result = xmlParseChunk(ctxt, buffer.data(), got, last ? 1 : 0);
        if (enough && *enough) break;
        if (result != 0) return chunkFailed(ctxt, result, engine);
        if (last) break;
    }
    out = ctxt;
    return 0;
}

// What the scan for a signature has seen so far.
struct SignatureScan {
    // A signature or an entity declaration: the tree is needed.
    bool treeNeeded = false;
    // Per open element: whether it is a countersignature.
    std::vector<bool> counterSignatures;
};

bool isNamed(const xmlChar *localName, const xmlChar *uri, const char *name, const char *namespaceUri) {
    return localName && uri && std::strcmp(reinterpret_cast<const char *>(localName), name) == 0 &&
           std::strcmp(reinterpret_cast<const char *>(uri), namespaceUri) == 0;
}

SignatureScan &scanOf(void *userData) {
    return *static_cast<SignatureScan *>(static_cast<xmlParserCtxtPtr>(userData)->_private);
}

void needTree(void *userData) {
    scanOf(userData).treeNeeded = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(userData));
}

// A ds:Signature outside a countersignature ends the scan; other elements
// are only tracked, nothing is built.
void scanElementStart(void *userData, const xmlChar *localName, const xmlChar *, const xmlChar *uri, int,
                      const xmlChar **, int, int, const xmlChar **) {
    if (stoppedTooDeep(static_cast<xmlParserCtxtPtr>(userData))) return;
    SignatureScan &scan = scanOf(userData);
    const bool inCounterSignature = !scan.counterSignatures.empty() && scan.counterSignatures.back();
    if (!inCounterSignature && isNamed(localName, uri, xel::Signature, xns::Ds)) return needTree(userData);
    scan.counterSignatures.push_back(isNamed(localName, uri, xel::CounterSignature, xns::Xades));
}

void scanElementEnd(void *userData, const xmlChar *, const xmlChar *, const xmlChar *) {
    SignatureScan &scan = scanOf(userData);
    if (!scan.counterSignatures.empty()) scan.counterSignatures.pop_back();
}

// The text of entities is searched in the tree only, where each reference
// holds it once.
void scanEntityDeclaration(void *userData, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *) {
    needTree(userData);
}

// The parser builds no node and leaves entities to the tree.
void scanWithoutTree(xmlParserCtxtPtr ctxt, SignatureScan &scan) {
    ctxt->_private = &scan;
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->startElementNs = scanElementStart;
    sax->endElementNs = scanElementEnd;
    sax->entityDecl = scanEntityDeclaration;
    sax->characters = nullptr;
    sax->ignorableWhitespace = nullptr;
    sax->cdataBlock = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
}

int writeToStream(void *context, const char *buffer, int length) {
    return static_cast<GenericFile *>(context)->Write(length, buffer) == 0 ? length : -1;
}

int closeNothing(void *) { return 0; }
}  // namespace

void protectParserContext(xmlParserCtxtPtr ctxt, bool huge, bool dictionary) {
    xmlCtxtUseOptions(ctxt, XML_PARSE_NOENT | XML_PARSE_NONET | (dictionary ? 0 : XML_PARSE_NODICT) |
                                (huge ? XML_PARSE_HUGE : 0));
    ctxt->loadsubset = kLoadSubset;
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->entityDecl = declareEntity;
    sax->startElementNs = startBoundedElement;
    sax->externalSubset = skipExternalSubset;
    sax->resolveEntity = refuseEntity;
    sax->serror = keepError;
}

int readXmlDocument(XmlParsed &parsed, GenericFile *stream, ORVctx *engine) {
    if (!stream) return EORV_API_INV_PAR;
    xmlParserCtxtPtr ctxt = nullptr;
    if (const int read = parseInChunks(stream, engine, {}, nullptr, ctxt)) return read;
    return takeDocument(parsed, ctxt);
}

int scanForSignature(GenericFile *stream, ORVctx *engine, bool &holdsNone) {
    holdsNone = false;
    if (!stream) return EORV_API_INV_PAR;
    SignatureScan scan;
    xmlParserCtxtPtr ctxt = nullptr;
    const auto adapt = [&scan](xmlParserCtxtPtr parser) { scanWithoutTree(parser, scan); };
    if (const int read = parseInChunks(stream, engine, adapt, &scan.treeNeeded, ctxt)) return read;
    freeParser(ctxt);
    holdsNone = !scan.treeNeeded;
    return 0;
}

bool isXmlStream(GenericFile *stream) {
    if (!stream) return false;
    const std::int32_t position = stream->Tell();
    char head[4];
    std::int32_t got = 0;
    if (stream->Read(4, head, &got) != 0 || got < 4) {
        stream->Seek(position);
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, head, got, nullptr);
    if (!ctxt) {
        stream->Seek(position);
        return false;
    }
    protectParserContext(ctxt, false, false);
    char probe[kProbeSize];
    got = 0;
    const bool read = stream->Read(kProbeSize, probe, &got) == 0 && got > 0;
    stream->Seek(position);
    const bool xml = read && xmlParseChunk(ctxt, probe, got, 0) == 0;
    freeParser(ctxt);
    return xml;
}

int parseXmlMemory(XmlParsed &parsed, const char *text, std::size_t length) {
    if (!text || length == 0) return EORV_API_INV_PAR;
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return EORV_INV_ORV_MSG;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text, static_cast<int>(length));
    if (!ctxt) return EORV_INV_ORV_MSG;
    // Templates and fragments: their nodes move into other documents.
    protectParserContext(ctxt, false, false);
    if (xmlParseDocument(ctxt) != 0 || !ctxt->wellFormed) {
        freeParser(ctxt);
        return EORV_INV_ORV_MSG;
    }
    return takeDocument(parsed, ctxt);
}

int writeXmlDocument(GenericFile *out, xmlNodePtr node, bool omitDeclaration) {
    if (!out || !node || !node->doc) return EORV_API_INV_PAR;
    xmlSaveCtxtPtr save =
        xmlSaveToIO(writeToStream, closeNothing, out, "UTF-8", omitDeclaration ? XML_SAVE_NO_DECL : 0);
    if (!save) return EORV_WR_OUTFILE;
    const bool saved = xmlSaveTree(save, reinterpret_cast<xmlNodePtr>(node->doc)) >= 0;
    const bool closed = xmlSaveClose(save) >= 0;
    return saved && closed ? 0 : EORV_WR_OUTFILE;
}
