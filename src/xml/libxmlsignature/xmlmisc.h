#pragma once

// Tree operations over libxml2 documents shared by the XML signature engine:
// matching and searching elements, creating children under a prefix,
// registering Id attributes and in-scope namespaces, serialising an element,
// and the DSA/ECDSA signature value forms (DER and fixed-width r||s).

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// libxml2's view of a text.
inline const xmlChar *xmlChars(const char *text) {
    return reinterpret_cast<const xmlChar *>(text);
}

// The node itself when it is an element, else the first element among its
// following siblings; null at the end.
xmlNodePtr firstElement(xmlNodePtr node);
// The first child element of `node`, and the next element sibling; null
// for a null node or at the end.
xmlNodePtr firstChildElement(xmlNodePtr node);
xmlNodePtr nextElement(xmlNodePtr node);
// True when the element's local name equals `localName` and, with `nsUri`,
// its namespace matches (a node without namespace, or whose URI cannot be
// found, matches any `nsUri`). False for a null node.
bool isElement(xmlNodePtr node, const char *localName, const char *nsUri);
// isElement with the namespace compared exactly: the element's namespace
// URI must equal `nsUri`; an element without namespace never matches.
bool isElementExact(xmlNodePtr node, const char *localName, const char *nsUri);
// Depth-first in document order over `start`, its following siblings and
// their descendants down to `depth` levels (negative: no limit).
xmlNodePtr findElement(xmlNodePtr start, const char *localName, const char *nsUri, int depth);
// The first child element of `node` with that name (findElement from the
// first child, its subtrees not searched).
xmlNodePtr findChildElement(xmlNodePtr node, const char *localName, const char *nsUri);
// The first descendant element with that local name in any namespace.
xmlNodePtr findDescendant(xmlNodePtr node, const char *localName);
// Calls `visit` for `root` and every element below it, in document order,
// without recursion; `visit` must leave the tree as it is.
void forEachElement(xmlNodePtr root, const std::function<void(xmlNodePtr)> &visit);
// The ds:Signature elements of the document of `node` in document order,
// but for those whose parent is an etsi:CounterSignature: what
// //ds:Signature[not(parent::etsi:CounterSignature)] selects, without an
// XPath evaluation over the whole document.
std::vector<xmlNodePtr> signaturesOutsideCountersignatures(xmlNodePtr node);
// `target` when it is `node` or one of its ancestors, else null.
xmlNodePtr isAncestorOrSelf(xmlNodePtr node, xmlNodePtr target);

// Appends a new element `localName` to `parent`: without a prefix in the
// parent's namespace; with one, in the namespace in scope for it, else the
// fixed prefix table's with a new declaration (unprefixed when that is the
// parent's default namespace). OrvApiException EORV_MEM when
// libxml2 fails; a null parent, empty name or unknown prefix is an assertion.
xmlNodePtr createChild(xmlNodePtr parent, const char *localName, const char *prefix);
// Moves `node` out of its document into `parent` of another one; the
// namespaces and names (also those of a dictionary) it takes from its old
// document are made its own, so the old document may be freed. False (the
// node unlinked) on failure.
bool adoptIntoParent(xmlNodePtr node, xmlNodePtr parent);
// The fixed prefix table (ds, dsig11, xades, xsl, xenc, xenc11, wsse, ec);
// null for another prefix.
const char *prefixTableUri(const std::string &prefix);
// The prefix map bound for XPath and XPointer evaluation.
const std::map<std::string, std::string> &xpathPrefixMap();

// Registers the prefixed namespaces declared on `node` and its ancestors,
// nearest first; 0, or -1 when a registration fails.
int registerInScopeNamespaces(xmlXPathContextPtr context, xmlNodePtr node);

// The element as indented UTF-8 text; OrvApiException EORV_MEM when no
// output buffer can be made.
void serializeElement(xmlNodePtr element, std::string &out);

// DER SEQUENCE { r, s } to r||s, each half at least `minimumHalf` bytes.
bool signatureValueDerToRaw(const std::uint8_t *der, std::size_t length, std::vector<std::uint8_t> &out,
                            std::size_t minimumHalf);
// r||s (equal halves) to DER.
bool signatureValueRawToDer(const std::uint8_t *raw, std::size_t length, std::vector<std::uint8_t> &out);

// Sets an attribute; OrvApiException EORV_MEM when libxml2 fails.
void setAttribute(xmlNodePtr element, const char *name, const std::string &value);
// Appends `text` as a text node (nothing for an empty text); EORV_MEM on failure.
void addText(xmlNodePtr element, const std::string &text);
// createChild with `text` as its content.
xmlNodePtr addTextChild(xmlNodePtr parent, const char *localName, const char *prefix, const std::string &text);

// The value of an attribute as text; empty when absent.
std::string attributeText(xmlNodePtr element, const char *name);
// The text content of the element (its descendants' text included); false
// when it has none.
bool elementText(xmlNodePtr element, std::string &out);

// The Id values of `root`'s subtree (itself included): attributes named Id,
// id or ID in any namespace, and those the document's DTD declares IDs. For
// each value the first element carrying it in document order and how many
// elements carry it.
struct IdCarriers {
    xmlNodePtr first = nullptr;
    std::size_t count = 0;
};
std::unordered_map<std::string, IdCarriers> indexIds(xmlNodePtr root);
// Registers every attribute named in `attributeNames` (null-terminated) in
// the element's subtree as an XML ID of its document, unless the value is
// already an ID; with `index`, in the same walk, what indexIds(element)
// gives once the registration is done.
void registerIds(xmlNodePtr element, const char *const *attributeNames,
                 std::unordered_map<std::string, IdCarriers> *index = nullptr);
