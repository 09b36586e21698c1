/*
 * Accepts a list's signature in two stages. The bytes are first parsed into a temporary tree,
 * which is searched for signatures and whose single reference must cover the whole document; only
 * then do the same bytes go to the verifier, which returns the signer's certificate. The verifier
 * is picked from two process-wide pointers, the explicitly chosen one going before the installed
 * one. A failure in either stage leaves by exception, so a returned certificate is never null.
 */
#include "src/engine/tslsignature.h"

#include <libxml/parser.h>

#include <cstring>
#include <optional>
#include <string>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/engine/tslbounds.h"
#include "src/engine/tslxml.h"

namespace {

constexpr const char *kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr int kNoPathBuildingOption = 37;

// The verifier set by setTslSignatureVerifier, else the installed one.
constinit TslSignatureVerifier *chosenVerifier = nullptr;
constinit TslSignatureVerifier *installedVerifier = nullptr;

[[noreturn]] void notCovering() { throw OrvApiException(EORV_INV_TSL_FORMAT, "Podpis nie obejmuje całej listy TSL"); }

// Compares the namespace by its URI, not by the prefix written in the file, so an element of the
// same name from another namespace does not count as part of the signature.
bool isDsig(const xmlNode *node, const char *name) {
    return tslIsNamed(node, name) && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char *>(node->ns->href), kDsigNamespace) == 0;
}

struct Scan {
    std::vector<xmlNode *> signatures;
    // Elements whose Id equals the root's, the root included: 1 means that the Id is unique, 2 or
    // more that a reference to it would be ambiguous.
    std::size_t idsMatchingRoot = 0;
};

// Walks the tree without recursion (libxml2 bounds its depth).
void scanTree(xmlNode *root, const std::string &rootId, Scan &scan) {
    xmlNode *node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            // The walk goes on into the signature's own children, so a signature nested inside
            // another one is counted too and makes the list fail the limit of one.
            if (isDsig(node, "Signature")) scan.signatures.push_back(node);
            std::string id;
            if (!rootId.empty() && tslAttribute(node, "Id", id) && id == rootId) ++scan.idsMatchingRoot;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && node != root && !node->next) node = node->parent;
        // The climb above stops at the first ancestor with a next sibling, or at the root once
        // every branch has been visited, which ends the walk.
        if (!node || node == root) break;
        node = node->next;
    }
}

// An allow list, compared as exact text: a transform that selects or rewrites content, such as
// XPath or XSLT, could leave parts of the list outside the digest although the reference names the
// whole document.
bool allowedTransform(const std::string &algorithm) {
    static const char *const kAllowed[] = {
        "http://www.w3.org/2000/09/xmldsig#enveloped-signature",
        "http://www.w3.org/TR/2001/REC-xml-c14n-20010315",
        "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments",
        "http://www.w3.org/2006/12/xml-c14n11",
        "http://www.w3.org/2006/12/xml-c14n11#WithComments",
        "http://www.w3.org/2001/10/xml-exc-c14n#",
        "http://www.w3.org/2001/10/xml-exc-c14n#WithComments"};
    for (const char *allowed : kAllowed)
        if (algorithm == allowed) return true;
    return false;
}

void checkReference(xmlNode *signature, const std::string &rootId, std::size_t idsMatchingRoot) {
    xmlNode *signedInfo = tslFirstElement(signature);
    if (!isDsig(signedInfo, "SignedInfo")) notCovering();
    xmlNode *reference = nullptr;
    for (xmlNode *child = tslFirstElement(signedInfo); child; child = tslNextElement(child)) {
        if (!isDsig(child, "Reference")) continue;
        // A second reference is refused even if the first one covers the whole list.
        if (reference) notCovering();
        reference = child;
    }
    if (!reference) notCovering();
    std::string uri;
    const bool hasUri = tslAttribute(reference, "URI", uri);
    if (!hasUri) notCovering();
    // An empty URI means the whole document. With root Id "L1", "#L1" passes only if exactly one
    // element carries that Id; "#L2" is refused, and without a root Id only the empty URI is left.
    if (!uri.empty() && (rootId.empty() || uri != "#" + rootId || idsMatchingRoot != 1)) notCovering();
    bool enveloped = false;
    xmlNode *transforms = tslFirstChildNamed(reference, "Transforms");
    for (xmlNode *transform = tslFirstElement(transforms); transform; transform = tslNextElement(transform)) {
        std::string algorithm;
        if (!isDsig(transform, "Transform") || !tslAttribute(transform, "Algorithm", algorithm) ||
            !allowedTransform(algorithm))
            notCovering();
        if (algorithm == "http://www.w3.org/2000/09/xmldsig#enveloped-signature") enveloped = true;
    }
    // The signature lies inside the root it signs, so its own element has to be taken out before
    // digesting; a reference without that transform is refused here.
    if (!enveloped) notCovering();
}

struct XmlDocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

}  // namespace

void setTslSignatureVerifier(TslSignatureVerifier *verifier) { chosenVerifier = verifier; }

// Only the pointer is kept and nothing here deletes it, so the verifier must outlive its use. The
// returned pointer lets a caller put the former one back.
TslSignatureVerifier *installTslSignatureVerifier(TslSignatureVerifier *verifier) {
    TslSignatureVerifier *former = installedVerifier;
    installedVerifier = verifier;
    return former;
}

void checkListSignatureShape(const std::vector<std::uint8_t> &bytes) {
    tslCheckBounds(bytes);
    std::unique_ptr<xmlDoc, XmlDocFree> doc(tslReadXml(bytes));
    if (!doc) throw OrvApiException(EORV_INV_TSL_FORMAT, "Plik wejściowy nie jest dokumentem XML");
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root) throw OrvApiException(EORV_INV_TSL_FORMAT, "Plik wejściowy nie jest dokumentem XML");
    std::string rootId;
    tslAttribute(root, "Id", rootId);
    Scan scan;
    scanTree(root, rootId, scan);
    if (scan.signatures.empty()) throw OrvApiException(EORV_INV_ORV_MSG, "ovXmlVerify()");
    if (scan.signatures.size() > 1) throw OrvApiException(EORV_INV_TSL_FORMAT, "Znaleniono więcej niż 1 podpis");
    // One signature deeper in the tree is not enough: it has to be a direct child of the root.
    if (scan.signatures.front()->parent != root) notCovering();
    checkReference(scan.signatures.front(), rootId, scan.idsMatchingRoot);
}

std::unique_ptr<SignedCertificate> verifyListSignature(ORVctx *context, const std::vector<std::uint8_t> &bytes) {
    // Declared outside the condition so that the override lasts until the function ends, through
    // the verifier's call and any exception. Without a context there is no option to override.
    std::optional<OptionOverride> noPaths;
    if (context) noPaths.emplace(context->cfgManager, kNoPathBuildingOption, 1, true);
    checkListSignatureShape(bytes);
    TslSignatureVerifier *verifier = chosenVerifier ? chosenVerifier : installedVerifier;
    if (!verifier) throw OrvApiException(EORV_NOT_IMPL, "ovXmlVerify()");
    std::unique_ptr<SignedCertificate> signer = verifier->verify(context, bytes);
    if (!signer) throw OrvApiException(EORV_MSGSIGN, "orvGetSenderCertificate()");
    return signer;
}
