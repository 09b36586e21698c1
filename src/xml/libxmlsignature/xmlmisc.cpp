/*
 * Gives the signature code its common tools over libxml2 trees and DER signature values. One part
 * finds, tests, walks, builds and serialises nodes; another indexes and registers the Id
 * attributes by which elements are referenced; a third converts a pair of unsigned integers
 * between a DER SEQUENCE and two halves of equal width. The iterative walks run in document order
 * and stay within their starting subtree. Where libxml2 signals lack of memory by null, the
 * building functions throw EORV_MEM; strings it allocates are copied and freed at once.
 */
#include "src/xml/libxmlsignature/xmlmisc.h"

#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlnames.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlmisc";

const char *cc(const xmlChar *text) { return reinterpret_cast<const char *>(text); }

// The URI of the element's own namespace, or of its prefix in scope when the
// namespace record carries none; null when neither is known.
const xmlChar *elementNamespaceUri(xmlNodePtr node) {
    // An element without a namespace record gives null, even when a default namespace is in scope;
    // the search below is made only for a record whose URI is missing or empty.
    if (!node->ns) return nullptr;
    if (node->ns->href && node->ns->href[0]) return node->ns->href;
    xmlNsPtr scoped = xmlSearchNs(node->doc, node, node->ns->prefix);
    return scoped && scoped->href && scoped->href[0] ? scoped->href : nullptr;
}

bool hasElementChildren(const xmlNode *node) {
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ||
           node->type == XML_DOCUMENT_FRAG_NODE;
}

xmlNodePtr checkedNode(xmlNodePtr node) {
    if (!node) throw OrvApiException(EORV_MEM);
    return node;
}

int appendToMemFile(void *context, const char *buffer, int length) {
    return static_cast<MemFile *>(context)->Write(length, buffer) == 0 ? length : -1;
}

int closeNothing(void *) { return 0; }

// Reads one DER TLV header at `pos`: the tag must be `tag`, the content must
// fit in [pos, end). Moves `pos` to the content.
bool readDerHeader(const std::uint8_t *der, std::size_t end, std::size_t &pos, std::uint8_t tag,
                   std::size_t &contentLength) {
    if (pos >= end || der[pos++] != tag || pos >= end) return false;
    const std::uint8_t first = der[pos++];
    if (first < 0x80) {
        contentLength = first;
    } else {
        const std::size_t octets = first & 0x7f;
        // 0x80, the indefinite form, has no length octets and is not DER. The limit of four octets
        // keeps the shift below from overflowing, and the last test keeps its reads before `end`.
        if (octets == 0 || octets > sizeof(std::uint32_t) || end - pos < octets) return false;
        contentLength = 0;
        // The octets 82 01 2C give (1 << 8) | 0x2C = 300.
        for (std::size_t i = 0; i < octets; ++i) contentLength = (contentLength << 8) | der[pos++];
        if (contentLength < 0x80) return false;  // not the shortest form
    }
    return contentLength <= end - pos;
}

// The magnitude of a DER INTEGER at `pos` without leading zero bytes;
// negative values are refused.
bool readDerUnsigned(const std::uint8_t *der, std::size_t end, std::size_t &pos, const std::uint8_t *&value,
                     std::size_t &length) {
    std::size_t contentLength = 0;
    if (!readDerHeader(der, end, pos, 0x02, contentLength) || contentLength == 0) return false;
    value = der + pos;
    length = contentLength;
    pos += contentLength;
    // The top bit marks a negative number, so it is tested before leading zeros are dropped: 00 80
    // is 128, but its 80 alone would look negative. Zero, 02 01 00, ends with length 0.
    if (value[0] & 0x80) return false;
    while (length > 0 && value[0] == 0) {
        ++value;
        --length;
    }
    return true;
}

void appendDerLength(std::vector<std::uint8_t> &out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::uint8_t octets[sizeof(std::size_t)];
    std::size_t count = 0;
    // The octets come out lowest first and are written backwards: 300 gives 2C, 01 and is stored
    // as 82 01 2C.
    for (std::size_t rest = length; rest; rest >>= 8) octets[count++] = static_cast<std::uint8_t>(rest);
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    while (count) out.push_back(octets[--count]);
}

// The DER INTEGER of the unsigned big-endian number `bytes`.
std::vector<std::uint8_t> derUnsigned(const std::uint8_t *bytes, std::size_t length) {
    while (length > 0 && bytes[0] == 0) {
        ++bytes;
        --length;
    }
    std::vector<std::uint8_t> integer{0x02};
    // The extra zero keeps a number with its top bit set positive and gives zero its one content
    // octet: 80 becomes 02 02 00 80, and 00 00 becomes 02 01 00.
    const bool pad = length == 0 || (bytes[0] & 0x80);
    appendDerLength(integer, length + (pad ? 1 : 0));
    if (pad) integer.push_back(0);
    integer.insert(integer.end(), bytes, bytes + length);
    return integer;
}
}  // namespace

xmlNodePtr firstElement(xmlNodePtr node) {
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
}

xmlNodePtr firstChildElement(xmlNodePtr node) { return node ? firstElement(node->children) : nullptr; }

xmlNodePtr nextElement(xmlNodePtr node) { return node ? firstElement(node->next) : nullptr; }

bool isElement(xmlNodePtr node, const char *localName, const char *nsUri) {
    if (!node || node->type != XML_ELEMENT_NODE || !node->name || !localName) return false;
    if (std::strcmp(cc(node->name), localName) != 0) return false;
    if (!nsUri) return true;
    const xmlChar *uri = elementNamespaceUri(node);
    // A namespace that cannot be determined counts as a match here; isElementExact refuses such an
    // element.
    return !uri || std::strcmp(cc(uri), nsUri) == 0;
}

bool isElementExact(xmlNodePtr node, const char *localName, const char *nsUri) {
    if (!isElement(node, localName, nullptr) || !nsUri) return false;
    const xmlChar *uri = elementNamespaceUri(node);
    return uri && std::strcmp(cc(uri), nsUri) == 0;
}

xmlNodePtr findElement(xmlNodePtr start, const char *localName, const char *nsUri, int depth) {
    for (xmlNodePtr node = start; node; node = node->next) {
        if (isElement(node, localName, nsUri)) return node;
        // Depth 0 looks only at `start` and its following siblings, each positive level goes one
        // generation deeper, and a negative depth has no limit. The descendants of a node are
        // searched before its next sibling, so the first match in document order is returned.
        if (depth != 0 && hasElementChildren(node)) {
            xmlNodePtr found = findElement(node->children, localName, nsUri, depth < 0 ? depth : depth - 1);
            if (found) return found;
        }
    }
    return nullptr;
}

xmlNodePtr findChildElement(xmlNodePtr node, const char *localName, const char *nsUri) {
    return node ? findElement(node->children, localName, nsUri, 0) : nullptr;
}

xmlNodePtr findDescendant(xmlNodePtr node, const char *localName) {
    return node ? findElement(node->children, localName, nullptr, -1) : nullptr;
}

xmlNodePtr isAncestorOrSelf(xmlNodePtr node, xmlNodePtr target) {
    for (; node; node = node->parent)
        if (node == target) return target;
    return nullptr;
}

const std::map<std::string, std::string> &xpathPrefixMap() {
    static const std::map<std::string, std::string> prefixes{
        {xpfx::Ds, xns::Ds},     {xpfx::Dsig11, xns::Dsig11}, {xpfx::Xades, xns::Xades}, {xpfx::Xsl, xns::Xsl},
        {xpfx::Xenc, xns::Xenc}, {xpfx::Xenc11, xns::Xenc11}, {xpfx::Wsse, xns::Wsse},   {xpfx::Ec, xns::Ec},
    };
    return prefixes;
}

const char *prefixTableUri(const std::string &prefix) {
    const auto &table = xpathPrefixMap();
    const auto found = table.find(prefix);
    // The pointer stays valid after the return because the table is static and is not changed once
    // built.
    return found == table.end() ? nullptr : found->second.c_str();
}

xmlNodePtr createChild(xmlNodePtr parent, const char *localName, const char *prefix) {
    VIDID_UNIT_ASSERT_TEXT(parent && localName && localName[0], "0");
    if (!prefix || !prefix[0]) return checkedNode(xmlNewChild(parent, nullptr, xmlChars(localName), nullptr));

    // A prefix already in scope keeps the URI it is bound to, whatever the table says. The table
    // serves a prefix that is not declared here, and one found in neither place fails the
    // assertion.
    xmlNsPtr scoped = xmlSearchNs(parent->doc, parent, xmlChars(prefix));
    const char *uri = scoped && scoped->href ? cc(scoped->href) : prefixTableUri(prefix);
    VIDID_UNIT_ASSERT_TEXT(uri, "0");
    // A parent in the same namespace as its default keeps the child unprefixed.
    if (parent->ns && !parent->ns->prefix && parent->ns->href && std::strcmp(cc(parent->ns->href), uri) == 0)
        return checkedNode(xmlNewChild(parent, parent->ns, xmlChars(localName), nullptr));
    if (scoped) return checkedNode(xmlNewChild(parent, scoped, xmlChars(localName), nullptr));

    // The declaration goes on the child itself, so the parent's own declarations stay as they
    // were. Until xmlAddChild succeeds the tree does not own the child, so each failure path has
    // to free it.
    xmlNodePtr child = checkedNode(xmlNewDocNode(parent->doc, nullptr, xmlChars(localName), nullptr));
    xmlNsPtr declared = xmlNewNs(child, xmlChars(uri), xmlChars(prefix));
    if (!declared) {
        xmlFreeNode(child);
        throw OrvApiException(EORV_MEM);
    }
    xmlSetNs(child, declared);
    if (!xmlAddChild(parent, child)) {
        xmlFreeNode(child);
        throw OrvApiException(EORV_MEM);
    }
    return child;
}

bool adoptIntoParent(xmlNodePtr node, xmlNodePtr parent) {
    xmlUnlinkNode(node);
    // Namespaces declared in the old document must not be pointed to from the new one, so the node
    // is adopted before it is linked. On false it is already out of its old place, and the caller
    // has to deal with it.
    if (node->doc != parent->doc && xmlDOMWrapAdoptNode(nullptr, node->doc, node, parent->doc, parent, 0) != 0)
        return false;
    return xmlAddChild(parent, node) != nullptr;
}

namespace {
// Adds the Id values of `node` to `index`, as indexIds counts them.
void indexElementIds(xmlNodePtr node, std::unordered_map<std::string, IdCarriers> &index) {
    std::vector<std::string> values;
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
        bool named = attr->atype == XML_ATTRIBUTE_ID;
        for (const char *const *name = XML_ID_ATTRIBUTES; *name && !named; ++name)
            named = std::strcmp(cc(attr->name), *name) == 0;
        if (!named) continue;
        xmlChar *value = xmlNodeListGetString(node->doc, attr->children, 1);
        if (value) values.emplace_back(cc(value));
        xmlFree(value);
    }
    // An element that carries one value in two attributes counts once.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (const std::string &value : values) {
        IdCarriers &carriers = index[value];
        // The first carrier stays recorded while the count grows. Callers that walk in document
        // order thus get the earliest element, and a count above 1 shows that the value is
        // ambiguous.
        if (!carriers.first) carriers.first = node;
        ++carriers.count;
    }
}
}  // namespace

void registerIds(xmlNodePtr element, const char *const *attributeNames,
                 std::unordered_map<std::string, IdCarriers> *index) {
    if (!element || element->type != XML_ELEMENT_NODE || !attributeNames) return;
    xmlDocPtr doc = element->doc;
    // Pre-order walk of the subtree without recursion.
    xmlNodePtr node = element;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                bool named = false;
                for (const char *const *name = attributeNames; *name && !named; ++name)
                    named = std::strcmp(cc(attr->name), *name) == 0;
                if (!named) continue;
                xmlChar *value = xmlNodeListGetString(doc, attr->children, 1);
                // A value already registered keeps its attribute; a later duplicate is left out of
                // the document's ID table and shows only in the counts of `index`.
                if (value && !xmlGetID(doc, value)) xmlAddID(nullptr, doc, value, attr);
                xmlFree(value);
            }
            // The index follows XML_ID_ATTRIBUTES and DTD typing, not `attributeNames`, so the two
            // results can cover different attributes.
            if (index) indexElementIds(node, *index);
            // Only elements are entered: the children pointer of an entity reference leads to the
            // entity's declaration, outside this subtree.
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node != element && !node->next) node = node->parent;
        node = node == element ? nullptr : node->next;
    }
}

int registerInScopeNamespaces(xmlXPathContextPtr context, xmlNodePtr node) {
    // A namespace node is no xmlNode: it has no parent to walk.
    if (node && node->type == XML_NAMESPACE_DECL) return 0;
    for (; node; node = node->parent) {
        if (node->type != XML_ELEMENT_NODE) continue;
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
            // The walk goes outwards, so an inner declaration wins over an outer one of the same
            // prefix. A default namespace is left out because XPath 1.0 gives an unprefixed name
            // no namespace.
            if (!ns->prefix || !ns->href || xmlXPathNsLookup(context, ns->prefix)) continue;
            if (xmlXPathRegisterNs(context, ns->prefix, ns->href) != 0) return -1;
        }
    }
    return 0;
}

void serializeElement(xmlNodePtr element, std::string &out) {
    MemFile text;
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(appendToMemFile, closeNothing, &text, nullptr);
    if (!buffer) throw OrvApiException(EORV_MEM);
    xmlNodeDumpOutput(buffer, element->doc, element, 0, 1, "UTF-8");
    if (xmlOutputBufferClose(buffer) < 0) throw OrvApiException(EORV_MEM);
    const std::int32_t size = text.GetSize();
    out.assign(size > 0 ? reinterpret_cast<const char *>(text.GetPointer(0)) : "", size > 0 ? size : 0);
}

bool signatureValueDerToRaw(const std::uint8_t *der, std::size_t length, std::vector<std::uint8_t> &out,
                            std::size_t minimumHalf) {
    if (!der) return false;
    std::size_t pos = 0;
    std::size_t sequenceLength = 0;
    if (!readDerHeader(der, length, pos, 0x30, sequenceLength) || pos + sequenceLength != length) return false;
    const std::uint8_t *r = nullptr;
    const std::uint8_t *s = nullptr;
    std::size_t rLength = 0;
    std::size_t sLength = 0;
    if (!readDerUnsigned(der, length, pos, r, rLength) || !readDerUnsigned(der, length, pos, s, sLength) ||
        pos != length)
        return false;
    const std::size_t half = std::max({minimumHalf, rLength, sLength});
    if (half > std::numeric_limits<std::size_t>::max() / 2) return false;
    out.assign(2 * half, 0);
    // Both numbers are right-aligned in halves of one width: 30 06 02 01 05 02 01 07 with
    // minimumHalf 2 gives 00 05 00 07. A number longer than minimumHalf widens both halves.
    std::memcpy(out.data() + half - rLength, r, rLength);
    std::memcpy(out.data() + 2 * half - sLength, s, sLength);
    return true;
}

bool signatureValueRawToDer(const std::uint8_t *raw, std::size_t length, std::vector<std::uint8_t> &out) {
    if (!raw || length == 0 || length % 2 != 0) return false;
    const std::size_t half = length / 2;
    const std::vector<std::uint8_t> r = derUnsigned(raw, half);
    const std::vector<std::uint8_t> s = derUnsigned(raw + half, half);
    out.assign(1, 0x30);
    // The numbers are encoded first because the SEQUENCE length counts their headers too: raw 05
    // 80 gives 02 01 05 and 02 02 00 80, hence 30 07.
    appendDerLength(out, r.size() + s.size());
    out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), s.begin(), s.end());
    return true;
}

std::string attributeText(xmlNodePtr element, const char *name) {
    if (!element || !name) return {};
    xmlChar *value = xmlGetProp(element, xmlChars(name));
    std::string text = value ? cc(value) : "";
    xmlFree(value);
    return text;
}

bool elementText(xmlNodePtr element, std::string &out) {
    out.clear();
    if (!element) return false;
    // The text of all descendants is joined, with white space kept. Success does not mean that
    // there is text, so callers that need some also test for an empty result.
    xmlChar *content = xmlNodeGetContent(element);
    if (!content) return false;
    out = cc(content);
    xmlFree(content);
    return true;
}

void forEachElement(xmlNodePtr root, const std::function<void(xmlNodePtr)> &visit) {
    if (!root || root->type != XML_ELEMENT_NODE) return;
    xmlNodePtr node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            // The visitor runs before the children are read, so it may change them, but it must
            // not unlink or free `node`, from which the walk goes on.
            visit(node);
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node != root && !node->next) node = node->parent;
        node = node == root ? nullptr : node->next;
    }
}

namespace {
// An element of `localName` in the namespace `uri`, compared as XPath does.
bool isQualified(const xmlNode *node, const char *localName, const char *uri) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(cc(node->name), localName) == 0 && std::strcmp(cc(node->ns->href), uri) == 0;
}
}  // namespace

std::vector<xmlNodePtr> signaturesOutsideCountersignatures(xmlNodePtr node) {
    std::vector<xmlNodePtr> found;
    if (!node || !node->doc) return found;
    // The search covers the whole document of `node`, not just its subtree, and only the direct
    // parent decides whether a signature is left out.
    forEachElement(xmlDocGetRootElement(node->doc), [&](xmlNodePtr element) {
        if (isQualified(element, xel::Signature, xns::Ds) &&
            !isQualified(element->parent, xel::CounterSignature, xns::Xades))
            found.push_back(element);
    });
    return found;
}


std::unordered_map<std::string, IdCarriers> indexIds(xmlNodePtr root) {
    std::unordered_map<std::string, IdCarriers> index;
    forEachElement(root, [&](xmlNodePtr node) { indexElementIds(node, index); });
    return index;
}

void setAttribute(xmlNodePtr element, const char *name, const std::string &value) {
    if (!xmlSetProp(element, xmlChars(name), xmlChars(value.c_str()))) throw OrvApiException(EORV_MEM);
}

void addText(xmlNodePtr element, const std::string &text) {
    if (text.empty()) return;
    // libxml2 takes an int length; the Base64 of a 2 GiB object is longer.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw OrvApiException(EORV_MEM);
    xmlNodePtr node = xmlNewDocTextLen(element->doc, xmlChars(text.c_str()), static_cast<int>(text.size()));
    // libxml2 may merge the new text into a text node that is already last and free the new one,
    // so `node` is not used after success.
    if (!node || !xmlAddChild(element, node)) {
        xmlFreeNode(node);
        throw OrvApiException(EORV_MEM);
    }
}

xmlNodePtr addTextChild(xmlNodePtr parent, const char *localName, const char *prefix, const std::string &text) {
    // The text is added as a node of its own, not as the content argument of xmlNewChild, which
    // would read an ampersand as the start of an entity reference.
    xmlNodePtr child = createChild(parent, localName, prefix);
    addText(child, text);
    return child;
}
