#include "src/xml/libxmlsignature/xmlc14transform.h"

#include <libxml/c14n.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlc14transform";

using Roots = std::vector<xmlNodePtr>;

// A namespace node stands for the element it is in scope on (`parent`).
bool insideRoots(const Roots &roots, xmlNodePtr node, xmlNodePtr parent) {
    xmlNodePtr at = node->type == XML_NAMESPACE_DECL ? parent : node;
    for (; at; at = at->parent)
        for (xmlNodePtr root : roots)
            if (at == root) return true;
    return false;
}

bool isInstruction(xmlNodePtr node) { return node->type == XML_PI_NODE; }

int visibleInside(void *userData, xmlNodePtr node, xmlNodePtr parent) {
    const Roots &roots = *static_cast<const Roots *>(userData);
    return roots.empty() || insideRoots(roots, node, parent);
}

int visibleInsideWithInstructions(void *userData, xmlNodePtr node, xmlNodePtr parent) {
    const Roots &roots = *static_cast<const Roots *>(userData);
    return roots.empty() || isInstruction(node) || insideRoots(roots, node, parent);
}

int visibleOutside(void *userData, xmlNodePtr node, xmlNodePtr parent) {
    const Roots &roots = *static_cast<const Roots *>(userData);
    return !roots.empty() && !insideRoots(roots, node, parent);
}

int visibleOutsideWithInstructions(void *userData, xmlNodePtr node, xmlNodePtr parent) {
    const Roots &roots = *static_cast<const Roots *>(userData);
    return !roots.empty() && (isInstruction(node) || !insideRoots(roots, node, parent));
}

// Indexed by [insideRoots][instructionsVisible].
constexpr xmlC14NIsVisibleCallback kVisibility[2][2] = {
    {visibleOutside, visibleOutsideWithInstructions},
    {visibleInside, visibleInsideWithInstructions},
};

// While alive, the tree of `document` is cut down to the roots' subtrees
// and the chains of their ancestors: every sibling off those chains is out
// of its parent's child list. A canonicalisation of what lies inside the
// roots (no instructions outside them) finds only invisible nodes there,
// so it writes the same bytes without walking the rest of the document.
// Nothing is cut unless every root is an element of `document`.
class CutToRoots {
public:
    CutToRoots(xmlDocPtr document, const Roots &roots) {
        std::vector<xmlNodePtr> kept;  // the roots and their ancestors, each once
        for (xmlNodePtr root : roots) {
            if (!root || root->type != XML_ELEMENT_NODE || root->doc != document) return;
            for (xmlNodePtr at = root; at && at->type == XML_ELEMENT_NODE; at = at->parent)
                if (std::find(kept.begin(), kept.end(), at) == kept.end()) kept.push_back(at);
        }
        // The kept children of each parent; a root inside another root keeps
        // its whole subtree, so no parent inside a root is cut.
        std::vector<std::pair<xmlNodePtr, std::vector<xmlNodePtr>>> parents;
        for (xmlNodePtr node : kept) {
            xmlNodePtr parent = node->parent;
            if (!parent || insideRoots(roots, parent, nullptr)) continue;
            auto group = std::find_if(parents.begin(), parents.end(), [&](const auto &p) { return p.first == parent; });
            if (group == parents.end()) group = parents.insert(parents.end(), {parent, {}});
            group->second.push_back(node);
        }
        for (auto &[parent, children] : parents) {
            // Several kept children stay in their order.
            if (children.size() > 1) {
                std::vector<xmlNodePtr> ordered;
                for (xmlNodePtr child = parent->children; child; child = child->next)
                    if (std::find(children.begin(), children.end(), child) != children.end()) ordered.push_back(child);
                children.swap(ordered);
            }
            ends_.push_back(Ends{parent, parent->children, parent->last});
            for (xmlNodePtr child : children) links_.push_back(Links{child, child->prev, child->next});
            for (std::size_t i = 0; i < children.size(); ++i) {
                children[i]->prev = i > 0 ? children[i - 1] : nullptr;
                children[i]->next = i + 1 < children.size() ? children[i + 1] : nullptr;
            }
            parent->children = children.front();
            parent->last = children.back();
        }
    }
    ~CutToRoots() {
        for (const Links &l : links_) {
            l.node->prev = l.prev;
            l.node->next = l.next;
        }
        for (const Ends &e : ends_) {
            e.parent->children = e.children;
            e.parent->last = e.last;
        }
    }
    CutToRoots(const CutToRoots &) = delete;
    CutToRoots &operator=(const CutToRoots &) = delete;

private:
    struct Links {
        xmlNodePtr node, prev, next;
    };
    struct Ends {
        xmlNodePtr parent, children, last;
    };
    std::vector<Links> links_;
    std::vector<Ends> ends_;
};

// The members of an XPath node set, found in constant time: libxml2's own
// node-set canonicalisation searches the whole set for every node.
class NodeSetIndex {
public:
    explicit NodeSetIndex(xmlNodeSetPtr set) {
        for (int i = 0; set && i < set->nodeNr; ++i) {
            xmlNodePtr node = set->nodeTab[i];
            if (!node) continue;
            if (node->type == XML_NAMESPACE_DECL) {
                // A namespace node of a set names its element in `next`.
                auto ns = reinterpret_cast<xmlNsPtr>(node);
                if (ns->next) namespaces_.insert(key(reinterpret_cast<xmlNodePtr>(ns->next), ns->prefix));
            } else {
                nodes_.insert(node);
            }
        }
    }

    // As libxml2 asks: a namespace node by its prefix and the element it is
    // in scope on (`parent`, or an attribute's element).
    bool contains(xmlNodePtr node, xmlNodePtr parent) const {
        if (node->type != XML_NAMESPACE_DECL) return nodes_.count(node) != 0;
        if (parent && parent->type == XML_ATTRIBUTE_NODE) parent = parent->parent;
        return parent && namespaces_.count(key(parent, reinterpret_cast<xmlNsPtr>(node)->prefix)) != 0;
    }

private:
    static std::string key(xmlNodePtr element, const xmlChar *prefix) {
        std::string text(reinterpret_cast<const char *>(&element), sizeof element);
        if (prefix) text.append(1, ':').append(reinterpret_cast<const char *>(prefix));
        return text;
    }

    std::unordered_set<xmlNodePtr> nodes_;
    std::unordered_set<std::string> namespaces_;
};

int visibleInNodeSet(void *userData, xmlNodePtr node, xmlNodePtr parent) {
    return static_cast<const NodeSetIndex *>(userData)->contains(node, parent) ? 1 : 0;
}

int c14nMode(bool exclusive) { return exclusive ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0; }

// The prefixes as the null-terminated array libxml2 reads; valid while
// `prefixes` is unchanged.
std::vector<xmlChar *> prefixArray(const std::vector<std::string> &prefixes) {
    std::vector<xmlChar *> array;
    array.reserve(prefixes.size() + 1);
    for (const std::string &prefix : prefixes)
        array.push_back(reinterpret_cast<xmlChar *>(const_cast<char *>(prefix.c_str())));
    array.push_back(nullptr);
    return array;
}

void closeBuffer(xmlOutputBufferPtr &buffer) {
    if (buffer) xmlOutputBufferClose(buffer);
    buffer = nullptr;
}

xmlOutputBufferPtr newBuffer() {
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (!buffer) throw OrvApiException(EORV_MEM);
    return buffer;
}

// Runs the canonicalisation into `buffer`; 140 (the buffer closed) on
// failure or no bytes.
void execute(xmlDocPtr document, xmlC14NIsVisibleCallback visible, void *visibleData, bool exclusive,
             const std::vector<std::string> &prefixes, bool withComments, xmlOutputBufferPtr &buffer) {
    std::vector<xmlChar *> array = prefixArray(prefixes);
    const int result = xmlC14NExecute(document, visible, visibleData, c14nMode(exclusive), array.data(),
                                      withComments ? 1 : 0, buffer);
    if (result < 0 || xmlOutputBufferGetSize(buffer) == 0) {
        closeBuffer(buffer);
        throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    }
}

const std::uint8_t *bufferData(xmlOutputBufferPtr buffer) {
    return buffer ? reinterpret_cast<const std::uint8_t *>(xmlOutputBufferGetContent(buffer)) : nullptr;
}

std::int32_t bufferLength(xmlOutputBufferPtr buffer) {
    return buffer ? static_cast<std::int32_t>(xmlOutputBufferGetSize(buffer)) : 0;
}

std::int32_t commentsType(bool withComments) { return withComments ? XMLT_C14N_COMMENTS : XMLT_C14N; }
}  // namespace

XmlC14DocTransform::XmlC14DocTransform(bool withComments, bool insideRoots, bool exclusive,
                                       bool instructionsVisible)
    : XmlTransform(commentsType(withComments), XMLD_OCTETS, XMLD_NODE),
      withComments(withComments),
      insideRoots(insideRoots),
      exclusive(exclusive),
      instructionsVisible(instructionsVisible) {}

XmlC14DocTransform::~XmlC14DocTransform() { closeBuffer(output_); }

const std::uint8_t *XmlC14DocTransform::outputData() { return bufferData(output_); }

std::int32_t XmlC14DocTransform::outputLength() { return bufferLength(output_); }

void XmlC14DocTransform::transformNode(xmlNodePtr node) {
    VIDID_UNIT_ASSERT_TEXT(node != nullptr, "idNode != NULL");
    closeBuffer(output_);
    output_ = newBuffer();
    // Without preset roots the node is the only root of this run; `roots`
    // stays empty so that a later run on another node takes that node.
    Roots ownRoot;
    Roots *effective = &roots;
    if (roots.empty()) {
        ownRoot.push_back(node);
        effective = &ownRoot;
    }
    // Inside the roots without instructions elsewhere nothing beyond the
    // roots' subtrees is visible; the rest of the tree is not walked.
    std::optional<CutToRoots> cut;
    if (insideRoots && !instructionsVisible) cut.emplace(node->doc, *effective);
    execute(node->doc, kVisibility[insideRoots ? 1 : 0][instructionsVisible ? 1 : 0], effective, exclusive,
            inclusivePrefixes, withComments, output_);
}

XmlC14FileTransform::XmlC14FileTransform(bool withComments, bool exclusive)
    : XmlTransform(commentsType(withComments), XMLD_OCTETS, XMLD_DETACHED_FILE),
      withComments(withComments),
      exclusive(exclusive) {}

XmlC14FileTransform::~XmlC14FileTransform() { closeBuffer(output_); }

const std::uint8_t *XmlC14FileTransform::outputData() { return bufferData(output_); }

std::int32_t XmlC14FileTransform::outputLength() { return bufferLength(output_); }

void XmlC14FileTransform::transformFile(OVxmlDoc *detachedDocument) {
    VIDID_UNIT_ASSERT_TEXT(detachedDocument != nullptr, "detachedDoc != NULL");
    if (const int code = detachedDocument->ensureParsed(nullptr)) throw OrvApiException(code);
    xmlDocPtr document = detachedDocument->parsed.doc;
    if (!document || !xmlDocGetRootElement(document)) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    closeBuffer(output_);
    output_ = newBuffer();
    Roots none;
    execute(document, kVisibility[1][0], &none, exclusive, {}, withComments, output_);
}

XmlC14NodeSetTransform::XmlC14NodeSetTransform(xmlDocPtr document, bool withComments, bool exclusive)
    : XmlTransform(commentsType(withComments), XMLD_OCTETS, XMLD_NODE_SET),
      withComments(withComments),
      exclusive(exclusive),
      document_(document) {}

XmlC14NodeSetTransform::~XmlC14NodeSetTransform() { closeBuffer(output_); }

const std::uint8_t *XmlC14NodeSetTransform::outputData() { return bufferData(output_); }

std::int32_t XmlC14NodeSetTransform::outputLength() { return bufferLength(output_); }

void XmlC14NodeSetTransform::transformNodeSet(xmlNodeSetPtr nodeSet) {
    closeBuffer(output_);
    output_ = newBuffer();
    if (!nodeSet) {
        execute(document_, nullptr, nullptr, exclusive, inclusivePrefixes, withComments, output_);
        return;
    }
    NodeSetIndex index(nodeSet);
    execute(document_, visibleInNodeSet, &index, exclusive, inclusivePrefixes, withComments, output_);
}
