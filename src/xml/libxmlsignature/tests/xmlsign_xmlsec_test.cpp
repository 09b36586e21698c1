// Signatures made by the creator, verified by xmlsec1: every form, key type,
// digest, reference transform, KeyInfo content and signature type, the data
// xmlsec1 digests compared with ours, and the structure of what is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {

using namespace orvalis::test;
namespace fs = std::filesystem;

// Canonical forms of this document differ visibly. Inclusive c14n keeps the unused xmlns:u while
// exclusive c14n drops it unless its prefix is listed, attributes z, a are reordered, and comments
// survive only in the with-comments variants. The Id value poz1 is the target of the "#poz1"
// references.
const std::string kData =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?obieg etap=\"1\"?>\n"
    "<faktura xmlns=\"urn:faktura\" xmlns:p=\"urn:pozycje\" xmlns:u=\"urn:unused\">\n"
    "  <!-- komentarz -->\n"
    "  <p:pozycja Id=\"poz1\" z=\"2\" a=\"1\">Łódź <?pi dane?>\n    <p:cena>10</p:cena><!-- w środku --></p:pozycja>\n"
    "  <uwagi xml:lang=\"pl\">zażółć</uwagi>\n"
    "</faktura>\n";
const char kBinaryBytes[] = "%PDF-1.4\n\x00\x01\xfe\xff binarne dane\n";
// The bytes contain a NUL, so the length is given explicitly; building from the pointer alone
// would stop after the first line. The 1 subtracted is the literal's own terminator.
const std::string kBinary(kBinaryBytes, sizeof kBinaryBytes - 1);

// EnvelopedAndElement: the whole document and one of its elements, two references.
enum class Form { Enveloped, ElementById, EnvelopedAndElement, ObjectBase64, ObjectXml, Detached };

struct Transform {
    int number;
    std::string parameter;
};

// One row of the table. The key is a pointer to a member function, so building the static table
// runs no openssl; the key is generated when a case first calls it.
struct Case {
    const char *name;
    const XmlSigningKey &(XmlSigners::*key)();
    int hashId;
    Form form;
    std::vector<Transform> transforms;
    // A bit set, as the case names show: 1 key value, 2 issuer and serial, 4 certificate, 8
    // WS-Security identifier. So 6 is 4 plus 2, and 0 asks for no content.
    int keyInfoFlags = 4;
    // Decides the extra reference after the data: 0 adds none, 1 adds SignedProperties, 2 adds
    // KeyInfo.
    int signatureType = 1;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The first condition keeps the signature out of its own digest, which could otherwise never match
// once written. The second matches uwagi by local name because the element sits in a default
// namespace, and ancestor-or-self drops its text as well.
const char kXPathWithoutUwagi[] = "not(ancestor-or-self::ds:Signature) and not(ancestor-or-self::*[local-name()='uwagi'])";

const std::vector<Case> kCases = {
    {"RSA SHA-256 enveloped", &XmlSigners::rsa, 3, Form::Enveloped, {}},
    {"RSA SHA-1 enveloped, enveloped XPath", &XmlSigners::rsa, 1, Form::Enveloped, {{11, ""}}},
    {"RSA SHA-384 enveloping Base64", &XmlSigners::rsa, 4, Form::ObjectBase64, {}},
    {"RSA SHA-512 enveloping XML", &XmlSigners::rsa, 5, Form::ObjectXml, {}},
    {"RSA SHA-256 detached", &XmlSigners::rsa, 3, Form::Detached, {}},
    {"ECDSA P-256 enveloped", &XmlSigners::ec256, 3, Form::Enveloped, {}},
    {"ECDSA P-384 enveloping XML", &XmlSigners::ec384, 4, Form::ObjectXml, {}},
    {"DSA enveloped", &XmlSigners::dsa, 1, Form::Enveloped, {}},
    {"DSA SHA-256 enveloped", &XmlSigners::dsa, 3, Form::Enveloped, {}},
    {"two data references", &XmlSigners::rsa, 3, Form::EnvelopedAndElement, {}},
    {"c14n on an element", &XmlSigners::rsa, 3, Form::ElementById, {{1, ""}}},
    {"c14n with comments on an element", &XmlSigners::rsa, 3, Form::ElementById, {{2, ""}}},
    {"c14n with comments on an XML object", &XmlSigners::rsa, 3, Form::ObjectXml, {{2, ""}}},
    {"XPath on the document", &XmlSigners::rsa, 3, Form::Enveloped, {{4, kXPathWithoutUwagi}}},
    {"XPath then c14n", &XmlSigners::rsa, 3, Form::Enveloped, {{4, kXPathWithoutUwagi}, {1, ""}}},
    {"exclusive c14n with prefixes on an XML object", &XmlSigners::rsa, 3, Form::ObjectXml, {{8, "p  u"}}},
    {"exclusive c14n with comments on an element", &XmlSigners::rsa, 3, Form::ElementById, {{9, "u"}}},
    {"exclusive c14n after the enveloped XPath", &XmlSigners::rsa, 3, Form::Enveloped, {{11, ""}, {8, ""}}},
    {"detached with c14n", &XmlSigners::rsa, 3, Form::Detached, {{1, ""}}},
    {"KeyInfo without content", &XmlSigners::rsa, 3, Form::Enveloped, {}, 0},
    {"KeyInfo key value", &XmlSigners::rsa, 3, Form::Enveloped, {}, 1},
    {"KeyInfo issuer and serial", &XmlSigners::rsa, 3, Form::Enveloped, {}, 2},
    {"KeyInfo certificate, issuer and serial", &XmlSigners::rsa, 3, Form::Enveloped, {}, 6},
    {"KeyInfo WS-Security identifier", &XmlSigners::rsa, 3, Form::Enveloped, {}, 8},
    {"signed KeyInfo", &XmlSigners::rsa, 3, Form::Enveloped, {}, 4, 2},
    {"plain XML signature", &XmlSigners::rsa, 3, Form::ObjectBase64, {}, 4, 0},
};

// The data file of detached cases: a name with a blank and a letter outside ASCII.
const char kDetachedName[] = "dane faktury ż.xml";

// An empty text means signing stopped early; the test asserts on it before using the file.
struct Signed {
    fs::path folder;
    fs::path file;
    std::string text;
};

class XmlsecInterop : public ::testing::TestWithParam<Case> {
protected:
    // Signs by the case; the signature goes to sig.xml in a folder of its own.
    Signed sign(const Case &c) {
        XmlSigner signer((XmlSigners::get().*c.key)());
        signer.useHash(c.hashId);
        XmlContext xml;
        xml.ctx->m_signatureType = c.signatureType;
        xml.ctx->m_keyInfoFlags = c.keyInfoFlags;
        Signed out;
        // Every call gets its own numbered folder, so a detached data file and its sig.xml never
        // mix with those of another call.
        out.folder = folder_.file(std::to_string(counter_++));
        fs::create_directories(out.folder);
        out.file = out.folder / "sig.xml";

        XmlRef *ref = nullptr;
        switch (c.form) {
        case Form::Enveloped:
        case Form::ElementById:
        case Form::EnvelopedAndElement: {
            OVxmlDoc *doc = xml.load(kData, "faktura.xml", XDOC_XML);
            EXPECT_EQ(doc->ensureParsed(signer.engine.get()), 0);
            // Root and parent are both the document's root element, so the signature is written as
            // its direct child. The tree must have been parsed before these are read.
            xml.ctx->m_rootNode = doc->parsed.root;
            xml.ctx->m_parentNode = doc->parsed.root;
            EXPECT_EQ(ovXmlAddDocRef(doc, c.form == Form::ElementById ? "#poz1" : "", &ref), 0);
            // The second reference has its own variable, so the transforms added below go to the
            // whole-document reference only.
            XmlRef *element = nullptr;
            if (c.form == Form::EnvelopedAndElement) {
                EXPECT_EQ(ovXmlAddDocRef(doc, "#poz1", &element), 0);
            }
            break;
        }
        case Form::ObjectBase64:
            EXPECT_EQ(ovXmlAddObjectRef(xml.load(kBinary, "dane.pdf", XDOC_BINARY), nullptr, &ref), 0);
            break;
        case Form::ObjectXml:
            EXPECT_EQ(ovXmlAddObjectRef(xml.load(kData, "faktura.xml", XDOC_XML), nullptr, &ref), 0);
            break;
        case Form::Detached: {
            // The data file lies beside sig.xml because the written URI is relative to that
            // folder.
            const fs::path data = out.folder / kDetachedName;
            writeFile(data, kData);
            OVxmlDoc *doc = nullptr;
            // Without transforms the file is referenced as raw bytes; a c14n transform needs it
            // loaded as XML.
            EXPECT_EQ(ovXmlAddDocFile(xml.ctx, data.c_str(), c.transforms.empty() ? XDOC_BINARY : XDOC_XML, &doc), 0);
            EXPECT_EQ(ovXmlAddRef(doc, data.c_str(), &ref), 0);
            break;
        }
        }
        if (!ref) return out;
        // Transforms are applied in the order they are added, and they must be in place before the
        // signature is created, since the digests depend on them. An empty parameter is passed as
        // null.
        for (const Transform &t : c.transforms)
            EXPECT_EQ(ovXmlRefAddTransform(ref, t.number, t.parameter.empty() ? nullptr : t.parameter.data(),
                                           static_cast<int>(t.parameter.size())),
                      0);
        EXPECT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
        // The object and detached forms never set m_rootNode here, so for them it has to come out
        // of createSignature.
        if (!xml.ctx->m_rootNode) return out;
        out.text = documentText(xml.ctx->m_rootNode);
        writeFile(out.file, out.text);
        return out;
    }

    TempDir folder_;
    int counter_ = 0;
};

// `xmlsec1 --verify` of `signed`, run in its folder; the stored references
// are printed for the digest comparison.
CommandResult xmlsecVerify(const Signed &s, const Case &c) {
    const XmlSigners &signers = XmlSigners::get();
    // The working directory is changed to the signature's folder so that the relative URI of a
    // detached case resolves.
    std::vector<std::string> argv{"env", "-C", s.folder.string(), "xmlsec1", "--verify", "--store-references",
                                  "--print-debug", "--trusted-pem", signers.ca.certPem.string()};
    // Without flag 4 the signature carries no certificate to take the key from, so it is handed
    // over here: flags 8 add it, flags 6 do not. Signed KeyInfo cases get it too.
    if (!(c.keyInfoFlags & 4) || c.signatureType == 2) {
        argv.push_back("--pubkey-cert-pem");
        argv.push_back((XmlSigners::get().*c.key)().cert.certPem.string());
    }
    // No DTD declares these Id attributes as IDs, so xmlsec1 must be told which elements carry
    // them or the "#..." references would not resolve. Each entry is the namespace, a colon and
    // the element name: urn:pozycje and pozycja.
    for (const char *id : {"http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                           "http://www.w3.org/2000/09/xmldsig#:Object", "http://www.w3.org/2000/09/xmldsig#:KeyInfo",
                           "urn:pozycje:pozycja"}) {
        argv.push_back("--id-attr:Id");
        argv.push_back(id);
    }
    argv.push_back(s.file.string());
    return runCommand(argv);
}


// Hashes with openssl, independently of the tested code. The -A option keeps the Base64 on one
// line, so it compares directly with DigestValue. Any id other than 1, 4 or 5 is hashed with
// SHA-256.
std::string base64Digest(const std::string &bytes, int hashId) {
    const char *name = hashId == 1 ? "-sha1" : hashId == 4 ? "-sha384" : hashId == 5 ? "-sha512" : "-sha256";
    return runChecked({"/bin/sh", "-c", std::string("openssl dgst ") + name + " -binary | openssl base64 -A"}, bytes);
}

// Signs a case, lets xmlsec1 verify it, then parses the same text again to compare digests and
// check the structure.
TEST_P(XmlsecInterop, XmlsecVerifiesWhatWeSign) {
    const Case &c = GetParam();
    const Signed s = sign(c);
    ASSERT_FALSE(s.text.empty());
    const CommandResult verified = xmlsecVerify(s, c);
    EXPECT_EQ(verified.exitCode, 0) << verified.err << "\n" << s.text;

    // What xmlsec1 digested is what we digested, reference by reference.
    xmlDocPtr doc = xmlReadMemory(s.text.data(), static_cast<int>(s.text.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    XPathQuery q(doc);
    const int references = q.count("//ds:Signature/ds:SignedInfo/ds:Reference");
    const std::vector<std::string> stored = xmltest::xmlsecStoredReferences(verified.out + verified.err);
    // Fatal on a mismatch, because the loop below indexes the stored data by reference number.
    // XPath positions start at 1, so stored[0] belongs to Reference[1].
    ASSERT_EQ(static_cast<int>(stored.size()), references) << verified.err;
    for (int i = 0; i < references; ++i)
        EXPECT_EQ(base64Digest(stored[i], c.hashId),
                  q.text("//ds:Signature/ds:SignedInfo/ds:Reference[" + std::to_string(i + 1) + "]/ds:DigestValue"))
            << "reference " << i + 1;

    // The data references in their order, then the SignedProperties or KeyInfo reference.
    const std::string R = "//ds:Signature/ds:SignedInfo/ds:Reference";
    const int data = c.form == Form::EnvelopedAndElement ? 2 : 1;
    // For example, the two-reference case with signature type 1 has 2 + 1 = 3 references.
    EXPECT_EQ(references, c.signatureType == 0 ? data : data + 1);
    EXPECT_EQ(q.count(R + "[position() <= " + std::to_string(data) + "]/@Type"), 0);
    if (data == 2) {
        EXPECT_EQ(q.text(R + "[2]/@URI"), "#poz1");
    }
    // The position just past the data references; with signature type 0 nothing is there and the
    // path goes unused.
    const std::string last = R + "[" + std::to_string(data + 1) + "]";
    if (c.signatureType == 1) {
        EXPECT_EQ(q.text(last + "/@Type"), xuri::TypeSignedProperties);
        EXPECT_EQ(q.text(last + "/@URI"), "#" + q.text("//xades:SignedProperties/@Id"));
    } else if (c.signatureType == 2) {
        EXPECT_EQ(q.count(last + "/@Type"), 0);
        EXPECT_EQ(q.text(last + "/@URI"), "#" + q.text("//ds:Signature/ds:KeyInfo/@Id"));
        EXPECT_EQ(q.text("starts-with(//ds:Signature/ds:KeyInfo/@Id, 'Key_')"), "true");
    }
    // A reference with no Id is counted too, since a missing attribute reads as an empty string.
    EXPECT_EQ(q.count(R + "[not(starts-with(@Id, 'Ref_'))]"), 0);
    // Counts references whose Id recurs in any later sibling, so 0 means all are distinct.
    EXPECT_EQ(q.text("count(" + R + "[@Id = following-sibling::ds:Reference/@Id])"), "0");
    // The case asked for no transform, so the single enveloped-signature one was added by the
    // creator itself.
    if (c.form == Form::Enveloped && c.transforms.empty()) {
        EXPECT_EQ(q.text(R + "[1]/@URI"), "");
        EXPECT_EQ(q.count(R + "[1]/ds:Transforms/ds:Transform"), 1);
        EXPECT_EQ(q.text(R + "[1]/ds:Transforms/ds:Transform/@Algorithm"), xuri::EnvelopedSignature);
        EXPECT_EQ(q.count("/*/ds:Signature"), 1);
    }
    if (c.form == Form::Detached) {
        // The full path was given, yet only the file name is written, percent-encoded as UTF-8:
        // the blank becomes %20 and ż becomes %C5%BC.
        EXPECT_EQ(q.text(R + "[1]/@URI"), "dane%20faktury%20%C5%BC.xml");
        EXPECT_EQ(q.count(R + "[1]/ds:Transforms"), c.transforms.empty() ? 0 : 1);
    }
    EXPECT_EQ(q.text("starts-with(//ds:Signature/@Id, 'Sgn_')"), "true");
    xmlFreeDoc(doc);
}

INSTANTIATE_TEST_SUITE_P(Table, XmlsecInterop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "DSA SHA-256 enveloped" becomes DSA_SHA_256_enveloped. Case names
                             // must stay distinct after this replacement.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
