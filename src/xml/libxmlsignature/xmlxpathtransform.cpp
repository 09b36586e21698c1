/*
 * Evaluates an XPath expression once for each node of the here node's document and keeps the nodes
 * for which it is true. transformSelf prepares a context, compiles the expression, collects the
 * document's nodes and filters them under a shared work budget; outputNodeSet then hands the
 * result over. The namespace, here() and budget helpers also serve the other XPath-based
 * transforms, which call them on their own contexts before evaluating.
 */
#include "src/xml/libxmlsignature/xmlxpathtransform.h"

#include <libxml/xpathInternals.h>

#include <algorithm>
#include <memory>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlxpathcontext.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlxpathtransform";

constexpr unsigned long kXPathOpsPerNode = 256;
constexpr unsigned long kXPathOpsBase = 1000000;
// One evaluation of the XPath transform's expression, for one node: an
// ancestor walk of the deepest document takes a few hundred.
constexpr unsigned long kXPathOpsPerContextNode = 2048;

struct NodeSetDeleter {
    void operator()(xmlNodeSetPtr set) const { xmlXPathFreeNodeSet(set); }
};
using OwnedNodeSet = std::unique_ptr<xmlNodeSet, NodeSetDeleter>;

// Walks the tree without recursion, so a deeply nested document can't exhaust the stack.
// Attributes and namespace declarations are counted with their element, since they are context
// nodes of the transform as well.
unsigned long countNodes(xmlNodePtr node) {
    unsigned long count = 0;
    while (node) {
        ++count;
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) ++count;
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) ++count;
        }
        // An entity reference's child is the entity's declaration, which lies outside this branch,
        // so the walk doesn't descend into it.
        if (node->children && node->type != XML_ENTITY_REF_NODE && node->type != XML_ATTRIBUTE_NODE) {
            node = node->children;
            continue;
        }
        while (node && !node->next) node = node->parent;
        // The climb stops at the nearest ancestor with a next sibling. Past the last top-level
        // node it runs through the document node to null, which ends the count.
        if (node) node = node->next;
    }
    return count;
}

// Every node of the document in document order, as the union of "//.",
// "//@*" and "//namespace::*" gives it, without the union's search of the
// whole set for each node it adds.
OwnedNodeSet documentNodes(xmlXPathContextPtr context) {
    OwnedNodeSet all(xmlXPathNodeSetCreate(nullptr));
    if (!all) throw OrvApiException(EORV_MEM);
    for (const char *path : {"//.", "//@*", "//namespace::*"}) {
        XPathObjectGuard part(xmlXPathEvalExpression(BAD_CAST path, context));
        if (!part || part->type != XPATH_NODESET) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        for (int i = 0; part->nodesetval && i < part->nodesetval->nodeNr; ++i)
            if (xmlXPathNodeSetAddUnique(all.get(), part->nodesetval->nodeTab[i]) != 0)
                throw OrvApiException(EORV_MEM);
    }
    // The nodes were added in three groups, so they are sorted here; transformSelf takes each
    // index as the position in document order.
    xmlXPathNodeSetSort(all.get());
    return all;
}

// here(): the node set of the context's here node.
void hereFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    CHECK_ARITY(0);
    if (ctxt->context->here == nullptr) XP_ERROR(XPTR_SYNTAX_ERROR);
    valuePush(ctxt, xmlXPathNewNodeSet(ctxt->context->here));
}
}  // namespace

void registerHereFunction(xmlXPathContextPtr context) {
    xmlXPathRegisterFunc(context, BAD_CAST "here", hereFunction);
}

bool registerExtraNamespaces(xmlXPathContextPtr context, const std::map<std::string, std::string> &namespaces) {
    for (const auto &[prefix, uri] : namespaces) {
        // A binding already in the context wins, so callers register the in-scope declarations
        // first.
        if (xmlXPathNsLookup(context, BAD_CAST prefix.c_str()) != nullptr) continue;
        if (xmlXPathRegisterNs(context, BAD_CAST prefix.c_str(), BAD_CAST uri.c_str()) != 0) return false;
    }
    return true;
}

unsigned long xpathWorkBudget(xmlDocPtr document) {
    // A document of 1000 counted nodes gets 1000000 + 256 * 1000 = 1256000 operations; a null
    // document gets the base alone.
    return kXPathOpsBase + kXPathOpsPerNode * countNodes(document ? document->children : nullptr);
}

void limitXPathWork(xmlXPathContextPtr context) {
    // libxml2 reads a limit of 0 as no limit; the base share keeps the budget above that.
    context->opCount = 0;
    context->opLimit = xpathWorkBudget(context->doc);
}

void prepareHereContext(xmlXPathContextPtr context, xmlNodePtr hereNode) {
    registerHereFunction(context);
    context->xptr = 1;
    context->here = hereNode;
}

XmlXPathTransform::XmlXPathTransform(xmlNodePtr hereNode, const std::string &expression)
    : XmlTransform(XMLT_XPATH, XMLD_NODE_SET, XMLD_NONE), hereNode_(hereNode), expression_(expression) {}

XmlXPathTransform::~XmlXPathTransform() {
    if (result_) xmlXPathFreeNodeSet(result_);
}

// Ownership passes to the caller, so a second call returns null until transformSelf runs again.
xmlNodeSetPtr XmlXPathTransform::outputNodeSet() {
    xmlNodeSetPtr out = result_;
    result_ = nullptr;
    return out;
}

void XmlXPathTransform::addNamespace(const std::string &prefix, const std::string &uri) { namespaces_[prefix] = uri; }

void XmlXPathTransform::transformSelf() {
    VIDID_UNIT_ASSERT_TEXT(hereNode_ != nullptr && hereNode_->doc != nullptr, "0");
    if (result_) {
        xmlXPathFreeNodeSet(result_);
        result_ = nullptr;
    }
    XPathContextGuard context(xmlXPathNewContext(hereNode_->doc));
    if (!context) throw OrvApiException(EORV_MEM);
    if (registerInScopeNamespaces(context.get(), hereNode_) != 0) VIDID_UNIT_ASSERT_TEXT(false, "0");
    if (!registerExtraNamespaces(context.get(), namespaces_)) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    prepareHereContext(context.get(), hereNode_);
    // boolean() turns whatever the expression gives into a yes or no: a node set is true when not
    // empty, and a plain 2 is true for every node, not just the second.
    const std::string text = "boolean(" + expression_ + ")";
    XPathCompiledGuard compiled(xmlXPathCtxtCompile(context.get(), BAD_CAST text.c_str()));
    if (!compiled) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);

    // The expression is evaluated for each node of the document with that
    // node as the context, its place in document order as the position.
    limitXPathWork(context.get());
    const OwnedNodeSet input = documentNodes(context.get());
    // What collecting the nodes used is charged to the same budget; the comparison keeps the
    // unsigned subtraction from wrapping.
    unsigned long left = context->opLimit > context->opCount ? context->opLimit - context->opCount : 0;
    OwnedNodeSet output(xmlXPathNodeSetCreate(nullptr));
    if (!output) throw OrvApiException(EORV_MEM);
    for (int i = 0; i < input->nodeNr; ++i) {
        // This check must come before the limit is set: with nothing left, opLimit would become 0
        // and the evaluation unbounded.
        if (left == 0) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        context->node = input->nodeTab[i];
        context->contextSize = input->nodeNr;
        context->proximityPosition = i + 1;
        context->opCount = 0;
        // A single node may use at most 2048 operations, or less near the end: with 500 left, the
        // limit is 500.
        context->opLimit = std::min(left, kXPathOpsPerContextNode);
        const int selected = xmlXPathCompiledEvalToBoolean(compiled.get(), context.get());
        // A negative value is an evaluation error, which includes running over the limit, and it
        // fails the whole transform instead of skipping the node.
        if (selected < 0) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        left -= std::min(left, context->opCount);
        if (selected && xmlXPathNodeSetAddUnique(output.get(), input->nodeTab[i]) != 0)
            throw OrvApiException(EORV_MEM);
    }
    if (output->nodeNr == 0) throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
    result_ = output.release();
}
