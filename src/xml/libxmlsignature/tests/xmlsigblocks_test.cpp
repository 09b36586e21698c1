// The ds:KeyInfo and the signed ds:SignedInfo of a new signature, against
// openssl: key values, certificate, issuer and serial; SignatureMethod URIs
// with signatures openssl verifies over the canonical SignedInfo; the
// key-manager results and the Tirva device.

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsigblocks.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

#ifdef TRVSIM_LIBRARY
#include "src/engine/tests/tirva_simulator.h"
#endif

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// One key in the forms the tests need: a file for the openssl tool, a certificate object and the
// private key bytes for the engine.
struct Key {
    fs::path pem;
    OpensslCert cert;
    std::shared_ptr<SignedCertificate> certificate;
    Bytes privateDer;
    // The key family, rsa, ec or dsa. It selects the openssl command that exports the private key
    // and, in holdKey, the key manager member that receives it.
    std::string tool;
};

// Keys and certificates made once for the whole program.
struct Keys {
    Keys() {
        rsa = make("rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa");
        p256 = make("p256", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec");
        p384 = make("p384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, "ec");
        // Exported with the rsa tool, so holdKey loads it into the same member as an ordinary RSA
        // key.
        pss = make("pss", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa");
        // DSA needs its domain parameters generated before the key, so it cannot go through make
        // and calls finish directly. The order q is set to 256 bits, which makes r and s 32 bytes
        // each; the signature table relies on that.
        const fs::path params = dir.file("dsa.params");
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", params.string()});
        dsa.pem = dir.file("dsa.pem");
        runChecked({"openssl", "genpkey", "-paramfile", params.string(), "-out", dsa.pem.string()});
        finish(dsa, "dsa", "dsa");
    }
    Key make(const std::string &name, const std::vector<std::string> &algorithm, const std::string &tool) {
        Key key;
        key.pem = opensslGenKey(dir.path(), name, algorithm);
        finish(key, name, tool);
        return key;
    }
    // Expects key.pem to be set already: the certificate and the exported private key are both
    // made from that file.
    void finish(Key &key, const std::string &name, const std::string &tool) {
        key.cert = opensslSelfSigned(dir.path(), name + "-cert", key.pem, {});
        key.certificate = engineCertificate(key.cert.der);
        key.privateDer = opensslPrivateKeyDer(key.pem, tool, dir.file(name + ".der"));
        key.tool = tool;
    }
    // Declared ahead of the keys, so it exists before the constructor fills them and is destroyed
    // after them. The tests keep reading the files in it, and opensslVerifiesValue writes there.
    TempDir dir;
    Key rsa, p256, p384, pss, dsa;
};

Keys &keys() {
    // Made on the first call and kept until the program ends, because generating keys, and DSA
    // parameters above all, is slow. The tests share these objects and must not change them.
    static Keys made;
    return made;
}

// The engine on a key-file profile signing with `key`.
void holdKey(ORVctx &engine, const Key &key) {
    KeyManager &km = engine.keyManager;
    km.sgnCert = key.certificate;
    km.encCert = key.certificate;
    const auto *der = key.privateDer.data();
    const int size = static_cast<int>(key.privateDer.size());
    if (key.tool == "ec") {
        // The EC key is held through a shared pointer and has to be created before it can be read
        // into; the RSA and DSA keys are direct members.
        km.ecSignKey = std::make_shared<ECPrivateKey>();
        // readFrom has to return a positive number. A failed ASSERT leaves just this helper and
        // not the calling test, which goes on and fails later for lack of a key.
        ASSERT_GT(km.ecSignKey->readFrom(der, size, 0), 0);
    } else if (key.tool == "dsa") {
        ASSERT_GT(km.dsaSignKey.readFrom(der, size, 0), 0);
    } else {
        ASSERT_GT(km.rsaSignKey.readFrom(der, size, 0), 0);
    }
}

// A new signature template, optionally inside an element declaring xmlns:foo.
struct SignatureDoc {
    // The wrapped form puts a namespace declaration on an ancestor of the signature. Inclusive and
    // exclusive canonicalisation treat such a declaration differently.
    explicit SignatureDoc(bool wrapped = false)
        : doc(xmltest::parse(wrapped ? std::string("<root xmlns:foo=\"urn:foo\">") + xtpl::Signature + "</root>"
                                     : std::string(xtpl::Signature))),
          signature(xmltest::element(doc, "Signature")) {}
    // Must stay declared before signature: members are initialised in this order, and the node
    // pointer is looked up in doc. The pointer is valid as long as doc lives.
    xmltest::Doc doc;
    xmlNodePtr signature;
};

// The string values of `expression` over the document (ds, wsse, ec bound).
std::vector<std::string> xpath(const xmltest::Doc &doc, const std::string &expression) {
    std::vector<std::string> out;
    xmlXPathContextPtr context = xmlXPathNewContext(doc.get());
    // libxml2 looks prefixes up among those registered with the context, not in the document, so
    // each prefix used in a test expression has to be bound here.
    xmlXPathRegisterNs(context, BAD_CAST "ds", BAD_CAST xns::Ds);
    xmlXPathRegisterNs(context, BAD_CAST "wsse", BAD_CAST xns::Wsse);
    xmlXPathRegisterNs(context, BAD_CAST "ec", BAD_CAST xns::Ec);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    // An expression that fails to evaluate, or that yields a number or string, gives an empty
    // vector just like one without matches.
    if (result && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar *text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            out.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
            xmlFree(text);
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return out;
}

// For values that must occur exactly once. Another count is recorded as a failure but does not
// stop the test: it goes on with the first value, or with an empty string if there is none.
std::string one(const xmltest::Doc &doc, const std::string &expression) {
    const std::vector<std::string> values = xpath(doc, expression);
    EXPECT_EQ(values.size(), 1u) << expression;
    return values.empty() ? std::string() : values.front();
}

Bytes base64Decode(const std::string &text) {
    // The value is passed as one long line. Without -A openssl expects Base64 broken into short
    // lines.
    const std::string out = runChecked({"openssl", "base64", "-d", "-A"}, text);
    return Bytes(out.begin(), out.end());
}

std::string upper(std::string text) {
    // The character goes through unsigned char because toupper is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The hexadecimal value openssl prints under `label` ("P:") in `text`,
// leading zero octets dropped.
std::string opensslTextValue(const std::string &text, const std::string &label) {
    // The line feed in front ties the label to the start of a line, so that P: is not found in the
    // middle of another one.
    const std::string::size_type at = text.find("\n" + label);
    EXPECT_NE(at, std::string::npos) << label;
    std::string hex;
    std::string::size_type pos = text.find('\n', at + 1);
    // The value fills the indented lines below its label, and the first line that does not begin
    // with a space ends it. Colons and blanks are dropped: a line with 00:ab:cd gives 00abcd, and
    // ABCD after the zero octet is removed.
    while (pos != std::string::npos && pos + 1 < text.size() && text[pos + 1] == ' ') {
        const std::string::size_type end = text.find('\n', pos + 1);
        for (char c : text.substr(pos + 1, end - pos - 1))
            if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
        pos = end;
    }
    while (hex.size() > 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
    return upper(hex);
}

std::string stripZeros(const Bytes &value) {
    // Same form as opensslTextValue returns, upper case and without leading zero octets, so the
    // two can be compared as text. A value of zero keeps its last 00.
    std::string hex = upper(toHex(value));
    while (hex.size() > 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
    return hex;
}

// DER SEQUENCE { INTEGER r, INTEGER s } of r||s (short lengths suffice here).
Bytes rawToDer(const Bytes &raw) {
    const auto integer = [](Bytes value) {
        while (value.size() > 1 && value[0] == 0) value.erase(value.begin());
        // A DER INTEGER is signed, so a value whose top bit is set needs a zero octet in front or
        // it would read as negative. The half 00 8F is first cut to 8F and then becomes 02 02 00
        // 8F.
        if (value[0] & 0x80) value.insert(value.begin(), 0);
        Bytes out{0x02, static_cast<std::uint8_t>(value.size())};
        out.insert(out.end(), value.begin(), value.end());
        return out;
    };
    // r and s have equal width, so the middle separates them: 64 bytes split into 32 and 32.
    const std::size_t half = raw.size() / 2;
    Bytes body = integer(Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(half)));
    const Bytes s = integer(Bytes(raw.begin() + static_cast<std::ptrdiff_t>(half), raw.end()));
    body.insert(body.end(), s.begin(), s.end());
    Bytes out{0x30};
    // Above 127 the length takes a second octet, announced by 0x81. The widest signature in these
    // tests has 96 raw bytes, which gives at most 2 * (2 + 49) = 102, so it still fits the single
    // octet.
    if (body.size() > 127) out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Maps the engine's hash identifiers to openssl options. The default stands for 5; the identifiers
// 2 and 7 occur only in rows that fail before anything is verified.
const char *opensslDigest(int hashId) {
    switch (hashId) {
        case 1: return "-sha1";
        case 3: return "-sha256";
        case 4: return "-sha384";
        default: return "-sha512";
    }
}

class XmlSigBlocks : public ::testing::Test {
protected:
    // Runs before each test and prepares the engine for key files, without a key. A test loads one
    // with holdKey, or leaves it out to provoke a failure.
    void SetUp() override { bindKeyFileContext(engine); }
    // The creator belongs to ctx and lives for the whole test, so fields such as m_signedInfoC14n
    // and m_c14nMethod carry over from one table row to the next.
    XmlSigCreator &creator() { return *ctx.m_creator; }
    ORVctx engine;
    OVxmlCtx ctx;
};

TEST_F(XmlSigBlocks, KeyInfoByFlags) {
    holdKey(engine, keys().rsa);
    const std::string certificate = upper(toHex(keys().rsa.cert.der));
    const std::string issuer = runChecked({"openssl", "x509", "-in", keys().rsa.cert.certPem.string(), "-noout",
                                           "-issuer", "-nameopt", "RFC2253"});
    // openssl prints the serial as serial= and hexadecimal digits, while the XML holds it in
    // decimal. Python converts it because its integers have no size limit: serial=0A would become
    // 10.
    const std::string serialHex = runChecked(
        {"openssl", "x509", "-in", keys().rsa.cert.certPem.string(), "-noout", "-serial"});
    std::string serial = runChecked({"/usr/bin/python3", "-c",
                                     "import sys; print(int(sys.argv[1].strip().split('=')[1], 16), end='')",
                                     serialHex});

    struct Row {
        // The flags are bits: 1 for the key value, 2 for issuer and serial, 4 for the certificate,
        // 8 for the security token reference. Bits 2 and 4 share one X509Data element, so 6 gives
        // a single child and 15 gives three, not four.
        int flags;
        std::vector<std::string> children;  // local names under ds:KeyInfo
    } rows[] = {
        {1, {"KeyValue"}},
        {2, {"X509Data"}},
        {4, {"X509Data"}},
        {6, {"X509Data"}},
        {8, {"SecurityTokenReference"}},
        {15, {"KeyValue", "SecurityTokenReference", "X509Data"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.flags);
        SignatureDoc sig;
        creator().buildKeyInfo(&engine, sig.signature, row.flags);
        std::vector<std::string> names;
        for (xmlNodePtr child = xmlFirstElementChild(xmltest::element(sig.doc, "KeyInfo")); child;
             child = xmlNextElementSibling(child))
            names.emplace_back(reinterpret_cast<const char *>(child->name));
        EXPECT_EQ(names, row.children);
        const std::string id = one(sig.doc, "/ds:Signature/ds:KeyInfo/@Id");
        EXPECT_EQ(id.rfind("Key_", 0), 0u);
        // The creator must remember the same Id that it wrote into the document.
        EXPECT_EQ(id, creator().m_keyInfoId);

        const std::vector<std::string> certs = xpath(sig.doc, "//ds:X509Data/ds:X509Certificate");
        const std::vector<std::string> serials = xpath(sig.doc, "//ds:X509Data/ds:X509IssuerSerial");
        EXPECT_EQ(certs.size(), (row.flags & 4) ? 1u : 0u);
        EXPECT_EQ(serials.size(), (row.flags & 2) ? 1u : 0u);
        if (row.flags & 4) {
            EXPECT_EQ(upper(toHex(base64Decode(certs[0]))), certificate);
        }
        if ((row.flags & 6) == 6) {
            // The first child of X509Data is taken by position and then tested for its name, so
            // the expression matches nothing if the serial comes first.
            EXPECT_EQ(xpath(sig.doc, "//ds:X509Data/*[1][self::ds:X509Certificate]").size(), 1u)
                << "the certificate comes before the issuer and serial";
        }
        if (row.flags & 2) {
            // openssl's label and line feed are added to the XML value instead of being cut from
            // the output, so the whole line is compared.
            EXPECT_EQ("issuer=" + one(sig.doc, "//ds:X509IssuerSerial/ds:X509IssuerName") + "\n", issuer);
            EXPECT_EQ(one(sig.doc, "//ds:X509IssuerSerial/ds:X509SerialNumber"), serial);
        }
        if (row.flags & 8) {
            EXPECT_EQ(upper(toHex(base64Decode(one(sig.doc, "//wsse:SecurityTokenReference/wsse:KeyIdentifier")))),
                      certificate);
            EXPECT_EQ(one(sig.doc, "//wsse:KeyIdentifier/@EncodingType"),
                      "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary");
            EXPECT_EQ(one(sig.doc, "//wsse:KeyIdentifier/@ValueType"),
                      "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3");
        }
        if (row.flags & 1) {
            const std::string modulus = runChecked(
                {"openssl", "x509", "-in", keys().rsa.cert.certPem.string(), "-noout", "-modulus"});
            const Bytes decoded = base64Decode(one(sig.doc, "//ds:KeyValue/ds:RSAKeyValue/ds:Modulus"));
            // In DER the top bit of a 2048-bit modulus calls for a leading zero octet. The XML
            // value is a plain unsigned number and must not carry it.
            EXPECT_NE(decoded.front(), 0) << "the leading zero octet is dropped";
            EXPECT_EQ("Modulus=" + upper(toHex(decoded)) + "\n", modulus);
            // The exponent 65537 is the three bytes 01 00 01, which is AQAB in Base64.
            EXPECT_EQ(one(sig.doc, "//ds:RSAKeyValue/ds:Exponent"), "AQAB");
        }
    }
}

TEST_F(XmlSigBlocks, KeyInfoFlagsZeroRemoveTheElement) {
    holdKey(engine, keys().rsa);
    SignatureDoc sig;
    creator().buildKeyInfo(&engine, sig.signature, 0);
    EXPECT_TRUE(xpath(sig.doc, "//ds:KeyInfo").empty());
    // The rest of the template has to survive the removal: two children remain under ds:Signature.
    EXPECT_EQ(xpath(sig.doc, "/ds:Signature/*").size(), 2u);
}

TEST_F(XmlSigBlocks, DsaKeyValueInOrderPQGY) {
    holdKey(engine, keys().dsa);
    SignatureDoc sig;
    creator().buildKeyInfo(&engine, sig.signature, 1);
    const std::string text = runChecked({"openssl", "dsa", "-in", keys().dsa.pem.string(), "-noout", "-text"});
    std::vector<std::string> names;
    // Walks the children in document order, because the sequence of the four elements matters and
    // not just their presence.
    for (xmlNodePtr child = xmlFirstElementChild(xmltest::element(sig.doc, "DSAKeyValue")); child;
         child = xmlNextElementSibling(child))
        names.emplace_back(reinterpret_cast<const char *>(child->name));
    EXPECT_EQ(names, (std::vector<std::string>{"P", "Q", "G", "Y"}));
    const struct {
        const char *element;
        const char *label;
    } values[] = {{"P", "P:"}, {"Q", "Q:"}, {"G", "G:"}, {"Y", "pub:"}};
    for (const auto &value : values) {
        const Bytes decoded = base64Decode(one(sig.doc, std::string("//ds:DSAKeyValue/ds:") + value.element));
        // The leading octet is checked on its own because the comparison after it strips zeros
        // from both sides and would not notice one.
        EXPECT_NE(decoded.front(), 0) << value.element;
        EXPECT_EQ(stripZeros(decoded), opensslTextValue(text, value.label)) << value.element;
    }
}

TEST_F(XmlSigBlocks, EcKeyValueIsNotWritten) {
    holdKey(engine, keys().p256);
    SignatureDoc sig;
    // The certificate's key is on P-256. Asking for its key value must end in an error instead of
    // a KeyInfo that lacks it.
    try {
        creator().buildKeyInfo(&engine, sig.signature, 1);
        FAIL() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_NOT_IMPL);
    }
}

// Signs the template with `key` and `hashId`; the value as Base64.
struct Signed {
    std::string method;
    // The raw signature bytes, already decoded from the Base64 text of the element.
    Bytes value;
};

Signed signTemplate(ORVctx &engine, OVxmlCtx &ctx, SignatureDoc &sig, int hashId) {
    // The engine must hold a key already. The results are read back from the document, so the
    // tests see what was written and not what the creator keeps internally.
    ctx.m_creator->signSignedInfo(&engine, sig.signature, hashId);
    Signed out;
    out.method = one(sig.doc, "//ds:SignedInfo/ds:SignatureMethod/@Algorithm");
    out.value = base64Decode(one(sig.doc, "//ds:SignatureValue"));
    return out;
}

// openssl's verdict over `data` with the certificate's key.
bool opensslVerifiesValue(const Key &key, int hashId, const std::string &data, const Bytes &signature) {
    // The three files have fixed names and are overwritten by each call.
    const fs::path dir = keys().dir.path();
    const fs::path pub = dir / "verify.pub";
    runChecked({"openssl", "x509", "-in", key.cert.certPem.string(), "-noout", "-pubkey", "-out", pub.string()});
    writeFile(dir / "verify.data", Bytes(data.begin(), data.end()));
    writeFile(dir / "verify.sig", signature);
    // runCommand and not runChecked, because a signature that does not verify is an answer to
    // return and not a broken test step.
    return runCommand({"openssl", "dgst", opensslDigest(hashId), "-verify", pub.string(), "-signature",
                       (dir / "verify.sig").string(), (dir / "verify.data").string()})
        .ok();
}

TEST_F(XmlSigBlocks, SignatureMethodsAndValuesOpensslVerifies) {
    struct Row {
        Key *key;
        int hashId;
        const char *method;
        // Twice the width of the group order: 2 * 32 = 64 for P-256 and for the DSA key with its
        // 256-bit q, 2 * 48 = 96 for P-384, whatever the digest.
        std::size_t rawLength;  // r||s; 0 for RSA
    } rows[] = {
        {&keys().rsa, 1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", 0},
        {&keys().rsa, 3, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", 0},
        {&keys().rsa, 4, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384", 0},
        {&keys().rsa, 5, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", 0},
        {&keys().p256, 1, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1", 64},
        {&keys().p256, 3, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256", 64},
        // The halves are as wide as the curve's order, not as the digest.
        {&keys().p256, 5, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512", 64},
        {&keys().p384, 3, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256", 96},
        {&keys().p384, 4, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384", 96},
        {&keys().dsa, 1, "http://www.w3.org/2000/09/xmldsig#dsa-sha1", 64},
        {&keys().dsa, 3, "http://www.w3.org/2009/xmldsig11#dsa-sha256", 64},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.key->pem.filename().string());
        // A fresh engine for each row keeps the key of an earlier row out of the key manager.
        ORVctx rowEngine;
        bindKeyFileContext(rowEngine);
        holdKey(rowEngine, *row.key);
        SignatureDoc sig;
        const Signed made = signTemplate(rowEngine, ctx, sig, row.hashId);
        EXPECT_EQ(made.method, row.method);
        EXPECT_EQ(one(sig.doc, "//ds:SignatureValue/@Id").rfind("SgnVal_", 0), 0u);
        // Bound to the creator's own member, so it has to be used before the next row signs and
        // replaces it.
        const std::string &c14n = creator().m_signedInfoC14n;
        // The Ids are set before the canonical form is taken.
        EXPECT_EQ(c14n.rfind("<ds:SignedInfo xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"" +
                                 one(sig.doc, "//ds:SignedInfo/@Id") + "\">",
                             0),
                  0u)
            << c14n;
        if (row.rawLength == 0) {
            EXPECT_TRUE(opensslVerifiesValue(*row.key, row.hashId, c14n, made.value));
        } else {
            // The exact width matters: a half that begins with zero octets must keep them, or the
            // middle would no longer separate r from s.
            EXPECT_EQ(made.value.size(), row.rawLength);
            // XML carries r and s side by side, while openssl expects the DER sequence, so the
            // value is converted first. RSA signatures need no conversion.
            EXPECT_TRUE(opensslVerifiesValue(*row.key, row.hashId, c14n, rawToDer(made.value)));
        }
    }
}

TEST_F(XmlSigBlocks, CanonicalizationMethodsAndInclusivePrefixes) {
    holdKey(engine, keys().rsa);
    struct Row {
        int method;
        std::vector<std::string> prefixes;
        const char *uri;
        // The declaration of foo stands on the parent and nothing in the signature uses it.
        // Inclusive canonicalisation copies it into SignedInfo all the same; the exclusive form
        // leaves it out unless the prefix is listed, as in the last row.
        bool fooDeclared;  // the out-of-scope xmlns:foo in the canonical form
    } rows[] = {
        {1, {}, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315", true},
        {2, {}, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments", true},
        {8, {}, "http://www.w3.org/2001/10/xml-exc-c14n#", false},
        {9, {"foo", "ds"}, "http://www.w3.org/2001/10/xml-exc-c14n#WithComments", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.method);
        // Both settings stay in the creator between rows, so each row has to set both, including
        // the empty prefix list.
        creator().m_c14nMethod = row.method;
        creator().m_inclusivePrefixes = row.prefixes;
        SignatureDoc sig(true);
        const Signed made = signTemplate(engine, ctx, sig, 3);
        EXPECT_EQ(one(sig.doc, "//ds:CanonicalizationMethod/@Algorithm"), row.uri);
        const std::vector<std::string> lists = xpath(sig.doc, "//ds:CanonicalizationMethod/ec:InclusiveNamespaces/@PrefixList");
        if (row.prefixes.empty()) {
            EXPECT_TRUE(lists.empty());
        } else {
            ASSERT_EQ(lists.size(), 1u);
            // The prefixes are joined with one blank, in the order in which they were given.
            EXPECT_EQ(lists[0], "foo ds");
        }
        const std::string &c14n = creator().m_signedInfoC14n;
        EXPECT_EQ(c14n.find("xmlns:foo=\"urn:foo\"") != std::string::npos, row.fooDeclared) << c14n;
        // Checks that the signature covers the form chosen in this row: the verified text is the
        // canonical form just inspected for foo.
        EXPECT_TRUE(opensslVerifiesValue(keys().rsa, 3, c14n, made.value));
    }
}

TEST_F(XmlSigBlocks, CanonicalizationFailureIsReported) {
    holdKey(engine, keys().rsa);
    // Inclusive canonicalisation refuses a relative namespace URI in scope.
    xmltest::Doc doc = xmltest::parse(std::string("<root xmlns:rel=\"relative/uri\">") + xtpl::Signature + "</root>");
    try {
        creator().signSignedInfo(&engine, xmltest::element(doc, "Signature"), 3);
        FAIL() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_XML_TRANSFORM_FAILED);
    }
    // Besides the exception, the failure must appear in the engine's report, with the message
    // naming the element that could not be transformed.
    const std::string report = reportText(engine);
    EXPECT_NE(report.find("<E>Błąd wykonania podpisu: błąd wykonania transformacji dla elementu ds:SignedInfo</E>"),
              std::string::npos)
        << report;
    EXPECT_EQ(xmltest::element(doc, "SignatureValue")->children, nullptr) << "nothing signed";
}

TEST_F(XmlSigBlocks, UnwrittenSignatureMethodsFailBeforeSigning) {
    struct Row {
        Key *key;
        int hashId;
    } rows[] = {
        {&keys().p256, 2},  // SHA-224
        {&keys().rsa, 2},
        {&keys().dsa, 4},
        {&keys().rsa, 7},  // RIPEMD-160
        {&keys().pss, 3},  // RSASSA-PSS
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hashId);
        ORVctx rowEngine;
        bindKeyFileContext(rowEngine);
        holdKey(rowEngine, *row.key);
        SignatureDoc sig;
        try {
            // The creator is shared by the rows. Emptying the field first means that finding it
            // empty afterwards shows that no canonical form was stored in this attempt.
            creator().m_signedInfoC14n.clear();
            creator().signSignedInfo(&rowEngine, sig.signature, row.hashId);
            // ADD_FAILURE records the missing exception without leaving the test, so the checks
            // below and the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_NOT_IMPL);
        }
        EXPECT_EQ(one(sig.doc, "//ds:SignatureValue"), "");
        // The method attribute must stay unwritten too, so a refused hash or key type leaves no
        // half-filled SignedInfo.
        EXPECT_TRUE(xpath(sig.doc, "//ds:SignatureMethod/@Algorithm").empty());
        EXPECT_TRUE(creator().m_signedInfoC14n.empty());
    }
}

TEST_F(XmlSigBlocks, KeyManagerResults) {
    const struct {
        int keyManager;
        int engine;
    } rows[] = {{1, EORV_API_INV_PAR},    {31, EORV_PKCS_NOT_INIT}, {36, EORV_PKCS_NOT_INIT},
                {77, EORV_KEY_AND_DIGEST_LEN_NOT_MATCHING}, {85, EORV_KEY_NOT_FOUND},
                {100, 244},            {101, 245},               {102, EORV_JPELT_SIGN_ERROR}};
    for (const auto &row : rows) EXPECT_EQ(xmlSigningFailureCode(&engine, row.keyManager), row.engine) << row.keyManager;

    // A wrong PIN forgets the cached PINs.
    engine.storePin(1, "1234", 4);
    // Makes sure the PIN was really cached. Otherwise finding the slot empty after the call would
    // prove nothing.
    ASSERT_NE(engine.pinPresent[orvPinSlot(1)], 0);
    // The mapping has a side effect for this one result: besides returning EORV_PASSWORD it clears
    // the stored PINs, so a wrong PIN is not used again from the cache.
    EXPECT_EQ(xmlSigningFailureCode(&engine, 13), EORV_PASSWORD);
    EXPECT_EQ(engine.pinPresent[orvPinSlot(1)], 0);

    // A result without a row is a programming error and raises VididException. This includes 0, so
    // the function may be called only after signing has failed.
    for (int unlisted : {0, 38, 83, 93}) EXPECT_THROW(xmlSigningFailureCode(&engine, unlisted), VididException) << unlisted;
}

TEST_F(XmlSigBlocks, KeyManagerFailuresThroughTheDevice) {
    // The key file holds the certificate but no key: the RSA operation fails (14).
    engine.keyManager.sgnCert = keys().rsa.certificate;
    SignatureDoc sig;
    try {
        creator().signSignedInfo(&engine, sig.signature, 3);
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_RSA);  // key manager 14
    }
    // The value element must still be empty after the failed operation.
    EXPECT_EQ(one(sig.doc, "//ds:SignatureValue"), "");

    // Without a certificate the key manager answers a code without a row.
    ORVctx bare;
    bindKeyFileContext(bare);
    // No certificate is set on this engine, and the key type is cleared by hand. The resulting key
    // manager code goes through xmlSigningFailureCode, which is why VididException is expected
    // here and not OrvApiException.
    bare.keyManager.sgnKeyType = 0;
    SignatureDoc other;
    EXPECT_THROW(creator().signSignedInfo(&bare, other.signature, 3), VididException);
}

#ifdef TRVSIM_LIBRARY
TEST_F(XmlSigBlocks, TirvaDeviceSignsTheCanonicalSignedInfo) {
    // Created before the engine and therefore destroyed after it, so the device is there for as
    // long as the engine may use it.
    TirvaSimulator sim;
    ORVctx tirva;
    ASSERT_EQ(tirva.cfgManager.setProfile(createProfile(ORVPROFILE_TIRVA23)), 0);
    // The fixture's SetUp prepares a key-file engine, so this one gets its profile and context
    // here.
    tirva.keyManager.setContext(&tirva);
    // The engine receives the certificate but no private key; the signature has to come from the
    // device.
    tirva.keyManager.sgnCert = keys().rsa.certificate;
    SignatureDoc sig;
    // Declared outside the try block because the comparison at the end needs it.
    Signed made;
    try {
        made = signTemplate(tirva, ctx, sig, 1);
    } catch (const OrvApiException &e) {
        FAIL() << e.code << " " << reportText(tirva);
    }
    // The simulator's signature is the SHA-1 of what the device read.
    const std::string digest = runChecked({"openssl", "dgst", "-sha1", "-binary"}, creator().m_signedInfoC14n);
    // The simulator returns a digest in place of a real signature. Its being equal to the SHA-1 of
    // m_signedInfoC14n shows that the device was given exactly the canonical SignedInfo, and that
    // its answer reached ds:SignatureValue unchanged.
    EXPECT_EQ(made.value, Bytes(digest.begin(), digest.end()));
}
#endif

}  // namespace
