/*
 * Turns the XML of a trusted list into a model of its scheme data, pointers to other lists,
 * providers and services. Control enters at parseFromMemory, which parses, checks the territory
 * and then verifies the signature over the same bytes. TslDocument::parse bounds the bytes before
 * libxml2 builds a tree, then reads the scheme information and after it the provider list, filling
 * the document as it goes. One certificate counter runs through both halves. Structural errors end
 * in formatError, whose exception leaves the document partly filled.
 */
#include "src/engine/tsldocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "file/fileio.h"
#include "libutils/src/base64.h"
#include "libutils/src/digest.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/engine/tslbounds.h"
#include "src/engine/tslmanager.h"
#include "src/engine/tslsignature.h"
#include "src/engine/tslxml.h"

namespace {

// The outermost CriteriaList has depth 0 and a list at depth 32 may not hold another, so 32 levels
// of nesting are accepted. The bound keeps the recursion of parseCriteriaList from exhausting the
// stack on a deeply nested list.
constexpr int kMaxCriteriaDepth = 32;

[[noreturn]] void formatError(const std::string &text) { throw OrvApiException(EORV_INV_TSL_FORMAT, text); }

// Blanks and padding are dropped first and the padding is then rebuilt from the length, so line
// breaks or a missing '=' do no harm: "QUJD RA" becomes QUJDRA and then QUJDRA==. The result is
// empty or a multiple of four long, which decodeCertificate relies on for its buffer size.
std::string normaliseBase64(const std::string &text) {
    std::string out;
    out.reserve(text.size() + 3);
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '=') out.push_back(c);
    while (out.size() % 4 != 0) out.push_back('=');
    return out;
}

// `decoded` counts the certificates of the list.
std::unique_ptr<SignedCertificate> decodeCertificate(xmlNode *element, std::int64_t &decoded) {
    // Counts before decoding, so that the 2049th certificate is refused before any memory is spent
    // on it. A certificate that stands twice counts twice.
    if (++decoded > kTslMaxCertificates) formatError("Zbyt wiele certyfikatów w liście TSL");
    const std::string text = normaliseBase64(tslText(element));
    // Four characters give at most three bytes: 8 characters reserve 9 bytes. The resize below
    // cuts off the unused rest before the certificate is read.
    std::vector<std::uint8_t> der(text.size() / 4 * 3 + 3);
    const std::int32_t length =
        text.empty() ? 0 : base64Decode(text.data(), static_cast<std::int32_t>(text.size()), der.data());
    if (length <= 0) formatError("Błąd dekodowania B64 certyfikatu");
    der.resize(static_cast<std::size_t>(length));
    auto certificate = std::make_unique<SignedCertificate>();
    if (certificate->readFrom(der, 0) <= 0) formatError("Niepoprawny format certyfikatu");
    return certificate;
}

// The key is 20 raw digest bytes, not text. It may hold NUL bytes, so the string is built with its
// length and must not be treated as a C string.
std::string certificateDigest(SignedCertificate &certificate) {
    std::vector<std::uint8_t> der;
    if (certificate.encode(der) <= 0) formatError("Niepoprawny format certyfikatu");
    std::uint8_t digest[20];
    sha1Digest(der.data(), der.size(), digest, sizeof digest);
    return std::string(reinterpret_cast<const char *>(digest), sizeof digest);
}

// Every child element named `childName`, the Identifier text of each.
void readIdentifiers(xmlNode *element, const char *childName, std::set<std::string> &into) {
    for (xmlNode *child = tslFirstElement(element); child; child = tslNextElement(child)) {
        if (!tslIsNamed(child, childName)) formatError(std::string("Nie znaleziono węzła: ") + childName);
        xmlNode *identifier = tslFirstElement(child);
        if (!identifier || !tslIsNamed(identifier, "Identifier")) formatError("Nie znaleziono węzła Identifier");
        if (tslHasText(identifier)) into.insert(tslText(identifier));
    }
}

// Appends in document order and keeps duplicates, unlike parseService, which keys certificates by
// digest. The counter is the document's own, so the certificates of pointers and services share
// one limit.
void parseDigitalIdentities(xmlNode *element, std::vector<std::unique_ptr<SignedCertificate>> &into,
                            std::int64_t &decoded) {
    xmlNode *identity = tslFirstElement(element);
    if (!identity) formatError("Nie znaleziono ServiceDigitalIdentity");
    for (; identity; identity = tslNextElement(identity)) {
        if (!tslIsNamed(identity, "ServiceDigitalIdentity")) formatError("Nie znaleziono ServiceDigitalIdentity");
        xmlNode *digitalId = tslFirstElement(identity);
        if (!digitalId || !tslIsNamed(digitalId, "DigitalId")) formatError("Nie znaleziono DigitalId");
        for (xmlNode *child = tslFirstElement(digitalId); child; child = tslNextElement(child))
            if (tslIsNamed(child, "X509Certificate")) into.push_back(decodeCertificate(child, decoded));
    }
}

// The territory and whether the pointer names a list in XML form.
bool readPointerInformation(xmlNode *element, std::string &territory) {
    bool haveTerritory = false, haveMime = false;
    for (xmlNode *child = tslFirstElement(element); child; child = tslNextElement(child)) {
        if (!tslIsNamed(child, "OtherInformation")) continue;
        xmlNode *first = tslFirstElement(child);
        if (!first) continue;
        if (tslIsNamed(first, "SchemeTerritory")) {
            territory = tslText(first);
            haveTerritory = true;
        } else if (tslIsNamed(first, "MimeType")) {
            // Another MIME type ends the search at once, possibly with the territory already
            // filled in, so the caller may use it only after a true result. The two entries may
            // come in either order.
            if (tslText(first) != "application/vnd.etsi.tsl+xml") return false;
            haveMime = true;
        }
        if (haveTerritory && haveMime) return true;
    }
    return haveTerritory && haveMime;
}

// The position in the table is the index into the bits that parseKeyUsage fills, so the order of
// the names matters: keyCertSign gives 5.
std::int32_t keyUsageIndex(const std::string &name) {
    static const char *const kNames[9] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                          "dataEncipherment", "keyAgreement",   "keyCertSign",
                                          "crlSign",          "encipherOnly",   "decipherOnly"};
    for (std::int32_t i = 0; i < 9; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

// False for a KeyUsage without child element.
bool parseKeyUsage(xmlNode *element, std::array<std::int32_t, 9> &bits) {
    // An entry ends as 1 for true, 0 for false, or -1 for a bit the list does not mention. A
    // single KeyUsageBit nonRepudiation with true gives -1, 1 and then seven times -1.
    bits.fill(-1);
    xmlNode *child = tslFirstElement(element);
    if (!child) return false;
    for (; child; child = tslNextElement(child)) {
        if (!tslIsNamed(child, "KeyUsageBit")) formatError("Nie znaleziono KeyUsageBit");
        std::string name;
        if (!tslAttribute(child, "name", name)) formatError("Nie znaleziono atrybutu name w KeyUsageBit");
        if (!tslHasText(child)) formatError("Nie znaleziono wartości KeyUsageBit");
        const std::string value = tslText(child);
        std::int32_t bit;
        if (value == "true")
            bit = 1;
        else if (value == "false")
            bit = 0;
        else
            formatError("Nieznana wartość KeyUsageBit: " + value);
        const std::int32_t index = keyUsageIndex(name);
        if (index < 0) formatError("Nieznana wartość atrybutu name w KeyUsageBit: " + name);
        bits[static_cast<std::size_t>(index)] = bit;
    }
    return true;
}

void parseCriteriaList(xmlNode *element, TslCriteriaList &criteria, int depth) {
    std::string assertion;
    if (!tslAttribute(element, "assert", assertion)) formatError("Nie znaleziono atrybutu assert w CriteriaList");
    if (assertion == "all")
        criteria.assert = 0;
    else if (assertion == "atLeastOne")
        criteria.assert = 1;
    else if (assertion == "none")
        criteria.assert = 2;
    else
        formatError("Nieznana wartość atrybutu assert w CriteriaList: " + assertion);
    xmlNode *child = tslFirstElement(element);
    if (!child) formatError("Pusty element CriteriaList");
    for (; child; child = tslNextElement(child)) {
        if (tslIsNamed(child, "KeyUsage")) {
            std::array<std::int32_t, 9> bits;
            if (parseKeyUsage(child, bits)) criteria.keyUsages.push_back(bits);
        } else if (tslIsNamed(child, "PolicySet")) {
            criteria.policySets.emplace_back();
            // Each PolicySet keeps a set of its own, whereas the key purposes and subject
            // attributes below are merged into one set per CriteriaList, however many elements
            // they come from.
            readIdentifiers(child, "PolicyIdentifier", criteria.policySets.back());
        } else if (tslIsNamed(child, "OtherCriteria")) {
            xmlNode *other = tslFirstElement(child);
            if (!other) formatError("Pusty OtherCriteria");
            for (; other; other = tslNextElement(other)) {
                if (tslIsNamed(other, "ExtendedKeyUsage"))
                    readIdentifiers(other, "KeyPurposeId", criteria.extKeyUsages);
                else if (tslIsNamed(other, "CertSubjectDNAttribute"))
                    readIdentifiers(other, "AttributeOID", criteria.subjectAttributes);
            }
        } else if (tslIsNamed(child, "CriteriaList")) {
            if (depth >= kMaxCriteriaDepth) formatError("Zbyt głębokie zagnieżdżenie CriteriaList");
            // The nested list is owned by its parent before it is parsed, so an exception further
            // down frees it with the rest.
            criteria.nested.push_back(std::make_unique<TslCriteriaList>());
            parseCriteriaList(child, *criteria.nested.back(), depth + 1);
        }
    }
}

void parseQualifiers(xmlNode *element, TslQualification &qualification) {
    xmlNode *qualifier = tslFirstElement(element);
    if (!qualifier || !tslIsNamed(qualifier, "Qualifier")) formatError("Nie znaleziono Qualifier");
    for (; qualifier; qualifier = tslNextElement(qualifier)) {
        std::string uri;
        if (!tslAttribute(qualifier, "uri", uri)) formatError("Nie znaleziono atrybutu uri w węźle Qualifier");
        const int bit = tslQualifierBit(uri);
        // Bits add up over the qualifiers: QCWithSSCD (bit 0) and QCForESig (bit 5) give 1 + 32 =
        // 33. An unknown URI sets no bit but is still kept in qualifierUris.
        if (bit >= 0) qualification.qualifiers |= 1u << bit;
        qualification.qualifierUris.push_back(std::move(uri));
    }
}

void parseQualifications(xmlNode *element, std::vector<TslQualification> &into) {
    xmlNode *child = tslFirstElement(element);
    if (!child) formatError("Nie znaleziono QualificationElement");
    for (; child; child = tslNextElement(child)) {
        if (!tslIsNamed(child, "QualificationElement")) formatError("Nie znaleziono QualificationElement");
        xmlNode *qualifiers = tslFirstElement(child);
        if (!qualifiers || !tslIsNamed(qualifiers, "Qualifiers")) formatError("Nie znaleziono Qualifiers");
        TslQualification qualification;
        parseQualifiers(qualifiers, qualification);
        // The order is fixed: Qualifiers comes first and CriteriaList is the very next element.
        // The entry joins the result only when both were read.
        xmlNode *criteria = tslNextElement(qualifiers);
        if (!criteria || !tslIsNamed(criteria, "CriteriaList")) formatError("Nie znaleziono CriteriaList");
        parseCriteriaList(criteria, qualification.criteria, 0);
        into.push_back(std::move(qualification));
    }
}

struct XmlDocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// A subtree that has been read gives its memory to the rest of the model.
void dropRead(xmlNode *node) {
    // Unlinking comes first, as xmlFreeNode does not detach the node and the later xmlFreeDoc
    // would free it a second time. Pointers into the subtree, its sibling link included, are dead
    // afterwards.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

}  // namespace

// Some names share a bit: QCWithSSCD and QCWithQSCD both give 0, so the bit alone does not tell
// which one the list used.
int tslQualifierBit(const std::string &uri) {
    static const struct {
        const char *suffix;
        int bit;
    } kBits[] = {{"QCWithSSCD", 0},      {"QCWithQSCD", 0},   {"QCNoSSCD", 1},  {"QCNoQSCD", 1},
                 {"NotQualified", 2},    {"QCStatement", 3},  {"QCForLegalPerson", 4},
                 {"QCForESeal", 4},      {"QCForESig", 5},    {"QCForWSA", 6}};
    static const std::string prefix = "http://uri.etsi.org/TrstSvc/TrustedList/SvcInfoExt/";
    if (uri.compare(0, prefix.size(), prefix) != 0) return -1;
    for (const auto &entry : kBits)
        if (uri.compare(prefix.size(), std::string::npos, entry.suffix) == 0) return entry.bit;
    return -1;
}

std::int32_t parseServiceStatus(xmlNode *serviceInformation) {
    xmlNode *status = tslFirstChildNamed(serviceInformation, "ServiceStatus");
    if (!status) formatError("Brak elementu ServiceStatus");
    std::string text = tslText(status);
    const char *blanks = " \r\n\t";
    const std::size_t first = text.find_first_not_of(blanks);
    // Cuts blanks at both ends, so a URI set on a line of its own still matches. A text of blanks
    // alone becomes empty and is refused below as an unknown status.
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
    static const std::string prefix = "http://uri.etsi.org/TrstSvc/TrustedList/Svcstatus/";
    // Class 1 is the one that enterInGroup lets into the service groups; class 2 is kept out of
    // them. Any other URI refuses the whole list, not just the service.
    if (text == prefix + "granted" || text == prefix + "recognisedatnationallevel") return 1;
    if (text == prefix + "withdrawn" || text == prefix + "deprecatedatnationallevel") return 2;
    formatError("Nieznany status usługi TSL: " + text);
}

// The code becomes part of a file name, so nothing but two ASCII capitals passes: PL does, while
// pl, POL and ../ do not.
bool isTerritoryCode(const std::string &code) {
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

void readFile(const std::string &path, std::vector<std::uint8_t> &bytes) {
    namespace platform = orvalis::platform;
    const platform::WholeFileRead read =
        platform::readRegularFile(path.c_str(), static_cast<std::uint64_t>(kTslMaxBytes), bytes);
    if (read == platform::WholeFileRead::NotOpened) throw OrvApiException(EORV_OP_INFILE);
    // Any failure other than opening, and an empty file too, is a read error that carries the
    // path.
    if (read != platform::WholeFileRead::Read || bytes.empty()) throw OrvApiException(EORV_RD_INFILE, path);
}

void TslDocument::parse(const std::vector<std::uint8_t> &bytes) {
    // Only the counter starts anew. Providers, pointers and service groups are added to, so parse
    // expects a fresh document.
    decodedCertificates_ = 0;
    // Must come before tslReadXml, because the bound is there to stop a list whose tree would take
    // too much memory before that tree exists.
    tslCheckBounds(bytes);
    std::unique_ptr<xmlDoc, XmlDocFree> doc(tslReadXml(bytes));
    if (!doc) formatError("Plik wejściowy nie jest dokumentem XML");
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root || !tslIsNamed(root, "TrustServiceStatusList")) formatError("Nie znaleziono  TrustServiceStatusList");
    xmlNode *scheme = tslFirstElement(root);
    if (!scheme || !tslIsNamed(scheme, "SchemeInformation")) formatError("Nie znaleziono SchemeInformation");
    parseSchemeInformation(scheme);
    xmlNode *next = tslNextElement(scheme);
    if (next && tslIsNamed(next, "TrustServiceProviderList")) parseProviderList(next);
}

void TslDocument::parseSchemeInformation(xmlNode *element) {
    xmlNode *node = tslFirstChildNamed(element, "TSLType");
    if (!node) formatError("Nie znaleziono TSLType");
    tslType = tslText(node);
    node = tslFirstChildNamed(element, "SchemeTerritory");
    if (!node) formatError("Nie znaleziono SchemeTerritory");
    schemeTerritory = tslText(node);
    if ((node = tslFirstChildNamed(element, "ListIssueDateTime"))) listIssueDateTime = tslText(node);
    if ((node = tslFirstChildNamed(element, "NextUpdate")))
        if ((node = tslFirstChildNamed(node, "dateTime"))) nextUpdate = tslText(node);
    xmlNode *pointerList = tslFirstChildNamed(element, "PointersToOtherTSL");
    if (!pointerList) return;
    xmlNode *first = tslFirstElement(pointerList);
    if (!first || !tslIsNamed(first, "OtherTSLPointer")) formatError("Nie znaleziono OtherTSLPointer");
    for (xmlNode *child = first, *next; child; child = next) {
        // Fetched before dropRead frees the child together with its sibling link.
        next = tslNextElement(child);
        if (!tslIsNamed(child, "OtherTSLPointer")) continue;
        parsePointer(child);
        dropRead(child);
    }
}

void TslDocument::parsePointer(xmlNode *element) {
    xmlNode *identities = tslFirstElement(element);
    if (!identities || !tslIsNamed(identities, "ServiceDigitalIdentities")) return;
    auto pointer = std::make_unique<TslPointer>();
    parseDigitalIdentities(identities, pointer->certificates, decodedCertificates_);
    xmlNode *location = tslNextElement(identities);
    if (!location || !tslIsNamed(location, "TSLLocation")) formatError("Nie znaleziono TSLLocation");
    pointer->tslLocation = tslText(location);
    xmlNode *information = tslNextElement(location);
    if (!information || !tslIsNamed(information, "AdditionalInformation"))
        formatError("Nie znaleziono AdditionalInformation");
    // A pointer that is dropped below has still counted its certificates against the limit. When
    // two pointers name the same territory, the later replaces the earlier.
    std::string territory;
    // A territory that cannot name a file is a list the manager never holds.
    if (readPointerInformation(information, territory) && isTerritoryCode(territory))
        pointers[territory] = std::move(pointer);
}

void TslDocument::parseProviderList(xmlNode *element) {
    for (xmlNode *child = tslFirstElement(element), *next; child; child = next) {
        next = tslNextElement(child);
        if (!tslIsNamed(child, "TrustServiceProvider")) continue;
        // The provider sits on the heap, so its address holds while the vector grows; the services
        // read in parseProvider keep that address.
        providers.push_back(std::make_unique<TslProvider>());
        parseProvider(child, *providers.back());
        dropRead(child);
    }
}

void TslDocument::parseProvider(xmlNode *element, TslProvider &provider) {
    xmlNode *information = tslFirstElement(element);
    if (!information || !tslIsNamed(information, "TSPInformation"))
        formatError("Nie znaleziono węzła: TSPInformation");
    xmlNode *tspName = tslFirstElement(information);
    if (!tspName || !tslIsNamed(tspName, "TSPName")) formatError("Nie znaleziono węzła: TSPName");
    xmlNode *name = tslFirstElement(tspName);
    if (!name) formatError("Nie znaleziono węzła: Name");
    for (; name; name = tslNextElement(name)) {
        if (!tslIsNamed(name, "Name")) formatError("Nie znaleziono węzła: Name");
        std::string language;
        if (!tslAttribute(name, "lang", language)) formatError("Nie znaleziono atrybutu lang w Name");
        // emplace keeps the first name given for a language and ignores repeats.
        provider.names.emplace(language, tslText(name));
    }
    xmlNode *services = tslNextElement(information);
    if (!services || !tslIsNamed(services, "TSPServices")) formatError("Nie znaleziono węzła: TSPServices");
    xmlNode *child = tslFirstElement(services);
    if (!child) formatError("Nie znaleziono węzła: TSPService");
    for (; child; child = tslNextElement(child)) {
        if (!tslIsNamed(child, "TSPService")) formatError("Nie znaleziono węzła: TSPService");
        auto service = std::make_unique<TslService>();
        parseService(child, *service);
        // A service without a decoded certificate is dropped whole, before a group could hold a
        // pointer to it.
        if (service->identities.empty()) continue;
        service->provider = &provider;
        // The groups hold plain pointers to objects that the provider owns. Moving the unique_ptr
        // on the next line keeps the service at its address, so the pointers stay valid as long as
        // the provider holds the service.
        enterInGroup(service.get());
        provider.services.push_back(std::move(service));
    }
}

void TslDocument::enterInGroup(TslService *service) {
    if (service->statusClass != 1) return;
    const std::string &type = service->serviceType;
    const std::string prefix = "http://uri.etsi.org/TrstSvc/Svctype/";
    // Types are compared in full and a service enters at most one group. A type ending in TSA/QTST
    // goes to qtstServices, not tsaServices, and an unlisted type goes nowhere.
    if (type == prefix + "CA/QC")
        caQcServices.push_back(service);
    else if (type == prefix + "CA/PKC")
        caPkcServices.push_back(service);
    else if (type == prefix + "TSA/QTST" || type == prefix + "TSA/TSS-QC" || type == prefix + "TSA/TSS-AdESQCandQES")
        qtstServices.push_back(service);
    else if (type == prefix + "TSA")
        tsaServices.push_back(service);
    else if (type == prefix + "Certstatus/OCSP/QC")
        ocspQcServices.push_back(service);
    else if (type == prefix + "Certstatus/OCSP")
        ocspServices.push_back(service);
}

void TslDocument::parseService(xmlNode *element, TslService &service) {
    xmlNode *information = tslFirstChildNamed(element, "ServiceInformation");
    // This early return and the one for a missing ServiceDigitalIdentity leave identities empty,
    // which makes parseProvider drop the service.
    if (!information) return;
    xmlNode *node = tslFirstChildNamed(information, "ServiceTypeIdentifier");
    if (!node) formatError("Brak elementu ServiceTypeIdentifier");
    service.serviceType = tslText(node);
    service.statusClass = parseServiceStatus(information);
    node = tslFirstChildNamed(information, "StatusStartingTime");
    if (!node) formatError("Brak elementu StatusStartingTime");
    service.statusStartingTime = tslText(node);
    if ((node = tslFirstChildNamed(information, "ServiceSupplyPoints")))
        for (xmlNode *point = tslFirstElement(node); point; point = tslNextElement(point))
            if (tslIsNamed(point, "ServiceSupplyPoint") && tslHasText(point))
                service.supplyPoints.push_back(tslText(point));
    xmlNode *identity = tslFirstChildNamed(information, "ServiceDigitalIdentity");
    if (!identity) return;
    for (xmlNode *digitalId = tslFirstElement(identity); digitalId; digitalId = tslNextElement(digitalId)) {
        if (!tslIsNamed(digitalId, "DigitalId")) continue;
        for (xmlNode *child = tslFirstElement(digitalId); child; child = tslNextElement(child)) {
            if (tslIsNamed(child, "X509Certificate")) {
                std::unique_ptr<SignedCertificate> certificate = decodeCertificate(child, decodedCertificates_);
                const std::string key = certificateDigest(*certificate);
                // The same certificate given twice ends as one entry, the later object replacing
                // the earlier.
                service.identities[key] = std::move(certificate);
            } else if (tslIsNamed(child, "X509SubjectName") && tslHasText(child)) {
                service.subjectName = tslText(child);
            }
        }
    }
    xmlNode *extensions = tslFirstChildNamed(information, "ServiceInformationExtensions");
    if (!extensions) return;
    xmlNode *extension = tslFirstElement(extensions);
    if (!extension || !tslIsNamed(extension, "Extension")) formatError("Nie znaleziono Extension");
    for (; extension; extension = tslNextElement(extension)) {
        xmlNode *first = tslFirstElement(extension);
        // Other kinds of extension are passed over. Several Qualifications extensions append to
        // the same vector.
        if (first && tslIsNamed(first, "Qualifications")) parseQualifications(first, service.qualifications);
    }
}

void parseFromMemory(TslDocument &document, ORVctx *context, const std::vector<std::uint8_t> &bytes) {
    document.obtainedAt = orvClockNow();
    document.parse(bytes);
    // The territory names the list's file.
    if (!isTerritoryCode(document.schemeTerritory))
        formatError("Niepoprawny kod kraju listy TSL: " + document.schemeTerritory);
    // The signature is checked over the original bytes, since parse has cut subtrees out of its
    // own tree. The model is already filled here, so its content must not be relied on when this
    // call throws.
    document.signer = verifyListSignature(context, bytes);
    document.localFile = TSLManager::instance().tslFilePath(document.schemeTerritory);
}
