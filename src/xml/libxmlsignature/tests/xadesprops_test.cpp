// The qualifying properties of a new signature read back by XPath and
// checked against openssl (certificate digests, serials, names, the DER of
// IssuerSerialV2): signing time, signing certificate by option 45, policy,
// commitment types, data-object formats, Target and Ids; and the unsigned
// signature properties found or made later.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmltransform.h"
#include "testsupport/hex.h"

namespace orvalis::test {
namespace {

// 2024-03-07T09:05:00Z
std::int64_t fixedClock() { return 1709802300; }

// Command output ends in a line break that would spoil exact comparisons. Only trailing CR and LF
// go; spaces stay, since they could belong to a name.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Certificates the signers' CA issued with the serials the tests need, made once.
struct Certificates {
    // The function-local static runs the constructor on first use, so the openssl calls that make
    // keys and certificates happen once per test process and every test shares the result.
    static Certificates &get() {
        static Certificates certificates;
        return certificates;
    }

    // The lookup compares the serial as text, in the same decimal spelling the constructor passes
    // to openssl. An unknown serial throws, so a mistyped test case stops instead of using another
    // certificate.
    const OpensslCert &bySerial(const std::string &serial) const {
        for (const auto &entry : issued)
            if (entry.first == serial) return entry.second;
        throw std::runtime_error("no certificate " + serial);
    }

    // `openssl dgst -<name>` of the certificate's DER, as one-line Base64.
    static std::string digestBase64(const OpensslCert &cert, const std::string &name) {
        // The DER goes through a std::string used as a byte container and is fed to standard
        // input; built from a pair of iterators, it keeps embedded zero bytes.
        const std::string der(cert.der.begin(), cert.der.end());
        return runChecked({"/bin/sh", "-c", "openssl dgst -" + name + " -binary | openssl base64 -A"}, der);
    }

    // Hex of IssuerSerial { GeneralNames { [4] issuer Name }, serial } as asn1crypto encodes it.
    std::string issuerSerialDer(const OpensslCert &cert) const {
        // The expected bytes come from a separate ASN.1 library, so an encoding mistake in the
        // tested code is not repeated in the expectation. The script reads the certificate from
        // standard input and prints lower-case hex.
        const std::string script =
            "import sys\nfrom asn1crypto import x509, cms\n"
            "c = x509.Certificate.load(sys.stdin.buffer.read())\n"
            "v = cms.IssuerSerial({'issuer': x509.GeneralNames([x509.GeneralName(name='directory_name', "
            "value=c.issuer)]), 'serial': c.serial_number})\n"
            "print(v.dump().hex())\n";
        writeFile(dir.file("issuerserial.py"), script);
        // Python's print adds a line break, which trimmed removes before the hex is compared.
        return trimmed(runChecked({"/usr/bin/python3", dir.file("issuerserial.py").string()},
                                  std::string(cert.der.begin(), cert.der.end())));
    }

    // The reference is bound before the constructor body runs, which needs the directory for the
    // generated keys and certificates.
    const TempDir &dir = XmlSigners::get().dir;
    std::vector<std::pair<std::string, OpensslCert>> issued;

private:
    Certificates() {
        const auto &d = dir.path();
        int n = 0;
        // 36626 (0x8F12) is encoded with a leading zero; -5 as the single octet FB.
        for (const std::string serial : {"4097", "36626", "-5"}) {
            // A running number names the files, giving xades0, xades1 and xades2, so the serials,
            // one of them negative, stay out of the file names.
            const std::string name = "xades" + std::to_string(n++);
            issued.emplace_back(serial, opensslIssued(d, name,
                                                      opensslGenKey(d, name, {"EC", "-pkeyopt",
                                                                              "ec_paramgen_curve:P-256"}),
                                                      "Jan Kowalski", serial, XmlSigners::get().ca,
                                                      "basicConstraints = CA:false\n"));
        }
    }
};

// The local names of the child elements of the first node of `expression`.
std::vector<std::string> childNames(XPathQuery &xpath, const std::string &expression) {
    std::vector<std::string> names;
    // The parentheses make [1] pick the first node of the whole result. Without them it would
    // apply to the last step for each parent and could select several nodes. If nothing matches,
    // the count is 0 and the list stays empty.
    const int n = xpath.count("(" + expression + ")[1]/*");
    for (int i = 1; i <= n; ++i)
        names.push_back(xpath.text("local-name((" + expression + ")[1]/*[" + std::to_string(i) + "])"));
    return names;
}

// An engine context whose signing certificate is `cert`, an XML context,
// and a ds:Signature with the Id "Sgn_test" in a document of its own.
class PropertiesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp also runs from restart on the same engine object, so the engine is bound again
        // while options and certificates set by the test stay in place.
        bindKeyFileContext(engine);
        // A fixed clock makes SigningTime predictable. TearDown passes null so that the
        // replacement does not leak into later tests of the process.
        orvSetClock(fixedClock);
        ASSERT_EQ(parseXmlMemory(signatureDoc, xtpl::Signature, std::strlen(xtpl::Signature)), 0);
        // The creator's own Id and the attribute on the element are set separately and must agree,
        // because Target is later compared with "#Sgn_test".
        creator().m_signatureId = "Sgn_test";
        xmlSetProp(signature(), BAD_CAST "Id", BAD_CAST "Sgn_test");
    }
    void TearDown() override {
        orvSetClock(nullptr);
        if (signatureDoc.doc) xmlFreeDoc(signatureDoc.doc);
    }

    // The key manager's signing certificate; a stale copy in the context is not used.
    void useCertificate(const OpensslCert &cert) {
        // The two places get different certificates: the key manager holds the one under test, the
        // context holds the CA's. Code that read the context copy would write the CA's digest and
        // fail the comparison with openssl.
        engine.keyManager.sgnCert = engineCertificate(cert.der);
        engine.userCertificate = std::make_unique<SignedCertificate>(*engineCertificate(XmlSigners::get().ca.der));
    }

    XmlSigCreator &creator() { return xml->creator(); }
    OVxmlCtx &ctx() { return *xml->ctx; }
    xmlNodePtr signature() { return signatureDoc.root; }
    XPathQuery reader() { return XPathQuery(signatureDoc.doc); }

    // A new signature document and XML context for the next case.
    void restart() {
        // TearDown frees the document but leaves the pointer, so the structure is emptied next;
        // otherwise a later TearDown could free the same document twice. The new XML context has
        // to exist before SetUp, which writes the signature Id into its creator.
        TearDown();
        signatureDoc = {};
        xml = std::make_unique<XmlContext>();
        SetUp();
    }

    // The engine is a member and is not replaced by restart, so certificates and options survive
    // from case to case within a test, while the XML context and document start afresh.
    ORVctx engine;
    std::unique_ptr<XmlContext> xml = std::make_unique<XmlContext>();
    XmlParsed signatureDoc;
};

// Both paths start at the document root, so they fit only documents whose root is ds:Signature.
// Tests with several signatures in one document search with // instead.
constexpr char kQp[] = "/ds:Signature/ds:Object/xades:QualifyingProperties";
constexpr char kSsp[] =
    "/ds:Signature/ds:Object/xades:QualifyingProperties/xades:SignedProperties/xades:SignedSignatureProperties";

using XadesSignedProperties = PropertiesFixture;

// Option 45 selects the form of the certificate property. Value 1 gives SigningCertificate with
// issuer name and decimal serial, and value 2 gives SigningCertificateV2 with a Base64 DER
// IssuerSerialV2. Each case compares the written values with what openssl or asn1crypto derives
// from the same certificate.
TEST_F(XadesSignedProperties, SigningCertificateByOption45AgainstOpenssl) {
    const struct {
        int version;
        std::string serial;
        int hashId;
        const char *dgst;
        // This is the serial expected in X509SerialNumber, used for version 1 only. Serial -5 is
        // encoded as the single octet FB, which is read there as an unsigned number: 15 * 16 + 11
        // = 251.
        const char *decimal;
    } cases[] = {
        {1, "4097", 3, "sha256", "4097"}, {1, "36626", 1, "sha1", "36626"}, {1, "-5", 5, "sha512", "251"},
        {2, "4097", 3, "sha256", nullptr}, {2, "-5", 4, "sha384", nullptr},
    };
    Certificates &certs = Certificates::get();
    for (const auto &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " serial " + c.serial);
        // Each case needs an untouched ds:Signature, since properties left by the previous case
        // would make the counts and child lists wrong.
        restart();
        const OpensslCert &cert = certs.bySerial(c.serial);
        useCertificate(cert);
        // The option is set after restart, just before writing, and a result of 1 is required so
        // that a refused setting cannot leave the previous version in force.
        ASSERT_EQ(engine.cfgManager.setOption(45, c.version, true), 1);

        creator().writeSignedProperties(&engine, signature(), c.hashId);
        // Nothing below may lean on the template document.
        creator().m_propertiesDoc.reset();

        XPathQuery xpath = reader();
        EXPECT_EQ(xpath.text(std::string(kQp) + "/@Target"), "#Sgn_test");
        // The Id is generated, so the test checks its prefix and that the creator remembers the
        // same value; the reference to the signed properties has to point at it.
        const std::string id = xpath.text(std::string(kQp) + "/xades:SignedProperties/@Id");
        EXPECT_EQ(id, creator().m_signedPropertiesId);
        EXPECT_EQ(id.rfind("SgnProp_", 0), 0u) << id;
        EXPECT_EQ(xpath.text(std::string(kSsp) + "/xades:SigningTime"), "2024-03-07T09:05:00Z");

        const std::string property = c.version == 1 ? "xades:SigningCertificate" : "xades:SigningCertificateV2";
        // Comparing the complete child list checks the order too and shows that no policy element
        // appears when none was asked for.
        EXPECT_EQ(childNames(xpath, kSsp),
                  (std::vector<std::string>{"SigningTime", c.version == 1 ? "SigningCertificate"
                                                                          : "SigningCertificateV2"}));
        const std::string certPath = std::string(kSsp) + "/" + property + "/xades:Cert";
        std::string uri;
        // The digest URI is looked up from the same hash id that was passed to
        // writeSignedProperties, while the digest value is checked through the separately given
        // openssl name.
        ASSERT_TRUE(digestUriFromHashId(c.hashId, &uri));
        EXPECT_EQ(xpath.text(certPath + "/xades:CertDigest/ds:DigestMethod/@Algorithm"), uri);
        EXPECT_EQ(xpath.text(certPath + "/xades:CertDigest/ds:DigestValue"), certs.digestBase64(cert, c.dgst));

        if (c.version == 1) {
            EXPECT_EQ(xpath.text(certPath + "/xades:IssuerSerial/ds:X509SerialNumber"), c.decimal);
            const std::string issuer = trimmed(runChecked(
                {"openssl", "x509", "-in", cert.certPem.string(), "-noout", "-issuer", "-nameopt", "RFC2253"}));
            // The prefix that openssl prints is added to the value from the document, so both
            // sides have the same form. RFC 2253 order lists the name parts in reverse of their
            // encoding, and the document must do the same.
            EXPECT_EQ("issuer=" + xpath.text(certPath + "/xades:IssuerSerial/ds:X509IssuerName"), issuer);
            EXPECT_EQ(xpath.count("//xades:IssuerSerialV2"), 0);
        } else {
            // Issuer and serial are carried inside the encoded value in this form, so none of the
            // version 1 elements may remain beside it.
            EXPECT_EQ(xpath.count("//ds:X509IssuerName | //xades:IssuerSerial | //xades:SigningCertificate"), 0);
            const std::string b64 = xpath.text(certPath + "/xades:IssuerSerialV2");
            const std::string der = runChecked({"openssl", "base64", "-d", "-A"}, b64);
            // This is a byte-for-byte comparison in hex, and it covers the encoding of the
            // negative serial in the version 2 case with -5.
            EXPECT_EQ(toHex(Bytes(der.begin(), der.end())), certs.issuerSerialDer(cert));
            const std::string parsed = runChecked({"openssl", "asn1parse", "-inform", "DER"}, der);
            // The issuer is the one directoryName of the GeneralNames.
            const std::size_t name = parsed.find("cons: cont [ 4 ]");
            ASSERT_NE(name, std::string::npos) << parsed;
            // The substring starts at the line holding the tag, and the search bounded at position
            // 8 looks only at that line's start. Depth 2 means the outer sequence, then
            // GeneralNames, then the [4] element.
            EXPECT_NE(parsed.substr(parsed.rfind('\n', name) + 1).rfind(":d=2 ", 8), std::string::npos) << parsed;
            // The serial as openssl reads it from the certificate.
            const std::string serial =
                trimmed(runChecked({"openssl", "x509", "-in", cert.certPem.string(), "-noout", "-serial"}));
            // The first seven characters, "serial=", are cut off. For 4097 openssl prints 1001 in
            // hex, and asn1parse shows the same digits for the INTEGER.
            EXPECT_NE(parsed.find("prim: INTEGER           :" + serial.substr(7)), std::string::npos)
                << parsed << serial;
        }

        // One xades declaration, on the qualifying properties; the tree reads back.
        const std::string text = documentText(signature());
        // Equal first and last positions mean the declaration is not repeated further down. The
        // XPath queries above have already found xades elements, so it cannot be absent
        // altogether.
        EXPECT_EQ(text.find("xmlns:xades"), text.rfind("xmlns:xades")) << text;
        XmlParsed again;
        EXPECT_EQ(parseXmlMemory(again, text.data(), text.size()), 0);
        if (again.doc) xmlFreeDoc(again.doc);
    }
}

TEST_F(XadesSignedProperties, PolicyFollowsTheSigningCertificate) {
    // The certificate is set once before the loop and must outlast both restarts. Option 45 is not
    // set here, so the plain SigningCertificate expected below is what the engine's default gives.
    useCertificate(Certificates::get().bySerial("4097"));
    const struct {
        int hashAlg;
        const char *algorithm;
    } cases[] = {{3, "http://www.w3.org/2001/04/xmlenc#sha256"}, {0, ""}};
    // Algorithm id 3 gives the SHA-256 URI. Id 0 does not stop the writing: DigestMethod still
    // gets its Algorithm attribute, with empty text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hashAlg);
        restart();
        ctx().m_policySet = true;
        ctx().m_policyOid = "1.2.616.1.113527.2.4.1.1";
        ctx().m_policyHashAlg = c.hashAlg;
        ctx().m_policyHash = "q83vEjRWeJA=";
        // The ampersand checks escaping. It has to be written as an entity in the markup, and the
        // reader then returns the plain character.
        ctx().m_policyUri = "http://example.com/polityka&wersja=1";
        creator().writeSignedProperties(&engine, signature(), 3);

        XPathQuery xpath = reader();
        EXPECT_EQ(childNames(xpath, kSsp),
                  (std::vector<std::string>{"SigningTime", "SigningCertificate", "SignaturePolicyIdentifier"}));
        const std::string policy = std::string(kSsp) + "/xades:SignaturePolicyIdentifier/xades:SignaturePolicyId";
        EXPECT_EQ(childNames(xpath, policy),
                  (std::vector<std::string>{"SigPolicyId", "SigPolicyHash", "SigPolicyQualifiers"}));
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyId/xades:Identifier/@Qualifier"), "OIDAsURN");
        // The context holds the bare OID; the urn:oid: prefix is added when the identifier is
        // written and matches the OIDAsURN qualifier.
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyId/xades:Identifier"), "urn:oid:1.2.616.1.113527.2.4.1.1");
        // An absent attribute and an empty one both read as empty text, so the count with
        // [@Algorithm] is what proves the attribute is present in the case with id 0.
        EXPECT_EQ(xpath.count(policy + "/xades:SigPolicyHash/ds:DigestMethod[@Algorithm]"), 1);
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyHash/ds:DigestMethod/@Algorithm"), c.algorithm);
        // The hash is passed through as given: the same text is expected for both algorithm ids,
        // so nothing is recomputed or checked against the algorithm.
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyHash/ds:DigestValue"), "q83vEjRWeJA=");
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyQualifiers/xades:SigPolicyQualifier/xades:SPURI"),
                  "http://example.com/polityka&wersja=1");
    }
}

TEST_F(XadesSignedProperties, RefusalsCarryTheirCodes) {
    struct Case {
        const char *what;
        int option45;
        int hashId;
        bool certificate;
        int code;
    };
    const Case cases[] = {
        {"option 45 outside 1-2", 3, 3, true, EORV_MEM},
        {"option 45 zero", 0, 3, true, EORV_MEM},
        {"digest without URI (RIPEMD-128)", 1, 6, true, EORV_NOT_IMPL},
        {"digest without URI (SHA3-256)", 2, 11, true, EORV_NOT_IMPL},
        {"no signing certificate", 1, 3, false, EORV_USERCRT},
    };
    // The cases run on one document without restart, which works because only the thrown code is
    // examined and no tree is read afterwards.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The certificate is removed before each case, so the last one has none in the key
        // manager. The context copy left by earlier cases is still there, and EORV_USERCRT shows
        // that it is not taken as a substitute.
        engine.keyManager.sgnCert.reset();
        if (c.certificate) useCertificate(Certificates::get().bySerial("4097"));
        // The result is not asserted, since this table passes values outside 1 to 2; what counts
        // is the code with which writeSignedProperties refuses them.
        engine.cfgManager.setOption(45, c.option45, true);
        try {
            creator().writeSignedProperties(&engine, signature(), c.hashId);
            ADD_FAILURE() << "no exception";
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, c.code);
        }
    }
}

using XadesDataObjectProperties = PropertiesFixture;

TEST_F(XadesDataObjectProperties, CommitmentTypesOneToSix) {
    useCertificate(Certificates::get().bySerial("4097"));
    // Type 0 is included although the flag is set: it must produce no SignedDataObjectProperties
    // element at all, rather than an empty one.
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        restart();
        ctx().m_commitmentTypeSet = true;
        ctx().m_commitmentType = type;
        creator().writeSignedProperties(&engine, signature(), 3);
        // The data-object properties are added inside the SignedProperties written by the call
        // before, so the order of the two calls matters.
        creator().addSignedDataObjectProperties(&engine);

        XPathQuery xpath = reader();
        const std::string sdop = std::string(kQp) + "/xades:SignedProperties/xades:SignedDataObjectProperties";
        if (type == 0) {
            EXPECT_EQ(xpath.count(sdop), 0);
            continue;
        }
        EXPECT_EQ(childNames(xpath, std::string(kQp) + "/xades:SignedProperties"),
                  (std::vector<std::string>{"SignedSignatureProperties", "SignedDataObjectProperties"}));
        EXPECT_EQ(childNames(xpath, sdop + "/xades:CommitmentTypeIndication"),
                  (std::vector<std::string>{"CommitmentTypeId", "AllSignedDataObjects"}));
        EXPECT_EQ(xpath.text(sdop + "/xades:CommitmentTypeIndication/xades:CommitmentTypeId/xades:Identifier"),
                  commitmentTypeUri(type));
        // The expectation above relies on commitmentTypeUri for the whole text. Here the namespace
        // is spelled out and only the fragment after the last # is borrowed, so a wrong base in
        // the table would be noticed.
        EXPECT_EQ(xpath.text(sdop + "/xades:CommitmentTypeIndication/xades:CommitmentTypeId/xades:Identifier"),
                  "http://uri.etsi.org/01903/v1.2.2#" +
                      std::string(std::strrchr(commitmentTypeUri(type), '#') + 1));
    }
}

TEST_F(XadesDataObjectProperties, CommitmentTypeOutsideTheTableIsAnAssertion) {
    useCertificate(Certificates::get().bySerial("4097"));
    ctx().m_commitmentTypeSet = true;
    ctx().m_commitmentType = 7;
    // Writing the signature properties succeeds even with type 7, because the commitment type is
    // first looked up when the data-object properties are added.
    creator().writeSignedProperties(&engine, signature(), 3);
    try {
        creator().addSignedDataObjectProperties(&engine);
        ADD_FAILURE() << "no assertion";
    } catch (const VididException &e) {
        // The message is compared only up to the colon after the unit name, so edits that move the
        // assertion within its unit do not break the test.
        EXPECT_EQ(std::string(e.what()).rfind("Assertion 0 failed in src/xml/libxmlsignature/etsi:", 0), 0u)
            << e.what();
    }
}

TEST_F(XadesDataObjectProperties, FormatsOnlyForReferencesWithIdAndText) {
    useCertificate(Certificates::get().bySerial("4097"));
    OVxmlRefs refs(true);
    auto addRef = [&](const char *referenceId, const char *description, const char *mime, const char *encoding) {
        // The reference is registered with the creator before its format record is filled in. That
        // works because the record is read later, in addSignedDataObjectProperties.
        auto *ref = new XmlRef(nullptr, "plik.txt", false, nullptr);
        refs.AddTail(ref);
        ASSERT_EQ(creator().addReference(ref), 0);
        if (!referenceId) return;  // no record at all
        // A null id has already left the lambda, so it differs from an empty one: an empty id
        // still creates and fills a record, and that record must then be ignored.
        DataObjectFormatInfo *format = ref->getDataObjectFormat();
        format->referenceId = referenceId;
        // The comma expression sets the flag together with its text. A null argument leaves the
        // flag as it was, so absent text stays distinct from empty text.
        if (description) format->hasDescription = true, format->description = description;
        if (mime) format->hasMimeType = true, format->mimeType = mime;
        if (encoding) format->hasEncoding = true, format->encoding = encoding;
    };
    // A format is expected only when its record has both a reference id and at least one text. In
    // the first case Ref_1 has an id but no text, so only "#Ref_2:MimeType" is written.
    const struct {
        const char *what;
        int commitment;
        std::vector<std::vector<const char *>> refs;  // id, description, MIME type, encoding
        std::vector<std::string> formats;             // "ObjectReference:children"
    } cases[] = {
        {"commitment 2, one of two with a MIME type", 2,
         {{"Ref_1", nullptr, nullptr, nullptr}, {"Ref_2", nullptr, "text/plain", nullptr}},
         {"#Ref_2:MimeType"}},
        {"texts without a reference Id", 0, {{"", "Opis", "text/plain", nullptr}}, {}},
        {"no record", 0, {{nullptr, nullptr, nullptr, nullptr}}, {}},
        {"all three, no commitment", 0,
         {{"Ref_A", "Umowa & aneks", "application/pdf", xuri::EncodingDer}, {"Ref_B", "Opis", nullptr, nullptr}},
         {"#Ref_A:Description,MimeType,Encoding", "#Ref_B:Description"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // The creator's list is emptied before refs is cleared, so it does not keep references
        // that belonged to the previous case.
        creator().m_refs.RemoveAll();
        refs.Clear();
        for (const auto &r : c.refs) addRef(r[0], r[1], r[2], r[3]);
        ctx().m_commitmentTypeSet = c.commitment != 0;
        ctx().m_commitmentType = c.commitment;
        creator().writeSignedProperties(&engine, signature(), 3);
        creator().addSignedDataObjectProperties(&engine);

        XPathQuery xpath = reader();
        const std::string sdop = std::string(kQp) + "/xades:SignedProperties/xades:SignedDataObjectProperties";
        // The container element exists only if it has content. "No record" with commitment 0
        // expects none, while commitment 2 or one written format is enough for exactly one.
        EXPECT_EQ(xpath.count(sdop), c.commitment || !c.formats.empty() ? 1 : 0);
        std::vector<std::string> expectedChildren;
        // The commitment comes first and the formats follow in the order of their references,
        // whatever order the context was filled in.
        if (c.commitment) expectedChildren.push_back("CommitmentTypeIndication");
        for (std::size_t i = 0; i < c.formats.size(); ++i) expectedChildren.push_back("DataObjectFormat");
        EXPECT_EQ(childNames(xpath, sdop), expectedChildren);
        for (std::size_t i = 0; i < c.formats.size(); ++i) {
            // XPath positions start at 1 and count written formats, not references: in the first
            // case DataObjectFormat[1] belongs to Ref_2.
            const std::string format = sdop + "/xades:DataObjectFormat[" + std::to_string(i + 1) + "]";
            std::string seen = xpath.text(format + "/@ObjectReference") + ":";
            const std::vector<std::string> children = childNames(xpath, format);
            // Children are joined with commas and none leads the list, giving for example
            // "#Ref_A:Description,MimeType,Encoding", so one comparison covers target, presence
            // and order.
            for (std::size_t k = 0; k < children.size(); ++k) seen += (k ? "," : "") + children[k];
            EXPECT_EQ(seen, c.formats[i]);
        }
        if (c.what == std::string("all three, no commitment")) {
            EXPECT_EQ(xpath.text(sdop + "/xades:DataObjectFormat[1]/xades:Description"), "Umowa & aneks");
            EXPECT_EQ(xpath.text(sdop + "/xades:DataObjectFormat[1]/xades:Encoding"), xuri::EncodingDer);
        }
    }
    // The creator belongs to the fixture and outlives the local refs, so its list is emptied
    // before refs goes out of scope.
    creator().m_refs.RemoveAll();
}

using XadesUnsignedProperties = PropertiesFixture;

TEST_F(XadesUnsignedProperties, MadeOnceUnderTheSignedProperties) {
    useCertificate(Certificates::get().bySerial("4097"));
    creator().writeSignedProperties(&engine, signature(), 3);
    xmlNodePtr first = unsignedSignatureProperties(xml->ctx, signature());
    xmlNodePtr second = unsignedSignatureProperties(xml->ctx, signature());
    // The same node must come back, which shows that the second call finds the element made by the
    // first instead of adding another.
    EXPECT_EQ(first, second);

    XPathQuery xpath = reader();
    // The unsigned part goes into the ds:Object and QualifyingProperties that already hold the
    // signed properties; a second object would split them.
    EXPECT_EQ(xpath.count("/ds:Signature/ds:Object"), 1);
    EXPECT_EQ(childNames(xpath, kQp), (std::vector<std::string>{"SignedProperties", "UnsignedProperties"}));
    EXPECT_EQ(xpath.count(std::string(kQp) + "/xades:UnsignedProperties/xades:UnsignedSignatureProperties"), 1);
    EXPECT_EQ(xpath.text("/ds:Signature/@Id"), "Sgn_test");
}

TEST_F(XadesUnsignedProperties, ASignatureWithoutIdGetsOneAndTheTarget) {
    // No signed properties are written here either, so the call has to build the whole chain from
    // ds:Object downwards as well as provide the Id.
    xmlUnsetProp(signature(), BAD_CAST "Id");
    xmlNodePtr first = unsignedSignatureProperties(xml->ctx, signature());
    EXPECT_EQ(unsignedSignatureProperties(xml->ctx, signature()), first);

    XPathQuery xpath = reader();
    const std::string id = xpath.text("/ds:Signature/@Id");
    EXPECT_EQ(id.rfind("Sgn_", 0), 0u) << id;
    EXPECT_EQ(xpath.count("/ds:Signature/ds:Object"), 1);
    // Target must name the Id that the call has just put on the signature; otherwise the
    // properties would refer to no element.
    EXPECT_EQ(xpath.text(std::string(kQp) + "/@Target"), "#" + id);
    EXPECT_EQ(xpath.count(std::string(kQp) + "/xades:UnsignedProperties/xades:UnsignedSignatureProperties"), 1);
    // Four steps up lead from UnsignedSignatureProperties through UnsignedProperties,
    // QualifyingProperties and ds:Object to the signature.
    EXPECT_EQ(xmlNodePtr(first->parent->parent->parent->parent), signature());
}

TEST_F(XadesUnsignedProperties, NeverTakesThePropertiesOfTheNextSignature) {
    // Signature A has no ds:Object, while B, which follows it, has qualifying properties. A search
    // that runs on in document order past the end of A would find B's and attach A's data there.
    const char markup[] =
        "<Signatures><ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"A\"><ds:SignedInfo/>"
        "</ds:Signature><ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"B\"><ds:SignedInfo/>"
        "<ds:Object><xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Target=\"#B\"/>"
        "</ds:Object></ds:Signature></Signatures>";
    // The fixture's document is freed and its handle emptied before the new parse, so TearDown
    // then frees only the replacement.
    xmlFreeDoc(signatureDoc.doc);
    signatureDoc = {};
    ASSERT_EQ(parseXmlMemory(signatureDoc, markup, std::strlen(markup)), 0);
    xmlNodePtr first = firstElement(signatureDoc.root->children);
    xmlNodePtr node = unsignedSignatureProperties(xml->ctx, first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent->parent->parent->parent, first);

    XPathQuery xpath = reader();
    // A gets qualifying properties of its own with its own Target, and the next check makes sure
    // that B was not touched.
    EXPECT_EQ(xpath.text("//ds:Signature[@Id='A']/ds:Object/xades:QualifyingProperties/@Target"), "#A");
    EXPECT_EQ(xpath.count("//ds:Signature[@Id='B']//xades:UnsignedProperties"), 0);
}

TEST_F(XadesUnsignedProperties, KeepsTheNamespaceOfExistingProperties) {
    // A XAdES 1.1.1 signature in the default namespace, its properties two levels down.
    const char markup[] =
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><ds:SignedInfo/>"
        "<ds:Object><QualifyingProperties xmlns=\"http://uri.etsi.org/01903/v1.1.1#\" Target=\"#S1\">"
        "<SignedProperties/></QualifyingProperties></ds:Object></ds:Signature>";
    xmlFreeDoc(signatureDoc.doc);
    signatureDoc = {};
    ASSERT_EQ(parseXmlMemory(signatureDoc, markup, std::strlen(markup)), 0);
    // The new elements have to take the namespace of the QualifyingProperties they are put into.
    // Elements in another XAdES version's namespace would not belong to the same structure.
    xmlNodePtr node = unsignedSignatureProperties(xml->ctx, signature());
    ASSERT_NE(node, nullptr);

    XPathQuery xpath = reader();
    EXPECT_EQ(xpath.count("/ds:Signature/ds:Object"), 1);
    // The source markup uses the default namespace, so the query tests local names and namespace
    // URIs at each of the three levels instead of relying on a prefix.
    const std::string in111 = "[namespace-uri()='" + std::string(xns::Xades111) + "']";
    EXPECT_EQ(xpath.count("//*[local-name()='QualifyingProperties']" + in111 + "/*[local-name()='UnsignedProperties']" +
                          in111 + "/*[local-name()='UnsignedSignatureProperties']" + in111),
              1);
    // No element may be in the namespace that the queries bind to xades, so neither a new wrapper
    // nor a new child in it was added.
    EXPECT_EQ(xpath.count("//xades:*"), 0);
}

// Signatures made through the XML API with every signed property the
// context can ask for: an enveloping object with a data-object format, a
// policy and a commitment type.
class XadesCreated : public ::testing::Test {
protected:
    // The checks here are EXPECT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns int. The result is the code of createSignature, left for
    // the caller to judge.
    int sign(XmlContext &xml, int version, int commitmentType) {
        EXPECT_EQ(signer.engine->cfgManager.setOption(45, version, true), 1);
        XmlRef *ref = nullptr;
        // The content holds two non-ASCII letters as UTF-8 bytes, so the digest and the later
        // verification cover more than plain ASCII.
        EXPECT_EQ(ovXmlAddObjectRef(xml.load("<dane><pole>warto\xc5\x9b\xc4\x87</pole></dane>", "dane.xml", XDOC_XML),
                                    nullptr, &ref),
                  0);
        DataObjectFormatInfo *format = nullptr;
        EXPECT_EQ(ovXmlRefGetDataObjectFormat(ref, &format), 0);
        // The number selects the text to set: 0 becomes Description and 2 becomes MimeType, as the
        // child list read back in the verifying test shows.
        EXPECT_EQ(ovXmlSetDataObjectFormat(format, 0, "Dane formularza"), 0);
        EXPECT_EQ(ovXmlSetDataObjectFormat(format, 2, "text/xml"), 0);
        EXPECT_EQ(ovXmlSetSignaturePolicy(xml.ctx, "1.2.616.1.113527.2.4.1.1", 3, "q83vEjRWeJA=",
                                          "http://example.com/polityka"),
                  0);
        // The option value is passed by address with its size, and setting it returns 0 even for
        // 7; an unknown commitment type is refused only when signing.
        EXPECT_EQ(ovXmlSetOption(xml.ctx, 3, &commitmentType, sizeof commitmentType), 0);
        return xml.ctx->createSignature(signer.engine.get(), false);
    }

    XmlSigner signer{XmlSigners::get().rsa()};
};

TEST_F(XadesCreated, VerifiesWithXmlsecAndPointsWhereItShould) {
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        XmlContext xml;
        // Version 1 is paired with commitment type 1 and version 2 with type 6, so both
        // certificate forms and both ends of the type range are signed.
        ASSERT_EQ(sign(xml, version, version == 1 ? 1 : 6), 0) << signer.report();

        const std::string text = documentText(xml.ctx->m_rootNode);
        const auto file = XmlSigners::get().dir.file("xades" + std::to_string(version) + ".xml");
        // Verification works on the serialized text, not on the tree in memory, so a fault
        // introduced by writing the document out would also show.
        writeFile(file, text);
        // The references point at elements by "#Id", and without a DTD xmlsec does not know which
        // attributes are identifiers. The two id-attr options declare Id for SignedProperties and
        // ds:Object; without them these references could not be resolved.
        const CommandResult verified = runCommand(
            {"xmlsec1", "--verify", "--trusted-pem", XmlSigners::get().ca.certPem.string(), "--id-attr:Id",
             std::string(xns::Xades) + ":SignedProperties", "--id-attr:Id", std::string(xns::Ds) + ":Object",
             file.string()});
        EXPECT_TRUE(verified.ok()) << verified.out << verified.err << text;

        XPathQuery xpath(xml.ctx->m_rootNode->doc);
        const std::string qp = "/ds:Signature/ds:Object/xades:QualifyingProperties";
        EXPECT_EQ(xpath.text(qp + "/@Target"), "#" + xpath.text("/ds:Signature/@Id"));
        // The reference to the signed properties is the last one, after those to the data, and
        // must carry the Type that marks it as such.
        EXPECT_EQ(xpath.text("/ds:Signature/ds:SignedInfo/ds:Reference[last()]/@URI"),
                  "#" + xpath.text(qp + "/xades:SignedProperties/@Id"));
        EXPECT_EQ(xpath.text("/ds:Signature/ds:SignedInfo/ds:Reference[last()]/@Type"), xuri::TypeSignedProperties);
        const std::string sdop = qp + "/xades:SignedProperties/xades:SignedDataObjectProperties";
        EXPECT_EQ(childNames(xpath, sdop), (std::vector<std::string>{"CommitmentTypeIndication", "DataObjectFormat"}));
        // The format describes the enveloped object through the Id of the first ds:Reference, not
        // through the Id of the ds:Object itself.
        EXPECT_EQ(xpath.text(sdop + "/xades:DataObjectFormat/@ObjectReference"),
                  "#" + xpath.text("/ds:Signature/ds:SignedInfo/ds:Reference[1]/@Id"));
        EXPECT_EQ(childNames(xpath, sdop + "/xades:DataObjectFormat"),
                  (std::vector<std::string>{"Description", "MimeType"}));
        const std::string ssp = qp + "/xades:SignedProperties/xades:SignedSignatureProperties";
        // With everything requested, the policy follows the certificate property and that follows
        // the time, in both versions.
        EXPECT_EQ(childNames(xpath, ssp),
                  (std::vector<std::string>{"SigningTime",
                                            version == 1 ? "SigningCertificate" : "SigningCertificateV2",
                                            "SignaturePolicyIdentifier"}));
    }
}

TEST_F(XadesCreated, CommitmentTypeSevenIsAnInternalError) {
    XmlContext xml;
    // At this level the bad type comes back as a return code, whereas calling the creator directly
    // with 7 throws VididException.
    EXPECT_EQ(sign(xml, 1, 7), EORV_INTERNAL_ERROR);
}

}  // namespace
}  // namespace orvalis::test
