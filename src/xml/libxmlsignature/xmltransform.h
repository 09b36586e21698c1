#pragma once

// One step of a reference's transform chain and the chain that runs the
// steps in order: each step consumes the previous step's product (a node,
// a node set, octets or the detached document) and the last step's octets
// are digested. Also the Algorithm URI and digest-method tables and the
// reader of a ds:Transform's parameters.

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/ptrlist.h"

struct ORVctx;
class OVxmlDoc;

// Transform codes (also the code of a parsed ds:Transform).
enum : std::int32_t {
    XMLT_BASE64 = 0,
    XMLT_C14N = 1,
    XMLT_C14N_COMMENTS = 2,
    XMLT_ENVELOPED = 3,
    XMLT_XPATH = 4,
    XMLT_DIGEST = 5,
    XMLT_XSLT = 6,
    XMLT_XPOINTER = 7,
    XMLT_EXC_C14N = 8,
    XMLT_EXC_C14N_COMMENTS = 9,
    XMLT_XPATH_FILTER2 = 10,
};

// What a transform consumes and produces.
enum : std::int32_t {
    XMLD_NONE = 0,
    XMLD_NODE_SET = 1,
    XMLD_NODE = 2,
    XMLD_OCTETS = 3,
    XMLD_DETACHED_FILE = 4,
};

class XmlTransform {
public:
    XmlTransform(std::int32_t type, std::int32_t outputKind, std::int32_t inputKind)
        : type(type), outputKind(outputKind), inputKind(inputKind) {}
    virtual ~XmlTransform() = default;
    XmlTransform(const XmlTransform &) = delete;
    XmlTransform &operator=(const XmlTransform &) = delete;

    virtual const std::uint8_t *outputData() { return nullptr; }
    virtual std::int32_t outputLength() { return 0; }
    // The receiver owns the node set handed out.
    virtual xmlNodeSetPtr outputNodeSet() { return nullptr; }
    virtual xmlNodePtr outputNode() { return nullptr; }
    // The operation of the transform's input kind; the others are assertions.
    virtual void transformFile(OVxmlDoc *detachedDocument);
    virtual void transformData(const std::uint8_t *data, std::int32_t length);
    virtual void transformNode(xmlNodePtr node);
    virtual void transformNodeSet(xmlNodeSetPtr nodeSet);
    virtual void transformSelf();

    std::int32_t type;
    std::int32_t outputKind;
    std::int32_t inputKind;
};

// Owns its transforms; appended at the tail, run from the head.
class XmlTransforms : public TypedPointerList<XmlTransform> {
public:
    XmlTransforms() : TypedPointerList<XmlTransform>(1) {}

    // Runs the chain from `node` (no start file) or on `detachedDocument`
    // (no start node). std::runtime_error "empty transform chain!" when empty.
    void run(xmlNodePtr node);
    void runOnFile(OVxmlDoc *detachedDocument);
    // The last transform's product.
    const std::uint8_t *resultData() const;
    std::int32_t resultLength() const;
    std::int32_t resultKind() const;

private:
    void runFrom(xmlNodePtr node, OVxmlDoc *detachedDocument);
};

// Appends `step` to `chain`, which owns it from then on; the step itself.
template <class Step>
Step *appendTransform(XmlTransforms &chain, std::unique_ptr<Step> step) {
    Step *raw = step.get();
    chain.AddTail(raw);
    step.release();
    return raw;
}

// One transform of a reference: made through the API or read from a
// ds:Transform (a read enveloped-signature transform is XMLT_ENVELOPED,
// Base64 and digest transforms XMLT_BASE64).
struct TransformDesc {
    std::int32_t kind = 0;
    // XPath expression, stylesheet file name or the enveloped expression.
    std::string text;
    // The compiled stylesheet of a read XSLT transform (not owned).
    xsltStylesheetPtr stylesheet = nullptr;
    // The PrefixList words of exclusive canonicalisation.
    std::vector<std::string> prefixes;
};

// 0 and the code of `uri` (a digest-method URI gives XMLT_BASE64);
// EORV_NOT_IMPL for a URI in neither table.
int transformTypeFromUri(const std::string &uri, std::int32_t &type);
// The digest-method URI of an engine hash number; false (output untouched)
// for one without a row.
bool digestUriFromHashId(int hashId, std::string *uri = nullptr);
bool hashIdFromDigestUri(const std::string &uri, int &hashId);
// Fills `descriptor` (kind set) from the parameters of `transformElement`;
// OrvApiException EORV_INV_ORV_MSG or EORV_NOT_IMPL on bad input.
void readTransformParameters(ORVctx *ctx, xmlNodePtr transformElement, TransformDesc &descriptor);
// Appends the ec:InclusiveNamespaces PrefixList of `element` split at white
// space; another element or no PrefixList writes its verification error
// entry into `ctx`'s report and throws OrvApiException EORV_INV_ORV_MSG.
void parseInclusiveNamespaces(ORVctx *ctx, xmlNodePtr element, std::vector<std::string> &prefixes);
// The compiled stylesheet registered under `name`: the engine context's
// table, then the process-wide cache; null when not registered.
xsltStylesheetPtr findStylesheet(ORVctx *ctx, const std::string &name);
