// The KeyInfo reader: the X509Data that xmlsec1 writes (certificate, issuer
// and serial, subject name), the KeyInfo of our own signatures, hand-made
// WS-Security token references, malformed and hostile content; and the
// readers of issuer-serial numbers and names.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnsetl.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/dn.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlissuerserial.h"
#include "src/xml/libxmlsignature/xmlkeyinfo.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/crl_oracle.h"

namespace {

using namespace orvalis::test;
namespace fs = std::filesystem;

// Tests put this prefix before the specific text and search the report for the joined string, so
// an entry with the right detail under another heading does not match.
const std::string kEntry = "Błąd podczas weryfikacji podpisu: ";
// Expected whenever a KeyInfo yields nothing the reader can use: an empty KeyInfo, one with only
// ds:KeyValue, an X509Data outside the ds namespace, or a token reference whose value type or Id
// does not lead to a token.
const std::string kNoX509Data = "błędny format elementu KeyInfo (elementy inne niż ds:X509Data nie są obsługiwane)";
// Expected when the Id named by a wsse:Reference is carried by two elements, whether both are
// tokens or one of them is the SOAP body. The reader must refuse rather than pick one.
const std::string kAmbiguous =
    "błędny format elementu KeyInfo (identyfikator wskazany przez wsse:Reference nosi więcej niż jeden element)";

std::string base64(const Bytes &bytes) { return xmlBase64Encode(bytes.data(), bytes.size()); }

// Certificates and CRLs are compared through their encodings. EXPECT_GT does not stop the helper,
// so after a failed encode the caller still gets whatever is in the buffer and its own comparison
// goes on.
Bytes der(ASNobject &value) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(value.encode(out), 0);
    return out;
}

// Serial numbers are compared as decimal text because they can be longer than any built-in
// integer, such as the 20-byte serial of the RSA leaf.
std::string decimal(ASNinteger &integer) {
    std::string out;
    integerToDecimal(&integer, out);
    return out;
}

// Gives the textual form with the most specific attribute first, e.g. "CN=ca,O=Orvalis test"; used
// both for comparisons and for failure messages.
std::string nameText(DistinguishedName &name) {
    std::string out;
    distinguishedNameToString(&name, out);
    return out;
}

// What parseKeyInfo gave for one KeyInfo.
struct KeyInfoRead {
    // Stays 0 when parseKeyInfo returns normally, otherwise holds the code of the exception it
    // threw. Tests look at it before the lists, whose content they do not check after a failure.
    int code = 0;
    std::string id;
    ASNsetList<SignedCertificate> certificates;
    ASNsetList<SignedCertRevList> crls;
    ASNsetList<IssuerAndSerialNumber> issuerSerials;
    ASNsetList<DistinguishedName> subjectNames;
    // Copied out of the engine because the engine is local to readKeyInfoOf and is gone by the
    // time a test inspects the result.
    std::string report;
};

// Reads the first ds:KeyInfo of `text`, its Ids registered as the parser
// registers them.
std::unique_ptr<KeyInfoRead> readKeyInfoOf(const std::string &text) {
    // The document and the engine end with this function, so whatever a test wants to inspect must
    // be in this object, and the list entries must stand on their own without the XML tree.
    auto read = std::make_unique<KeyInfoRead>();
    xmltest::Doc doc = xmltest::parse(text);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    registerIds(root, XML_ID_ATTRIBUTES);
    ORVctx engine;
    try {
        // The element found by name is the KeyInfo to read, while the root is passed beside it
        // because a token reference may point to an element anywhere in the document.
        parseKeyInfo(&engine, root, xmltest::element(root, "KeyInfo"), read->id, read->certificates, read->crls,
                     read->issuerSerials, read->subjectNames);
    } catch (const OrvApiException &e) {
        // Only this exception type is turned into a result; any other leaves the function and
        // fails the running test.
        read->code = e.code;
    }
    // Taken on both paths, so a row that was expected to succeed can print why it did not.
    read->report = reportText(engine);
    return read;
}

// A CA whose subject has two RDNs (O, then CN), an ECDSA leaf of two RDNs and an RSA
// leaf with a 20-byte serial number, made once.
enum class Who { Ca, Rsa, Ec };

// The function-local static in get() builds the set on first use, so openssl runs only if some
// test needs a certificate. The set then lives until the process ends, which keeps references
// returned by certOf valid in all tests.
class KeyInfoCerts {
public:
    static KeyInfoCerts &get() {
        static KeyInfoCerts certs;
        return certs;
    }
    // Must outlive the tests, since xmlsec1 is later given the paths of key and certificate files
    // made with this directory. It is declared before the certificates because the constructor
    // body needs it ready.
    TempDir dir;
    OpensslCert ca, rsa, ec;

private:
    KeyInfoCerts() {
        // Made first, as both leaves are issued by it. The null issuer makes it self-signed, so
        // its issuer and subject names are equal.
        ca = opensslIssueEc(dir.path(), "ca", "basicConstraints = critical,CA:true\nkeyUsage = keyCertSign,cRLSign", 1,
                            nullptr);
        // Serial 77 is repeated as text in the token tests' ds:X509IssuerSerial; change both
        // together.
        ec = opensslIssueEc(dir.path(), "ecdsa", "basicConstraints = CA:false", 77, &ca);
        // The serial has 40 hex digits, so 20 bytes, and starts with 0x7f. Its top bit is clear,
        // so the number is positive without an added sign byte. Any reader that passed it through
        // a 64-bit integer would lose digits and fail the comparison in expectAllOf.
        rsa = opensslIssued(dir.path(), "rsa",
                            opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), "Podpis RSA",
                            "0x7fa1c2d3e4f5061728394a5b6c7d8e9fa0b1c2d3", ca, "basicConstraints = CA:false");
    }
};

// Returns a reference into the shared set, not a copy; callers must not expect a certificate of
// their own.
const OpensslCert &certOf(Who who) {
    KeyInfoCerts &certs = KeyInfoCerts::get();
    return who == Who::Ca ? certs.ca : who == Who::Rsa ? certs.rsa : certs.ec;
}

// Decodes anew from DER on each call, so the expected value is independent of the objects that
// parseKeyInfo filled.
std::shared_ptr<SignedCertificate> certificateOf(Who who) { return engineCertificate(certOf(who).der); }

// Checks every entry of `read` against the certificate `expected`.
void expectAllOf(KeyInfoRead &read, SignedCertificate &expected) {
    // An empty list passes without any comparison, so callers must check the counts first. GetNext
    // returns the current entry and moves the position on, which ends the loop after the last one.
    for (ListPosition pos = read.certificates.GetHeadPosition(); pos;)
        EXPECT_EQ(der(*read.certificates.GetNext(pos)), der(expected));
    // An issuer-serial entry must match the issuer field of the certificate, not its subject. For
    // the self-signed CA the two are the same name; the leaves tell them apart.
    for (ListPosition pos = read.issuerSerials.GetHeadPosition(); pos;) {
        IssuerAndSerialNumber *entry = read.issuerSerials.GetNext(pos);
        EXPECT_TRUE(entry->issuer == expected.tbsCertificate.issuer) << nameText(entry->issuer);
        EXPECT_EQ(decimal(entry->serialNumber), decimal(expected.tbsCertificate.serialNumber));
    }
    for (ListPosition pos = read.subjectNames.GetHeadPosition(); pos;) {
        DistinguishedName *name = read.subjectNames.GetNext(pos);
        EXPECT_TRUE(*name == expected.tbsCertificate.subject) << nameText(*name);
    }
}

// --- xmlsec1's X509Data ---------------------------------------------------

struct XmlsecCase {
    const char *name;
    Who who;
    std::string x509Data;  // the KeyInfo template's content
    // How many entries each list must hold after reading; expectAllOf then checks their content,
    // so together they catch both missing and wrong entries.
    int certificates, issuerSerials, subjectNames;
};

// xmlsec1 1.2.37 fills only the last child of a template X509Data; each
// item has an X509Data of its own.
const XmlsecCase kXmlsecCases[] = {
    {"RSA certificate", Who::Rsa, "<X509Data><X509Certificate/></X509Data>", 1, 0, 0},
    {"RSA issuer and serial", Who::Rsa, "<X509Data><X509IssuerSerial/></X509Data>", 0, 1, 0},
    {"RSA key value, then subject name", Who::Rsa, "<KeyValue/><X509Data><X509SubjectName/></X509Data>", 0, 0, 1},
    {"ECDSA all three", Who::Ec,
     "<X509Data><X509Certificate/></X509Data><X509Data><X509IssuerSerial/></X509Data>"
     "<X509Data><X509SubjectName/></X509Data>",
     1, 1, 1},
    {"self-signed CA", Who::Ca, "<X509Data><X509SubjectName/></X509Data><X509Data><X509IssuerSerial/></X509Data>", 0, 1,
     1},
};

// Each row signs a template with xmlsec1 and reads the result back, so the reader is measured
// against another implementation's output, including its layout of Base64 and its way of writing
// names.
TEST(KeyInfoXmlsec, ReadsWhatXmlsecWrites) {
    TempDir dir;
    for (const XmlsecCase &c : kXmlsecCases) {
        SCOPED_TRACE(c.name);
        const OpensslCert &cert = certOf(c.who);
        // The algorithm has to suit the private key: the CA was made by the same EC helper as the
        // ECDSA leaf, so everything but the RSA leaf takes ecdsa-sha256.
        const std::string method = c.who == Who::Rsa ? "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"
                                                     : "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
        // The empty elements are places for xmlsec1 to fill. URI "" covers the whole document, and
        // the enveloped-signature transform leaves the Signature itself out of the digest. The
        // default namespace on Signature puts the unprefixed children of the rows' KeyInfo content
        // into the ds namespace.
        const std::string templateText =
            "<?xml version=\"1.0\"?>\n<doc xmlns=\"urn:t\"><data>dane</data>"
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"" +
            method +
            "\"/><Reference URI=\"\"><Transforms><Transform "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>"
            "</SignedInfo><SignatureValue/><KeyInfo Id=\"klucz\">" +
            c.x509Data + "</KeyInfo></Signature></doc>\n";
        const fs::path templateFile = dir.file("template.xml");
        writeFile(templateFile, templateText);
        // The certificate listed after the comma is tied to the key, and xmlsec1 takes the
        // X509Data content from it. With no output file given it writes the signed document to
        // standard output, which is what gets read below.
        const std::string signedText =
            runChecked({"xmlsec1", "--sign", "--privkey-pem", cert.keyPem.string() + "," + cert.certPem.string(),
                        templateFile.string()});

        auto read = readKeyInfoOf(signedText);
        // Fatal on purpose: after an exception the lists say nothing useful, and the report
        // explains the failure.
        ASSERT_EQ(read->code, 0) << read->report;
        EXPECT_EQ(read->id, "klucz");
        EXPECT_EQ(read->certificates.GetCount(), c.certificates);
        EXPECT_EQ(read->crls.GetCount(), 0);
        EXPECT_EQ(read->issuerSerials.GetCount(), c.issuerSerials);
        EXPECT_EQ(read->subjectNames.GetCount(), c.subjectNames);
        // The temporary certificate lives until the end of this full expression, so the reference
        // passed to expectAllOf stays valid throughout the call.
        expectAllOf(*read, *certificateOf(c.who));
    }
}

// --- our own signatures -----------------------------------------------------

TEST(KeyInfoOwnSignatures, ReadsEveryKeyInfoContentWeWrite) {
    // Flag 1 is ds:KeyValue, 8 a wsse:KeyIdentifier: neither is read.
    const struct {
        // As the rows show, 2 leads to an issuer and serial and 4 to a certificate, and the bits
        // combine: 6 is 2 | 4 and gives one of each. 8 | 4 | 1 still reads one certificate,
        // because the unread kinds are passed over as long as an X509Data is there; alone, 1 and 8
        // end in an error.
        int flags;
        int code, certificates, issuerSerials;
    } rows[] = {
        {1, EORV_INV_ORV_MSG, 0, 0}, {2, 0, 0, 1},         {4, 0, 1, 0}, {6, 0, 1, 1},
        {8, EORV_INV_ORV_MSG, 0, 0}, {8 | 4 | 1, 0, 1, 0},
    };
    const XmlSigningKey &key = XmlSigners::get().rsa();
    for (const auto &row : rows) {
        SCOPED_TRACE("flags " + std::to_string(row.flags));
        // A new signer and context for each row keep the nodes and entries of one signature out of
        // the next.
        XmlSigner signer(key);
        XmlContext xml;
        xml.ctx->m_keyInfoFlags = row.flags;
        OVxmlDoc *doc = xml.load("<faktura xmlns=\"urn:faktura\"><kwota>10</kwota></faktura>", "faktura.xml", XDOC_XML);
        // The root node used just below exists only after parsing, so this has to come first and
        // has to succeed.
        ASSERT_EQ(doc->ensureParsed(signer.engine.get()), 0);
        xml.ctx->m_rootNode = doc->parsed.root;
        xml.ctx->m_parentNode = doc->parsed.root;
        XmlRef *ref = nullptr;
        ASSERT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
        ASSERT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();

        xmlNodePtr root = xml.ctx->m_rootNode;
        // Searched for in the tree that createSignature has just extended, so the reader works on
        // the nodes as written, without a round trip through text.
        xmlNodePtr keyInfo = findElement(root, xel::KeyInfo, xns::Ds, -1);
        ASSERT_NE(keyInfo, nullptr);
        registerIds(root, XML_ID_ATTRIBUTES);
        XmlSigParser parser(xml.ctx, root, &xml.ctx->m_docs, false, false);
        // Separate from the signer's engine, so the report checked below holds only what the
        // reading itself added.
        ORVctx engine;
        int code = 0;
        try {
            // Goes through the parser object, which keeps its results in members, while the other
            // tests call parseKeyInfo with lists of their own.
            parser.readKeyInfo(&engine, keyInfo);
        } catch (const OrvApiException &e) {
            code = e.code;
        }
        EXPECT_EQ(code, row.code);
        // Checked before the code is looked at, so the node and the Id must be recorded even when
        // the content is then refused, as for flags 1 and 8.
        EXPECT_EQ(parser.m_keyInfoNode, keyInfo);
        EXPECT_EQ(parser.m_keyInfoId, attributeText(keyInfo, "Id"));
        // A search that may match only at position 0, hence a test for the prefix "Key_". A result
        // of 0 means the Id starts with it; npos means it does not.
        EXPECT_EQ(parser.m_keyInfoId.rfind("Key_", 0), 0u);
        if (row.code != 0) {
            EXPECT_NE(reportText(engine).find(kEntry + kNoX509Data), std::string::npos) << reportText(engine);
            continue;
        }
        EXPECT_EQ(parser.m_keyInfoCerts.GetCount(), row.certificates);
        EXPECT_EQ(parser.m_keyInfoIssuerSerials.GetCount(), row.issuerSerials);
        // Only the two lists that a row can fill are copied over, so that expectAllOf can be
        // reused; the empty subject name list is passed without a comparison.
        KeyInfoRead read;
        read.certificates.copyFrom(parser.m_keyInfoCerts);
        read.issuerSerials.copyFrom(parser.m_keyInfoIssuerSerials);
        expectAllOf(read, *engineCertificate(key.cert.der));
    }
}

// --- WS-Security token references -------------------------------------------

const char kTokenType[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
// Under this type the token holds a sequence of certificates, and the reader takes the last one.
// For the path Ca, Rsa, Ec that is the Ec certificate.
const char kPathType[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509PKIPathv1";

// The content goes in unchanged, so rows can pass an empty string, characters that are not Base64,
// or an encoding that is no certificate. The Id is not escaped and must be valid inside an
// attribute.
std::string token(const std::string &id, const std::string &content, const char *valueType = kTokenType) {
    return "<wsse:BinarySecurityToken wsu:Id=\"" + id + "\" ValueType=\"" + valueType +
           "\" EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
           content + "</wsse:BinarySecurityToken>";
}

// The URI is written as given, so callers add the "#" themselves; this also lets a row pass an
// empty one.
std::string tokenReference(const std::string &uri, const char *valueType = kTokenType) {
    return "<wsse:SecurityTokenReference><wsse:Reference URI=\"" + uri + "\" ValueType=\"" + valueType +
           "\"/></wsse:SecurityTokenReference>";
}

// A SOAP message whose security header holds `tokens` and a signature with
// `keyInfo`; its body carries `bodyId`.
std::string soapMessage(const std::string &tokens, const std::string &keyInfo, const std::string &bodyId = "treść") {
    // The prefixes are declared on the Envelope so that the fragments from token and
    // tokenReference need no declarations. There is no default namespace, so an unprefixed
    // SecurityTokenReference belongs to none and is not recognised. The tokens stand before the
    // signature that refers to them.
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
           "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\" "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><soap:Header><wsse:Security>" +
           tokens + "<ds:Signature><ds:KeyInfo>" + keyInfo +
           "</ds:KeyInfo></ds:Signature></wsse:Security></soap:Header><soap:Body wsu:Id=\"" + bodyId +
           "\">dane</soap:Body></soap:Envelope>";
}

// SEQUENCE OF the certificates (a PKIPath).
Bytes pathOf(const std::vector<Who> &who) {
    // Certificates are joined in the order given, without sorting or checking that one issued the
    // next; the last in the list is the end of the path.
    Bytes content;
    for (Who w : who) content.insert(content.end(), certOf(w).der.begin(), certOf(w).der.end());
    // The DER header of a SEQUENCE whose length takes two bytes: 0x82 announces them, high byte
    // first. A content of 1234 bytes, 0x04D2, gives 30 82 04 D2. This form fits contents of 256 to
    // 65535 bytes, so a longer path would need another length form.
    Bytes out{0x30, 0x82, static_cast<std::uint8_t>(content.size() >> 8), static_cast<std::uint8_t>(content.size())};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A row with an entry text must fail and report it; the others must succeed with the listed
// certificates in order. Pointing at an existing element that is no token succeeds with nothing
// read, whereas an Id that nobody carries is an error.
TEST(KeyInfoTokens, ResolvesBinarySecurityTokensByReference) {
    const std::string rsa = base64(certOf(Who::Rsa).der);
    // Names the Ec leaf by its issuer and serial 77. It adds to the issuer-serial list only, so a
    // row can mix it with a token and still expect a single certificate.
    const std::string issuerSerial =
        "<ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>CN=ca,O=Orvalis test</ds:X509IssuerName>"
        "<ds:X509SerialNumber>77</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data>";
    const struct {
        const char *name;
        std::string message;
        int code;
        // Empty means that the row must succeed; otherwise it is the text expected after kEntry,
        // and the certificates are not compared.
        std::string entry;
        std::vector<Who> certificates;
        int issuerSerials = 0;
    } rows[] = {
        {"one certificate", soapMessage(token("tok", rsa), tokenReference("#tok")), 0, "", {Who::Rsa}},
        {"a path of three gives its end",
         soapMessage(token("tok", base64(pathOf({Who::Ca, Who::Rsa, Who::Ec})), kPathType),
                     tokenReference("#tok", kPathType)),
         0,
         "",
         {Who::Ec}},
        {"a path under the single-certificate type",
         soapMessage(token("tok", base64(pathOf({Who::Ca, Who::Rsa}))), tokenReference("#tok")),
         0,
         "",
         {Who::Rsa}},
        {"X509Data inside the reference, then X509Data",
         soapMessage("", "<wsse:SecurityTokenReference><ds:X509Data><ds:X509Certificate>" + rsa +
                             "</ds:X509Certificate></ds:X509Data></wsse:SecurityTokenReference>" + issuerSerial),
         0,
         "",
         {Who::Rsa},
         1},
        {"token after X509Data, in order",
         soapMessage(token("tok", rsa), issuerSerial + tokenReference("#tok")),
         0,
         "",
         {Who::Rsa},
         1},
        {"a reference to an element that is no token", soapMessage("", tokenReference("#treść")), 0, "", {}},
        {"another value type",
         soapMessage(token("tok", rsa), tokenReference("#tok", "urn:inny")),
         EORV_INV_ORV_MSG,
         kNoX509Data,
         {}},
        {"no element of that Id",
         soapMessage(token("tok", rsa), tokenReference("#brak")),
         EORV_INV_ORV_MSG,
         kNoX509Data,
         {}},
        {"an empty URI", soapMessage(token("tok", rsa), tokenReference("")), EORV_INV_ORV_MSG, kNoX509Data, {}},
        {"the first child decides",
         soapMessage(token("tok", rsa), "<wsse:SecurityTokenReference><wsse:KeyIdentifier>" + rsa +
                                            "</wsse:KeyIdentifier><wsse:Reference URI=\"#tok\" ValueType=\"" +
                                            kTokenType + "\"/></wsse:SecurityTokenReference>"),
         EORV_INV_ORV_MSG,
         kNoX509Data,
         {}},
        {"names compared with their namespace",
         soapMessage(token("tok", rsa), "<SecurityTokenReference><wsse:Reference URI=\"#tok\" ValueType=\"" +
                                            std::string(kTokenType) + "\"/></SecurityTokenReference>"),
         EORV_INV_ORV_MSG,
         kNoX509Data,
         {}},
        {"two tokens of one Id",
         soapMessage(token("tok", rsa) + token("tok", base64(certOf(Who::Ec).der)), tokenReference("#tok")),
         EORV_INV_ORV_MSG,
         kAmbiguous,
         {}},
        {"a token whose Id the body carries too",
         soapMessage(token("tok", rsa), tokenReference("#tok"), "tok"),
         EORV_INV_ORV_MSG,
         kAmbiguous,
         {}},
        {"an empty token",
         soapMessage(token("tok", ""), tokenReference("#tok")),
         EORV_INV_ORV_MSG,
         "błędny format elementu KeyInfo (element wsse:BinarySecurityToken)",
         {}},
        {"a token that is no Base64",
         soapMessage(token("tok", "@@@@"), tokenReference("#tok")),
         EORV_XML_TRANSFORM_FAILED,
         "błędny format elementu KeyInfo (element wsse:BinarySecurityToken)",
         {}},
        {"a token that is no certificate",
         soapMessage(token("tok", "AgEF"), tokenReference("#tok")),
         EORV_INV_ORV_MSG,
         "błędny format certyfikatu (element wsse:BinarySecurityToken)",
         {}},
        {"an empty path",
         soapMessage(token("tok", "MAA=", kPathType), tokenReference("#tok", kPathType)),
         EORV_INV_ORV_MSG,
         "błędny format certyfikatu (element wsse:BinarySecurityToken)",
         {}},
    };
    // Each row gets its own document and engine through readKeyInfoOf, so an Id or report entry
    // from one message cannot affect the next.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto read = readKeyInfoOf(row.message);
        EXPECT_EQ(read->code, row.code) << read->report;
        if (!row.entry.empty()) {
            EXPECT_NE(read->report.find(kEntry + row.entry), std::string::npos) << read->report;
            continue;
        }
        // Has to be fatal: the loop below indexes the row's vector by list position, and a surplus
        // entry would read past its end.
        ASSERT_EQ(read->certificates.GetCount(), static_cast<int>(row.certificates.size()));
        int i = 0;
        // The index advances with the list position, so the order of the certificates is checked
        // and not just their presence.
        for (ListPosition pos = read->certificates.GetHeadPosition(); pos; ++i)
            EXPECT_EQ(der(*read->certificates.GetNext(pos)), certOf(row.certificates[i]).der);
        EXPECT_EQ(read->issuerSerials.GetCount(), row.issuerSerials);
    }
}

// --- malformed X509Data ---------------------------------------------------

std::string dsKeyInfo(const std::string &content) {
    // Only the ds prefix is declared, so an unprefixed element in the content is in no namespace
    // and must be treated as unknown. The KeyInfo has no Id.
    return "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:KeyInfo>" + content +
           "</ds:KeyInfo></ds:Signature>";
}

// The children come from the caller in the order written, which lets rows leave one out or swap
// the two; the reader accepts the name followed by the serial only.
std::string issuerSerialOf(const std::string &inner) {
    return "<ds:X509Data><ds:X509IssuerSerial>" + inner + "</ds:X509IssuerSerial></ds:X509Data>";
}

// Covers each item on its own and its malformed forms. The codes differ by stage: a Base64 failure
// gives EORV_XML_TRANSFORM_FAILED, while empty content or bytes that do not decode give
// EORV_INV_ORV_MSG.
TEST(KeyInfoX509Data, ReadsItemsAndRefusesMalformedOnes) {
    TempDir dir;
    OpensslCrlIssuer crlIssuer(dir.path(), certOf(Who::Ca));
    const Bytes crl = crlIssuer.issue();
    const std::string rsa = base64(certOf(Who::Rsa).der);
    // A complete certificate followed by one zero byte. It must be refused, so decoding has to use
    // up the whole input and not stop at the end of the first structure.
    Bytes trailing = certOf(Who::Rsa).der;
    trailing.push_back(0);
    // These texts are compared literally with the report, so they must equal the reader's own
    // wording letter for letter. Being about the element's format, this one differs from the
    // "błędny format certyfikatu" expected when the Base64 is fine but the bytes are no
    // certificate.
    const std::string certificateElement = "błędny format elementu KeyInfo (element ds:X509Certificate)";
    const std::string issuerSerialElement = "błędny format elementu KeyInfo (element ds:X509IsuerSerial)";
    const std::string name = "<ds:X509IssuerName>CN=ca,O=Orvalis test</ds:X509IssuerName>";
    const struct {
        const char *name;
        std::string content;
        int code;
        std::string entry;
        // The counts default to 0, so a row lists them only up to the last one that matters: 0, 0,
        // 1 after the entry text means one issuer-serial and nothing else.
        int certificates = 0, crls = 0, issuerSerials = 0, subjectNames = 0;
    } rows[] = {
        {"key value only", "<ds:KeyValue/>", EORV_INV_ORV_MSG, kNoX509Data},
        {"nothing", "", EORV_INV_ORV_MSG, kNoX509Data},
        {"X509Data outside the namespace", "<X509Data><ds:X509Certificate>" + rsa + "</ds:X509Certificate></X509Data>",
         EORV_INV_ORV_MSG, kNoX509Data},
        {"key value, then X509Data with an SKI skipped",
         "<ds:KeyValue/><ds:X509Data><ds:X509SKI>AAAA</ds:X509SKI><ds:X509Certificate>" + rsa +
             "</ds:X509Certificate></ds:X509Data>",
         0, "", 1},
        {"two X509Data, certificate and CRL",
         "<ds:X509Data><ds:X509Certificate>" + rsa + "</ds:X509Certificate></ds:X509Data><ds:X509Data><ds:X509CRL>" +
             base64(crl) + "</ds:X509CRL></ds:X509Data>",
         0, "", 1, 1},
        {"Base64 across lines",
         "<ds:X509Data><ds:X509Certificate>\n" + rsa.substr(0, 64) + "\n" + rsa.substr(64) +
             "\n</ds:X509Certificate></ds:X509Data>",
         0, "", 1},
        {"an empty certificate", "<ds:X509Data><ds:X509Certificate/></ds:X509Data>", EORV_INV_ORV_MSG,
         certificateElement},
        {"a certificate that is no Base64", "<ds:X509Data><ds:X509Certificate>*</ds:X509Certificate></ds:X509Data>",
         EORV_XML_TRANSFORM_FAILED, certificateElement},
        {"a certificate that does not decode",
         "<ds:X509Data><ds:X509Certificate>AgEF</ds:X509Certificate></ds:X509Data>", EORV_INV_ORV_MSG,
         "błędny format certyfikatu (element ds:X509Certificate)"},
        {"a certificate with a byte after it",
         "<ds:X509Data><ds:X509Certificate>" + base64(trailing) + "</ds:X509Certificate></ds:X509Data>",
         EORV_INV_ORV_MSG, "błędny format certyfikatu (element ds:X509Certificate)"},
        {"an empty CRL", "<ds:X509Data><ds:X509CRL></ds:X509CRL></ds:X509Data>", EORV_INV_ORV_MSG,
         "błędny format elementu KeyInfo (element ds:X509Crl)"},
        {"a certificate as CRL", "<ds:X509Data><ds:X509CRL>" + rsa + "</ds:X509CRL></ds:X509Data>", EORV_INV_ORV_MSG,
         "błędny format listy CRL (element ds:X509Crl)"},
        {"issuer and serial", issuerSerialOf(name + "<ds:X509SerialNumber>0012</ds:X509SerialNumber>"), 0, "", 0, 0, 1},
        {"no serial number", issuerSerialOf(name), EORV_INV_ORV_MSG, issuerSerialElement},
        {"serial before the name", issuerSerialOf("<ds:X509SerialNumber>5</ds:X509SerialNumber>" + name),
         EORV_INV_ORV_MSG, issuerSerialElement},
        {"a negative serial", issuerSerialOf(name + "<ds:X509SerialNumber>-5</ds:X509SerialNumber>"), EORV_INV_ORV_MSG,
         issuerSerialElement},
        {"a serial with a letter", issuerSerialOf(name + "<ds:X509SerialNumber>5a</ds:X509SerialNumber>"),
         EORV_INV_ORV_MSG, issuerSerialElement},
        {"an unknown name keyword",
         issuerSerialOf("<ds:X509IssuerName>XX=ca</ds:X509IssuerName><ds:X509SerialNumber>5</ds:X509SerialNumber>"),
         EORV_INV_ORV_MSG, issuerSerialElement},
        {"the name outside the namespace",
         issuerSerialOf("<X509IssuerName>CN=ca</X509IssuerName><ds:X509SerialNumber>5</ds:X509SerialNumber>"),
         EORV_INV_ORV_MSG, issuerSerialElement},
        {"subject name", "<ds:X509Data><ds:X509SubjectName>CN=Podpis rsa</ds:X509SubjectName></ds:X509Data>", 0, "", 0,
         0, 0, 1},
        {"an empty subject name", "<ds:X509Data><ds:X509SubjectName/></ds:X509Data>", EORV_INV_ORV_MSG,
         "błędny format elementu KeyInfo (element ds:X509SubjectName)"},
    };
    // The rows are fragments; dsKeyInfo wraps each into a full document before it is read.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto read = readKeyInfoOf(dsKeyInfo(row.content));
        EXPECT_EQ(read->code, row.code) << read->report;
        if (!row.entry.empty()) {
            EXPECT_NE(read->report.find(kEntry + row.entry), std::string::npos) << read->report;
            continue;
        }
        EXPECT_EQ(read->certificates.GetCount(), row.certificates);
        EXPECT_EQ(read->crls.GetCount(), row.crls);
        EXPECT_EQ(read->issuerSerials.GetCount(), row.issuerSerials);
        EXPECT_EQ(read->subjectNames.GetCount(), row.subjectNames);
        // Skipped for rows without a CRL, where the list is empty and GetHead has no entry to
        // give. The bytes must equal those that were issued.
        if (row.crls) {
            EXPECT_EQ(der(*read->crls.GetHead()), crl);
        }
        // Rows that expect a certificate hold exactly one, the RSA leaf, so comparing the head of
        // the list is enough.
        if (row.certificates) {
            EXPECT_EQ(der(*read->certificates.GetHead()), certOf(Who::Rsa).der);
        }
    }
}

// An empty X509Data is enough for success, unlike a KeyInfo with no X509Data at all. The Id
// parameter is written only if the attribute exists.
TEST(KeyInfoX509Data, KeepsTheIdOnlyWhenPresent) {
    auto read = readKeyInfoOf(
        "<ds:KeyInfo xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"\"><ds:X509Data/></ds:KeyInfo>");
    EXPECT_EQ(read->code, 0);
    EXPECT_EQ(read->id, "");
    auto none = std::make_unique<KeyInfoRead>();
    // A value set beforehand shows the difference between leaving the string alone and clearing
    // it: without an Id attribute it must come back unchanged.
    none->id = "wcześniejszy";
    xmltest::Doc doc =
        xmltest::parse("<ds:KeyInfo xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:X509Data/></ds:KeyInfo>");
    ORVctx engine;
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // The KeyInfo is itself the document element here, so it is passed both as the root and as the
    // element to read. No exception is caught, so one would fail the test.
    parseKeyInfo(&engine, root, root, none->id, none->certificates, none->crls, none->issuerSerials,
                 none->subjectNames);
    EXPECT_EQ(none->id, "wcześniejszy");
}

// --- hostile input --------------------------------------------------------

TEST(KeyInfoHostile, ManyReferencesOverManyIdsStayLinear) {
    // 20000 references to missing Ids in a document of 20000 Ids: one index
    // of the document, not one walk per reference.
    constexpr int kCount = 20000;
    std::string tokens, references;
    // The document's Ids run from e0 to e19999 and the references from brak0 to brak19999, so no
    // lookup can end early with a match.
    for (int i = 0; i < kCount; ++i) {
        tokens += "<x wsu:Id=\"e" + std::to_string(i) + "\"/>";
        references += tokenReference("#brak" + std::to_string(i));
    }
    const auto start = std::chrono::steady_clock::now();
    auto read = readKeyInfoOf(soapMessage(tokens, references));
    // The measured time includes parsing the XML and registering the Ids as well as reading the
    // KeyInfo.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(read->code, EORV_INV_ORV_MSG);
    // A walk for each reference would come to 20000 × 20000 = 400 million element visits. The
    // limit is wide so that a slow machine does not fail the test.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST(KeyInfoHostile, DeepDocumentsAreWalkedWithoutRecursion) {
    // The Id index walks 2000 nested levels; the token sits at the bottom.
    std::string open, close;
    // Builds n0 as the outermost element and n1999 as the innermost, each with an Id of its own,
    // so the index has an entry to add at every level.
    for (int i = 0; i < 2000; ++i) {
        open += "<n Id=\"n" + std::to_string(i) + "\">";
        close += "</n>";
    }
    const std::string message =
        soapMessage(open + token("tok", base64(certOf(Who::Rsa).der)) + close, tokenReference("#tok"));
    // libxml2 limits nesting to 256 levels by default and would refuse this document;
    // XML_PARSE_HUGE raises the limit. XML_PARSE_NONET forbids network access while parsing.
    xmlDocPtr doc = xmlReadMemory(message.data(), static_cast<int>(message.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE);
    ASSERT_NE(doc, nullptr);
    ORVctx engine;
    auto read = std::make_unique<KeyInfoRead>();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // Unlike readKeyInfoOf, nothing here calls registerIds first, and the token must still be
    // found, so resolving a reference may not depend on Ids having been registered with libxml2.
    parseKeyInfo(&engine, root, findElement(root, xel::KeyInfo, xns::Ds, -1), read->id, read->certificates, read->crls,
                 read->issuerSerials, read->subjectNames);
    EXPECT_EQ(read->certificates.GetCount(), 1);
    // A plain pointer from xmlReadMemory has to be freed by hand, and only once the nodes under it
    // are no longer used.
    xmlFreeDoc(doc);
}

// --- the issuer-serial and name readers -----------------------------------

xmltest::Doc issuerSerialDoc(const std::string &inner, const char *ns = "http://www.w3.org/2000/09/xmldsig#") {
    // The namespace bound to the ds prefix is a parameter, so the same children can be placed in a
    // foreign namespace without changing their text.
    return xmltest::parse("<xades:IssuerSerial xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" xmlns:ds=\"" +
                          std::string(ns) + "\">" + inner + "</xades:IssuerSerial>");
}

TEST(IssuerSerialReaders, NamesComeBackInTheCertificatesOrder) {
    // The text lists the most specific attribute first; the name holds the
    // certificate's order, so it writes back to the same text.
    const std::string text = "CN=Jan Kowalski,OU=Dział,O=Orvalis test,C=PL";
    xmltest::Doc doc = xmltest::parse("<ds:X509SubjectName xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">" + text +
                                      "</ds:X509SubjectName>");
    DistinguishedName name;
    // The reader gets the X509SubjectName element itself, not a parent to search in.
    readX509SubjectName(xmlDocGetRootElement(doc.get()), name);
    ASSERT_EQ(name.getAttributeCount(), 4);
    EXPECT_EQ(nameText(name), text);
    DistinguishedName expected;
    // This text is in the certificate's order, with C first, so equality proves the order inside
    // the name. The text comparison above could not do that alone, as it would also pass if
    // reading and writing both skipped the reversal.
    stringToDistinguishedName("C=PL,O=Orvalis test,OU=Dział,CN=Jan Kowalski", expected);
    EXPECT_TRUE(name == expected);
}

// This reader reports malformed content by returning false and does not throw, so a caller must
// look at the result before using the outputs.
TEST(IssuerSerialReaders, XadesIssuerSerialIsTrueOnlyWhenBothRead) {
    const std::string name = "<ds:X509IssuerName>CN=ca,O=Orvalis test</ds:X509IssuerName>";
    // With 46 digits it is beyond 64-bit and even 128-bit integers, so it comes back unchanged
    // only if the whole conversion uses big numbers.
    const std::string big = "1234567890123456789012345678901234567890123456";  // 152 bits
    const struct {
        const char *name;
        std::string inner;
        bool read;
        // The canonical decimal form, which can differ from the text in the document: "000" reads
        // back as "0". It is not looked at when the row expects false.
        std::string serial;
    } rows[] = {
        {"a long serial in full", name + "<ds:X509SerialNumber>" + big + "</ds:X509SerialNumber>", true, big},
        {"leading zeros", name + "<ds:X509SerialNumber>000</ds:X509SerialNumber>", true, "0"},
        {"whitespace between the elements",
         "\n  " + name + "\n  <!-- c -->\n  <ds:X509SerialNumber>7</ds:X509SerialNumber>\n", true, "7"},
        {"an empty serial", name + "<ds:X509SerialNumber></ds:X509SerialNumber>", false, ""},
        {"a negative serial", name + "<ds:X509SerialNumber>-1</ds:X509SerialNumber>", false, ""},
        {"an unreadable name",
         "<ds:X509IssuerName>CN=\"ca</ds:X509IssuerName><ds:X509SerialNumber>1</ds:X509SerialNumber>", false, ""},
        {"no name", "<ds:X509SerialNumber>1</ds:X509SerialNumber>", false, ""},
        {"nothing", "", false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        xmltest::Doc doc = issuerSerialDoc(row.inner);
        // New objects for each row, so a value left from the previous one cannot pass for a
        // result.
        DistinguishedName issuer;
        ASNinteger serial;
        EXPECT_EQ(readXadesIssuerSerial(xmlDocGetRootElement(doc.get()), issuer, serial), row.read);
        if (!row.read) {
            // Holds even where the name was readable and only the serial was bad, as with "-1".
            // The name may be handed over only after both parts have been read.
            EXPECT_EQ(issuer.GetCount(), 0);
            continue;
        }
        EXPECT_EQ(decimal(serial), row.serial);
        EXPECT_EQ(nameText(issuer), "CN=ca,O=Orvalis test");
    }
    // Children in another namespace are no issuer-serial.
    xmltest::Doc foreign =
        issuerSerialDoc(name + "<ds:X509SerialNumber>1</ds:X509SerialNumber>", "http://uri.etsi.org/01903/v1.3.2#");
    DistinguishedName issuer;
    ASNinteger serial;
    // The local names and the values are all acceptable; the namespace alone makes the reader
    // return false.
    EXPECT_FALSE(readXadesIssuerSerial(xmlDocGetRootElement(foreign.get()), issuer, serial));
    try {
        // The X509Data counterpart treats the same input as an error and throws, so the two
        // readers need different handling by their callers.
        readX509IssuerSerial(xmlDocGetRootElement(foreign.get()), issuer, serial);
        // Reached only if nothing was thrown. Without it the test would pass silently, since the
        // check in the handler would never run.
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_ORV_MSG);
    }
}

}  // namespace
