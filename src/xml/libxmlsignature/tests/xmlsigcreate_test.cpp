// The references of a new signature: their structure, digests and errors,
// and the creation's refusals before any document is made.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/timestamptokenlist.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {

using namespace orvalis::test;

// The input is far from canonical form: it has comments, an unused namespace and unsorted
// attributes, so a digest over the raw bytes would differ from one over canonicalised nodes. The
// tests rely on its Id "it", on the "other" element they filter out, and on "doc" having exactly
// two element children.
const std::string kData =
    "<?xml version=\"1.0\"?>\n<doc xmlns=\"urn:d\" xmlns:u=\"urn:unused\"><!-- c --><item Id=\"it\" b=\"2\" a=\"1\">"
    "text<!-- inner --></item><other>x</other></doc>";
// Without comments: xmllint --c14n keeps them.
const std::string kPlain =
    "<?xml version=\"1.0\"?>\n<?pi before?><doc xmlns=\"urn:d\" xmlns:u=\"urn:unused\"><item Id=\"it\" b=\"2\" "
    "a=\"1\">text</item><other>x</other></doc>";
// The array starts with a zero byte, so a std::string built from the bare pointer would be empty.
// The explicit length keeps that byte, and the minus one drops the literal's terminator: sizeof is
// 13, the string holds 12 bytes.
const char kBinaryBytes[] = "\x00\x01\x02 binary \xff";
const std::string kBinary(kBinaryBytes, sizeof kBinaryBytes - 1);

// Bytes of two and a half read blocks, none repeating at the block size.
const std::string &severalBlocks() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and two calls give the same bytes.
    static const std::string bytes = [] {
        // 0x4000 * 5 / 2 is 40960: two blocks of 16384 bytes and one of 8192. As 16384 is 3 * 5461
        // + 1, a block never ends on a base64 group, so an encoder has to carry bytes over from
        // one block to the next.
        std::string b(0x4000 * 5 / 2, '\0');
        // 0x4000 * 7 has a zero low byte, so i * 7 alone would repeat in every block. Adding the
        // block number shifts it: offsets 0, 0x4000 and 0x8000 hold 0, 1 and 2, and a block read
        // twice or out of order shows up in the result.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7 + i / 0x4000) & 0xff);
        return b;
    }();
    return bytes;
}

// A stream that refuses to be read: a reference that reads it fails.
class UnreadableFile : public MemFile {
public:
    // Fails at the first call, whatever the amount asked for. A reference that succeeds over this
    // stream therefore proves that its content was not read.
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
};

// Computes the expected digest with the openssl tool, apart from the creator under test. The -A
// option keeps the base64 on one line, since the result is compared as text with ds:DigestValue.
std::string base64Sha256(const std::string &bytes) {
    return runChecked({"/bin/sh", "-c", "openssl dgst -sha256 -binary | openssl base64 -A"}, bytes);
}

// A ds:Signature template of its own, references added by the creator.
class ReferenceTest : public ::testing::Test {
protected:
    // Each test gets a newly parsed template, so references added by one test are not seen by the
    // next. If the parse assertion fails, gtest skips the test body.
    void SetUp() override {
        signer = std::make_unique<XmlSigner>(XmlSigners::get().rsa());
        ASSERT_EQ(parseXmlMemory(signature, xtpl::Signature, std::strlen(xtpl::Signature)), 0);
    }
    // The tree is released by hand, together with the references added to it. Tests that parse a
    // template of their own call xmlFreeDoc themselves.
    void TearDown() override { xmlFreeDoc(signature.doc); }

    // 0 or the code addReferences throws for `refs`.
    int add(OVxmlRefs &refs, int hashId = 3) {
        // Turns the exception into a value that the tests can compare. Other exception types are
        // not caught here and fail the test.
        try {
            xml.creator().addReferences(signer->engine.get(), signature.root, hashId, refs);
        } catch (const OrvApiException &e) {
            return e.code;
        }
        return 0;
    }
    int addOne(XmlRef *ref, int hashId = 3) {
        OVxmlRefs refs(false);
        refs.AddTail(ref);
        return add(refs, hashId);
    }

    std::unique_ptr<XmlSigner> signer;
    // Shared by the steps of one test. Where references must not meet, as in the table of forms,
    // the test makes a context for each step instead.
    XmlContext xml;
    XmlParsed signature;
};

// The reference is a function, not a pointer, because it has to be made inside the context that
// its own case creates. Expected values are strings, so counts are written as "1" and XPath
// booleans as "true".
struct StructureCase {
    const char *name;
    std::function<XmlRef *(XmlContext &)> reference;
    std::vector<std::pair<std::string, std::string>> expected;  // XPath -> string value
};

// Registers the data as an XML document and appends the transforms in the given order. They are
// added without a parameter, so a caller that needs an XPath expression appends that step itself.
XmlRef *docRef(XmlContext &xml, const char *uri, std::vector<int> transforms = {},
               const std::string &data = kData) {
    XmlRef *ref = nullptr;
    EXPECT_EQ(ovXmlAddDocRef(xml.load(data, "data.xml", XDOC_XML), uri, &ref), 0);
    for (int number : transforms) EXPECT_EQ(ovXmlRefAddTransform(ref, number, nullptr, 0), 0);
    return ref;
}

// Runs one table over whole-document, by-Id, detached and enclosed references, and checks both the
// markup and the digest or content. Expected digests come from outside tools while the table is
// built, before the first reference is added.
TEST_F(ReferenceTest, EachFormWritesItsReference) {
    // xmllint is given a path, so the data goes to disk first. Its canonical output is then hashed
    // by openssl, which gives the whole-document digest.
    const std::filesystem::path plain = XmlSigners::get().dir.file("plain.xml");
    writeFile(plain, kPlain);
    const std::string c14nDigest = base64Sha256(runChecked({"xmllint", "--c14n", plain.string()}));
    const std::string R = "/ds:Signature/ds:SignedInfo/ds:Reference";
    // With no transform requested, the empty URI gets the enveloped-signature transform, "#it"
    // gets C14N, and a detached file gets no ds:Transforms at all. The first case can expect the
    // digest of the plain document because that data contains no signature to cut out.
    const std::vector<StructureCase> cases = {
        {"whole document",
         [](XmlContext &x) { return docRef(x, "", {}, kPlain); },
         {{"count(" + R + "/ds:Transforms/ds:Transform)", "1"},
          {R + "/ds:Transforms/ds:Transform/@Algorithm", xuri::EnvelopedSignature},
          {R + "/@URI", ""},
          {"count(" + R + "/@Type)", "0"},
          {R + "/ds:DigestMethod/@Algorithm", "http://www.w3.org/2001/04/xmlenc#sha256"},
          {R + "/ds:DigestValue", c14nDigest}}},
        {"element by Id",
         [](XmlContext &x) { return docRef(x, "#it"); },
         {{"count(" + R + "/ds:Transforms/ds:Transform)", "1"},
          {R + "/ds:Transforms/ds:Transform/@Algorithm", xuri::C14n},
          {R + "/@URI", "#it"}}},
        {"detached file with a blank in its name",
         [](XmlContext &x) {
             // The written URI keeps the file name alone and escapes it: "dir/a b.bin" becomes
             // "a%20b.bin". The digest covers the raw bytes.
             XmlRef *ref = nullptr;
             EXPECT_EQ(ovXmlAddRef(x.load(kBinary, "dir/a b.bin", XDOC_BINARY), "dir/a b.bin", &ref), 0);
             return ref;
         },
         {{"count(" + R + "/ds:Transforms)", "0"},
          {R + "/@URI", "a%20b.bin"},
          {R + "/ds:DigestValue", base64Sha256(kBinary)}}},
        {"detached with transforms none of which applies",
         [](XmlContext &x) {
             // Exclusive canonicalisation needs XML, and this document is binary. The step is
             // accepted when added, but it is neither written nor applied, so the digest is still
             // that of the raw bytes.
             XmlRef *ref = nullptr;
             EXPECT_EQ(ovXmlAddRef(x.load(kBinary, "a.bin", XDOC_BINARY), "a.bin", &ref), 0);
             EXPECT_EQ(ovXmlRefAddTransform(ref, XMLT_EXC_C14N, "ds", 2), 0);
             return ref;
         },
         {{"count(" + R + "/ds:Transforms)", "0"}, {R + "/ds:DigestValue", base64Sha256(kBinary)}}},
        {"detached with a supplied digest",
         [](XmlContext &x) {
             OVxmlDoc *doc = nullptr;
             EXPECT_EQ(ovXmlAddDoc(x.ctx, new UnreadableFile, true, false, "f.bin", XDOC_BINARY, &doc), 0);
             XmlRef *ref = nullptr;
             EXPECT_EQ(ovXmlAddRef(doc, "f.bin", &ref), 0);
             // With the digest marked as supplied, the value is written as it stands and the
             // unreadable stream does not matter. The reference's own algorithm 1 also wins over
             // the 3 passed to addReferences, hence the SHA-1 identifier.
             ref->digestSupplied = true;
             ref->digestValue = "c3VwcGxpZWQ=";
             ref->digestAlgorithm = 1;
             return ref;
         },
         {{"count(" + R + "/ds:Transforms)", "0"},
          {R + "/ds:DigestMethod/@Algorithm", "http://www.w3.org/2000/09/xmldsig#sha1"},
          {R + "/ds:DigestValue", "c3VwcGxpZWQ="}}},
        {"binary object",
         [](XmlContext &x) {
             // Binary content is stored as base64 text in a ds:Object. The reference is tied to it
             // by the generated Id: the URI must be "#" followed by exactly the Id of that object.
             XmlRef *ref = nullptr;
             EXPECT_EQ(ovXmlAddObjectRef(x.load(kBinary, "b.bin", XDOC_BINARY), nullptr, &ref), 0);
             return ref;
         },
         {{"count(" + R + "/@Type)", "0"},
          {"concat('#', /ds:Signature/ds:Object/@Id) = " + R + "/@URI", "true"},
          {"starts-with(" + R + "/@URI, '#Obj_')", "true"},
          {"/ds:Signature/ds:Object/@Encoding", xuri::Base64},
          {"count(/ds:Signature/ds:Object/@MimeType)", "0"},
          {"/ds:Signature/ds:Object", runChecked({"openssl", "base64", "-A"}, kBinary)}}},
        {"binary object read from a file in blocks",
         [](XmlContext &x) {
             // Read from a real file so that the content arrives in several pieces. Encoding each
             // block separately would leave padding in the middle of the text and break the
             // comparison with openssl's single pass.
             const std::filesystem::path path = XmlSigners::get().dir.file("blocks.bin");
             writeFile(path, severalBlocks());
             OVxmlDoc *doc = nullptr;
             EXPECT_EQ(ovXmlAddDocFile(x.ctx, path.c_str(), XDOC_BINARY, &doc), 0);
             XmlRef *ref = nullptr;
             EXPECT_EQ(ovXmlAddObjectRef(doc, nullptr, &ref), 0);
             return ref;
         },
         {{"/ds:Signature/ds:Object", runChecked({"openssl", "base64", "-A"}, severalBlocks())}}},
        {"XML object",
         [](XmlContext &x) {
             // XML content is embedded as nodes, marked by MimeType and without Encoding. The
             // query goes by local-name() because "doc" is in the namespace urn:d, and it expects
             // the two children "item" and "other".
             XmlRef *ref = nullptr;
             EXPECT_EQ(ovXmlAddObjectRef(x.load(kData, "d.xml", XDOC_XML), nullptr, &ref), 0);
             return ref;
         },
         {{"concat('#', /ds:Signature/ds:Object/@Id) = " + R + "/@URI", "true"},
          {"/ds:Signature/ds:Object/@MimeType", "text/xml"},
          {"count(/ds:Signature/ds:Object/@Encoding)", "0"},
          {"count(/ds:Signature/ds:Object/*[local-name()='doc']/*)", "2"}}},
    };
    for (const StructureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The expressions match any ds:Reference in the template, so a context or tree kept from
        // the previous case would mix its reference into the counts and values.
        XmlContext xml2;
        XmlParsed sig;
        ASSERT_EQ(parseXmlMemory(sig, xtpl::Signature, std::strlen(xtpl::Signature)), 0);
        XmlRef *ref = c.reference(xml2);
        OVxmlRefs refs(false);
        refs.AddTail(ref);
        EXPECT_NO_THROW(xml2.creator().addReferences(signer->engine.get(), sig.root, 3, refs));
        XPathQuery q(sig.doc);
        for (const auto &[expression, value] : c.expected) EXPECT_EQ(q.text(expression), value) << expression;
        // Id before URI, Transforms (when written) before DigestMethod and DigestValue.
        xmlNodePtr reference = xmlDocGetRootElement(sig.doc)->children->children;
        while (reference && !xmlStrEqual(reference->name, BAD_CAST "Reference")) reference = reference->next;
        // The walk starts at the first child of the root's first child, so it relies on the
        // template beginning with ds:SignedInfo and having no white space before it. A null here
        // means that no reference was written.
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(reference->properties, nullptr);
        // libxml2 keeps attributes in the order they were added, so the first property and its
        // successor show the written order.
        EXPECT_STREQ(reinterpret_cast<const char *>(reference->properties->name), "Id");
        EXPECT_STREQ(reinterpret_cast<const char *>(reference->properties->next->name), "URI");
        EXPECT_STREQ(reinterpret_cast<const char *>(xmlLastElementChild(reference)->name), "DigestValue");
        // The data object format must carry the same Id that was written to the reference, without
        // a leading "#".
        EXPECT_EQ(ref->getDataObjectFormat()->referenceId, q.text(R + "/@Id"));
        EXPECT_EQ(q.text("starts-with(" + R + "/@Id, 'Ref_')"), "true");
        xmlFreeDoc(sig.doc);
    }
}

// Adds two references in one call and finds them by position. Both load the same data under the
// same name in one context, and they must still get different Ids.
TEST_F(ReferenceTest, ReferencesKeepTheOrderOfTheList) {
    OVxmlRefs refs(false);
    refs.AddTail(docRef(xml, "#it"));
    refs.AddTail(docRef(xml, ""));
    ASSERT_EQ(add(refs), 0);
    XPathQuery q(signature.doc);
    EXPECT_EQ(q.text("/ds:Signature/ds:SignedInfo/ds:Reference[1]/@URI"), "#it");
    EXPECT_EQ(q.text("/ds:Signature/ds:SignedInfo/ds:Reference[2]/@URI"), "");
    EXPECT_NE(q.text("/ds:Signature/ds:SignedInfo/ds:Reference[1]/@Id"),
              q.text("/ds:Signature/ds:SignedInfo/ds:Reference[2]/@Id"));
}

// The digest a same-document reference gets is what a verifier computes
// from the written transforms: no comments in a same-document node set, a
// node set canonicalised after XPath, a second canonicalisation adding nothing.
TEST_F(ReferenceTest, TransformChainsDigestWhatTheTransformsSay) {
    // Each call uses a new context and template and returns the single digest written. The XPath
    // step, if given, comes after the listed transforms, so {XMLT_C14N} with an expression means
    // canonicalise first, then filter.
    auto digestOf = [&](const char *uri, std::vector<int> transforms, const char *xpath = nullptr) {
        XmlContext x;
        XmlParsed sig;
        EXPECT_EQ(parseXmlMemory(sig, xtpl::Signature, std::strlen(xtpl::Signature)), 0);
        XmlRef *ref = docRef(x, uri, transforms);
        if (xpath) {
            EXPECT_EQ(ovXmlRefAddTransform(ref, XMLT_XPATH, xpath, static_cast<int>(std::strlen(xpath))), 0);
        }
        OVxmlRefs refs(false);
        refs.AddTail(ref);
        EXPECT_NO_THROW(x.creator().addReferences(signer->engine.get(), sig.root, 3, refs));
        const std::string value = XPathQuery(sig.doc).text("//ds:DigestValue");
        xmlFreeDoc(sig.doc);
        return value;
    };
    // The element contains a comment, so a chain that let comments through would give another
    // digest for the C14N-with-comments steps below.
    const std::string plain = digestOf("#it", {});
    EXPECT_EQ(digestOf("#it", {XMLT_C14N_COMMENTS}), plain);
    EXPECT_EQ(digestOf("#it", {XMLT_C14N, XMLT_C14N_COMMENTS}), plain);
    const std::string whole = digestOf("", {});
    // The data has no ds:Signature, so removing the enveloped signature, or filtering out
    // signature nodes by XPath, must leave the digest as it was.
    EXPECT_EQ(digestOf("", {XML_ENVELOPED_TRANSFORM}), whole);
    EXPECT_EQ(digestOf("", {XML_ENVELOPED_TRANSFORM, XMLT_C14N}), whole);
    EXPECT_EQ(digestOf("", {}, "not(ancestor-or-self::ds:Signature)"), whole);
    EXPECT_EQ(digestOf("", {XMLT_C14N}, "not(ancestor-or-self::ds:Signature)"), whole);
    // This expression does remove nodes, the "other" element with its text. The inequality below
    // proves that the XPath step takes effect, which the equal digests above could not show.
    const std::string withoutOther = digestOf("", {}, "not(ancestor-or-self::*[local-name()='other'])");
    EXPECT_NE(withoutOther, whole);
    // The XPath node set canonicalised after it by a following c14n step, not the target again.
    XmlContext x;
    XmlParsed sig;
    ASSERT_EQ(parseXmlMemory(sig, xtpl::Signature, std::strlen(xtpl::Signature)), 0);
    XmlRef *ref = docRef(x, "");
    // Here the filter comes before C14N. The digestOf helper always puts the expression last, so
    // this chain is built by hand. A C14N step that went back to the document would yield the
    // value of "whole".
    const char *other = "not(ancestor-or-self::*[local-name()='other'])";
    ASSERT_EQ(ovXmlRefAddTransform(ref, XMLT_XPATH, other, static_cast<int>(std::strlen(other))), 0);
    ASSERT_EQ(ovXmlRefAddTransform(ref, XMLT_C14N, nullptr, 0), 0);
    OVxmlRefs refs(false);
    refs.AddTail(ref);
    EXPECT_NO_THROW(x.creator().addReferences(signer->engine.get(), sig.root, 3, refs));
    EXPECT_EQ(XPathQuery(sig.doc).text("//ds:DigestValue"), withoutOther);
    xmlFreeDoc(sig.doc);
}

TEST_F(ReferenceTest, RefusalsWriteTheirReportEntry) {
    // Both documents are loaded before the table is built, and the lambdas refer to them. The
    // malformed one is refused when a reference to it is processed, and that is where its error
    // code is expected.
    OVxmlDoc *xmlDoc = xml.load(kData, "d.xml", XDOC_XML);
    OVxmlDoc *broken = xml.load("<a><b></a>", "broken.xml", XDOC_XML);
    // An empty entry list means that just the code is checked, not the report.
    struct Case {
        const char *name;
        std::function<XmlRef *()> reference;
        int hashId;
        int code;
        std::vector<std::string> entry;  // the texts of the error entry, in order
    };
    // References are built directly with XmlRef, giving combinations such as a null document or an
    // object type with an external URI. The hash number is 3, except in the case that needs an
    // unknown algorithm.
    const std::vector<Case> cases = {
        {"Manifest type", [&] { return new XmlRef(xmlDoc, "#it", false, xuri::TypeManifest); }, 3, EORV_NOT_IMPL,
         {"<E>Błąd liczenia skrótu: <I>funkcjonalność niezaimplementowana (tworzenie elementu ds:Manifest)</I></E>"}},
        {"digest without URI", [&] { return new XmlRef(xmlDoc, "#it", false, nullptr); }, 10, EORV_NOT_IMPL,
         {"<E>Błąd liczenia skrótu: <I>funkcjonalność niezaimplementowana (nieznany algorytm skrótu)</I></E>"}},
        {"detached without document", [&] { return new XmlRef(nullptr, "x.bin", false, nullptr); }, 3,
         EORV_INV_WRK_MODE, {"<E>Błąd liczenia skrótu: dokument (lub skrót) nie został wskazany</E>"}},
        {"XML object outside the document", [&] { return new XmlRef(xmlDoc, "x.xml", false, xuri::TypeObject); }, 3,
         EORV_INV_WRK_MODE,
         {"<E>Błąd liczenia skrótu: URI powinno wskazywać na element wewnątrz podpisywanego dokumentu XML</E>"}},
        {"document that does not parse", [&] { return new XmlRef(broken, "", false, nullptr); }, 3, EORV_INV_ORV_MSG,
         {"<E>Błąd liczenia skrótu: <I>błąd odczytu pliku wejściowego</I></E>"}},
        {"no element with the Id", [&] { return new XmlRef(xmlDoc, "#none", false, nullptr); }, 3,
         EORV_XML_EMPTY_TRANSFORM, {}},
        {"stylesheet on a same-document reference",
         [&] {
             // The URI "#it" makes this a same-document reference, which is refused as not
             // implemented. The parameter length 5 is that of "a.xsl" without its terminator.
             auto *ref = new XmlRef(xmlDoc, "#it", false, nullptr);
             EXPECT_EQ(ref->addTransform(XMLT_XSLT, reinterpret_cast<const std::uint8_t *>("a.xsl"), 5), 0);
             return ref;
         },
         3, EORV_NOT_IMPL, {}},
        {"stylesheet never registered",
         [&] {
             // The same stylesheet step, but with the URI "d.xml" the reference is detached. It
             // gets past the previous refusal and fails because no stylesheet "a.xsl" was added to
             // the context.
             auto *ref = new XmlRef(xmlDoc, "d.xml", false, nullptr);
             EXPECT_EQ(ref->addTransform(XMLT_XSLT, reinterpret_cast<const std::uint8_t *>("a.xsl"), 5), 0);
             return ref;
         },
         3, EORV_INV_ORV_MSG, {}},
        {"unreadable binary object",
         [&] {
             OVxmlDoc *doc = nullptr;
             // The failing Read must surface as an input file error with its own report entry,
             // although the object's content is read while the reference is being written.
             EXPECT_EQ(ovXmlAddDoc(xml.ctx, new UnreadableFile, true, false, "u.bin", XDOC_BINARY, &doc), 0);
             return new XmlRef(doc, nullptr, false, xuri::TypeObject);
         },
         3, EORV_RD_INFILE, {"<E>Błąd liczenia skrótu: błąd odczytu pliku wejściowego</E>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One signer serves the whole table, so its call state is reset before each case and the
        // report searched below belongs to the current one.
        signer->engine->resetCallState();
        // The flag is true for these references, which come straight from new. The lists of
        // references made by the ovXmlAdd calls use false.
        OVxmlRefs refs(true);
        refs.AddTail(c.reference());
        EXPECT_EQ(add(refs, c.hashId), c.code);
        for (const std::string &entry : c.entry)
            EXPECT_NE(signer->report().find(entry), std::string::npos) << signer->report();
    }
}

// Each half leaves out one precondition and meets the other, so the code returned can be traced to
// a single cause: first a reference but no key, then a key but no reference.
TEST(XmlSigCreate, RefusesBeforeMakingADocument) {
    XmlContext withoutKey;
    ORVctx bare;
    bindKeyFileContext(bare);
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddDocRef(withoutKey.load(kData, "d.xml", XDOC_XML), "", &ref), 0);
    EXPECT_EQ(withoutKey.ctx->createSignature(&bare, false), EORV_SKEYS_NOT_PRES);
    // A null document shows that the refusal came before a signature tree was made, so nothing is
    // left behind.
    EXPECT_EQ(withoutKey.creator().m_signatureDoc, nullptr);

    XmlContext withoutRefs;
    XmlSigner signer(XmlSigners::get().rsa());
    EXPECT_EQ(withoutRefs.ctx->createSignature(signer.engine.get(), false), EORV_INV_WRK_MODE);
    EXPECT_EQ(withoutRefs.creator().m_signatureDoc, nullptr);
}

// The context may still point into an earlier result: it stays intact.
TEST(XmlSigCreate, ASecondCreationKeepsTheFirstResult) {
    // Signs twice from one context without adding anything in between, so the second call works
    // from the same reference.
    XmlContext xml;
    XmlSigner signer(XmlSigners::get().rsa());
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddObjectRef(xml.load(kBinary, "b.bin", XDOC_BINARY), nullptr, &ref), 0);
    ASSERT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
    xmlNodePtr first = xml.ctx->m_rootNode;
    // The text is saved before the second call. Serialising the first node again afterwards then
    // shows both that its tree still exists and that it has not changed.
    const std::string firstText = documentText(first);
    ASSERT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
    EXPECT_NE(xml.ctx->m_rootNode, first);
    EXPECT_EQ(documentText(first), firstText);
    EXPECT_NE(documentText(xml.ctx->m_rootNode), firstText);
}

TEST(XmlSigCreate, TheAsicContainerHoldsTheSignature) {
    XmlContext xml;
    XmlSigner signer(XmlSigners::get().rsa());
    // With this flag the signature is placed inside a container element. The context's root node
    // still points to ds:Signature itself, so the test reaches the container through the node's
    // document.
    xml.ctx->m_asic = 1;
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddObjectRef(xml.load(kBinary, "b.bin", XDOC_BINARY), nullptr, &ref), 0);
    ASSERT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
    XPathQuery q(xml.ctx->m_rootNode->doc);
    EXPECT_EQ(q.text("namespace-uri(/*)"), xns::Asic);
    EXPECT_EQ(q.text("local-name(/*)"), "XAdESSignatures");
    EXPECT_EQ(q.count("/*/ds:Signature"), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(xml.ctx->m_rootNode->name)), "Signature");
}

class TimestampedCreation : public CheckedTsaSuite {
protected:
    // An enveloped signature of a new document with the timestamp flag.
    int signEnveloped(XmlSigner &signer, XmlContext &xml, OVxmlDoc *&doc) {
        // The qualified name is needed: inside the class a plain signEnveloped would find this
        // member, not the free helper.
        return orvalis::test::signEnveloped(signer, xml, kData, true, doc);
    }
};

// Signature types 1 and 2 must each carry exactly one timestamp token, at the full XAdES path
// below the signature. Type 0 gets the same request and still succeeds, but without a timestamp.
TEST_F(TimestampedCreation, TheSignatureValueIsTimestamped) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        XmlSigner signer(XmlSigners::get().rsa(), tsaServers());
        XmlContext xml;
        xml.ctx->m_signatureType = type;
        OVxmlDoc *doc = nullptr;
        ASSERT_EQ(signEnveloped(signer, xml, doc), 0) << signer.report();
        XPathQuery q(doc->parsed.doc);
        EXPECT_EQ(q.count("/*/ds:Signature/ds:Object/xades:QualifyingProperties/xades:UnsignedProperties/"
                          "xades:UnsignedSignatureProperties/xades:SignatureTimeStamp/xades:EncapsulatedTimeStamp"),
                  1);
    }
    // A plain XML signature has nowhere to keep one.
    XmlSigner signer(XmlSigners::get().rsa(), tsaServers());
    XmlContext xml;
    // The search covers the whole document, so a timestamp written in some other place would be
    // found too.
    xml.ctx->m_signatureType = 0;
    OVxmlDoc *doc = nullptr;
    ASSERT_EQ(signEnveloped(signer, xml, doc), 0) << signer.report();
    EXPECT_EQ(XPathQuery(doc->parsed.doc).count("//xades:SignatureTimeStamp"), 0);
}

// A creation that fails after the signature went under its parent takes it out again.
TEST_F(TimestampedCreation, AFailedTimestampLeavesTheDocumentUnsigned) {
    // Copies a working server entry and changes just its URL, so the answer of that address is the
    // one difference from the successful case.
    ServerEntry failing = tsaServers().front();
    failing.url = tsa->url("/status/500");
    XmlSigner signer(XmlSigners::get().rsa(), {failing});
    XmlContext xml;
    OVxmlDoc *doc = nullptr;
    // The exact code is left open; it has to be above 10, and the report must name the timestamp
    // download as the cause.
    EXPECT_GT(signEnveloped(signer, xml, doc), 10);
    EXPECT_NE(signer.report().find("Błąd pobrania znacznika czasu"), std::string::npos) << signer.report();
    EXPECT_EQ(XPathQuery(doc->parsed.doc).count("//ds:Signature"), 0);
    // The root node must point to the document's own root again. Left on the removed signature, it
    // would refer to a node that is no longer in the tree.
    EXPECT_EQ(xml.ctx->m_rootNode, doc->parsed.root);
}

// Repeated algorithms are dropped and the order of first appearance is kept: 3, 1, 3, 5, 1 gives
// 3, 1, 5. The parser gets null arguments and parses nothing, so the XAdES namespace checked at
// the end is the one set at construction.
TEST(XmlSigParser, DataDigestAlgorithmsAreKeptOnce) {
    XmlSigParser parser(nullptr, nullptr, nullptr, false, false);
    for (int algorithm : {3, 1, 3, 5, 1}) parser.addDataDigestAlg(algorithm);
    EXPECT_EQ(parser.m_dataDigestAlgs, (std::list<int>{3, 1, 5}));
    EXPECT_EQ(parser.m_xadesNs, xns::Xades);
}

}  // namespace
