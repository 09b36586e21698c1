/*
 * Applies a compiled stylesheet to a detached document and offers the root of the result as the
 * next step's node. The result document belongs to the transform, so the node is valid until the
 * transform is run again or destroyed. Stylesheets in the process-wide cache are owned by the
 * cache and only lent out.
 */
#include "src/xml/libxmlsignature/xmlxslttransform.h"

#include <libxslt/transform.h>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlxslttransform";
}  // namespace

// The kinds of an XSLT step: the transform code it shares with XPath, a node
// out (the result's root), a detached document in.
XmlXsltBaseTransform::XmlXsltBaseTransform(xsltStylesheetPtr stylesheet, bool borrowed)
    : XmlTransform(XMLT_XPATH, XMLD_NODE, XMLD_DETACHED_FILE), borrowed_(borrowed), stylesheet_(stylesheet) {}

XmlXsltBaseTransform::~XmlXsltBaseTransform() {
    // A borrowed stylesheet is left to its owner; freeing it here would free it twice.
    if (!borrowed_ && stylesheet_) xsltFreeStylesheet(stylesheet_);
    if (resultDocument_) xmlFreeDoc(resultDocument_);
}

xmlNodePtr XmlXsltBaseTransform::outputNode() { return resultRoot_; }

XmlXsltFileTransform::XmlXsltFileTransform(xsltStylesheetPtr stylesheet) : XmlXsltBaseTransform(stylesheet, true) {}

void XmlXsltFileTransform::runOnDocument(OVxmlDoc *detachedDocument) {
    VIDID_UNIT_ASSERT_TEXT(detachedDocument != nullptr, "detachedDoc != NULL");
    if (const int code = detachedDocument->ensureParsed(nullptr)) throw OrvApiException(code);
    // The old result goes before the remaining checks, so if one of them throws, outputNode gives
    // null and not a stale root.
    if (resultDocument_) xmlFreeDoc(resultDocument_);
    resultDocument_ = nullptr;
    resultRoot_ = nullptr;
    if (!stylesheet_ || !detachedDocument->parsed.doc) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    xmlDocPtr result = xsltApplyStylesheet(stylesheet_, detachedDocument->parsed.doc, nullptr);
    if (!result) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    xmlNodePtr root = xmlDocGetRootElement(result);
    // A stylesheet can produce output without a root element, such as plain text. The result isn't
    // stored in a member yet, so it is freed here.
    if (!root) {
        xmlFreeDoc(result);
        throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    }
    resultDocument_ = result;
    resultRoot_ = root;
}

XsltStylesheetCache &XsltStylesheetCache::instance() {
    static XsltStylesheetCache cache;
    return cache;
}

XsltStylesheetCache::~XsltStylesheetCache() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &[name, stylesheet] : stylesheets_) xsltFreeStylesheet(stylesheet);
    stylesheets_.clear();
}

xsltStylesheetPtr XsltStylesheetCache::find(const char *name) {
    if (!name) return nullptr;
    // The lock covers the lookup alone; the returned stylesheet still belongs to the cache and the
    // caller must not free it.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = stylesheets_.find(name);
    return found == stylesheets_.end() ? nullptr : found->second;
}
