/*
 * Makes trusted lists for tests as XML text, has them signed by the xmlsec1 command, checks such
 * signatures with libxmlsec1 and writes engine settings to the registry. The text is built from
 * the inside out: the result of digitalIdentity goes into service, that into provider, and that
 * into list. The finished list goes to sign together with a Signer from Pki, and XmlsecVerifier
 * can take the resulting bytes. The builders insert their arguments as they are, without XML
 * escaping, so callers pass ready markup or text that needs no escaping.
 */
#include "src/engine/tests/tsl_fixture.h"

#include <libxml/parser.h>
#include <xmlsec/app.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <openssl/x509.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "registry/registry.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "testsupport/run_command.h"

namespace tsltest {

namespace {

// Drops the lines that start with five dashes and joins the others, so the Base64 comes out
// without line breaks: a BEGIN line, "MIIB", "AAAA" and an END line give "MIIBAAAA".
std::string pemBody(const std::string &pem) {
    std::istringstream in(pem);
    std::string line, body;
    while (std::getline(in, line))
        if (line.rfind("-----", 0) != 0) body += line;
    return body;
}

// The empty digest, signature value and certificate elements are the places xmlsec1 fills. The
// empty URI makes the reference cover the whole document, and the enveloped-signature transform
// leaves this element out of the digest; without it, filling in the values would change what was
// digested. The ecdsa-sha256 method needs an EC key, which is what Pki generates.
constexpr const char *kSignatureTemplate = R"(<ds:Signature xmlns:ds="http://www.w3.org/2000/09/xmldsig#" Id="sig">
<ds:SignedInfo>
<ds:CanonicalizationMethod Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/>
<ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256"/>
<ds:Reference URI="">
<ds:Transforms>
<ds:Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>
<ds:Transform Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/>
</ds:Transforms>
<ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>
<ds:DigestValue></ds:DigestValue>
</ds:Reference>
</ds:SignedInfo>
<ds:SignatureValue></ds:SignatureValue>
<ds:KeyInfo><ds:X509Data><ds:X509Certificate></ds:X509Certificate></ds:X509Data></ds:KeyInfo>
</ds:Signature>)";

// Both registry calls report success as 0, and the value is written only once the key is open. A
// failure throws, so a test does not carry on with a setting left from before.
void writeEngineValue(const char *name, const orvalis::platform::RegistryValue &value) {
    orvalis::platform::RegistryKey key;
    if (orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::LocalMachine, kEngineRegistryKey,
                                               key) != 0 ||
        key.setValue(name, value) != 0)
        throw std::runtime_error("registry write failed");
}

}  // namespace

// Makes the key and certificate on the first request for a name and returns the same ones
// afterwards, so a test can put a certificate in a list and later sign with its key. References
// stay valid while the Pki lives, because inserting into a std::map does not move its elements.
const Signer &Pki::signer(const std::string &name) {
    auto found = signers_.find(name);
    if (found != signers_.end()) return found->second;
    const auto key = orvalis::test::opensslGenKey(dir_.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    Signer signer;
    signer.cert = orvalis::test::opensslSelfSigned(dir_.path(), name, key, {});
    signer.base64 = pemBody(signer.cert.pem);
    return signers_.emplace(name, std::move(signer)).first->second;
}

// All certificates share one DigitalId, while the subject name gets a second one of its own. With
// no certificates the first DigitalId is still written, empty.
std::string digitalIdentity(const std::vector<std::string> &certificates, const std::string &subjectName) {
    std::string out = "<tsl:ServiceDigitalIdentity><tsl:DigitalId>";
    for (const std::string &c : certificates) out += "<tsl:X509Certificate>" + c + "</tsl:X509Certificate>";
    out += "</tsl:DigitalId>";
    if (!subjectName.empty())
        out += "<tsl:DigitalId><tsl:X509SubjectName>" + subjectName + "</tsl:X509SubjectName></tsl:DigitalId>";
    return out + "</tsl:ServiceDigitalIdentity>";
}

// Both identities and extra are markup: identities stands before the status, and extra comes last
// inside ServiceInformation, where supply points or extensions can go.
std::string service(const std::string &type, const std::string &status, const std::string &identities,
                    const std::string &extra) {
    return "<tsl:TSPService><tsl:ServiceInformation><tsl:ServiceTypeIdentifier>" + type +
           "</tsl:ServiceTypeIdentifier><tsl:ServiceName><tsl:Name xml:lang=\"en\">S</tsl:Name></tsl:ServiceName>" +
           identities + "<tsl:ServiceStatus>" + status +
           "</tsl:ServiceStatus><tsl:StatusStartingTime>2020-01-01T00:00:00Z</tsl:StatusStartingTime>" + extra +
           "</tsl:ServiceInformation></tsl:TSPService>";
}

std::string provider(const std::string &name, const std::vector<std::string> &services) {
    std::string out = "<tsl:TrustServiceProvider><tsl:TSPInformation><tsl:TSPName><tsl:Name xml:lang=\"en\">" + name +
                      "</tsl:Name></tsl:TSPName></tsl:TSPInformation><tsl:TSPServices>";
    for (const std::string &s : services) out += s;
    return out + "</tsl:TSPServices></tsl:TrustServiceProvider>";
}

std::string list(const std::string &territory, const std::vector<PointerSpec> &pointers,
                 const std::vector<std::string> &providers, const std::string &nextUpdate,
                 bool withSignatureTemplate) {
    // Starting from a std::string makes each + a string concatenation; a literal and the kTslNs
    // pointer cannot be added to each other.
    std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tsl:TrustServiceStatusList xmlns:tsl=\"") +
                      kTslNs + "\" Id=\"tsl\" TSLTag=\"http://uri.etsi.org/19612/TSLTag\">\n<tsl:SchemeInformation>" +
                      "<tsl:TSLVersionIdentifier>5</tsl:TSLVersionIdentifier><tsl:TSLType>" +
                      "http://uri.etsi.org/TrstSvc/TrustedList/TSLType/EUgeneric</tsl:TSLType>" +
                      "<tsl:SchemeTerritory>" + territory + "</tsl:SchemeTerritory>";
    if (!pointers.empty()) {
        out += "<tsl:PointersToOtherTSL>";
        for (const PointerSpec &p : pointers) {
            out += "<tsl:OtherTSLPointer><tsl:ServiceDigitalIdentities>";
            // Each certificate gets its own ServiceDigitalIdentity here, so two certificates give
            // two identities rather than one identity holding both.
            for (const std::string &c : p.certificates) out += digitalIdentity({c});
            out += "</tsl:ServiceDigitalIdentities><tsl:TSLLocation>" + p.location +
                   "</tsl:TSLLocation><tsl:AdditionalInformation>"
                   "<tsl:OtherInformation><tsl:SchemeTerritory>" +
                   p.territory + "</tsl:SchemeTerritory></tsl:OtherInformation>" +
                   "<tsl:OtherInformation><tsl:MimeType>" + p.mime +
                   "</tsl:MimeType></tsl:OtherInformation></tsl:AdditionalInformation></tsl:OtherTSLPointer>";
        }
        out += "</tsl:PointersToOtherTSL>";
    }
    out += "<tsl:ListIssueDateTime>2026-01-01T00:00:00Z</tsl:ListIssueDateTime>";
    out += "<tsl:NextUpdate>";
    // An empty nextUpdate leaves an empty NextUpdate element, which makes a list that names no
    // next date.
    if (!nextUpdate.empty()) out += "<tsl:dateTime>" + nextUpdate + "</tsl:dateTime>";
    out += "</tsl:NextUpdate></tsl:SchemeInformation>\n";
    if (!providers.empty()) {
        out += "<tsl:TrustServiceProviderList>";
        for (const std::string &p : providers) out += p;
        out += "</tsl:TrustServiceProviderList>\n";
    }
    // sign needs this template, since xmlsec1 fills an existing Signature element and does not add
    // one.
    if (withSignatureTemplate) out += kSignatureTemplate;
    return out + "</tsl:TrustServiceStatusList>\n";
}

std::vector<std::uint8_t> sign(const std::string &xml, const Signer &signer, const std::filesystem::path &workDir) {
    // Shared by all calls in the process, so lists signed in the same folder do not overwrite each
    // other: the first call uses unsigned-1.xml and signed-1.xml, the second unsigned-2.xml and
    // signed-2.xml.
    static int counter = 0;
    const auto in = workDir / ("unsigned-" + std::to_string(++counter) + ".xml");
    const auto out = workDir / ("signed-" + std::to_string(counter) + ".xml");
    orvalis::test::writeFile(in, xml);
    // The certificate after the comma is loaded along with the key, and xmlsec1 writes it into the
    // X509Certificate element.
    orvalis::test::runChecked({"xmlsec1", "--sign", "--privkey-pem",
                               signer.cert.keyPem.string() + "," + signer.cert.certPem.string(), "--output",
                               out.string(), in.string()});
    return orvalis::test::readFileBytes(out);
}

std::string text(const std::vector<std::uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<std::uint8_t> bytes(const std::string &text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

XmlsecVerifier::XmlsecVerifier() {
    if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
        throw std::runtime_error("xmlsec initialisation failed");
}

XmlsecVerifier::~XmlsecVerifier() {
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
}

// Returns the signer's certificate or throws, never null. Input that is not XML and XML without a
// signature give EORV_INV_ORV_MSG with different texts; a signature that does not verify gives
// EORV_MSGSIGN.
std::unique_ptr<SignedCertificate> XmlsecVerifier::verify(ORVctx *context, const std::vector<std::uint8_t> &data) {
    // Read before parsing, so the option is recorded even when verification then fails. A null
    // context leaves the earlier value.
    if (context) optionSeen = context->cfgManager.getIntOption(37);
    xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char *>(data.data()), static_cast<int>(data.size()), nullptr,
                                  nullptr, XML_PARSE_NONET);
    if (!doc) throw OrvApiException(EORV_INV_ORV_MSG, "ovXmlLoadDocMem()");
    xmlNodePtr node = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    if (!node) {
        xmlFreeDoc(doc);
        throw OrvApiException(EORV_INV_ORV_MSG, "ovXmlVerify()");
    }
    xmlSecKeysMngrPtr keys = xmlSecKeysMngrCreate();
    if (!keys || xmlSecCryptoAppDefaultKeysMngrInit(keys) < 0) throw std::runtime_error("xmlsec keys manager");
    xmlSecDSigCtxPtr dsig = xmlSecDSigCtxCreate(keys);
    // The tests' certificates are self-signed and the keys manager is given no trusted ones, so
    // checking the chain would reject them. The signature itself is still checked.
    dsig->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    const int rc = xmlSecDSigCtxVerify(dsig, node);
    std::unique_ptr<SignedCertificate> signer;
    // A zero rc only means that the check ran to its end; a list altered after signing can also
    // give zero, and the status tells the two apart.
    if (rc == 0 && dsig->status == xmlSecDSigStatusSucceeded && dsig->signKey) {
        xmlSecKeyDataPtr x509 = xmlSecKeyGetData(dsig->signKey, xmlSecOpenSSLKeyDataX509Id);
        // The certificate belongs to the key data and goes away with the signature context, so it
        // is copied through DER and not freed here.
        X509 *cert = x509 ? xmlSecOpenSSLKeyDataX509GetKeyCert(x509) : nullptr;
        if (cert) {
            unsigned char *der = nullptr;
            const int length = i2d_X509(cert, &der);
            if (length > 0) {
                signer = std::make_unique<SignedCertificate>();
                if (signer->readFrom(der, length, 0) <= 0) signer.reset();
            }
            OPENSSL_free(der);
        }
    }
    xmlSecDSigCtxDestroy(dsig);
    xmlSecKeysMngrDestroy(keys);
    xmlFreeDoc(doc);
    // Thrown only after the libxml2 and xmlsec objects are released, because they are raw pointers
    // that no destructor frees.
    if (!signer) throw OrvApiException(EORV_MSGSIGN, "Kod przyczyny: 5");
    return signer;
}

void setEuSigners(const std::vector<const Signer *> &signers) {
    orvalis::platform::RegistryValue value;
    value.type = orvalis::platform::kRegBinary;
    // The certificates are stored back to back with no separator; the DER header of each gives its
    // length, so the boundaries can be found. An empty vector writes an empty value and does not
    // delete the setting.
    for (const Signer *s : signers) value.data.insert(value.data.end(), s->cert.der.begin(), s->cert.der.end());
    writeEngineValue("TslEuSigners", value);
}

void setEuLocation(const std::string &url) {
    orvalis::platform::RegistryValue value;
    value.type = orvalis::platform::kRegString;
    value.data.assign(url.begin(), url.end());
    // The terminating zero is part of the stored data: an address of 8 characters is written as 9
    // bytes.
    value.data.push_back(0);
    writeEngineValue("TslEuLocation", value);
}

void setInstallDir(const std::string &folder) {
    orvalis::platform::RegistryValue value;
    value.type = orvalis::platform::kRegString;
    value.data.assign(folder.begin(), folder.end());
    value.data.push_back(0);
    writeEngineValue("InstDir", value);
}

}  // namespace tsltest
