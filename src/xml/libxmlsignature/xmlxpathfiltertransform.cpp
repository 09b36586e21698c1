#include "src/xml/libxmlsignature/xmlxpathfiltertransform.h"

#include <vector>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlxpathcontext.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlxpathfiltertransform";
}  // namespace

XmlXPathFilterTransform::XmlXPathFilterTransform(xmlNodePtr hereNode, const std::string &expression)
    : XmlTransform(XMLT_XPATH, XMLD_NODE, XMLD_NONE), hereNode_(hereNode), expression_(expression) {}

XmlXPathFilterTransform::~XmlXPathFilterTransform() {
    if (copy_) xmlFreeDoc(copy_);
}

xmlNodePtr XmlXPathFilterTransform::outputNode() { return copy_ ? xmlDocGetRootElement(copy_) : nullptr; }

void XmlXPathFilterTransform::transformSelf() {
    VIDID_UNIT_ASSERT_TEXT(hereNode_ != nullptr && hereNode_->doc != nullptr, "0");
    if (copy_) {
        xmlFreeDoc(copy_);
        copy_ = nullptr;
    }
    copy_ = xmlCopyDoc(hereNode_->doc, 1);
    if (!copy_) throw OrvApiException(EORV_MEM);
    xmlNodePtr root = xmlDocGetRootElement(copy_);
    if (!root) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);

    XPathContextGuard context(xmlXPathNewContext(copy_));
    if (!context) throw OrvApiException(EORV_MEM);
    // The root's declarations first; a prefix they leave unbound takes its
    // binding where the expression is written, as the filter's own
    // namespace context gives it.
    if (registerInScopeNamespaces(context.get(), root) != 0 ||
        registerInScopeNamespaces(context.get(), hereNode_) != 0)
        VIDID_UNIT_ASSERT_TEXT(false, "0");
    if (!registerExtraNamespaces(context.get(), namespaces_)) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    prepareHereContext(context.get(), root);
    limitXPathWork(context.get());

    XPathObjectGuard result(xmlXPathEvalExpression(BAD_CAST expression_.c_str(), context.get()));
    if (!result) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    // Subtraction walks a node set; a number, text or boolean is no filter.
    if (result->type != XPATH_NODESET) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);

    std::vector<xmlNodePtr> removed;
    bool wholeDocument = false;
    if (xmlNodeSetPtr set = result->nodesetval) {
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr node = set->nodeTab[i];
            if (!node || node->type == XML_NAMESPACE_DECL) continue;
            // The document node is no subtree to unlink: selecting it leaves nothing.
            if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
                wholeDocument = true;
                continue;
            }
            removed.push_back(node);
        }
    }
    // All are unlinked before any is freed: a selected node may lie inside
    // another selected subtree.
    for (xmlNodePtr node : removed) xmlUnlinkNode(node);
    result.reset();
    context.reset();
    for (xmlNodePtr node : removed) xmlFreeNode(node);

    if (wholeDocument || !xmlDocGetRootElement(copy_)) throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
}
