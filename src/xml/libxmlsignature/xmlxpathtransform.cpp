#include "src/xml/libxmlsignature/xmlxpathtransform.h"

#include <libxml/xpathInternals.h>

#include "libutils/src/vidid.h"
#include "src/api/orvresultcodes.h"
#include "src/src/orvexception.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlxpathcontext.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlxpathtransform";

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
        if (xmlXPathNsLookup(context, BAD_CAST prefix.c_str()) != nullptr) continue;
        if (xmlXPathRegisterNs(context, BAD_CAST prefix.c_str(), BAD_CAST uri.c_str()) != 0) return false;
    }
    return true;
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
    const std::string text = "(//. | //@* | //namespace::*)[boolean(" + expression_ + ")]";

    XPathContextGuard context(xmlXPathNewContext(hereNode_->doc));
    if (!context) throw OrvApiException(EORV_MEM);
    if (registerInScopeNamespaces(context.get(), hereNode_) != 0) VIDID_UNIT_ASSERT_TEXT(false, "0");
    if (!registerExtraNamespaces(context.get(), namespaces_)) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    prepareHereContext(context.get(), hereNode_);

    XPathObjectGuard result(xmlXPathEvalExpression(BAD_CAST text.c_str(), context.get()));
    if (!result) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    if (result->type != XPATH_NODESET || result->nodesetval == nullptr || result->nodesetval->nodeNr == 0)
        throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
    result_ = result->nodesetval;
    result->nodesetval = nullptr;
}
