// The key-archive request: a SOAP 1.1 call keySrvGetArchivedKey posted over
// HTTPS with the user's certificate, and the archived key read from its
// answer.

#include "src/engine/netmgr_archive.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "libasn/asnint.h"
#include "libutils/src/base64.h"
#include "src/config/miscutils.h"
#include "src/core/commonerror.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

namespace {

constexpr std::int32_t kUsageArchive = 5;
constexpr const char *kEnvelopeStart = "<soap:Envelope";
constexpr const char *kEnvelopeEnd = "</soap:Envelope>";

struct DocumentFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// The text content of `node`, wiped from the document and from the copy
// once read.
class NodeText {
public:
    explicit NodeText(xmlNodePtr node) : text_(xmlNodeGetContent(node)) {}
    ~NodeText() {
        if (text_) {
            laSecureZero(text_, std::strlen(reinterpret_cast<char *>(text_)));
            xmlFree(text_);
        }
    }
    NodeText(const NodeText &) = delete;
    NodeText &operator=(const NodeText &) = delete;
    const char *c_str() const { return text_ ? reinterpret_cast<const char *>(text_) : ""; }

private:
    xmlChar *text_;
};

void wipeTextChildren(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->content) laSecureZero(child->content, std::strlen(reinterpret_cast<char *>(child->content)));
}

// Decimal value of the text's leading number; text that does not begin
// with one counts as 0.
bool statusIsZero(const char *text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    if (*text == '+' || *text == '-') ++text;
    while (*text == '0') ++text;
    return !(*text >= '1' && *text <= '9');
}

// The Base64 content of `element` read into `object`: 0 or 28. White space
// between the Base64 characters is allowed (xsd:base64Binary).
int readBase64Element(xmlNodePtr element, ASNobject &object) {
    if (!element) return CE_NET_DATA_FORMAT;
    LaWipedBytes compact;
    {
        NodeText text(element);
        for (const char *p = text.c_str(); *p; ++p)
            if (!std::isspace(static_cast<unsigned char>(*p))) compact.push_back(static_cast<std::uint8_t>(*p));
    }
    wipeTextChildren(element);
    if (compact.empty() || compact.size() > 0x7FFFFFFF) return CE_NET_DATA_FORMAT;
    const auto *chars = reinterpret_cast<const char *>(compact.data());
    const auto count = static_cast<std::int32_t>(compact.size());
    LaWipedBytes decoded;
    decoded.resize(static_cast<std::size_t>(count) / 4 * 3 + 3);
    const std::int32_t n = base64Decode(chars, count, decoded.data());
    if (n <= 0) return CE_NET_DATA_FORMAT;
    return object.readFrom(decoded.data(), n, 0) > 0 ? 0 : CE_NET_DATA_FORMAT;
}

const std::uint8_t *findText(const std::uint8_t *begin, const std::uint8_t *end, const char *text) {
    const auto *t = reinterpret_cast<const std::uint8_t *>(text);
    const std::uint8_t *at = std::search(begin, end, t, t + std::strlen(text));
    return at == end ? nullptr : at;
}

}  // namespace

std::string archivedKeyRequest(const std::string &serviceNamespace, ASNinteger &serialNumber, bool wantCertificate,
                               const std::string &caName, const long *userId, const long *domainId) {
    std::string serial;
    serialNumber.getHex(serial, true);
    if (serialNumber.length <= 0) serial = "0";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n\r";
    text += "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n"
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"\r\n"
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
            "xmlns:ns1=\"" +
            xmlEscaped(serviceNamespace) + "\">\r\n";
    text += "<SOAP-ENV:Body>\r\n<ns1:keySrvGetArchivedKey>";
    text += "<decrCertSerNumHex>" + xmlEscaped(serial) + "</decrCertSerNumHex>\r\n";
    text += std::string("<getCert>") + (wantCertificate ? "1" : "0") + "</getCert>\r\n";
    text += "<caName>" + xmlEscaped(caName) + "</caName>\r\n";
    if (userId && domainId) {
        text += "<userId>" + std::to_string(*userId) + "</userId>\r\n";
        text += "<domainId>" + std::to_string(*domainId) + "</domainId>\r\n";
    }
    text += "</ns1:keySrvGetArchivedKey>\r\n</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>";
    return text;
}

xmlNodePtr findXmlChild(xmlNodePtr node, const char *name) {
    if (!node || !name) return nullptr;
    const std::size_t length = std::strlen(name);
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !child->name) continue;
        const char *childName = reinterpret_cast<const char *>(child->name);
        if (std::strlen(childName) == length && strncasecmp(childName, name, length) == 0) return child;
    }
    return nullptr;
}

int parseArchivedKeyResponse(const std::uint8_t *answer, std::size_t length, bool wantCertificate, ASNobject &key,
                             ASNobject *certificate) {
    if (!answer) return CE_NET_DATA_FORMAT;
    const std::uint8_t *end = answer + length;
    const std::uint8_t *start = findText(answer, end, kEnvelopeStart);
    const std::uint8_t *close = findText(answer, end, kEnvelopeEnd);
    if (!start || !close || close < start) return CE_NET_DATA_FORMAT;
    const std::size_t size = static_cast<std::size_t>(close - start) + std::strlen(kEnvelopeEnd);
    if (size > 0x7FFFFFFF) return CE_NET_DATA_FORMAT;
    // No network access and no entity substitution for a document from outside.
    std::unique_ptr<xmlDoc, DocumentFree> doc(
        xmlReadMemory(reinterpret_cast<const char *>(start), static_cast<int>(size), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return CE_NET_DATA_FORMAT;
    xmlNodePtr body = findXmlChild(root, "body");
    if (!body) return CE_NET_DATA_FORMAT;
    // The operation's response element (white space around it is no node of its own).
    xmlNodePtr response = body->children;
    while (response && response->type != XML_ELEMENT_NODE) response = response->next;
    if (!response) return CE_NET_DATA_FORMAT;

    xmlNodePtr status = findXmlChild(response, "status");
    if (!status) return CE_NET_DATA_FORMAT;
    {
        NodeText text(status);
        if (!statusIsZero(text.c_str())) return 27;
    }
    xmlNodePtr keyElement = findXmlChild(response, "privKeyB64");
    const int keyResult = readBase64Element(keyElement, key);
    if (keyResult != 0) return keyResult;
    if (wantCertificate && certificate) return readBase64Element(findXmlChild(response, "certB64"), *certificate);
    return 0;
}

int NetworkManager::getArchivedKey(DistinguishedName *issuer, ASNinteger &serialNumber, bool wantCertificate,
                                   ASNobject &key, ASNobject *certificate) {
    return seekServers(ctx_, issuer, kUsageArchive, false, [&](ORVctx *, SrvDsc &server) {
        return getArchivedKeyFromServer(server.host, serialNumber, wantCertificate, key, certificate);
    });
}

int NetworkManager::getArchivedKeyFromServer(const std::string &url, ASNinteger &serialNumber, bool wantCertificate,
                                             ASNobject &key, ASNobject *certificate) {
    if (!ctx_->userCertificate) return 14;
    if (parseUrlProtocol(url) != kUrlHttps) return CE_BAD_PARAM;
    std::string caName;
    long userId = 0, domainId = 0;
    bool haveIds = false;
    if (const OrvProfile *profile = ctx_->cfgManager.currentProfile()) {
        if (profile->getAttrString(ORVPROFILE_ATTR_CA_NAME, caName) != CE_OK) caName.clear();
        caName.erase(std::find(caName.begin(), caName.end(), '\0'), caName.end());
        haveIds = profile->getAttrLong(ORVPROFILE_ATTR_USER_ID, userId) == CE_OK &&
                  profile->getAttrLong(ORVPROFILE_ATTR_DOMAIN_ID, domainId) == CE_OK;
    }
    const std::string request = archivedKeyRequest(keyArchiveNamespace, serialNumber, wantCertificate, caName,
                                                   haveIds ? &userId : nullptr, haveIds ? &domainId : nullptr);
    LaWipedBytes answer;
    const int posted =
        httpPost(url, request.data(), static_cast<std::uint32_t>(request.size()), answer, true);
    if (posted != 0) return posted;
    return parseArchivedKeyResponse(answer.data(), answer.size(), wantCertificate, key, certificate);
}
