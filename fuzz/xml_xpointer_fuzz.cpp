// Expressions from outside over one fixed signed document: as XPointers
// (the node lookups of the XML API and of reference URIs), as XML-Signature
// XPath expressions with here(), and as XPath Filter 2.0 subtractions. Every
// evaluation ends, answers with one of its codes, hands out only nodes of
// the document, and leaves the document as it was.

#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlxpathfiltertransform.h"
#include "src/xml/libxmlsignature/xmlxpathtransform.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"

namespace {

// The document holds what lookups may trip over: identifiers spelt Id, ID and id, the prefix p
// bound to two namespaces, and text, comment, processing instruction and attribute nodes. It has
// no white space between elements, which Fixture relies on.
const char kDocument[] =
    "<doc xmlns='urn:d' xmlns:p='urn:p' Id='root'><a Id='A' p:x='1'>text<!--c--><?pi x?></a>"
    "<ds:Signature xmlns:ds='http://www.w3.org/2000/09/xmldsig#' Id='S'><ds:SignedInfo>"
    "<ds:Reference URI='#A'><ds:Transforms><ds:Transform Algorithm='a'/></ds:Transforms></ds:Reference>"
    "</ds:SignedInfo><ds:SignatureValue>AAAA</ds:SignatureValue>"
    "<ds:Object Id='O'><inner xmlns:p='urn:q'><p:y id='Y'/></inner></ds:Object></ds:Signature>"
    "<b ID='B'>2</b></doc>";

// These two replace libxml2's error output, which would otherwise print a message for each
// malformed expression.
void silent(void *, const char *, ...) {}
void silentStructured(void *, xmlErrorPtr) {}

// One parsed document shared by all runs, with its serialised form as the baseline that shows
// whether an evaluation changed it.
struct Fixture {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = nullptr;
    xmlNodePtr transforms = nullptr;
    std::string text;

    Fixture() {
        xmlSetGenericErrorFunc(nullptr, silent);
        xmlSetStructuredErrorFunc(nullptr, silentStructured);
        doc = xmlReadMemory(kDocument, sizeof kDocument - 1, "fixed.xml", nullptr, XML_PARSE_NONET);
        FUZZ_CHECK(doc != nullptr);
        root = xmlDocGetRootElement(doc);
        // The three steps down from ds:Signature are SignedInfo, Reference and Transforms. They
        // hold only while each is the first child, so a line break added between these elements in
        // kDocument would put a text node in the way.
        for (xmlNodePtr n = root->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature"))
                transforms = n->children->children->children;
        FUZZ_CHECK(transforms != nullptr);
        text = dump();
    }
    std::string dump() const {
        xmlChar *out = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &out, &size);
        std::string s(reinterpret_cast<const char *>(out), static_cast<std::size_t>(size));
        // xmlDocDumpMemory allocates the buffer and leaves it to the caller, so it is freed once
        // copied.
        xmlFree(out);
        return s;
    }
};

// True for the document node itself and for a node whose chain of parents ends at it; a detached
// node runs out of parents and gives false.
bool inDocument(xmlNodePtr node, xmlDocPtr doc) {
    if (node == reinterpret_cast<xmlNodePtr>(doc)) return true;
    int steps = 0;
    for (; node; node = node->parent, ++steps) {
        // The fixed tree is only a few levels deep, so 100 steps mean a loop in the parent links.
        FUZZ_CHECK(steps < 100);
        if (node->parent == reinterpret_cast<xmlNodePtr>(doc)) return node->doc == doc;
    }
    return false;
}

void checkXPointer(const Fixture &f, const std::string &expression) {
    xmlNodePtr sentinel = f.root;
    // The list starts with a known node, so that a failed lookup can be shown to leave it
    // untouched, while a successful one must replace it.
    std::vector<xmlNodePtr> nodes{sentinel};
    const int code = findNodesByXPointer(f.root, expression, nodes);
    FUZZ_CHECK(code == 0 || code == EORV_XML_TRANSFORM_FAILED || code == EORV_MEM);
    for (xmlNodePtr n : nodes) {
        // This comes before inDocument because libxml2 hands out namespace nodes as xmlNs
        // structures cast to xmlNodePtr, which have no parent or doc field to follow.
        FUZZ_CHECK(n && n->type != XML_NAMESPACE_DECL);
        FUZZ_CHECK(inDocument(n, f.doc) || (n->type == XML_ATTRIBUTE_NODE && inDocument(n->parent, f.doc)));
    }
    if (code != 0) FUZZ_CHECK(nodes.size() == 1 && nodes[0] == sentinel);
    if (expression.empty()) return;
    xmlNodePtr single = nullptr;
    try {
        // The two lookups must agree: a single node found here is the only one in the list, and an
        // exception carries the code that the list lookup returned.
        if (resolveSingleNode(f.root, expression, &single)) {
            FUZZ_CHECK(code == 0 && nodes.size() == 1 && nodes[0] == single);
        }
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == code);
    }
}

void checkXPath(const Fixture &f, const std::string &expression) {
    XmlXPathTransform t(f.transforms, expression);
    // The binding lets an expression name signature elements as dsx:Signature, whatever prefix the
    // document uses.
    t.addNamespace("dsx", "http://www.w3.org/2000/09/xmldsig#");
    try {
        t.transformSelf();
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == EORV_XML_TRANSFORM_FAILED || e.code == EORV_XML_EMPTY_TRANSFORM || e.code == EORV_MEM);
        return;
    }
    xmlNodeSetPtr set = t.outputNodeSet();
    // An empty result has its own code above, so a set that is handed out holds at least one node.
    // The caller owns the set and frees it.
    FUZZ_CHECK(set && set->nodeNr > 0);
    xmlXPathFreeNodeSet(set);
}

void checkFilter(const Fixture &f, const std::string &expression) {
    XmlXPathFilterTransform t(f.transforms, expression);
    try {
        t.transformSelf();
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == EORV_XML_TRANSFORM_FAILED || e.code == EORV_XML_EMPTY_TRANSFORM || e.code == EORV_MEM);
        return;
    }
    xmlNodePtr out = t.outputNode();
    // The result must be the root of a document of its own, so the subtraction cannot have cut
    // nodes out of the shared one.
    FUZZ_CHECK(out && out->doc != f.doc && xmlDocGetRootElement(out->doc) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Fixture fixture;
    FuzzedDataProvider input(data, size);
    const auto mode = input.ConsumeIntegralInRange<int>(0, 2);
    const std::string expression = input.ConsumeRemainingBytesAsString();
    // The libxml2 calls take zero-terminated strings, so an expression with a zero byte inside
    // would be cut short.
    if (expression.find('\0') != std::string::npos) return 0;
    switch (mode) {
        case 0: checkXPointer(fixture, expression); break;
        case 1: checkXPath(fixture, expression); break;
        default: checkFilter(fixture, expression); break;
    }
    // The check functions return here after refusals too, so a failed evaluation must also leave
    // the document unchanged for the next run.
    FUZZ_CHECK(fixture.dump() == fixture.text);
    return 0;
}
