/*
 * Collects the certificates, CRLs, issuer-and-serial pairs and subject names that a ds:KeyInfo
 * offers. tokenElements first gathers the carrier elements, following a wsse:Reference through an
 * Id index of the `root` subtree; parseKeyInfo then decodes them one by one and hands the objects
 * to the caller's sets. Malformed content is written to the engine's report before the exception
 * leaves, and items added before it stay in the sets. XmlSigParser::readKeyInfo runs this on the
 * parser's own members.
 */
#include "src/xml/libxmlsignature/xmlkeyinfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "libasn/asnseql.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlder.h"
#include "src/xml/libxmlsignature/xmlissuerserial.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"

namespace {

// Report texts. For Base64 items the "Element" texts cover a missing, empty or undecodable text,
// the "Value" texts one that decodes to bytes but not to a certificate or CRL. kNoX509Data also
// serves for a null KeyInfo.
constexpr char kNoX509Data[] = "błędny format elementu KeyInfo (elementy inne niż ds:X509Data nie są obsługiwane)";
constexpr char kCertificateElement[] = "błędny format elementu KeyInfo (element ds:X509Certificate)";
constexpr char kCertificateValue[] = "błędny format certyfikatu (element ds:X509Certificate)";
constexpr char kCrlElement[] = "błędny format elementu KeyInfo (element ds:X509Crl)";
constexpr char kCrlValue[] = "błędny format listy CRL (element ds:X509Crl)";
constexpr char kIssuerSerialElement[] = "błędny format elementu KeyInfo (element ds:X509IsuerSerial)";
constexpr char kSubjectNameElement[] = "błędny format elementu KeyInfo (element ds:X509SubjectName)";
constexpr char kTokenElement[] = "błędny format elementu KeyInfo (element wsse:BinarySecurityToken)";
constexpr char kTokenValue[] = "błędny format certyfikatu (element wsse:BinarySecurityToken)";
constexpr char kAmbiguousToken[] =
    "błędny format elementu KeyInfo (identyfikator wskazany przez wsse:Reference nosi więcej niż jeden element)";

// The Base64-decoded text of `element`; a missing or empty text or a
// decoding failure reports `text` (the decoder's exception passed on).
std::vector<std::uint8_t> decodedText(ORVctx *engine, xmlNodePtr element, const char *text) {
    std::string content;
    if (!elementText(element, content) || content.empty()) failVerification(engine, text);
    try {
        return xmlBase64Decode(content);
    } catch (const OrvApiException &) {
        // The report entry is added and the exception rethrown unchanged, so the caller still sees
        // the decoder's own code.
        reportVerificationError(engine, text);
        throw;
    }
}

// The certificate of a token: one certificate, else the last of a
// non-empty SEQUENCE OF certificates (the end of a certification path).
std::unique_ptr<SignedCertificate> tokenCertificate(const std::vector<std::uint8_t> &der) {
    if (auto single = decodeWhole<SignedCertificate>(der)) return single;
    auto path = decodeWhole<ASNsequenceList<SignedCertificate>>(der);
    // Null for an undecodable value or an empty path lets the caller report it with its own text.
    if (!path || path->GetCount() == 0) return nullptr;
    // A copy re-reads the element's encoding and owns it.
    return std::make_unique<SignedCertificate>(*path->GetTail());
}

template <class T>
void addTo(ASNsetList<T> &set, std::unique_ptr<T> item) {
    // Until addItem reports success the unique_ptr owns the item and frees it on the throw.
    // Afterwards the set owns it, so the release must follow at once or the item would be deleted
    // twice.
    if (set.addItem(item.get()) != 1) throw OrvApiException(EORV_MEM);
    item.release();
}

// The Id index of the document, made on the first token reference.
class TokenIds {
public:
    explicit TokenIds(xmlNodePtr root) : root_(root) {}

    // The element that a wsse:Reference names by Id: null when no element
    // carries it; two that carry it are refused, since a reference of the
    // signature could digest one while the certificate comes from the other.
    xmlNodePtr referenced(ORVctx *engine, xmlNodePtr reference) {
        const std::string uri = attributeText(reference, "URI");
        const std::string valueType = attributeText(reference, "ValueType");
        // Only these two ValueType URIs are followed, compared character by character. Null means
        // that the reference is passed over, not that it is an error.
        if (uri.empty() || (valueType != xuri::WssX509v3 && valueType != xuri::WssX509PKIPathv1)) return nullptr;
        const std::string id = uri.substr(1);
        if (id.empty()) return nullptr;
        if (!indexed_) {
            index_ = indexIds(root_);
            indexed_ = true;
        }
        const auto found = index_.find(id);
        if (found == index_.end()) return nullptr;
        if (found->second.count > 1) failVerification(engine, kAmbiguousToken);
        return found->second.first;
    }

private:
    xmlNodePtr root_;
    // A flag of its own, since an index without entries is also a finished one and need not be
    // built again.
    bool indexed_ = false;
    // Holds node pointers into the tree of root_, which must therefore outlive this object
    // unchanged.
    std::unordered_map<std::string, IdCarriers> index_;
};

// The token elements of `keyInfo` in document order.
std::vector<xmlNodePtr> tokenElements(ORVctx *engine, xmlNodePtr root, xmlNodePtr keyInfo) {
    std::vector<xmlNodePtr> tokens;
    TokenIds ids(root);
    for (xmlNodePtr child = firstElement(keyInfo->children); child; child = firstElement(child->next)) {
        if (isElementExact(child, xel::X509Data, xns::Ds)) {
            tokens.push_back(child);
        } else if (isElementExact(child, xel::SecurityTokenReference, xns::Wsse)) {
            // Only the first child element of a token reference counts; a reference that resolves
            // to nothing is dropped without a report.
            xmlNodePtr first = firstElement(child->children);
            if (isElementExact(first, xel::X509Data, xns::Ds)) {
                tokens.push_back(first);
            } else if (isElementExact(first, xel::Reference, xns::Wsse)) {
                if (xmlNodePtr token = ids.referenced(engine, first)) tokens.push_back(token);
            }
        }
    }
    return tokens;
}

}  // namespace

void parseKeyInfo(ORVctx *engine, xmlNodePtr root, xmlNodePtr keyInfo, std::string &id,
                  ASNsetList<SignedCertificate> &certificates, ASNsetList<SignedCertRevList> &crls,
                  ASNsetList<IssuerAndSerialNumber> &issuerSerials, ASNsetList<DistinguishedName> &subjectNames) {
    if (!keyInfo) failVerification(engine, kNoX509Data);
    // xmlHasProp tells an empty Id, which clears `id`, from a missing one, which leaves it as it
    // was; attributeText gives an empty string for both.
    if (xmlHasProp(keyInfo, xmlChars("Id"))) id = attributeText(keyInfo, "Id");

    const std::vector<xmlNodePtr> tokens = tokenElements(engine, root, keyInfo);
    if (tokens.empty()) failVerification(engine, kNoX509Data);

    for (xmlNodePtr token : tokens) {
        if (isElementExact(token, xel::BinarySecurityToken, xns::Wsse)) {
            auto certificate = tokenCertificate(decodedText(engine, token, kTokenElement));
            if (!certificate) failVerification(engine, kTokenValue);
            addTo(certificates, std::move(certificate));
            continue;
        }
        // A reference by Id can lead to an element of another kind. It is skipped, so the call can
        // succeed with nothing added.
        if (!isElementExact(token, xel::X509Data, xns::Ds)) continue;
        // Children of other kinds are ignored, and one X509Data may hold several items of a kind.
        for (xmlNodePtr item = firstElement(token->children); item; item = firstElement(item->next)) {
            if (isElementExact(item, xel::X509Certificate, xns::Ds)) {
                auto certificate = decodeWhole<SignedCertificate>(decodedText(engine, item, kCertificateElement));
                if (!certificate) failVerification(engine, kCertificateValue);
                addTo(certificates, std::move(certificate));
            } else if (isElementExact(item, xel::X509CRL, xns::Ds)) {
                auto crl = decodeWhole<SignedCertRevList>(decodedText(engine, item, kCrlElement));
                if (!crl) failVerification(engine, kCrlValue);
                addTo(crls, std::move(crl));
            } else if (isElementExact(item, xel::X509IssuerSerial, xns::Ds)) {
                auto issuerSerial = std::make_unique<IssuerAndSerialNumber>();
                try {
                    // The reader fills an object that is not yet in a set, so a failed read leaves
                    // no half-filled entry behind.
                    readX509IssuerSerial(item, issuerSerial->issuer, issuerSerial->serialNumber);
                } catch (const OrvApiException &) {
                    reportVerificationError(engine, kIssuerSerialElement);
                    throw;
                }
                addTo(issuerSerials, std::move(issuerSerial));
            } else if (isElementExact(item, xel::X509SubjectName, xns::Ds)) {
                auto name = std::make_unique<DistinguishedName>();
                try {
                    readX509SubjectName(item, *name);
                } catch (const OrvApiException &) {
                    reportVerificationError(engine, kSubjectNameElement);
                    throw;
                }
                addTo(subjectNames, std::move(name));
            }
        }
    }
}

void XmlSigParser::readKeyInfo(ORVctx *engine, xmlNodePtr keyInfo) {
    // Stored before parsing, so the node is set even when parsing throws.
    m_keyInfoNode = keyInfo;
    parseKeyInfo(engine, m_root, keyInfo, m_keyInfoId, m_keyInfoCerts, m_keyInfoCrls, m_keyInfoIssuerSerials,
                 m_keyInfoSubjectNames);
}
