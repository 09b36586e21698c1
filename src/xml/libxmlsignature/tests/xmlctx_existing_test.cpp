// What the context's operations on existing signatures check before the
// analysis of the signature: the signature document's root, the Signatures
// container made around a single signature, the arguments, and the
// analysis's refusal passed on; a countersignature that xmlsec1 verifies.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsigblocks.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// The SignedInfo is empty on purpose: the element is recognised as a ds:Signature, yet its
// analysis ends in a refusal. SignatureValue has no Id here, which the countersignature test below
// relies on.
constexpr char kSignature[] =
    "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><ds:SignedInfo/>"
    "<ds:SignatureValue>AA==</ds:SignatureValue></ds:Signature>";
// Several refusals share the code EORV_INV_ORV_MSG, so a test searches the report for this entry
// to tell a missing ds:Signature from a signature that was found and then refused.
constexpr char kMissingSignatureEntry[] =
    "Błąd podczas weryfikacji podpisu: błędny format podpisu XML (brak elementu ds:Signature)";

class ExistingSignatures : public ::testing::Test {
protected:
    // A signature document of the context from `text` (kept alive here).
    OVxmlDoc *document(const std::string &text) {
        // The strings are held through pointers, so growth of the vector moves the pointers and
        // leaves the characters where they are. Strings stored directly could move, short ones
        // with their inline buffers, while a loaded document still refers to them.
        texts.push_back(std::make_unique<std::string>(text));
        // A failed load leaves this null for the caller's own check; EXPECT is used since ASSERT
        // cannot stand in a function that returns a value.
        OVxmlDoc *doc = nullptr;
        EXPECT_EQ(ovXmlLoadDocMem(&ctx, texts.back()->data(), static_cast<int>(texts.back()->size()), "sig.xml",
                                  XDOC_XML, &doc),
                  0);
        return doc;
    }
    std::string report() { return reportText(engine); }

    // Declared before ctx, hence destroyed after it.
    ORVctx engine;
    OVxmlCtx ctx;
    std::vector<std::unique_ptr<std::string>> texts;
};

TEST_F(ExistingSignatures, AddSignatureChecksTheRootBeforeTheAnalysis) {
    // Each row changes the root or the first element under it. The prefixed Signatures row shows
    // that the local name is not enough: in the namespace urn:x the element does not count as a
    // container, although a real signature lies inside.
    const struct {
        std::string text;
        int result;
        bool entry;  // the missing-signature entry
    } rows[] = {
        // Neither container nor signature: no entry.
        {"<Other/>", EORV_INV_ORV_MSG, false},
        {"<Signature>AA==</Signature>", EORV_INV_ORV_MSG, false},
        {"<x:Signatures xmlns:x=\"urn:x\">" + std::string(kSignature) + "</x:Signatures>", EORV_INV_ORV_MSG, false},
        // A container whose first element is no ds:Signature.
        {"<Signatures/>", EORV_INV_ORV_MSG, true},
        {"<Signatures><Other/>" + std::string(kSignature) + "</Signatures>", EORV_INV_ORV_MSG, true},
        // A signature is found: the analysis refuses its empty SignedInfo.
        {kSignature, EORV_INV_ORV_MSG, false},
        {"<Signatures>\n<!-- c -->" + std::string(kSignature) + "</Signatures>", EORV_INV_ORV_MSG, false},
        // A document that does not parse.
        {"<Signatures><ds:Signature", EORV_INV_ORV_MSG, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // Rows that expect no entry come after rows that expect one, so the report must start anew
        // for each row.
        engine.resetCallState();
        OVxmlDoc *doc = document(row.text);
        // Even the text that does not parse loads here; its refusal comes from addSignature below,
        // not from the load.
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(ctx.addSignature(&engine, doc, false), row.result);
        // Compared with row.entry in both directions: an entry that is missing and an entry too
        // many both fail.
        EXPECT_EQ(report().find(kMissingSignatureEntry) != std::string::npos, row.entry) << report();
        // Nothing is signed: no root of a result and no reference.
        EXPECT_EQ(ctx.m_rootNode, nullptr);
        EXPECT_TRUE(ctx.m_creator->m_refs.IsEmpty());
    }
    // Each call leaves out one argument and passes the other properly, or, in the first, shows
    // that a null document is refused even with a good engine.
    EXPECT_EQ(ctx.addSignature(&engine, nullptr, false), EORV_API_INV_PAR);
    EXPECT_EQ(ctx.addSignature(nullptr, document(kSignature), false), EORV_API_INV_PAR);
}

TEST_F(ExistingSignatures, AddSignatureMarksTheDocumentSearched) {
    OVxmlDoc *doc = document(kSignature);
    // A second document of the same context, which is not passed to addSignature: the mark must go
    // to the argument and not to whatever the context holds.
    OVxmlDoc *data = document("<data/>");
    EXPECT_EQ(ctx.addSignature(&engine, doc, false), EORV_INV_ORV_MSG);
    EXPECT_TRUE(doc->searched);
    EXPECT_FALSE(data->searched);
    EXPECT_NE(doc->parsed.doc, nullptr);
}

TEST_F(ExistingSignatures, SignaturesContainerAroundASingleSignature) {
    OVxmlDoc *doc = document(kSignature);
    // parsed.root is read next, so the parse has to come first.
    ASSERT_EQ(doc->ensureParsed(nullptr), 0);
    xmlNodePtr signature = nullptr;
    // When the root is itself a ds:Signature, the function hands back that very node, not a copy.
    ASSERT_EQ(existingSignature(&engine, doc->parsed.root, signature), 0);
    ASSERT_EQ(signature, doc->parsed.root);
    // Taken before the container is made, so that the growth by exactly one document can be
    // checked.
    const int documents = ctx.m_docs.GetCount();

    xmlNodePtr root = signatureContainer(&ctx, signature);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ctx.m_docs.GetCount(), documents + 1);
    OVxmlDoc *container = ctx.m_docs.GetTail();
    EXPECT_EQ(container->parsed.root, root);
    EXPECT_TRUE(container->searched) << "no candidate for detached data";

    // The container holds a deep copy; the signature document is unchanged.
    xmlChar *text = nullptr;
    int length = 0;
    // libxml2 allocates the buffer, so it is copied into a string by its length and then released
    // with xmlFree.
    xmlDocDumpMemory(container->parsed.doc, &text, &length);
    const std::string written(reinterpret_cast<const char *>(text), static_cast<std::size_t>(length));
    xmlFree(text);
    // The whole text is compared: the signature stands in the container without added white space
    // and keeps its own namespace declaration.
    EXPECT_EQ(written, std::string("<?xml version=\"1.0\"?>\n<Signatures>") + kSignature + "</Signatures>\n");
    EXPECT_NE(xmlFirstElementChild(root), signature);
    EXPECT_EQ(doc->parsed.root, signature);
    // For a root element libxml2 sets the parent to the document node. Had the signature been
    // moved instead of copied, its parent would now be the container.
    EXPECT_EQ(signature->parent, reinterpret_cast<xmlNodePtr>(doc->parsed.doc));

    // The container is a signature document in its turn.
    xmlNodePtr again = nullptr;
    EXPECT_EQ(existingSignature(&engine, root, again), 0);
    EXPECT_EQ(again, xmlFirstElementChild(root));
}

TEST_F(ExistingSignatures, CounterSignatureNeedsARootAndProperties) {
    OVxmlDoc *doc = document(kSignature);
    ASSERT_EQ(doc->ensureParsed(nullptr), 0);
    xmlNodePtr signature = doc->parsed.root;
    SignaturePropertiesXml properties(&engine, &ctx, new XmlSigParser(&ctx, signature, &ctx.m_docs, false, false),
                                      signature, 0);
    // The context has no root node yet, so a good properties object alone is not enough.
    EXPECT_EQ(ctx.addCounterSig(&engine, &properties, false), EORV_API_INV_PAR);
    // With the root and the current document set, the null properties are what is left to refuse
    // in the next call.
    ctx.m_rootNode = signature;
    ctx.m_currentDoc = doc;
    EXPECT_EQ(ctx.addCounterSig(&engine, nullptr, false), EORV_API_INV_PAR);
    // Nothing was added to the signature.
    EXPECT_EQ(xmltest::element(signature, "UnsignedSignatureProperties"), nullptr);
    // The signing test below shows that a countersignature gives an Id to a value without one; a
    // refused call must stop before that step.
    EXPECT_EQ(xmlHasProp(xmltest::element(signature, "SignatureValue"), BAD_CAST "Id"), nullptr);
}

TEST_F(ExistingSignatures, ExtendSignaturesFlagsAndRoot) {
    // The flag is one that is accepted further down, so the missing root is what causes this
    // refusal.
    EXPECT_EQ(ctx.extendSignatures(&engine, MSG_ADD_ARCHIVE, nullptr), EORV_API_INV_PAR) << "no root node";
    OVxmlDoc *doc = document(kSignature);
    ASSERT_EQ(doc->ensureParsed(nullptr), 0);
    ctx.m_rootNode = doc->parsed.root;
    // The root is set by now, so the flag alone decides. The last value is an accepted flag with
    // one more bit, which shows that a known bit among others does not suffice.
    for (int flag : {0, 0x1000, 0x6000, static_cast<int>(MSG_ADD_LONG | 1)})
        EXPECT_EQ(ctx.extendSignatures(&engine, flag, nullptr), EORV_API_INV_PAR) << flag;
    // No signature found: nothing to extend.
    EXPECT_EQ(ctx.extendSignatures(&engine, MSG_ADD_LONG, nullptr), 0);
    EXPECT_EQ(ctx.extendSignatures(&engine, MSG_ADD_ARCHIVE, nullptr), 0);
}

// An enveloped XAdES signature by `signer`, as text.
std::string envelopedSignature(XmlSigner &signer) {
    XmlContext xml;
    OVxmlDoc *doc = xml.load("<faktura><pozycja>10</pozycja></faktura>", "faktura.xml", XDOC_XML);
    EXPECT_EQ(doc->ensureParsed(signer.engine.get()), 0);
    // Root and parent are the same element, so the signature becomes a child of faktura; the XPath
    // expressions of the test below count on that place.
    xml.ctx->m_rootNode = doc->parsed.root;
    xml.ctx->m_parentNode = doc->parsed.root;
    XmlRef *ref = nullptr;
    // An empty URI refers to the document that holds the signature, which makes the signature
    // enveloped.
    EXPECT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
    EXPECT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
    // Returned as text because the context and its tree end with this function.
    return documentText(xml.ctx->m_rootNode);
}

// xmlsec1's verdict on the signature `nodeXPath` selects.
CommandResult xmlsecVerifies(const fs::path &file, const std::string &nodeXPath, const fs::path &signerCert) {
    // The signer's certificate supplies the key and the CA is the trust anchor. The XPath is
    // needed since a countersigned document holds one signature inside another.
    std::vector<std::string> argv{"xmlsec1", "--verify", "--trusted-pem", XmlSigners::get().ca.certPem.string(),
                                  "--pubkey-cert-pem", signerCert.string(), "--node-xpath", nodeXPath};
    // Without a DTD xmlsec1 does not know which attributes are IDs, so a reference such as
    // #SgnVal_... would find nothing. SignedProperties serves the XAdES reference, SignatureValue
    // the countersignature's.
    for (const char *id : {"http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                           "http://www.w3.org/2000/09/xmldsig#:SignatureValue"}) {
        argv.push_back("--id-attr:Id");
        argv.push_back(id);
    }
    argv.push_back(file.string());
    return runCommand(argv);
}

TEST(ExistingSignaturesSigned, CounterSignatureOverTheSignatureValue) {
    XmlSigner first(XmlSigners::get().rsa());
    const std::string signedText = envelopedSignature(first);

    // An EC key against the RSA key of the first signature: each of the two verifications below
    // needs its own certificate, so neither can pass on the other's signature.
    XmlSigner counter(XmlSigners::get().ec256());
    XmlContext xml;
    OVxmlDoc *doc = xml.load(signedText, "faktura.xml", XDOC_XML);
    ASSERT_EQ(doc->ensureParsed(counter.engine.get()), 0);
    xmlNodePtr signature = xmltest::element(doc->parsed.root, "Signature");
    ASSERT_NE(signature, nullptr);
    // A value without Id gets one.
    xmlNodePtr value = xmltest::element(signature, "SignatureValue");
    // The outer signature survives this, as the check of `outer` below shows: the digest of an
    // enveloped signature leaves out the signature element itself.
    xmlUnsetProp(value, BAD_CAST "Id");
    xml.ctx->m_rootNode = doc->parsed.root;
    xml.ctx->m_currentDoc = doc;
    SignaturePropertiesXml properties(counter.engine.get(), xml.ctx,
                                      new XmlSigParser(xml.ctx, doc->parsed.root, &xml.ctx->m_docs, false, false),
                                      signature, 0);
    ASSERT_EQ(xml.ctx->addCounterSig(counter.engine.get(), &properties, false), 0) << counter.report();

    const std::string text = documentText(xml.ctx->m_rootNode);
    // Parsed again from the text, so that the queries see what was written and not the tree in
    // memory.
    xmlDocPtr written = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(written, nullptr);
    XPathQuery q(written);
    const std::string valueId = q.text("/faktura/ds:Signature/ds:SignatureValue/@Id");
    // rfind with position 0 can match at the start only, so this tests the prefix.
    EXPECT_EQ(valueId.rfind("SgnVal_", 0), 0u);
    const std::string counterPath =
        "/faktura/ds:Signature/ds:Object/xades:QualifyingProperties/xades:UnsignedProperties/"
        "xades:UnsignedSignatureProperties/xades:CounterSignature/ds:Signature";
    EXPECT_EQ(q.count(counterPath), 1) << text;
    EXPECT_EQ(q.count(counterPath + "/ds:SignedInfo/ds:Reference[@URI='#" + valueId + "' and @Type='" +
                      xuri::TypeCountersignedSignature + "']"),
              1)
        << text;
    xmlFreeDoc(written);

    TempDir dir;
    writeFile(dir.file("sig.xml"), text);
    // The path takes a child of the root element and so misses the nested signature. The added
    // countersignature must leave this one valid, as it sits among the unsigned properties.
    const CommandResult outer = xmlsecVerifies(dir.file("sig.xml"), "/*/*[local-name()='Signature']",
                                               XmlSigners::get().rsa().cert.certPem);
    EXPECT_EQ(outer.exitCode, 0) << outer.err;
    const CommandResult inner = xmlsecVerifies(
        dir.file("sig.xml"), "//*[local-name()='CounterSignature']/*[local-name()='Signature']",
        XmlSigners::get().ec256().cert.certPem);
    EXPECT_EQ(inner.exitCode, 0) << inner.err << "\n" << text;

    // The countersignature covers the counter-signed value.
    std::string changed = text;
    // Finds the end of the start tag that carries the Id and steps over its two characters: in
    // Id="SgnVal_1">Qk... the index lands on Q, the first character of the value.
    const std::string::size_type at = changed.find("\">", changed.find("Id=\"" + valueId + "\"")) + 2;
    // A becomes B and everything else becomes A, so the character is sure to change while the
    // value stays valid Base64.
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    writeFile(dir.file("changed.xml"), changed);
    const CommandResult broken = xmlsecVerifies(
        dir.file("changed.xml"), "//*[local-name()='CounterSignature']/*[local-name()='Signature']",
        XmlSigners::get().ec256().cert.certPem);
    EXPECT_NE(broken.exitCode, 0) << changed;
}

}  // namespace
