// The qualifying properties of a new signature read back by XPath and
// checked against openssl (certificate digests, serials, names, the DER of
// IssuerSerialV2): signing time, signing certificate by option 45, policy,
// commitment types, data-object formats, Target and Ids; and the unsigned
// signature properties found or made later.

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/api/orvclock.h"
#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"
#include "src/src/orvexception.h"
#include "src/src/tests/msg_fixture.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmltransform.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {
namespace {

// 2024-03-07T09:05:00Z
std::int64_t fixedClock() { return 1709802300; }

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A CA and certificates it issued with the serials the tests need, made once.
struct Certificates {
    static Certificates &get() {
        static Certificates certificates;
        return certificates;
    }

    const OpensslCert &bySerial(const std::string &serial) const {
        for (const auto &entry : issued)
            if (entry.first == serial) return entry.second;
        throw std::runtime_error("no certificate " + serial);
    }

    // `openssl dgst -<name>` of the certificate's DER, as one-line Base64.
    std::string digestBase64(const OpensslCert &cert, const std::string &name) const {
        const auto der = dir.file("digest.der"), digest = dir.file("digest.bin");
        writeFile(der, cert.der);
        runChecked({"openssl", "dgst", "-" + name, "-binary", "-out", digest.string(), der.string()});
        return trimmed(runChecked({"openssl", "base64", "-A", "-in", digest.string()}));
    }

    TempDir dir;
    OpensslCert ca;
    std::vector<std::pair<std::string, OpensslCert>> issued;

private:
    Certificates() {
        const auto &d = dir.path();
        ca = opensslSelfSigned(d, "ca", opensslGenKey(d, "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {});
        int n = 0;
        // 0x8F12 is encoded with a leading zero; -5 as the single octet FB.
        for (const std::string serial : {"4097", "36626", "-5"}) {
            const std::string name = "signer" + std::to_string(n++);
            issued.emplace_back(serial, opensslIssued(d, name,
                                                      opensslGenKey(d, name, {"EC", "-pkeyopt",
                                                                              "ec_paramgen_curve:P-256"}),
                                                      "Jan Kowalski", serial, ca, "basicConstraints = CA:false\n"));
        }
    }
};

// Evaluates XPath over a document with the ds, xades and 1.1.1 ("x111") prefixes.
class XPathReader {
public:
    explicit XPathReader(xmlDocPtr doc) : context_(xmlXPathNewContext(doc)) {
        xmlXPathRegisterNs(context_, BAD_CAST "ds", BAD_CAST xns::Ds);
        xmlXPathRegisterNs(context_, BAD_CAST "xades", BAD_CAST xns::Xades);
        xmlXPathRegisterNs(context_, BAD_CAST "x111", BAD_CAST xns::Xades111);
    }
    ~XPathReader() { xmlXPathFreeContext(context_); }
    XPathReader(const XPathReader &) = delete;
    XPathReader &operator=(const XPathReader &) = delete;

    std::string text(const std::string &expression) {
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context_);
        EXPECT_NE(result, nullptr) << expression;
        if (!result) return {};
        xmlChar *value = xmlXPathCastToString(result);
        std::string out(reinterpret_cast<const char *>(value));
        xmlFree(value);
        xmlXPathFreeObject(result);
        return out;
    }

    int count(const std::string &expression) { return std::stoi(text("count(" + expression + ")")); }

    // The local names of the child elements of the first node of `expression`.
    std::vector<std::string> childNames(const std::string &expression) {
        std::vector<std::string> names;
        const int n = count(expression + "/*");
        for (int i = 1; i <= n; ++i)
            names.push_back(text("local-name((" + expression + ")[1]/*[" + std::to_string(i) + "])"));
        return names;
    }

private:
    xmlXPathContextPtr context_;
};

// An engine context whose signing certificate is `cert`, an XML context,
// and a ds:Signature with the Id "Sgn_test" in a document of its own.
class PropertiesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        bindKeyFileContext(engine);
        orvSetClock(fixedClock);
        ASSERT_EQ(parseXmlMemory(signatureDoc, xtpl::Signature, std::strlen(xtpl::Signature)), 0);
        creator().m_signatureId = "Sgn_test";
        xmlSetProp(signature(), BAD_CAST "Id", BAD_CAST "Sgn_test");
    }
    void TearDown() override {
        orvSetClock(nullptr);
        if (signatureDoc.doc) xmlFreeDoc(signatureDoc.doc);
    }

    void useCertificate(const OpensslCert &cert) {
        engine.userCertificate = std::make_unique<SignedCertificate>();
        ASSERT_EQ(engine.userCertificate->readFrom(cert.der, 0), static_cast<int>(cert.der.size()));
    }

    XmlSigCreator &creator() { return *xml.m_creator; }
    xmlNodePtr signature() { return signatureDoc.root; }
    XPathReader reader() { return XPathReader(signatureDoc.doc); }

    // The signature document as text, written after the template document is gone.
    std::string serialised() {
        xmlChar *text = nullptr;
        int size = 0;
        xmlDocDumpMemory(signatureDoc.doc, &text, &size);
        std::string out(reinterpret_cast<const char *>(text), static_cast<std::size_t>(size));
        xmlFree(text);
        return out;
    }

    ORVctx engine;
    OVxmlCtx xml;
    XmlParsed signatureDoc;
};

constexpr char kQp[] = "/ds:Signature/ds:Object/xades:QualifyingProperties";
constexpr char kSsp[] =
    "/ds:Signature/ds:Object/xades:QualifyingProperties/xades:SignedProperties/xades:SignedSignatureProperties";

using XadesSignedProperties = PropertiesFixture;

TEST_F(XadesSignedProperties, SigningCertificateByOption45AgainstOpenssl) {
    const struct {
        int version;
        std::string serial;
        int hashId;
        const char *dgst;
        const char *decimal;
    } cases[] = {
        {1, "4097", 3, "sha256", "4097"}, {1, "36626", 1, "sha1", "36626"}, {1, "-5", 5, "sha512", "251"},
        {2, "4097", 3, "sha256", nullptr}, {2, "-5", 4, "sha384", nullptr},
    };
    Certificates &certs = Certificates::get();
    for (const auto &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " serial " + c.serial);
        TearDown();
        signatureDoc = {};
        SetUp();
        const OpensslCert &cert = certs.bySerial(c.serial);
        useCertificate(cert);
        ASSERT_EQ(engine.cfgManager.setOption(45, c.version, true), 1);

        creator().writeSignedProperties(&engine, signature(), c.hashId);
        // Nothing below may lean on the template document.
        creator().m_propertiesDoc.reset();

        XPathReader xpath = reader();
        EXPECT_EQ(xpath.text(std::string(kQp) + "/@Target"), "#Sgn_test");
        const std::string id = xpath.text(std::string(kQp) + "/xades:SignedProperties/@Id");
        EXPECT_EQ(id, creator().m_signedPropertiesId);
        EXPECT_EQ(id.rfind("SgnProp_", 0), 0u) << id;
        EXPECT_EQ(xpath.text(std::string(kSsp) + "/xades:SigningTime"), "2024-03-07T09:05:00Z");

        const std::string property = c.version == 1 ? "xades:SigningCertificate" : "xades:SigningCertificateV2";
        EXPECT_EQ(xpath.childNames(kSsp),
                  (std::vector<std::string>{"SigningTime", c.version == 1 ? "SigningCertificate"
                                                                          : "SigningCertificateV2"}));
        const std::string certPath = std::string(kSsp) + "/" + property + "/xades:Cert";
        std::string uri;
        ASSERT_TRUE(digestUriFromHashId(c.hashId, &uri));
        EXPECT_EQ(xpath.text(certPath + "/xades:CertDigest/ds:DigestMethod/@Algorithm"), uri);
        EXPECT_EQ(xpath.text(certPath + "/xades:CertDigest/ds:DigestValue"), certs.digestBase64(cert, c.dgst));

        if (c.version == 1) {
            EXPECT_EQ(xpath.text(certPath + "/xades:IssuerSerial/ds:X509SerialNumber"), c.decimal);
            const std::string issuer = trimmed(runChecked(
                {"openssl", "x509", "-in", cert.certPem.string(), "-noout", "-issuer", "-nameopt", "RFC2253"}));
            EXPECT_EQ("issuer=" + xpath.text(certPath + "/xades:IssuerSerial/ds:X509IssuerName"), issuer);
            EXPECT_EQ(xpath.count("//xades:IssuerSerialV2"), 0);
        } else {
            EXPECT_EQ(xpath.count("//ds:X509IssuerName | //xades:IssuerSerial | //xades:SigningCertificate"), 0);
            const auto file = certs.dir.file("issuerserial.der");
            const std::string b64 = xpath.text(certPath + "/xades:IssuerSerialV2");
            writeFile(certs.dir.file("issuerserial.b64"), b64 + "\n");
            runChecked({"openssl", "base64", "-d", "-A", "-in", certs.dir.file("issuerserial.b64").string(), "-out",
                        file.string()});
            // IssuerSerial { GeneralNames { [4] issuer Name }, serial }, as asn1crypto builds it.
            const std::string script =
                "import sys\nfrom asn1crypto import x509, cms\n"
                "c = x509.Certificate.load(open(sys.argv[1], 'rb').read())\n"
                "v = cms.IssuerSerial({'issuer': x509.GeneralNames([x509.GeneralName(name='directory_name', "
                "value=c.issuer)]), 'serial': c.serial_number})\n"
                "print(v.dump().hex())\n";
            writeFile(certs.dir.file("issuerserial.py"), script);
            writeFile(certs.dir.file("cert.der"), cert.der);
            const std::string expected = trimmed(runChecked({"/usr/bin/python3", certs.dir.file("issuerserial.py").string(),
                                                             certs.dir.file("cert.der").string()}));
            EXPECT_EQ(toHex(readFileBytes(file)), expected);
            const std::string parsed =
                runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", file.string()});
            EXPECT_NE(parsed.find("cons: cont [ 4 ]"), std::string::npos) << parsed;
            // The serial as openssl reads it from the certificate.
            const std::string serial = trimmed(
                runChecked({"openssl", "x509", "-in", cert.certPem.string(), "-noout", "-serial"}));
            EXPECT_NE(parsed.find("prim: INTEGER           :" + serial.substr(7)),
                      std::string::npos)
                << parsed << serial;
        }

        // One xades declaration, on the qualifying properties; the tree reads back.
        const std::string text = serialised();
        EXPECT_EQ(text.find("xmlns:xades"), text.rfind("xmlns:xades")) << text;
        XmlParsed again;
        EXPECT_EQ(parseXmlMemory(again, text.data(), text.size()), 0);
        if (again.doc) xmlFreeDoc(again.doc);
    }
}

TEST_F(XadesSignedProperties, PolicyFollowsTheSigningCertificate) {
    useCertificate(Certificates::get().bySerial("4097"));
    const struct {
        int hashAlg;
        const char *algorithm;
    } cases[] = {{3, "http://www.w3.org/2001/04/xmlenc#sha256"}, {0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hashAlg);
        TearDown();
        signatureDoc = {};
        SetUp();
        xml.m_policySet = true;
        xml.m_policyOid = "1.2.616.1.113527.2.4.1.1";
        xml.m_policyHashAlg = c.hashAlg;
        xml.m_policyHash = "q83vEjRWeJA=";
        xml.m_policyUri = "http://example.com/polityka&wersja=1";
        creator().writeSignedProperties(&engine, signature(), 3);

        XPathReader xpath = reader();
        EXPECT_EQ(xpath.childNames(kSsp),
                  (std::vector<std::string>{"SigningTime", "SigningCertificate", "SignaturePolicyIdentifier"}));
        const std::string policy = std::string(kSsp) + "/xades:SignaturePolicyIdentifier/xades:SignaturePolicyId";
        EXPECT_EQ(xpath.childNames(policy),
                  (std::vector<std::string>{"SigPolicyId", "SigPolicyHash", "SigPolicyQualifiers"}));
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyId/xades:Identifier/@Qualifier"), "OIDAsURN");
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyId/xades:Identifier"), "urn:oid:1.2.616.1.113527.2.4.1.1");
        EXPECT_EQ(xpath.count(policy + "/xades:SigPolicyHash/ds:DigestMethod[@Algorithm]"), 1);
        EXPECT_EQ(xpath.text(policy + "/xades:SigPolicyHash/ds:DigestMethod/@Algorithm"), c.algorithm);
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        engine.userCertificate.reset();
        if (c.certificate) useCertificate(Certificates::get().bySerial("4097"));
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
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        TearDown();
        signatureDoc = {};
        SetUp();
        xml.m_commitmentTypeSet = true;
        xml.m_commitmentType = type;
        creator().writeSignedProperties(&engine, signature(), 3);
        creator().addSignedDataObjectProperties(&engine);

        XPathReader xpath = reader();
        const std::string sdop = std::string(kQp) + "/xades:SignedProperties/xades:SignedDataObjectProperties";
        if (type == 0) {
            EXPECT_EQ(xpath.count(sdop), 0);
            continue;
        }
        EXPECT_EQ(xpath.childNames(std::string(kQp) + "/xades:SignedProperties"),
                  (std::vector<std::string>{"SignedSignatureProperties", "SignedDataObjectProperties"}));
        EXPECT_EQ(xpath.childNames(sdop + "/xades:CommitmentTypeIndication"),
                  (std::vector<std::string>{"CommitmentTypeId", "AllSignedDataObjects"}));
        EXPECT_EQ(xpath.text(sdop + "/xades:CommitmentTypeIndication/xades:CommitmentTypeId/xades:Identifier"),
                  commitmentTypeUri(type));
        EXPECT_EQ(xpath.text(sdop + "/xades:CommitmentTypeIndication/xades:CommitmentTypeId/xades:Identifier"),
                  "http://uri.etsi.org/01903/v1.2.2#" +
                      std::string(std::strrchr(commitmentTypeUri(type), '#') + 1));
    }
}

TEST_F(XadesDataObjectProperties, CommitmentTypeOutsideTheTableIsAnAssertion) {
    useCertificate(Certificates::get().bySerial("4097"));
    xml.m_commitmentTypeSet = true;
    xml.m_commitmentType = 7;
    creator().writeSignedProperties(&engine, signature(), 3);
    try {
        creator().addSignedDataObjectProperties(&engine);
        ADD_FAILURE() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion 0 failed in src/xml/libxmlsignature/etsi:", 0), 0u)
            << e.what();
    }
}

TEST_F(XadesDataObjectProperties, FormatsOnlyForReferencesWithIdAndText) {
    useCertificate(Certificates::get().bySerial("4097"));
    OVxmlRefs refs(true);
    auto addRef = [&](const char *referenceId, const char *description, const char *mime, const char *encoding) {
        auto *ref = new XmlRef(nullptr, "plik.txt", false, nullptr);
        refs.AddTail(ref);
        ASSERT_EQ(creator().addReference(ref), 0);
        if (!referenceId) return;  // no record at all
        DataObjectFormatInfo *format = ref->getDataObjectFormat();
        format->referenceId = referenceId;
        if (description) format->hasDescription = true, format->description = description;
        if (mime) format->hasMimeType = true, format->mimeType = mime;
        if (encoding) format->hasEncoding = true, format->encoding = encoding;
    };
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
        TearDown();
        signatureDoc = {};
        SetUp();
        creator().m_refs.RemoveAll();
        refs.Clear();
        for (const auto &r : c.refs) addRef(r[0], r[1], r[2], r[3]);
        xml.m_commitmentTypeSet = c.commitment != 0;
        xml.m_commitmentType = c.commitment;
        creator().writeSignedProperties(&engine, signature(), 3);
        creator().addSignedDataObjectProperties(&engine);

        XPathReader xpath = reader();
        const std::string sdop = std::string(kQp) + "/xades:SignedProperties/xades:SignedDataObjectProperties";
        EXPECT_EQ(xpath.count(sdop), c.commitment || !c.formats.empty() ? 1 : 0);
        std::vector<std::string> expectedChildren;
        if (c.commitment) expectedChildren.push_back("CommitmentTypeIndication");
        for (std::size_t i = 0; i < c.formats.size(); ++i) expectedChildren.push_back("DataObjectFormat");
        EXPECT_EQ(xpath.childNames(sdop), expectedChildren);
        for (std::size_t i = 0; i < c.formats.size(); ++i) {
            const std::string format = sdop + "/xades:DataObjectFormat[" + std::to_string(i + 1) + "]";
            std::string seen = xpath.text(format + "/@ObjectReference") + ":";
            const std::vector<std::string> children = xpath.childNames(format);
            for (std::size_t k = 0; k < children.size(); ++k) seen += (k ? "," : "") + children[k];
            EXPECT_EQ(seen, c.formats[i]);
        }
        if (c.what == std::string("all three, no commitment")) {
            EXPECT_EQ(xpath.text(sdop + "/xades:DataObjectFormat[1]/xades:Description"), "Umowa & aneks");
            EXPECT_EQ(xpath.text(sdop + "/xades:DataObjectFormat[1]/xades:Encoding"), xuri::EncodingDer);
        }
    }
    creator().m_refs.RemoveAll();
}

using XadesUnsignedProperties = PropertiesFixture;

TEST_F(XadesUnsignedProperties, MadeOnceUnderTheSignedProperties) {
    useCertificate(Certificates::get().bySerial("4097"));
    creator().writeSignedProperties(&engine, signature(), 3);
    xmlNodePtr first = unsignedSignatureProperties(&xml, signature());
    xmlNodePtr second = unsignedSignatureProperties(&xml, signature());
    EXPECT_EQ(first, second);

    XPathReader xpath = reader();
    EXPECT_EQ(xpath.count("/ds:Signature/ds:Object"), 1);
    EXPECT_EQ(xpath.childNames(kQp), (std::vector<std::string>{"SignedProperties", "UnsignedProperties"}));
    EXPECT_EQ(xpath.count(std::string(kQp) + "/xades:UnsignedProperties/xades:UnsignedSignatureProperties"), 1);
    EXPECT_EQ(xpath.text("/ds:Signature/@Id"), "Sgn_test");
}

TEST_F(XadesUnsignedProperties, ASignatureWithoutIdGetsOneAndTheTarget) {
    xmlUnsetProp(signature(), BAD_CAST "Id");
    xmlNodePtr first = unsignedSignatureProperties(&xml, signature());
    EXPECT_EQ(unsignedSignatureProperties(&xml, signature()), first);

    XPathReader xpath = reader();
    const std::string id = xpath.text("/ds:Signature/@Id");
    EXPECT_EQ(id.rfind("Sgn_", 0), 0u) << id;
    EXPECT_EQ(xpath.count("/ds:Signature/ds:Object"), 1);
    EXPECT_EQ(xpath.text(std::string(kQp) + "/@Target"), "#" + id);
    EXPECT_EQ(xpath.count(std::string(kQp) + "/xades:UnsignedProperties/xades:UnsignedSignatureProperties"), 1);
    EXPECT_EQ(xmlNodePtr(first->parent->parent->parent->parent), signature());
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
    xmlNodePtr node = unsignedSignatureProperties(&xml, signature());
    ASSERT_NE(node, nullptr);

    XPathReader xpath = reader();
    EXPECT_EQ(xpath.count("/ds:Signature/ds:Object"), 1);
    EXPECT_EQ(xpath.count("//x111:QualifyingProperties/x111:UnsignedProperties/x111:UnsignedSignatureProperties"),
              1);
    EXPECT_EQ(xpath.count("//xades:*"), 0);
}

}  // namespace
}  // namespace orvalis::test
