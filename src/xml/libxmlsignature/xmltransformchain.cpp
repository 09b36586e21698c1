/*
 * Runs a transform chain from head to tail, carrying a node, a node set and octets from step to
 * step. A step's input kind picks the operation called on it, and its output kind picks which
 * carried value its product replaces. The result getters ask the tail transform, so resultData and
 * resultLength depend on a run having come first.
 */
#include <memory>
#include <stdexcept>

#include "libutils/src/vidid.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmltransformchain";

constexpr char kEmptyChain[] = "empty transform chain!";

struct NodeSetFree {
    void operator()(xmlNodeSetPtr set) const { xmlXPathFreeNodeSet(set); }
};
using NodeSetHolder = std::unique_ptr<xmlNodeSet, NodeSetFree>;
}  // namespace

void XmlTransforms::run(xmlNodePtr node) { runFrom(node, nullptr); }

void XmlTransforms::runOnFile(OVxmlDoc *detachedDocument) { runFrom(nullptr, detachedDocument); }

void XmlTransforms::runFrom(xmlNodePtr node, OVxmlDoc *detachedDocument) {
    if (IsEmpty()) throw std::runtime_error(kEmptyChain);
    xmlNodePtr currentNode = node;
    // A node set handed on and not consumed is freed here, also on a throw.
    NodeSetHolder currentNodeSet;
    const std::uint8_t *currentData = nullptr;
    std::int32_t currentLength = 0;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        XmlTransform *transform = GetNext(pos);
        switch (transform->inputKind) {
        case XMLD_NONE:
            transform->transformSelf();
            break;
        case XMLD_NODE:
            transform->transformNode(currentNode);
            break;
        case XMLD_NODE_SET: {
            // Moving the set out empties currentNodeSet, so a later node-set step gets null unless
            // a new set was produced in between. The set is freed when this case ends, so the step
            // must not keep the pointer.
            NodeSetHolder consumed = std::move(currentNodeSet);
            transform->transformNodeSet(consumed.get());
            break;
        }
        case XMLD_DETACHED_FILE:
            transform->transformFile(detachedDocument);
            break;
        default:
            transform->transformData(currentData, currentLength);
            // Octets are handed on once too, whereas currentNode stays until an XMLD_NODE step
            // replaces it.
            currentData = nullptr;
            currentLength = 0;
            break;
        }
        switch (transform->outputKind) {
        case XMLD_NODE_SET:
            currentNodeSet.reset(transform->outputNodeSet());
            break;
        case XMLD_NODE:
            currentNode = transform->outputNode();
            break;
        case XMLD_DETACHED_FILE:
            VIDID_UNIT_ASSERT_TEXT(false, "0");
            break;
        default:
            // XMLD_OCTETS and XMLD_NONE both end here; a transform that overrides neither getter
            // yields null and 0.
            currentData = transform->outputData();
            currentLength = transform->outputLength();
            break;
        }
    }
}

const std::uint8_t *XmlTransforms::resultData() const {
    if (IsEmpty()) throw std::runtime_error(kEmptyChain);
    return GetTail()->outputData();
}

std::int32_t XmlTransforms::resultLength() const {
    if (IsEmpty()) throw std::runtime_error(kEmptyChain);
    return GetTail()->outputLength();
}

std::int32_t XmlTransforms::resultKind() const {
    if (IsEmpty()) throw std::runtime_error(kEmptyChain);
    return GetTail()->outputKind;
}
