/*
 * Translates the algorithm URIs of XML signatures into the engine's transform codes and hash
 * numbers, and reads the parameters that a ds:Transform carries. A caller first gets the code from
 * transformTypeFromUri, then passes a descriptor with that kind to readTransformParameters, which
 * fills in an expression, a stylesheet or a prefix list. Lookups go through constant tables and
 * report an unknown URI by their return value, while malformed parameters end in an exception. The
 * base XmlTransform methods also live here and merely assert.
 */
#include "src/xml/libxmlsignature/xmltransform.h"

#include <cstddef>
#include <cstring>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"
#include "src/xml/libxmlsignature/xmlxslttransform.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmltransform";

// One row of a URI table; a URI matches when length and every byte agree.
struct UriRow {
    const char *text;
    std::size_t length;
    std::int32_t value;
};

// Takes the length from the array type without the closing zero: the SHA-1 URI has 38 characters,
// N is 39 and 38 is stored. It therefore needs real char arrays; a const char pointer would not
// compile.
template <std::size_t N>
constexpr UriRow row(const char (&text)[N], std::int32_t value) {
    return UriRow{text, N - 1, value};
}

constexpr char kSha1[] = "http://www.w3.org/2000/09/xmldsig#sha1";
constexpr char kSha256[] = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr char kSha512[] = "http://www.w3.org/2001/04/xmlenc#sha512";
constexpr char kSha224[] = "http://www.w3.org/2001/04/xmldsig-more#sha224";
constexpr char kSha384[] = "http://www.w3.org/2001/04/xmldsig-more#sha384";
constexpr char kMd5[] = "http://www.w3.org/2001/04/xmldsig-more#md5";
constexpr char kRipemd160[] = "http://www.w3.org/2001/04/xmlenc#ripemd160";

// DigestMethod URIs with the engine's hash numbers.
constexpr UriRow kDigestUris[] = {
    row(kSha1, 1), row(kSha256, 3), row(kSha512, 5), row(kSha224, 2),
    row(kSha384, 4), row(kMd5, 8), row(kRipemd160, 7),
};

// ds:Transform Algorithm URIs with their transform codes.
constexpr UriRow kTransformUris[] = {
    row(xuri::Base64, XMLT_BASE64),
    row(xuri::C14n, XMLT_C14N),
    row(xuri::C14nWithComments, XMLT_C14N_COMMENTS),
    row(xuri::EnvelopedSignature, XMLT_ENVELOPED),
    row(xuri::XPath, XMLT_XPATH),
    row(xuri::Xslt, XMLT_XSLT),
    row(xuri::ExcC14n, XMLT_EXC_C14N),
    row(xuri::ExcC14nWithComments, XMLT_EXC_C14N_COMMENTS),
    row(xuri::XPathFilter2, XMLT_XPATH_FILTER2),
    row(xuri::XPathFilter2Draft, XMLT_XPATH_FILTER2),
};

// The comparison is exact, so a URI with different letter case or a trailing blank is not found.
template <std::size_t N>
const UriRow *findUri(const UriRow (&table)[N], const std::string &uri) {
    for (const UriRow &r : table)
        if (uri.size() == r.length && std::memcmp(uri.data(), r.text, r.length) == 0) return &r;
    return nullptr;
}

constexpr char kPrefixList[] = "PrefixList";
constexpr char kFilter[] = "Filter";
constexpr char kSubtract[] = "subtract";
constexpr char kHref[] = "href";

// Marked noreturn because the callers go on to use the pointer they have just tested.
[[noreturn]] void formatError() { throw OrvApiException(EORV_INV_ORV_MSG); }

// The enveloped-signature expression with the prefix of the ds:Transform.
std::string envelopedExpression(xmlNodePtr transformElement) {
    // The expression has to use the prefix bound in the document. An unprefixed ds:Transform needs
    // the fallback, since XPath 1.0 does not apply the default namespace to names.
    std::string prefix = xpfx::Ds;
    if (transformElement->ns && transformElement->ns->prefix)
        prefix = reinterpret_cast<const char *>(transformElement->ns->prefix);
    const std::string signature = prefix + ":" + xel::Signature;
    // Keeps the nodes outside the signature that holds the transform. For a node with no Signature
    // above it, the union adds the enclosing one and 1 > 0 keeps it; for a node inside that
    // signature the union adds nothing, and 1 > 1 drops it.
    return "count(ancestor-or-self::" + signature + " | here()/ancestor::" + signature +
           "[1]) > count(ancestor-or-self::" + signature + ")";
}

void readXPathParameter(xmlNodePtr transformElement, bool filter, TransformDesc &descriptor) {
    xmlNodePtr xpath = firstElement(transformElement->children);
    if (!isElement(xpath, xel::XPath, nullptr)) formatError();
    // Of the filter operations only subtract is supported; intersect and union are valid in the
    // standard, hence "not implemented" and not a format error.
    if (filter && attributeText(xpath, kFilter) != kSubtract) throw OrvApiException(EORV_NOT_IMPL);
    // libxml2 allocates this text for the caller, so it is copied into a string and released with
    // xmlFree.
    xmlChar *content = xmlNodeGetContent(xpath);
    if (!content) formatError();
    std::string expression = reinterpret_cast<const char *>(content);
    xmlFree(content);
    if (expression.empty()) formatError();
    descriptor.text = std::move(expression);
}

// The stylesheet inside the signature is not compiled. It must start with an xsl:include whose
// href names a stylesheet registered in the context, and that one is used; an unregistered name is
// a format error.
void readXsltParameter(ORVctx *ctx, xmlNodePtr transformElement, TransformDesc &descriptor) {
    xmlNodePtr stylesheet = firstElement(transformElement->children);
    if (!isElement(stylesheet, xel::stylesheet, xns::Xsl)) formatError();
    xmlNodePtr include = firstElement(stylesheet->children);
    if (!isElement(include, xel::include, xns::Xsl)) formatError();
    if (!xmlHasProp(include, reinterpret_cast<const xmlChar *>(kHref))) formatError();
    const std::string href = attributeText(include, kHref);
    xsltStylesheetPtr compiled = findStylesheet(ctx, href);
    if (!compiled) formatError();
    descriptor.stylesheet = compiled;
    descriptor.text = href;
}
}  // namespace

// A derived transform overrides the inputs it can take; calling one that it does not override
// trips the assertion.
void XmlTransform::transformFile(OVxmlDoc *) { VIDID_UNIT_ASSERT_TEXT(false, "0"); }
void XmlTransform::transformData(const std::uint8_t *, std::int32_t) { VIDID_UNIT_ASSERT_TEXT(false, "0"); }
void XmlTransform::transformNode(xmlNodePtr) { VIDID_UNIT_ASSERT_TEXT(false, "0"); }
void XmlTransform::transformNodeSet(xmlNodeSetPtr) { VIDID_UNIT_ASSERT_TEXT(false, "0"); }
void XmlTransform::transformSelf() { VIDID_UNIT_ASSERT_TEXT(false, "0"); }

int transformTypeFromUri(const std::string &uri, std::int32_t &type) {
    if (findUri(kDigestUris, uri)) {
        type = XMLT_BASE64;
        return 0;
    }
    if (const UriRow *r = findUri(kTransformUris, uri)) {
        type = r->value;
        return 0;
    }
    // type is left unchanged here, so callers must check the result before using it.
    return EORV_NOT_IMPL;
}

// uri may be null when the caller only wants to know whether the number is valid, as
// certificateDigestIs does. Number 3 yields the SHA-256 URI, while 6 is not in the table and gives
// false.
bool digestUriFromHashId(int hashId, std::string *uri) {
    for (const UriRow &r : kDigestUris) {
        if (r.value != hashId) continue;
        if (uri) uri->assign(r.text, r.length);
        return true;
    }
    return false;
}

bool hashIdFromDigestUri(const std::string &uri, int &hashId) {
    const UriRow *r = findUri(kDigestUris, uri);
    // hashId keeps its old value when the URI is unknown.
    if (!r) return false;
    hashId = r->value;
    return true;
}

// descriptor.kind must be set beforehand, as it decides which child elements are read and which
// field is filled.
void readTransformParameters(ORVctx *ctx, xmlNodePtr transformElement, TransformDesc &descriptor) {
    VIDID_UNIT_ASSERT(transformElement != nullptr);
    switch (descriptor.kind) {
    case XMLT_BASE64:
    case XMLT_C14N:
    case XMLT_C14N_COMMENTS:
        return;
    case XMLT_ENVELOPED:
        descriptor.text = envelopedExpression(transformElement);
        return;
    case XMLT_XPATH:
    case XMLT_XPATH_FILTER2:
        readXPathParameter(transformElement, descriptor.kind == XMLT_XPATH_FILTER2, descriptor);
        return;
    case XMLT_XSLT:
        readXsltParameter(ctx, transformElement, descriptor);
        return;
    case XMLT_EXC_C14N:
    case XMLT_EXC_C14N_COMMENTS:
        // The child is optional, but if there is one it must be a valid InclusiveNamespaces
        // element.
        if (xmlNodePtr child = firstElement(transformElement->children))
            parseInclusiveNamespaces(ctx, child, descriptor.prefixes);
        return;
    default:
        throw OrvApiException(EORV_NOT_IMPL);
    }
}

// Appends to prefixes without clearing it, so the caller provides an empty vector if it wants just
// this list.
void parseInclusiveNamespaces(ORVctx *ctx, xmlNodePtr element, std::vector<std::string> &prefixes) {
    if (!isElementExact(element, xel::InclusiveNamespaces, xns::Ec))
        failVerification(ctx, "błędny format podpisu XML (element ec:InclusiveNamespaces)");
    if (!xmlHasProp(element, reinterpret_cast<const xmlChar *>(kPrefixList)))
        failVerification(ctx, "błędny format podpisu XML (element ec:InclusiveNamespaces brak atrybutu PrefixList)");
    const std::string list = attributeText(element, kPrefixList);
    static constexpr char kBlanks[] = " \t\r\n";
    // Runs of blanks count as one separator. For " ds  xs " the words start at 1 and 5, giving
    // "ds" and "xs"; the search from 7 finds nothing and ends the loop. A blank list adds no
    // prefix.
    for (std::size_t at = list.find_first_not_of(kBlanks); at != std::string::npos;) {
        const std::size_t end = list.find_first_of(kBlanks, at);
        prefixes.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : list.find_first_not_of(kBlanks, end);
    }
}

xsltStylesheetPtr findStylesheet(ORVctx *ctx, const std::string &name) {
    // Null means that the context does not know the name, which readXsltParameter reports as a
    // format error.
    if (!ctx || !ctx->xsltStylesheetNames.contains(name)) return nullptr;
    xsltStylesheetPtr xslt = XsltStylesheetCache::instance().find(name.c_str());
    // A name listed in the context must also be in the shared cache; a miss is an internal
    // inconsistency and not bad input.
    VIDID_UNIT_ASSERT_TEXT(xslt != nullptr, "xslt != NULL");
    return xslt;
}
