#include "src/src/tslsignature.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "src/api/apiint.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/mime/signatureverifier.h"
#include "src/src/optionoverride.h"
#include "src/src/orvctx.h"
#include "src/src/siginfo.h"
#include "src/src/tslbounds.h"
#include "src/src/tslxml.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

constexpr const char *kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr int kNoPathBuildingOption = 37;

[[noreturn]] void failedCall(int code, const char *call) { throw OrvApiException(code, call); }

void check(int code, const char *call) {
    if (code > WORV_GENERIC_WARNING) failedCall(code, call);
}

struct MsgInfoDelete {
    void operator()(MsgInfo *list) const { delete list; }
};

// The list's one signature verified by the XML API.
class XmlListVerifier : public TslSignatureVerifier {
public:
    std::unique_ptr<SignedCertificate> verify(ORVctx *context, const std::vector<std::uint8_t> &bytes) override {
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
            failedCall(EORV_API_INV_PAR, "ovXmlLoadDocMem()");
        OwnedXmlContext xml;
        check(createXmlContext(xml), "ovXmlCreateCtx()");
        OVxmlDoc *doc = nullptr;
        check(ovXmlLoadDocMem(xml.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, XDOC_XML, &doc),
              "ovXmlLoadDocMem()");
        MsgInfoXml *made = nullptr;
        const int verified = ovXmlVerifyInt(context, xml.get(), doc, nullptr, &made, 0);
        std::unique_ptr<MsgInfo, MsgInfoDelete> list(made);
        check(verified, "ovXmlVerify()");
        int type = 0;
        check(orvMsgTypeAPI(list.get(), &type), "orvMsgType()");
        int count = 0;
        check(orvGetListCountAPI(list.get(), &count), "orvGetMessageSignatureCount()");
        if (count != 1) failedCall(EORV_INV_TSL_FORMAT, "Znaleniono więcej niż 1 podpis");
        SigInfo *signature = nullptr;
        check(orvGetMessageSignatureAPI(list.get(), 0, &signature), "orvGetMessageSignature()");
        int status = 0, qualified = 0, reason = 0;
        check(orvSignatureStatusAPI(signature, &status, &qualified, &reason), "orvSignatureStatus()");
        if (status != SGN_OK) failedCall(EORV_MSGSIGN, ("Kod przyczyny: " + std::to_string(reason)).c_str());
        SignedCertificate *signer = nullptr;
        check(orvGetSenderCertificateAPI(signature, &signer), "orvGetSenderCertificate()");
        return std::make_unique<SignedCertificate>(*signer);
    }
};

XmlListVerifier xmlListVerifier;
TslSignatureVerifier *currentVerifier = &xmlListVerifier;

[[noreturn]] void notCovering() { throw OrvApiException(EORV_INV_TSL_FORMAT, "Podpis nie obejmuje całej listy TSL"); }

bool isDsig(const xmlNode *node, const char *name) {
    return tslIsNamed(node, name) && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char *>(node->ns->href), kDsigNamespace) == 0;
}

struct Scan {
    std::vector<xmlNode *> signatures;
    std::size_t idsMatchingRoot = 0;
};

// Walks the tree without recursion (libxml2 bounds its depth).
void scanTree(xmlNode *root, const std::string &rootId, Scan &scan) {
    xmlNode *node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            if (isDsig(node, "Signature")) scan.signatures.push_back(node);
            std::string id;
            if (!rootId.empty() && tslAttribute(node, "Id", id) && id == rootId) ++scan.idsMatchingRoot;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && node != root && !node->next) node = node->parent;
        if (!node || node == root) break;
        node = node->next;
    }
}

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
        if (reference) notCovering();
        reference = child;
    }
    if (!reference) notCovering();
    std::string uri;
    const bool hasUri = tslAttribute(reference, "URI", uri);
    if (!hasUri) notCovering();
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
    if (!enveloped) notCovering();
}

struct XmlDocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

}  // namespace

void setTslSignatureVerifier(TslSignatureVerifier *verifier) {
    currentVerifier = verifier ? verifier : &xmlListVerifier;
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
    if (scan.signatures.front()->parent != root) notCovering();
    checkReference(scan.signatures.front(), rootId, scan.idsMatchingRoot);
}

std::unique_ptr<SignedCertificate> verifyListSignature(ORVctx *context, const std::vector<std::uint8_t> &bytes) {
    std::optional<OptionOverride> noPaths;
    if (context) noPaths.emplace(context->cfgManager, kNoPathBuildingOption, 1, true);
    checkListSignatureShape(bytes);
    std::unique_ptr<SignedCertificate> signer = currentVerifier->verify(context, bytes);
    if (!signer) throw OrvApiException(EORV_MSGSIGN, "orvGetSenderCertificate()");
    return signer;
}
