/*
 * Evaluates an XPointer expression in the document of a context node and offers two lookups on top
 * of it. Both lookups go through selectNodes, which runs a temporary transform and takes over its
 * node set. They differ in how failures surface: findNodesByXPointer returns the exception's code,
 * while resolveSingleNode lets the exception pass to its caller.
 */
#include "src/xml/libxmlsignature/xmlxpointertransform.h"

#include <libxml/xpathInternals.h>
#include <libxml/xpointer.h>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlxpathcontext.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlxpointertransform";

struct NodeSetDeleter {
    void operator()(xmlNodeSetPtr set) const { xmlXPathFreeNodeSet(set); }
};
using NodeSetGuard = std::unique_ptr<xmlNodeSet, NodeSetDeleter>;

// The functions whose values are location sets, which no caller takes; the
// installed libxml2 loops for ever on a string-range() that matches, so
// they are not offered to an expression at all.
constexpr const char *kLocationSetFunctions[] = {"string-range", "range", "range-inside", "start-point",
                                                 "end-point"};

// Evaluates `expression`; null when nothing is selected, other codes raised.
// Namespace nodes are copies that die with the set: they are no answer.
NodeSetGuard selectNodes(xmlNodePtr contextNode, const std::string &expression, std::vector<xmlNodePtr> &nodes) {
    XmlXPointerTransform transform(contextNode, expression);
    try {
        transform.transformSelf();
    } catch (const OrvApiException &e) {
        // An empty selection is an ordinary answer for a lookup, so only this code becomes null.
        if (e.code == EORV_XML_EMPTY_TRANSFORM) return nullptr;
        throw;
    }
    // The set is taken from the transform before that is destroyed on return. The pointers put in
    // `nodes` refer to the document's own nodes and stay valid after the set is freed.
    NodeSetGuard set(transform.outputNodeSet());
    for (int i = 0; set && i < set->nodeNr; ++i)
        if (set->nodeTab[i] && set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.push_back(set->nodeTab[i]);
    return set;
}
}  // namespace

XmlXPointerTransform::XmlXPointerTransform(xmlNodePtr contextNode, const std::string &expression)
    : XmlTransform(XMLT_XPOINTER, XMLD_NODE_SET, XMLD_NONE), contextNode_(contextNode), expression_(expression) {}

XmlXPointerTransform::~XmlXPointerTransform() {
    if (result_) xmlXPathFreeNodeSet(result_);
}

xmlNodeSetPtr XmlXPointerTransform::outputNodeSet() {
    xmlNodeSetPtr out = result_;
    result_ = nullptr;
    return out;
}

void XmlXPointerTransform::transformSelf() {
    VIDID_UNIT_ASSERT_TEXT(contextNode_ != nullptr && contextNode_->doc != nullptr, "0");
    if (result_) {
        xmlXPathFreeNodeSet(result_);
        result_ = nullptr;
    }
    XPathContextGuard context(xmlXPtrNewContext(contextNode_->doc, contextNode_, nullptr));
    if (!context) throw OrvApiException(EORV_MEM);
    if (registerInScopeNamespaces(context.get(), contextNode_) != 0) VIDID_UNIT_ASSERT_TEXT(false, "0");
    // Registering a null function removes the name from the context's table, so this has to follow
    // xmlXPtrNewContext, which fills it.
    for (const char *name : kLocationSetFunctions) xmlXPathRegisterFunc(context.get(), BAD_CAST name, nullptr);
    limitXPathWork(context.get());

    XPathObjectGuard result(xmlXPtrEval(BAD_CAST expression_.c_str(), context.get()));
    if (!result) throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
    if (result->type != XPATH_NODESET || result->nodesetval == nullptr)
        throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    if (result->nodesetval->nodeNr == 0) throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
    // The set is detached from the result object; otherwise the guard would free it on return and
    // leave result_ dangling.
    result_ = result->nodesetval;
    result->nodesetval = nullptr;
}

int findNodesByXPointer(xmlNodePtr contextNode, const std::string &expression, std::vector<xmlNodePtr> &nodes) {
    // Collecting into a local vector keeps `nodes` unchanged when the evaluation throws or finds
    // nothing.
    std::vector<xmlNodePtr> found;
    try {
        NodeSetGuard set = selectNodes(contextNode, expression, found);
        if (found.empty()) return 0;
    } catch (const OrvApiException &e) {
        return e.code;
    }
    nodes.swap(found);
    return 0;
}

bool resolveSingleNode(xmlNodePtr contextNode, const std::string &expression, xmlNodePtr *node) {
    // The lookup belongs to the signature classes' unit.
    if (!contextNode || !node || expression.empty())
        ::vididAssertFailed("0", "src/xml/libxmlsignature/xmlsignature", __LINE__);
    std::vector<xmlNodePtr> found;
    NodeSetGuard set = selectNodes(contextNode, expression, found);
    // found leaves out namespace nodes but nodeNr counts them: one element plus one namespace node
    // gives 1 and 2, hence false. A null set comes with an empty found, so the first test keeps it
    // from being dereferenced.
    if (found.size() != 1 || set->nodeNr != 1) return false;
    *node = found.front();
    return true;
}
