// The XML API's signing operations: their refusals, the document search for
// an enveloped signature and the encrypted elements, the report they leave,
// and signatures made through them verified by xmlsec1.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "src/api/tests/xmlapi_fixture.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::test;

// The shape serves the XPointers below: `//pozycja` selects two elements and is refused, while the
// empty `podpisy` is a single place where a signature can go.
const std::string kInvoice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<faktura><pozycja Id=\"p1\">Łódź</pozycja><pozycja Id=\"p2\">Gdańsk</pozycja><podpisy/></faktura>\n";

// Two encrypted elements with an unencrypted one between them, so the default search must find 2
// and an XPointer on `e2` exactly 1. They are empty because the search tests count nodes and
// decrypt nothing.
const std::string kEncrypted =
    "<?xml version=\"1.0\"?>\n"
    "<dane xmlns:xenc=\"http://www.w3.org/2001/04/xmlenc#\">"
    "<xenc:EncryptedData Id=\"e1\"/><jawne/><xenc:EncryptedData Id=\"e2\"/></dane>\n";

// A signer of the test CA on an engine context that may sign.
struct ReadySigner : XmlSigner {
    // The base is constructed first, so the engine exists when the body gives it the right to use
    // its keys. Tests then take away one condition at a time.
    ReadySigner() : XmlSigner(XmlSigners::get().rsa()) { mayUseKeys(*engine); }
};

// A block of memory that is no engine context.
struct NotAContext {
    // Size and alignment are those of a real context, so a check that reads its fields stays
    // inside this block and finds zeros.
    alignas(ORVctx) unsigned char bytes[sizeof(ORVctx)] = {};
    ORVctx *get() { return reinterpret_cast<ORVctx *>(bytes); }
};

TEST(XmlApiSign, RefusesBadArgumentsAndUnreadyContexts) {
    struct Case {
        const char *name;
        // The XPointer and the document go together: both given for a signature placed in a
        // document, both null for one that stands alone. The first two rows give one without the
        // other.
        const char *xpointer;
        const std::string *document;
        int kind;
        // Spoils one field of a ready engine; null leaves the engine as it is. The lambdas capture
        // nothing, which is what lets them convert to this plain pointer.
        void (*prepare)(ORVctx &);
        int expected;
    };
    const std::string broken = "<faktura><pozycja></faktura>";
    const Case cases[] = {
        {"document without XPointer", nullptr, &kInvoice, XDOC_XML, nullptr, EORV_API_INV_PAR},
        {"XPointer without document", "xpointer(/faktura)", nullptr, XDOC_XML, nullptr, EORV_API_INV_PAR},
        {"binary document", "xpointer(/faktura)", &kInvoice, XDOC_BINARY, nullptr, EORV_API_INV_PAR},
        {"empty XPointer", "", &kInvoice, XDOC_XML, nullptr, EORV_API_INV_PAR},
        {"two elements selected", "xpointer(//pozycja)", &kInvoice, XDOC_XML, nullptr, EORV_XML_EMPTY_TRANSFORM},
        {"no element selected", "xpointer(//brak)", &kInvoice, XDOC_XML, nullptr, EORV_XML_EMPTY_TRANSFORM},
        {"document not well-formed", "xpointer(/faktura)", &broken, XDOC_XML, nullptr, EORV_XML_INV_FMT},
        {"engine not initialised", nullptr, nullptr, XDOC_XML, [](ORVctx &e) { e.initialised = 0; },
         EORV_API_NOT_INITED},
        {"no keys at all", nullptr, nullptr, XDOC_XML, [](ORVctx &e) { e.keyUsage = 0; }, EORV_KEYS_NOT_PRES},
        {"keys not authenticated", "xpointer(/faktura)", &kInvoice, XDOC_XML, [](ORVctx &e) { e.authenticated = 0; },
         EORV_KEYS_NOT_PRES},
        {"no signing key", "xpointer(/faktura)", &kInvoice, XDOC_XML,
         [](ORVctx &e) { e.keyManager.flags &= ~KeyManager::FLAG_SIGN_KEY; }, EORV_SKEYS_NOT_PRES},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The signer is new for each row, because `prepare` changes its engine and would otherwise
        // spoil the rows that follow.
        ReadySigner signer;
        if (c.prepare) c.prepare(*signer.engine);
        XmlContext xml;
        OVxmlDoc *doc = c.document ? xml.load(*c.document, "faktura.xml", c.kind) : nullptr;
        EXPECT_EQ(ovXmlSign(signer.engine.get(), xml.ctx, doc, c.xpointer, 0), c.expected);
        // A refused call must leave no signature document behind in the creator, whichever check
        // stopped it.
        EXPECT_EQ(xml.creator().m_signatureDoc, nullptr);
    }
    // A null engine and memory that is no context are told apart by their codes: the first is a
    // bad parameter, the second a bad context.
    XmlContext xml;
    NotAContext garbage;
    EXPECT_EQ(ovXmlSign(nullptr, xml.ctx, nullptr, nullptr, 0), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlSign(garbage.get(), xml.ctx, nullptr, nullptr, 0), EORV_API_INV_CTX);
}

TEST(XmlApiSign, TimestampWithoutServerIsRefusedBeforeTheKeys) {
    ReadySigner signer;
    // Two conditions fail at once here, the missing server and the unauthenticated keys, so the
    // returned code shows which check runs first.
    signer.engine->authenticated = 0;
    XmlContext xml;
    OVxmlDoc *doc = xml.load(kInvoice, "faktura.xml", XDOC_XML);
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
    EXPECT_EQ(ovXmlSign(signer.engine.get(), xml.ctx, doc, "xpointer(/faktura/podpisy)", 1), EORV_TS_NO_SERVER_DEF);
    const std::string report = signer.report();
    EXPECT_NE(report.find("<RaportZabezpieczaniaWiadomosci><E>Błąd pobierania znacznika czasu: </E>"
                          "<E>brak zdefiniowanych serwerów znakowania czasem.</E></RaportZabezpieczaniaWiadomosci>"),
              std::string::npos)
        << report;
    // Adding a signature checks in the other order: with the same two faults it names the keys,
    // and the missing server shows once the keys are authenticated. Swapping the checks in either
    // function breaks this test.
    EXPECT_EQ(ovXmlAddSignature(signer.engine.get(), xml.ctx, doc, 1), EORV_KEYS_NOT_PRES);
    signer.engine->authenticated = 1;
    EXPECT_EQ(ovXmlAddSignature(signer.engine.get(), xml.ctx, doc, 1), EORV_TS_NO_SERVER_DEF);
}

TEST(XmlApiSign, EnvelopedSignatureUnderTheSelectedElementVerifiesWithXmlsec) {
    ReadySigner signer;
    XmlContext xml;
    OVxmlDoc *doc = xml.load(kInvoice, "faktura.xml", XDOC_XML);
    XmlRef *ref = nullptr;
    // An empty URI refers to the document that holds the signature, which makes this an enveloped
    // signature.
    ASSERT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
    ASSERT_EQ(ovXmlSign(signer.engine.get(), xml.ctx, doc, "xpointer(/faktura/podpisy)", 0), 0) << signer.report();
    EXPECT_EQ(xml.ctx->m_rootNode, doc->parsed.root);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(xml.ctx->m_parentNode->name)), "podpisy");
    EXPECT_EQ(signer.report().rfind("<?xml version=\"1.0\"?><RaportZabezpieczaniaWiadomosci>", 0), 0u)
        << signer.report();

    // The written text is parsed again, so the counts below concern what a recipient would read
    // and not the tree still in memory.
    const std::string signedText = writtenDocument(xml.ctx);
    xmlDocPtr written = xmlReadMemory(signedText.data(), static_cast<int>(signedText.size()), nullptr, nullptr, 0);
    ASSERT_NE(written, nullptr);
    {
        // The block ends the query object before `xmlFreeDoc` releases the document it works on.
        XPathQuery q(written);
        EXPECT_EQ(q.count("/faktura/podpisy/ds:Signature"), 1);
        EXPECT_EQ(q.count("//xades:SignedProperties"), 1);
    }
    xmlFreeDoc(written);
    TempDir dir;
    const CommandResult verified = xmlsecVerify(dir.file("sig.xml"), signedText, XmlSigners::get().ca.certPem);
    EXPECT_EQ(verified.exitCode, 0) << verified.err << signedText;
}

TEST(XmlApiSign, EnvelopingSignatureWithoutDocumentAndASecondOneBeside) {
    ReadySigner signer;
    XmlContext xml;
    XmlRef *ref = nullptr;
    // The invoice travels inside the signature as an object, so `ovXmlSign` gets neither a target
    // document nor an XPointer.
    ASSERT_EQ(ovXmlAddObjectRef(xml.load(kInvoice, "faktura.xml", XDOC_XML), nullptr, &ref), 0);
    ASSERT_EQ(ovXmlSign(signer.engine.get(), xml.ctx, nullptr, nullptr, 0), 0) << signer.report();
    const std::string first = writtenDocument(xml.ctx);

    XmlContext again;
    // The first result is loaded as an ordinary document into a new context, and no reference is
    // added to that context before the second signature.
    OVxmlDoc *signatureDocument = again.load(first, "podpis.xml", XDOC_XML);
    ASSERT_EQ(ovXmlAddSignature(signer.engine.get(), again.ctx, signatureDocument, 0), 0) << signer.report();
    const std::string both = writtenDocument(again.ctx);
    xmlDocPtr written = xmlReadMemory(both.data(), static_cast<int>(both.size()), nullptr, nullptr, 0);
    ASSERT_NE(written, nullptr);
    {
        XPathQuery q(written);
        // Signatures nested in another signature are left out of the count, so 2 means two side by
        // side and not one countersigned.
        EXPECT_EQ(q.count("//ds:Signature[not(ancestor::ds:Signature)]"), 2) << both;
    }
    xmlFreeDoc(written);
}

TEST(XmlApiSign, DeviceSessionRefusalIsTranslated) {
    // A PKCS#11 profile whose signing PIN was never given.
    XmlSigner signer(XmlSigners::get().rsa());
    // The key-file profile is replaced before the rights are given, so the key checks pass and the
    // refusal comes from the missing PIN. That is why the test starts from a plain `XmlSigner` and
    // not from `ReadySigner`.
    bindKeyFileContext(*signer.engine, createProfile(ORVPROFILE_PKCS11));
    mayUseKeys(*signer.engine);
    XmlContext xml;
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddObjectRef(xml.load(kInvoice, "faktura.xml", XDOC_XML), nullptr, &ref), 0);
    EXPECT_EQ(ovXmlSign(signer.engine.get(), xml.ctx, nullptr, nullptr, 0), EORV_SGN_PIN_NOT_PRES);
    EXPECT_EQ(xml.creator().m_signatureDoc, nullptr);
}

TEST(XmlApiSign, CounterSignatureRefusesWhatIsNoEngineContext) {
    ReadySigner signer;
    XmlContext xml;
    SigInfo target;
    NotAContext garbage;
    EXPECT_EQ(ovXmlAddCounterSig(garbage.get(), xml.ctx, &target, 0), EORV_API_INV_CTX);
    EXPECT_EQ(ovXmlAddCounterSig(nullptr, xml.ctx, &target, 0), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlAddCounterSig(signer.engine.get(), xml.ctx, nullptr, 0), EORV_API_INV_PAR);
    // A record without XML properties is no target.
    EXPECT_EQ(ovXmlAddCounterSig(signer.engine.get(), xml.ctx, &target, 0), EORV_API_INV_PAR);
    // The target still has no properties, yet the code is now the one for keys: they are checked
    // before the target's properties.
    signer.engine->authenticated = 0;
    EXPECT_EQ(ovXmlAddCounterSig(signer.engine.get(), xml.ctx, &target, 0), EORV_KEYS_NOT_PRES);
}

TEST(XmlApiSign, TimestampOfADocumentWithoutSignatures) {
    ReadySigner signer;
    XmlContext xml;
    OVxmlDoc *doc = xml.load(kInvoice, "faktura.xml", XDOC_XML);
    // Without a server the check comes first.
    EXPECT_EQ(ovXmlAddTimestamp(signer.engine.get(), nullptr, xml.ctx, doc, nullptr), EORV_TS_NO_SERVER_DEF);
    NotAContext garbage;
    // The server is still missing, so the context code shows that the contexts in this array are
    // checked before the servers.
    ORVctx *record[] = {garbage.get()};
    EXPECT_EQ(ovXmlAddTimestamp(signer.engine.get(), record, xml.ctx, doc, nullptr), EORV_API_INV_CTX);
}

TEST(XmlApiSearch, EncryptedDataByDefaultOrOneByXPointer) {
    struct Case {
        const char *name;
        const char *xpointer;
        int expected;
        std::size_t found;
    };
    const Case cases[] = {
        {"default search", nullptr, 0, 2},
        {"one element", "xpointer(//*[@Id='e2'])", 0, 1},
        {"two elements", "xmlns(x=http://www.w3.org/2001/04/xmlenc#) xpointer(//x:EncryptedData)",
         EORV_XML_EMPTY_TRANSFORM, 0},
        {"none", "xpointer(//brak)", EORV_XML_EMPTY_TRANSFORM, 0},
        {"empty text", "", EORV_API_INV_PAR, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XmlContext xml;
        OVxmlDoc *doc = xml.load(kEncrypted, "dane.xml", XDOC_XML);
        // A stale entry is put in first. The default search must then report 2 nodes and not 3,
        // which proves that the list is replaced and not appended to.
        xml.ctx->m_encryptedDataNodes.push_back(nullptr);
        EXPECT_EQ(ovXmlFindEncryptedData(xml.ctx, doc, c.xpointer, nullptr), c.expected);
        // For a refused search the code alone is checked; the list and the root are left
        // unspecified.
        if (c.expected) continue;
        EXPECT_EQ(xml.ctx->m_encryptedDataNodes.size(), c.found);
        EXPECT_EQ(xml.ctx->m_rootNode, doc->parsed.root);
    }
    XmlContext xml;
    EXPECT_EQ(ovXmlFindEncryptedData(xml.ctx, xml.load(kEncrypted, "dane.bin", XDOC_BINARY), nullptr, nullptr),
              EORV_API_INV_PAR);
    // With no XPointer, finding nothing is a success with an empty list and no root node. An
    // XPointer that finds nothing is an error, as in the row "none".
    OVxmlDoc *plain = xml.load(kInvoice, "faktura.xml", XDOC_XML);
    EXPECT_EQ(ovXmlFindEncryptedData(xml.ctx, plain, nullptr, nullptr), 0);
    EXPECT_TRUE(xml.ctx->m_encryptedDataNodes.empty());
    EXPECT_EQ(xml.ctx->m_rootNode, nullptr);
}

TEST(XmlApiSearch, OpenDocParsesAndNamesTheReaderFailure) {
    ReadySigner signer;
    XmlContext xml;
    OVxmlDoc *good = xml.load(kInvoice, "faktura.xml", XDOC_XML);
    EXPECT_EQ(ovXmlOpenDoc(signer.engine.get(), xml.ctx, good), 0);
    EXPECT_NE(good->parsed.root, nullptr);
    // Mismatched tags reach the parser and give a format error, while the binary document below is
    // refused for its kind although its bytes are well-formed XML.
    EXPECT_EQ(ovXmlOpenDoc(signer.engine.get(), xml.ctx, xml.load("<a><b></a>", "zly.xml", XDOC_XML)),
              EORV_XML_INV_FMT);
    EXPECT_EQ(ovXmlOpenDoc(signer.engine.get(), xml.ctx, xml.load(kInvoice, "f.bin", XDOC_BINARY)),
              EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlOpenDoc(signer.engine.get(), nullptr, good), EORV_API_INV_PAR);
    NotAContext garbage;
    EXPECT_EQ(ovXmlOpenDoc(garbage.get(), xml.ctx, good), EORV_API_INV_CTX);
}

}  // namespace
