// Signature parsing for verification: what xmlsec1 signs (its digests
// recomputed, our canonical SignedInfo checked by openssl against the
// signature value), what our creator signs, the strictness of the element
// order and the reference rules, detached documents and Ids carried twice.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/tests/xmlverify_fixture.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::test;
namespace fs = std::filesystem;

// Declares the ds prefix once, on the ds:Signature start tag. The fragments built by the helpers
// below use ds: without declaring it, so they parse only when spliced inside an element that
// carries this text.
const std::string kDsNs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
const std::string kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const std::string kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
const std::string kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
const std::string kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
const std::string kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
const std::string kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
const std::string kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// The length is passed explicitly, so bytes after an embedded NUL, as in a DER certificate or a
// binary file, are encoded too.
std::string base64(const std::string &bytes) {
    return xmlBase64Encode(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

// The hash comes from the openssl tool, so an expected digest does not depend on the library under
// test. The -A option keeps the Base64 on one line without a newline, which lets the result be
// compared or placed in a DigestValue as it is.
std::string sha256Base64(const std::string &bytes) {
    return runChecked({"/bin/sh", "-c", "openssl dgst -sha256 -binary | openssl base64 -A"}, bytes);
}

// The content is inserted as raw XML, not escaped, because some transforms need child elements
// such as ds:XPath or ec:InclusiveNamespaces.
std::string transform(const std::string &algorithm, const std::string &content = "") {
    return "<ds:Transform Algorithm=\"" + algorithm + "\">" + content + "</ds:Transform>";
}

// Empty transforms leave out the whole ds:Transforms element rather than writing an empty one. The
// default digest is only valid Base64 that fills the slot: xmlsec1 overwrites it when signing, and
// tests that do not compute digests never compare it. An extra attribute is glued right after the
// closing quote of URI, so it has to begin with a space. The digest method is fixed to SHA-256.
std::string reference(const std::string &uri, const std::string &transforms = "", const std::string &digest = "AAAA",
                      const std::string &extra = "") {
    return "<ds:Reference URI=\"" + uri + "\"" + extra + ">" +
           (transforms.empty() ? "" : "<ds:Transforms>" + transforms + "</ds:Transforms>") +
           "<ds:DigestMethod Algorithm=\"" + kSha256 + "\"/><ds:DigestValue>" + digest + "</ds:DigestValue></ds:Reference>";
}

// Several references are passed as one concatenated string and land after the two method elements,
// the order the schema demands. The c14nContent goes inside ds:CanonicalizationMethod, which is
// where exclusive canonicalisation takes its own PrefixList, separate from that of a reference
// transform.
std::string signedInfoOf(const std::string &references, const std::string &method = kRsaSha256,
                       const std::string &c14n = kC14n, const std::string &c14nContent = "") {
    return "<ds:SignedInfo><ds:CanonicalizationMethod Algorithm=\"" + c14n + "\">" + c14nContent +
           "</ds:CanonicalizationMethod><ds:SignatureMethod Algorithm=\"" + method + "\"/>" + references +
           "</ds:SignedInfo>";
}

std::string x509Data(const std::string &content) { return "<ds:X509Data>" + content + "</ds:X509Data>"; }

// Encodes the DER bytes directly, so no PEM header or line break has to be stripped.
std::string certificateOf(const XmlSigningKey &key) {
    return "<ds:X509Certificate>" + base64(std::string(key.cert.der.begin(), key.cert.der.end())) +
           "</ds:X509Certificate>";
}

// ---------------------------------------------------------------------------
// Signatures made by xmlsec1 from templates.

struct XmlsecCase {
    // Also becomes part of the test name after other characters than letters and digits are turned
    // into underscores, so two names must still differ after that change.
    const char *name;
    // Selects the signing key, the P-256 one or the RSA one. The SignatureMethod inside signedInfo
    // has to agree with it, since nothing derives one from the other.
    bool ec;
    // The template; SIGNEDINFO and KEYINFO are filled in.
    std::string document;
    // Replaces the SIGNEDINFO placeholder before signing. Its DigestValue is a filler that xmlsec1
    // replaces.
    std::string signedInfo;
    // Replaces KEYINFO. Empty elements in it, such as ds:X509Certificate, are slots that xmlsec1
    // fills from the signing certificate.
    std::string keyInfo;
    // Detached files written beside the template and attached by name.
    std::vector<std::pair<std::string, std::string>> detached;
    // Whether the signer is named by issuer and serial (no certificate).
    bool byIssuerSerial = false;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Failures then print the case name instead of a dump of the object's bytes.
void PrintTo(const XmlsecCase &c, std::ostream *os) { *os << c.name; }

// The content is chosen to make canonicalisation matter: attributes out of order, a comment, an
// unused namespace prefix and non-ASCII text. Canonical form puts a before b and drops the
// comment, and exclusive form drops u unless a PrefixList names it. The secret element is there
// for the XPath case that filters it out.
const std::string kEnvelopedDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc xmlns=\"urn:d\" xmlns:u=\"urn:unused\">\n  <item Id=\"i1\" "
    "b=\"2\" a=\"1\">Łódź<!-- c --></item>\n  <secret>s</secret>\n  <ds:Signature " +
    kDsNs + ">SIGNEDINFO<ds:SignatureValue/>KEYINFO</ds:Signature>\n</doc>\n";
// Here ds:Signature is the root and the signed data lies inside it, one object holding XML and the
// other Base64 text. The prefix e is declared on the outer element but used only by the inner one,
// so inclusive and exclusive canonicalisation place it differently.
const std::string kObjectDocument = "<ds:Signature " + kDsNs +
                                    ">SIGNEDINFO<ds:SignatureValue/>KEYINFO<ds:Object Id=\"obj\"><d:data "
                                    "xmlns:d=\"urn:d\" xmlns:e=\"urn:e\"><e:x>1</e:x></d:data></ds:Object>"
                                    "<ds:Object Id=\"b64\">xYHDs2TFug==</ds:Object></ds:Signature>";
// The empty ds:X509Certificate asks xmlsec1 to write in the certificate given next to the private
// key.
const std::string kCertificateKeyInfo = "<ds:KeyInfo>" + x509Data("<ds:X509Certificate/>") + "</ds:KeyInfo>";
// Subtracting each ds:Signature subtree has the same effect on this document as the
// enveloped-signature transform. The ds prefix in the expression resolves through the declaration
// on the enclosing ds:Signature.
const std::string kXPathFilter =
    "<dsig-xpath:XPath xmlns:dsig-xpath=\"http://www.w3.org/2002/06/xmldsig-filter2\" "
    "Filter=\"subtract\">/descendant::ds:Signature</dsig-xpath:XPath>";
// Besides the signature, this leaves out the secret element and its text, so the digest must not
// cover them.
const std::string kXPathWithoutSecret =
    "<ds:XPath>not(ancestor-or-self::ds:Signature) and not(ancestor-or-self::*[local-name()='secret'])</ds:XPath>";

// Tests further down pick entries by position: 0 must remain the enveloped RSA signature over the
// whole document, and 2 the RSA signature over element i1. Add new cases at the end. The table
// must also stay below the constants it copies, because they are initialised in the order they are
// written.
const std::vector<XmlsecCase> kXmlsecCases = {
    {"enveloped RSA", false, kEnvelopedDocument, signedInfoOf(reference("", transform(kEnveloped))),
     kCertificateKeyInfo, {}},
    {"enveloped ECDSA exclusive with PrefixList", true, kEnvelopedDocument,
     signedInfoOf(reference("", transform(kEnveloped) +
                                  transform(kExcC14n, "<ec:InclusiveNamespaces xmlns:ec=\"" + kExcC14n +
                                                          "\" PrefixList=\"u  #default\"/>")),
                kEcdsaSha256, kExcC14n,
                "<ec:InclusiveNamespaces xmlns:ec=\"" + kExcC14n + "\" PrefixList=\"ds\"/>"),
     kCertificateKeyInfo, {}},
    {"element by Id", false, kEnvelopedDocument, signedInfoOf(reference("#i1")), kCertificateKeyInfo, {}},
    {"enveloping XML object, exclusive", false, kObjectDocument,
     signedInfoOf(reference("#obj", transform(kExcC14n)), kRsaSha256, kExcC14n), kCertificateKeyInfo, {}},
    {"Base64 transform", true, kObjectDocument,
     signedInfoOf(reference("#b64", transform("http://www.w3.org/2000/09/xmldsig#base64")), kEcdsaSha256),
     kCertificateKeyInfo, {}},
    {"XPath Filter 2.0", false, kEnvelopedDocument,
     signedInfoOf(reference("", transform("http://www.w3.org/2002/06/xmldsig-filter2", kXPathFilter))),
     kCertificateKeyInfo, {}},
    {"XPath", false, kEnvelopedDocument,
     signedInfoOf(reference("", transform("http://www.w3.org/TR/1999/REC-xpath-19991116", kXPathWithoutSecret))),
     kCertificateKeyInfo, {}},
    {"XPath enveloped expression then c14n", false, kEnvelopedDocument,
     signedInfoOf(reference("", transform("http://www.w3.org/TR/1999/REC-xpath-19991116",
                                        "<ds:XPath>not(ancestor-or-self::ds:Signature)</ds:XPath>") +
                                  transform(kC14n))),
     kCertificateKeyInfo, {}},
    {"detached", false, kEnvelopedDocument, signedInfoOf(reference("dane.bin")), kCertificateKeyInfo,
     {{"dane.bin", std::string("%PDF\x00\x01\xff", 7)}}},
    {"issuer and serial, SHA-1", false, kEnvelopedDocument,
     signedInfoOf(reference("", transform(kEnveloped)), kRsaSha1), "<ds:KeyInfo>" + x509Data("<ds:X509IssuerSerial/>") +
     "</ds:KeyInfo>", {}, true},
};

// Uses xmlsec1 and openssl as outside judges of the parser: one makes the signature and shows the
// data it digests, the other checks the signature value over the SignedInfo the parser
// canonicalised.
class XmlsecSigned : public ::testing::TestWithParam<XmlsecCase> {
protected:
    // Fills the template, writes it with its detached files into the temporary directory and
    // returns the signed document that xmlsec1 prints.
    std::string signWithXmlsec(const XmlsecCase &c) {
        const XmlSigningKey &key = c.ec ? XmlSigners::get().ec256() : XmlSigners::get().rsa();
        std::string document = c.document;
        // The counts 10 and 7 are the lengths of the placeholders SIGNEDINFO and KEYINFO. A
        // template without one of them would make replace throw, as find would return npos.
        document.replace(document.find("SIGNEDINFO"), 10, c.signedInfo);
        document.replace(document.find("KEYINFO"), 7, c.keyInfo);
        writeFile(dir_.file("tmpl.xml"), document);
        // These must lie next to the template: xmlsec1 is started with this directory as its
        // working directory, and a reference such as dane.bin is a relative name.
        for (const auto &[name, bytes] : c.detached) writeFile(dir_.file(name), bytes);
        // The key option takes the private key first and then, after the comma, the certificate
        // used to fill KeyInfo. The documents have no DTD, so xmlsec1 has to be told which
        // elements carry an Id of type ID; without the two --id-attr options the references #i1,
        // #obj and #b64 would not resolve.
        return runChecked({"env", "-C", dir_.path().string(), "xmlsec1", "--sign", "--privkey-pem",
                           key.cert.keyPem.string() + "," + key.cert.certPem.string(), "--id-attr:Id", "urn:d:item",
                           "--id-attr:Id", "http://www.w3.org/2000/09/xmldsig#:Object", "tmpl.xml"});
    }

    // openssl checks the signature value over our canonical SignedInfo.
    bool opensslVerifies(const XmlSigningKey &key, const XmlSigParser &parser) {
        // The bytes are written exactly as the parser holds them. For ECDSA, openssl expects a
        // DER-encoded value, while XML Signature carries the bare r and s pair, so the check
        // passes only if m_signatureValue already has the DER form.
        writeFile(dir_.file("signedinfo.c14n"), parser.m_signedInfoC14n);
        writeFile(dir_.file("value.bin"), parser.m_signatureValue);
        writeFile(dir_.file("pub.pem"),
                  runChecked({"openssl", "x509", "-pubkey", "-noout", "-in", key.cert.certPem.string()}));
        // Hash id 1 selects SHA-1 and any other id falls to SHA-256, which is enough for the
        // signature methods in kXmlsecCases. A case with another hash needs a further branch here.
        const char *digest = parser.m_hashId == 1 ? "-sha1" : "-sha256";
        // A failed verification is an ordinary answer here, so the exit status is returned as a
        // bool.
        return runCommand({"openssl", "dgst", digest, "-verify", dir_.file("pub.pem").string(), "-signature",
                           dir_.file("value.bin").string(), dir_.file("signedinfo.c14n").string()})
            .ok();
    }

    // The data xmlsec1 digests when it verifies `signedText`, reference by reference.
    std::vector<std::string> xmlsecReferenceData(const std::string &signedText, const XmlSigningKey &key) {
        // Signed text goes to its own file next to the detached documents, which xmlsec1 has to
        // open again while verifying.
        writeFile(dir_.file("signed.xml"), signedText);
        // Storing the references makes xmlsec1 keep the bytes that went into each digest, and the
        // debug print writes them out. The signer's certificate is given as a key as well, because
        // in the issuer-and-serial case the document does not contain it. The Id options must
        // match those used for signing.
        const CommandResult verified = runCommand(
            {"env", "-C", dir_.path().string(), "xmlsec1", "--verify", "--store-references", "--print-debug",
             "--pubkey-cert-pem", key.cert.certPem.string(), "--trusted-pem", XmlSigners::get().ca.certPem.string(),
             "--id-attr:Id", "urn:d:item", "--id-attr:Id", "http://www.w3.org/2000/09/xmldsig#:Object", "signed.xml"});
        // Shows that xmlsec1 accepts its own signature before its dump is used as a yardstick.
        // Both output streams are searched, so it does not matter which one the dump is written
        // to.
        EXPECT_TRUE(verified.ok()) << verified.err;
        return xmltest::xmlsecStoredReferences(verified.out + verified.err);
    }

    // Shared by signing, openssl and verification within one test. Detached files written while
    // signing are still needed when xmlsec1 verifies, so the directory must live as long as the
    // fixture.
    TempDir dir_;
};

TEST_P(XmlsecSigned, ParsedWithTheDigestsAndTheSigner) {
    const XmlsecCase &c = GetParam();
    const XmlSigningKey &key = c.ec ? XmlSigners::get().ec256() : XmlSigners::get().rsa();
    const std::string signedText = signWithXmlsec(c);
    // The detached files go to the parser in memory under the same names that xmlsec1 read from
    // disk.
    ParsedSignature parsed(signedText, true, c.detached);
    // The checks below dereference the parser's results, so the test stops here if parsing failed.
    ASSERT_EQ(parsed.code, 0) << parsed.report() << "\n" << signedText;
    EXPECT_TRUE(parsed.digestsMatch()) << signedText;
    EXPECT_TRUE(opensslVerifies(key, *parsed.parser)) << parsed.parser->m_signedInfoC14n;

    XmlSigParser &p = *parsed.parser;
    ASSERT_NE(p.m_signer, nullptr);
    // The expected signer is read from the test key's own DER. Issuer and serial number together
    // identify a certificate, so the two are compared instead of the whole encoding.
    SignedCertificate certificate;
    ASSERT_GT(certificate.readFrom(key.cert.der, 0), 0);
    EXPECT_TRUE(p.m_signer->serialNumber.equals(certificate.tbsCertificate.serialNumber));
    EXPECT_TRUE(p.m_signer->issuer == certificate.tbsCertificate.issuer);
    // With only an issuer and serial in KeyInfo a signer is still found, but the flag stays false
    // because the certificate itself did not come from KeyInfo.
    EXPECT_EQ(p.m_signerInKeyInfo, !c.byIssuerSerial);
    EXPECT_EQ(p.m_keyKind, c.ec ? 2 : 0);
    EXPECT_EQ(p.m_references.size(), 1u);

    // What we digested is what xmlsec1 digests.
    const std::vector<std::string> stored = xmlsecReferenceData(signedText, key);
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(stored.size(), p.m_refDigests.size());
    // A matching DigestValue alone shows only the end result; this compares the transform output
    // of both programs. SHA-256 fits even the case signed with RSA-SHA1, because reference()
    // always writes SHA-256 as its digest method.
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(sha256Base64(stored[i]), base64(computedDigest(*p.m_refDigests[i]))) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, XmlsecSigned, ::testing::ValuesIn(kXmlsecCases),
                         [](const ::testing::TestParamInfo<XmlsecCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "XPath Filter 2.0" becomes "XPath_Filter_2_0". The cast
                             // matters because isalnum is undefined for negative char values.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Gives the TEST_F tests the signing helpers under a suite name of their own. No parameter is set
// for them, so they pick or build a case themselves and must not call GetParam.
class XmlsecChanged : public XmlsecSigned {};

TEST_F(XmlsecChanged, ChangedDataGivesAnotherDigest) {
    std::string signedText = signWithXmlsec(kXmlsecCases[0]);
    // The edit is made after signing, so the stored digest still belongs to the old text. The
    // length to replace is taken in bytes, as the accented letters take more than one byte each in
    // UTF-8.
    signedText.replace(signedText.find("Łódź"), std::string("Łódź").size(), "Lodz");
    ParsedSignature parsed(signedText);
    // A differing digest is not a parse error: parse still returns 0, and the mismatch shows only
    // when the computed and expected digests are compared.
    ASSERT_EQ(parsed.code, 0) << parsed.report();
    EXPECT_FALSE(parsed.digestsMatch());
}

// A WS-Security header: the certificate is a BinarySecurityToken that
// KeyInfo names by Id.
TEST_F(XmlsecChanged, SecurityTokenReferenceNamesTheSigner) {
    const XmlSigningKey &key = XmlSigners::get().rsa();
    // The reference of this case covers only element i1, so the token inserted below lies outside
    // the signed data.
    XmlsecCase c = kXmlsecCases[2];
    const std::string wsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
    const std::string x509v3 = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
    // Replacing zero characters is an insertion. It is done on the template, before signing, so
    // xmlsec1 signs a document that already holds the token.
    c.document.replace(c.document.find("<secret>"), 0,
                       "<wsse:BinarySecurityToken xmlns:wsse=\"" + wsse + "\" Id=\"tok\" ValueType=\"" + x509v3 +
                           "\">" + base64(std::string(key.cert.der.begin(), key.cert.der.end())) +
                           "</wsse:BinarySecurityToken>");
    // KeyInfo now holds no certificate, only a pointer whose fragment tok has to equal the Id of
    // the token.
    c.keyInfo = "<ds:KeyInfo><wsse:SecurityTokenReference xmlns:wsse=\"" + wsse + "\"><wsse:Reference URI=\"#tok\" "
                "ValueType=\"" + x509v3 + "\"/></wsse:SecurityTokenReference></ds:KeyInfo>";
    ParsedSignature parsed(signWithXmlsec(c));
    ASSERT_EQ(parsed.code, 0) << parsed.report();
    EXPECT_TRUE(parsed.digestsMatch());
    // A certificate reached through the token reference counts as given by KeyInfo, unlike one
    // named by issuer and serial.
    EXPECT_TRUE(parsed.parser->m_signerInKeyInfo);
    EXPECT_TRUE(opensslVerifies(key, *parsed.parser));
}

TEST_F(XmlsecChanged, SubjectNameAloneNamesNoSigner) {
    XmlsecCase c = kXmlsecCases[0];
    // xmlsec1 fills in the subject name. Several certificates can share a subject, so the parser
    // refuses to choose a signer from the name alone.
    c.keyInfo = "<ds:KeyInfo>" + x509Data("<ds:X509SubjectName/>") + "</ds:KeyInfo>";
    ParsedSignature parsed(signWithXmlsec(c));
    EXPECT_EQ(parsed.code, EORV_INV_ORV_MSG);
    EXPECT_TRUE(parsed.reported(
        "błędny format podpisu (nie można jednoznacznie wskazać certyfikatu do weryfikacji podpisu)"));
    // The name is recorded even though parsing ends with an error, so a caller can still see whom
    // KeyInfo named.
    EXPECT_EQ(parsed.parser->m_keyInfoSubjectNames.GetCount(), 1);
}

// ---------------------------------------------------------------------------
// Signatures made by our creator.

// A signature of our creator over the whole document and its element "i1".
std::string ownSignature(int signatureType, bool ec) {
    XmlSigner signer(ec ? XmlSigners::get().ec256() : XmlSigners::get().rsa());
    XmlContext xml;
    xml.ctx->m_signatureType = signatureType;
    // Cuts the template just before its ds:Signature and closes the doc element again, which
    // leaves the same data without the placeholders.
    OVxmlDoc *doc = xml.load(kEnvelopedDocument.substr(0, kEnvelopedDocument.find("  <ds:Signature")) + "</doc>",
                             "faktura.xml", XDOC_XML);
    // The root is read on the next lines, so the document has to be parsed first. Failures are
    // recorded with EXPECT because the ASSERT macros return without a value and cannot be used in
    // a function that returns a string.
    EXPECT_EQ(doc->ensureParsed(signer.engine.get()), 0);
    // Using the document's root as the parent as well puts the new signature inside the data it
    // covers, so the whole-document reference is an enveloped one.
    xml.ctx->m_rootNode = doc->parsed.root;
    xml.ctx->m_parentNode = doc->parsed.root;
    XmlRef *whole = nullptr;
    XmlRef *item = nullptr;
    // The order of these two calls matters to OwnSigned, which expects the whole-document
    // reference to come first.
    EXPECT_EQ(ovXmlAddDocRef(doc, "", &whole), 0);
    EXPECT_EQ(ovXmlAddDocRef(doc, "#i1", &item), 0);
    EXPECT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
    // Serialises from the root, so the result holds the data and the new signature together.
    return documentText(xml.ctx->m_rootNode);
}

struct OwnCase {
    const char *name;
    // As the cases below use it, 0 is a plain signature, 1 a XAdES one with signed properties and
    // 2 one that also signs its KeyInfo.
    int signatureType;
    bool ec;
};

class OwnSigned : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnSigned, ParsedWithTheDigests) {
    const OwnCase &c = GetParam();
    ParsedSignature parsed(ownSignature(c.signatureType, c.ec));
    ASSERT_EQ(parsed.code, 0) << parsed.report();
    EXPECT_TRUE(parsed.digestsMatch());
    XmlSigParser &p = *parsed.parser;
    // The signature type alone decides the extra reference: type 2 signs KeyInfo, type 1 signs
    // SignedProperties and type 0 has neither. So the two data references stay 2 for type 0 and
    // become 3 for the others.
    EXPECT_EQ(p.m_keyInfoSigned, c.signatureType == 2);
    EXPECT_EQ(p.m_signedPropertiesSigned, c.signatureType == 1);
    EXPECT_EQ(p.m_references.size(), c.signatureType == 0 ? 2u : 3u);
    // Type 0 is the empty URI, the whole document. Other tests in this file see 1 for a fragment
    // and 2 for a detached document.
    EXPECT_EQ(p.m_references.front().uriType, 0);
    EXPECT_TRUE(p.m_signerInKeyInfo);
    ASSERT_NE(p.m_signer, nullptr);
    SignedCertificate certificate;
    const XmlSigningKey &key = c.ec ? XmlSigners::get().ec256() : XmlSigners::get().rsa();
    ASSERT_GT(certificate.readFrom(key.cert.der, 0), 0);
    EXPECT_TRUE(p.m_signer->serialNumber.equals(certificate.tbsCertificate.serialNumber));
}

INSTANTIATE_TEST_SUITE_P(Table, OwnSigned,
                         ::testing::Values(OwnCase{"plain", 0, false}, OwnCase{"signedKeyInfo", 2, false},
                                           OwnCase{"plainEcdsa", 0, true}, OwnCase{"xades", 1, false},
                                           OwnCase{"xadesEcdsa", 1, true}),
                         [](const ::testing::TestParamInfo<OwnCase> &info) { return std::string(info.param.name); });

// The text of `text` with `insert` placed before the first `before` that
// follows `after`.
std::string insertedAfter(std::string text, const std::string &after, const std::string &before,
                          const std::string &insert) {
    // If the anchor is missing, the inner find gives npos and a search starting there finds
    // nothing, so one check covers both strings.
    const std::size_t at = text.find(before, text.find(after));
    EXPECT_NE(at, std::string::npos);
    return text.insert(at, insert);
}

// The ds:Object that holds the QualifyingProperties of a XAdES signature.
std::string propertiesObject(const std::string &text) {
    // The 12 is the length of the closing tag, so the cut includes it. The start is found by
    // searching backwards from the same anchor, which skips any ds:Object that comes earlier.
    const std::size_t end = text.find("</ds:Object>", text.find("QualifyingProperties")) + 12;
    const std::size_t start = text.rfind("<ds:Object", text.find("QualifyingProperties"));
    return text.substr(start, end - start);
}

TEST(XadesParsing, QualifyingPropertiesAndTheirReference) {
    const std::string xades = ownSignature(1, false);
    const std::string propertiesType = "Type=\"http://uri.etsi.org/01903#SignedProperties\"";
    // Cuts out the complete ds:Reference around the Type attribute: back to its start tag, then
    // forward to the end of its closing tag, which is 15 characters long.
    const std::string propertiesReference =
        xades.substr(xades.rfind("<ds:Reference", xades.find(propertiesType)),
                     xades.find("</ds:Reference>", xades.find(propertiesType)) + 15 -
                         xades.rfind("<ds:Reference", xades.find(propertiesType)));
    struct Case {
        const char *name;
        std::string text;
        std::string entry;
    };
    // Each text is a valid XAdES signature with one insertion: a copy of the properties object, a
    // Base64 transform at the end of the reference's chain, or a second copy of the reference. All
    // three give the same code, so only the reported entry tells which rule fired.
    for (const Case &c : std::vector<Case>{
             {"two QualifyingProperties",
              insertedAfter(xades, "</ds:KeyInfo>", "<ds:Object", propertiesObject(xades)),
              "błędny format podpisu XML (element etsi:QualifyingProperties)"},
             {"a Base64 transform on SignedProperties",
              insertedAfter(xades, propertiesType, "</ds:Transforms>",
                            "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#base64\"/>"),
              "błędny format podpisu XML (niedozwolona transformacja dla elementu etsi:SignedProperties)"},
             {"SignedProperties referenced twice",
              insertedAfter(xades, propertiesType, "</ds:SignedInfo>", propertiesReference),
              "błędny format podpisu XML (element etsi:SignedProperties może być podpisany tylko raz)"},
         }) {
        // The rules come after the digest; without it the chain's output is not decoded.
        ParsedSignature parsed(c.text, false);
        EXPECT_EQ(parsed.code, EORV_INV_ORV_MSG) << c.name << parsed.report();
        EXPECT_TRUE(parsed.reported(c.entry)) << c.name << parsed.report();
    }
}

// ---------------------------------------------------------------------------
// Hand-made signatures: the strictness of the parser.

std::string signatureValue(std::size_t length) { return base64(std::string(length, '\x5a')); }

// A signature whose parts are given; the rest is a valid frame with one
// reference to the object "obj" and the RSA certificate in KeyInfo.
struct Parts {
    // The reference points at the object below by its Id; a case that changes one of them has to
    // keep the other in step.
    std::string signedInfo = signedInfoOf(reference("#obj", "", "AAAA"));
    // Filler that no key produced. The valid frame still parses with code 0, so parsing alone does
    // not check the value against the certificate.
    std::string value = "<ds:SignatureValue>" + signatureValue(256) + "</ds:SignatureValue>";
    // The Id lets cases refer to KeyInfo as #K. Cases that replace this part drop the Id, which is
    // fine as long as they do not use that reference.
    std::string keyInfo = "<ds:KeyInfo Id=\"K\">" + x509Data(certificateOf(XmlSigners::get().rsa())) + "</ds:KeyInfo>";
    std::string objects = "<ds:Object Id=\"obj\">dane</ds:Object>";
    // Empty in a valid frame; the case that tests the element order moves the signature value
    // here.
    std::string beforeSignedInfo;

    // Joins the parts in schema order. Clearing a part removes its element entirely, so the parser
    // meets the next one in its place.
    std::string text() const {
        return "<ds:Signature " + kDsNs + " Id=\"S\">" + beforeSignedInfo + signedInfo + value + keyInfo + objects +
               "</ds:Signature>";
    }
};

struct StrictCase {
    const char *name;
    Parts parts;
    int code;
    // An entry that must be reported. When it is empty and the code is 0, the test instead demands
    // that no verification entry was reported.
    std::string text;
};

void PrintTo(const StrictCase &c, std::ostream *os) { *os << c.name; }

// Takes a plain function pointer, which lambdas without captures convert to. The change is applied
// to a fresh valid frame, so each case shows just its own difference.
Parts with(void (*change)(Parts &)) {
    Parts parts;
    change(parts);
    return parts;
}

// Built during static initialisation, so XmlSigners::get() is called as soon as the program
// starts, whichever tests are selected.
const std::string kCaCertificate = "<ds:X509Certificate>" +
                                   base64(std::string(XmlSigners::get().ca.der.begin(), XmlSigners::get().ca.der.end())) +
                                   "</ds:X509Certificate>";

// Cases come in pairs where a limit or a choice matters. A 32768-byte signature value passes and
// 32769 fails; a canonicalisation transform on KeyInfo passes and a Base64 one fails. The code
// also separates malformed input, EORV_INV_ORV_MSG, from recognised but unsupported input,
// EORV_NOT_IMPL, so changing a code changes what callers are told.
std::vector<StrictCase> strictCases() {
    return {
        {"valid frame", Parts{}, 0, ""},
        {"SignatureValue before SignedInfo",
         with([](Parts &p) {
             // The parser names the element it expected at this place, so the entry is about
             // ds:SignedInfo although ds:SignatureValue is what it met.
             p.beforeSignedInfo = p.value;
             p.value.clear();
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:SignedInfo)"},
        {"KeyInfo in place of SignatureValue", with([](Parts &p) { p.value.clear(); }), EORV_INV_ORV_MSG,
         "błędny format podpisu XML (element ds:SignatureValue)"},
        {"empty SignatureValue", with([](Parts &p) { p.value = "<ds:SignatureValue/>"; }), EORV_INV_ORV_MSG,
         "błędny format podpisu XML (element ds:SignatureValue)"},
        {"32768-byte value",
         with([](Parts &p) { p.value = "<ds:SignatureValue>" + signatureValue(32768) + "</ds:SignatureValue>"; }), 0,
         ""},
        {"32769-byte value",
         with([](Parts &p) { p.value = "<ds:SignatureValue>" + signatureValue(32769) + "</ds:SignatureValue>"; }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:SignatureValue)"},
        {"rsa-sha224",
         with([](Parts &p) {
             // An unsupported signature method counts as a format error, while an unknown digest
             // method or transform further down gives EORV_NOT_IMPL.
             p.signedInfo = signedInfoOf(reference("#obj", "", "AAAA"), "http://www.w3.org/2001/04/xmldsig-more#rsa-sha224");
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:SignatureMethod)"},
        {"unknown canonicalisation",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#obj", "", "AAAA"), kRsaSha256, "urn:c14n"); }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:CanonicalizationMethod)"},
        {"element after the references",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#obj", "", "AAAA") + "<ds:Object/>"); }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element spoza schematu XML Signature)"},
        {"element outside the schema after KeyInfo", with([](Parts &p) { p.objects += "<ds:Manifest/>"; }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element spoza schematu XML Signature)"},
        {"an object of other content is skipped",
         with([](Parts &p) { p.objects += "<ds:Object><x xmlns=\"urn:x\"/></ds:Object>"; }), 0, ""},
        {"two end-entity certificates",
         with([](Parts &p) {
             // The signature method is RSA and only one of the two keys is RSA, yet the parser
             // does not use that to choose; two end-entity certificates are ambiguous.
             p.keyInfo = "<ds:KeyInfo>" +
                         x509Data(certificateOf(XmlSigners::get().rsa()) + certificateOf(XmlSigners::get().ec256())) +
                         "</ds:KeyInfo>";
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu (nie można jednoznacznie wskazać certyfikatu do weryfikacji podpisu)"},
        {"one end-entity certificate beside the CA",
         with([](Parts &p) {
             // The CA certificate stands first on purpose. It is no candidate for the signer, so
             // one end-entity certificate remains and position does not decide.
             p.keyInfo = "<ds:KeyInfo>" + x509Data(kCaCertificate + certificateOf(XmlSigners::get().rsa())) +
                         "</ds:KeyInfo>";
         }),
         0, ""},
        {"only a signed-properties reference",
         with([](Parts &p) {
             // A reference with this Type does not count as application data, which leaves no data
             // reference at all, although the object it points to exists.
             p.signedInfo = signedInfoOf(
                 reference("#obj", "", "AAAA", " Type=\"http://uri.etsi.org/01903#SignedProperties\""));
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (brak elementów ds:Reference dla danych aplikacji)"},
        {"Manifest",
         with([](Parts &p) {
             // The Type attribute alone triggers the refusal; the referenced object holds only
             // text.
             p.signedInfo = signedInfoOf(
                 reference("#obj", "", "AAAA", " Type=\"http://www.w3.org/2000/09/xmldsig#Manifest\""));
         }),
         EORV_NOT_IMPL, "funkcjonalność niezaimplementowana (element ds:Manifest)"},
        {"unrecognised Type is only reported",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#obj", "", "AAAA", " Type=\"urn:other\"")); }), 0,
         "Nierozpoznana wartość atrybutu Type elementu ds:Reference!"},
        {"http URI",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("http://example.invalid/a", "", "AAAA")); }),
         EORV_NOT_IMPL, "funkcjonalność niezaimplementowana (element ds:Reference atrybut URI)"},
        {"file URI with fragment",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("file:///tmp/a.xml#x", "", "AAAA")); }),
         EORV_NOT_IMPL, "funkcjonalność niezaimplementowana (element ds:Reference atrybut URI)"},
        {"object reference to a detached file",
         with([](Parts &p) {
             // This Type promises an object inside the signature, but a URI without a fragment
             // names an outside file, so the two contradict each other.
             p.signedInfo =
                 signedInfoOf(reference("a.bin", "", "AAAA", " Type=\"http://www.w3.org/2000/09/xmldsig#Object\""));
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:Reference atrybut URI)"},
        {"reference without URI",
         with([](Parts &p) {
             // Written by hand because reference() always writes the attribute. A missing URI is
             // an error, whereas an empty one means the whole document.
             p.signedInfo = signedInfoOf("<ds:Reference><ds:DigestMethod Algorithm=\"" + kSha256 +
                                       "\"/><ds:DigestValue>AAAA</ds:DigestValue></ds:Reference>");
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:Reference atrybut URI)"},
        {"unknown digest method",
         with([](Parts &p) {
             // Written by hand too, as reference() fixes the digest method to SHA-256.
             p.signedInfo = signedInfoOf("<ds:Reference URI=\"#obj\"><ds:DigestMethod Algorithm=\"urn:md\"/>"
                                       "<ds:DigestValue>AAAA</ds:DigestValue></ds:Reference>");
         }),
         EORV_NOT_IMPL, "funkcjonalność niezaimplementowana (element ds:DigestMethod atrybut Algorithm)"},
        {"DigestValue that is no Base64",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#obj", "", "!!")); }), EORV_INV_ORV_MSG,
         "błędny format podpisu XML (element ds:DigestValue)"},
        {"unknown transform",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#obj", transform("urn:t"), "AAAA")); }),
         EORV_NOT_IMPL, "funkcjonalność niezaimplementowana (nieobsługiwana transformacja w elemencie ds:Transform)"},
        {"KeyInfo referenced twice",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#obj", "", "AAAA") + reference("#K") + reference("#K")); }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:KeyInfo może być podpisany tylko raz)"},
        {"data reference after the KeyInfo reference",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#K", transform(kC14n)) + reference("#obj")); }), 0,
         ""},
        {"KeyInfo alone is no application data",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("#K")); }), EORV_INV_ORV_MSG,
         "błędny format podpisu XML (brak elementów ds:Reference dla danych aplikacji)"},
        {"a Base64 transform on KeyInfo",
         with([](Parts &p) {
             // The plain reference to obj satisfies the rule about application data, so the entry
             // can come only from the transform on KeyInfo.
             p.signedInfo = signedInfoOf(reference("#obj") +
                                       reference("#K", transform("http://www.w3.org/2000/09/xmldsig#base64")));
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (niedozwolona transformacja dla elementu ds:KeyInfo)"},
        {"XSLT without a registered stylesheet",
         with([](Parts &p) {
             // The algorithm is known, so this is not the unknown-transform case with
             // EORV_NOT_IMPL; with no stylesheet registered the ds:Transform element itself is
             // rejected.
             p.signedInfo = signedInfoOf(reference("#obj", transform("http://www.w3.org/TR/1999/REC-xslt-19991116")));
         }),
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element ds:Transform)"},
        {"an Id carried by two elements",
         with([](Parts &p) { p.objects += "<ds:Object Id=\"obj\">inne</ds:Object>"; }), EORV_INV_ORV_MSG,
         "błędny format podpisu XML (identyfikator wskazany w podpisie nosi więcej niż jeden element)"},
        {"a file name with a fragment is the fragment",
         with([](Parts &p) { p.signedInfo = signedInfoOf(reference("dane.xml#obj", "", "AAAA")); }), 0, ""},
    };
}

class Strictness : public ::testing::TestWithParam<StrictCase> {};

TEST_P(Strictness, CodeAndEntry) {
    const StrictCase &c = GetParam();
    // Digests are not computed here, so the filler digests in the table cannot cause a failure of
    // their own.
    ParsedSignature parsed(c.parts.text(), false);
    EXPECT_EQ(parsed.code, c.code) << parsed.report();
    if (!c.text.empty()) {
        EXPECT_TRUE(parsed.reported(c.text)) << parsed.report();
    }
    // A clean pass must leave no verification entry. The unrecognised Type case is exempt: it
    // returns 0 but does report a message, which the check above looks for.
    if (c.code == 0 && c.text.empty()) {
        EXPECT_EQ(parsed.report().find(kVerificationEntry), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Strictness, ::testing::ValuesIn(strictCases()),
                         [](const ::testing::TestParamInfo<StrictCase> &info) {
                             // Same rule as for the xmlsec1 cases, here turning "32768-byte value"
                             // into "32768_byte_value".
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(SignatureParsing, FileNameWithFragmentKeepsItsUriAsWritten) {
    Parts parts;
    parts.signedInfo = signedInfoOf(reference("dane.xml#obj", "", "AAAA"));
    ParsedSignature parsed(parts.text(), false);
    ASSERT_EQ(parsed.code, 0) << parsed.report();
    // The fragment decides: this is a reference into the same document, type 1, and not a detached
    // file called dane.xml. The stored uri still keeps the file name in front.
    EXPECT_EQ(parsed.parser->m_references.front().uriType, 1);
    EXPECT_EQ(parsed.parser->m_references.front().uri, "dane.xml#obj");
}

TEST(SignatureParsing, NullSignatureIsAParameterError) {
    XmlSigParser parser(nullptr, nullptr, nullptr, false, false);
    ORVctx engine;
    // The parser was built without a context, root or document list, so the null signature has to
    // be refused before any of them is used.
    EXPECT_EQ(parser.parse(&engine, nullptr), EORV_API_INV_PAR);
}

// A wrapped document: the reference's Id sits on the signed data and on a
// second element, so the digest could cover one while the other is used.
TEST(SignatureParsing, WrappedIdIsRefusedWhenDigesting) {
    const std::string data = "<d:data xmlns:d=\"urn:d\" Id=\"x\">podpisane</d:data>";
    Parts parts;
    // The second object holds an element with the same name and Id but other text, so the
    // reference has two possible targets.
    parts.objects = "<ds:Object>" + data + "</ds:Object><ds:Object><d:data xmlns:d=\"urn:d\" Id=\"x\">inne</d:data></ds:Object>";
    parts.signedInfo = signedInfoOf(reference("#x", "", sha256Base64(data)));
    // The Strictness table checks a repeated Id with digests off; here they are computed, and the
    // parser must refuse the duplicate in this mode as well.
    ParsedSignature parsed(parts.text());
    EXPECT_EQ(parsed.code, EORV_INV_ORV_MSG);
    EXPECT_TRUE(parsed.reported("błędny format podpisu XML (identyfikator wskazany w podpisie nosi więcej niż jeden element)"));
}

// ---------------------------------------------------------------------------
// Detached documents.

const std::string kDetachedBytes("plik\x00\x01", 6);

struct DetachedCase {
    const char *name;
    // Display name and content of each document handed to the parser; the order matters only as
    // the order of the list.
    std::vector<std::pair<std::string, std::string>> documents;
    // When set, a detached document that cannot be found is tolerated and parsing returns 0.
    bool skipDetached;
    int code;
    std::string text;
};

void PrintTo(const DetachedCase &c, std::ostream *os) { *os << c.name; }

class Detached : public ::testing::TestWithParam<DetachedCase> {};

TEST_P(Detached, MatchingRules) {
    const DetachedCase &c = GetParam();
    Parts parts;
    // The escape %20 has to be decoded before names are compared: the case byDisplayName offers
    // "dane b.bin", and the error entry shows that form too. The second reference gives the
    // signature a target inside the document.
    parts.signedInfo = signedInfoOf(reference("dane%20b.bin", "", sha256Base64(kDetachedBytes)) + reference("#obj"));
    ParsedSignature parsed(parts.text(), true, c.documents, c.skipDetached);
    EXPECT_EQ(parsed.code, c.code) << parsed.report();
    if (!c.text.empty()) {
        EXPECT_TRUE(parsed.reported(c.text)) << parsed.report();
    }
    // Only the first digest is compared, because the reference to obj carries a filler digest that
    // would not match. Tolerated missing files are left out, as there is no content to digest.
    if (c.code == 0 && !c.skipDetached) {
        const MessageDigestXml &digest = *parsed.parser->m_refDigests.front();
        EXPECT_EQ(computedDigest(digest), digest.expected);
        EXPECT_EQ(parsed.parser->m_references.front().uriType, 2);
    }
}

// A matching display name wins over position in the list. Without one, a single remaining document
// is taken whatever its name, but two leave the choice open and give EORV_DETACHED_FILE_MISSING
// even though their contents are equal. An empty list gives EORV_INV_ORV_MSG unless skipping is
// on.
INSTANTIATE_TEST_SUITE_P(
    Table, Detached,
    ::testing::Values(
        DetachedCase{"byDisplayName", {{"inny.bin", "x"}, {"dane b.bin", kDetachedBytes}}, false, 0, ""},
        DetachedCase{"theOneUnsearchedDocument", {{"inna nazwa.bin", kDetachedBytes}}, false, 0, ""},
        DetachedCase{"twoCandidates",
                     {{"a.bin", kDetachedBytes}, {"b.bin", kDetachedBytes}},
                     false,
                     EORV_DETACHED_FILE_MISSING,
                     "błąd otwarcia odłączonego pliku"},
        DetachedCase{"none", {}, false, EORV_INV_ORV_MSG, "błąd otwarcia odłączonego pliku: dane b.bin"},
        DetachedCase{"noneTolerated", {}, true, 0, ""}),
    [](const ::testing::TestParamInfo<DetachedCase> &info) { return std::string(info.param.name); });

TEST(SignatureParsing, SuppliedDigestStandsForTheDocument) {
    Parts parts;
    // The digest here is the same string that is registered below as the supplied one, so the
    // expected and the computed value agree.
    parts.signedInfo = signedInfoOf(reference("https://example.invalid/d.bin", "", "c3VwcGxpZWQ=") + reference("#obj"));
    ParsedSignature parsed(parts.text(), false);
    // Supplied digests are looked up before the parse; a second parse uses them.
    XmlContext &xml = parsed.xml;
    OVxmlDoc *data = xml.load("x", "d.bin", XDOC_BINARY);
    // The reference is tied to the document under the exact URI written in the signature, since
    // that is what the two have in common.
    auto *ref = new XmlRef(data, "https://example.invalid/d.bin", false, nullptr);
    data->refs.AddTail(ref);
    // Marks the digest as given from outside. The document's content is just "x", so hashing it
    // would yield 32 bytes unlike the value expected below.
    ref->digestSupplied = true;
    ref->digestValue = "c3VwcGxpZWQ=";
    ref->digestAlgorithm = 3;
    // A second parser over the same parsed tree, because the first parse ran before the digest was
    // registered. It receives the document list that now includes d.bin.
    XmlSigParser parser(xml.ctx, parsed.doc->parsed.root, &xml.ctx->m_docs, true, false);
    ASSERT_EQ(parser.parse(&parsed.engine, parsed.signature), 0) << parsed.report();
    EXPECT_TRUE(parser.m_refDigests.front()->supplied);
    // The decoded supplied value is handed back as the computed digest, which shows that the
    // content was not hashed.
    EXPECT_EQ(computedDigest(*parser.m_refDigests.front()), "supplied");
    // The web address is treated as a detached document here, while the http URI in the Strictness
    // table, with no digest supplied, ends in EORV_NOT_IMPL.
    EXPECT_EQ(parser.m_references.front().uriType, 2);
}

}  // namespace
