// Reference processing at verification: the readers of ds:Transforms and
// ec:InclusiveNamespaces, the rules of a same-document chain and what it
// digests (compared with xmllint's canonical forms), and detached digests.

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxslt/xsltutils.h>
#include <libxslt/transform.h>

#include <string>
#include <vector>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlrefverify.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::test;

// Introduces each error text that these tests look for in the engine report, and means "Error
// while verifying the signature".
const std::string kEntry = "Błąd podczas weryfikacji podpisu: ";
// Must stay above kDocument: constants in one source file are initialised in order of definition,
// and kDocument is built from this string.
const std::string kDs = "http://www.w3.org/2000/09/xmldsig#";
const std::string kEc = "http://www.w3.org/2001/10/xml-exc-c14n#";
const std::string kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const std::string kXPath = "http://www.w3.org/TR/1999/REC-xpath-19991116";
const std::string kBase64 = "http://www.w3.org/2000/09/xmldsig#base64";
const std::string kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// The document the chains run on: data around a signature whose Transforms
// element is filled per case.
const std::string kDocument =
    "<doc xmlns=\"urn:d\" xmlns:u=\"urn:u\">\n  <item Id=\"i1\" b=\"2\" a=\"1\">Łódź<!-- c --><u:x/></item>\n"
    "  <b64 Id=\"b\">xYHDs2TFug==</b64>\n  <ds:Signature xmlns:ds=\"" + kDs +
    "\"><ds:Transforms>TRANSFORMS</ds:Transforms></ds:Signature>\n</doc>";

// The content is inserted as markup without escaping, so callers must pass well-formed XML that
// uses only prefixes it declares itself or that are in scope in kDocument.
std::string transform(const std::string &algorithm, const std::string &content = "") {
    return "<ds:Transform Algorithm=\"" + algorithm + "\">" + content + "</ds:Transform>";
}

// The expression becomes element text, so a less-than sign or an ampersand in it would have to be
// written as an entity. The ds prefix resolves through the declaration on ds:Signature.
std::string xpath(const std::string &expression) { return transform(kXPath, "<ds:XPath>" + expression + "</ds:XPath>"); }

// What one run leaves behind. The code stays 0 unless an OrvApiException came, and output is
// filled only when the whole chain ran. The transforms and the enveloped flag are what the reader
// produced, even if a later step failed.
struct Chain {
    int code = 0;
    std::string output;
    std::vector<TransformDesc> transforms;
    bool enveloped = false;
    std::string report;
};

// Reads the transforms, builds the chain and runs it on the element `input`
// (the signature for the whole document).
Chain runChain(const std::string &transforms, const char *input) {
    std::string text = kDocument;
    // The search is case-sensitive, so it passes over the ds:Transforms tag and finds the
    // ten-letter marker between the tags.
    text.replace(text.find("TRANSFORMS"), 10, transforms);
    xmltest::Doc doc = xmltest::parse(text);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    xmlNodePtr signature = xmltest::element(root, "Signature");
    Chain out;
    ORVctx engine;
    try {
        std::vector<xmlNodePtr> elements;
        // The elements are collected beside the descriptors, because building the chain takes both
        // lists.
        parseTransforms(&engine, xmltest::element(root, "Transforms"), out.transforms, &out.enveloped, &elements);
        XmlTransforms chain;
        // The flag, not the node, selects the whole document: run still receives the Signature
        // element, and yet the result covers everything around it.
        const bool whole = std::string(input) == "Signature";
        buildSameDocumentChain(out.transforms, elements, whole, signature, root, chain);
        chain.run(xmltest::element(root, input));
        out.output.assign(reinterpret_cast<const char *>(chain.resultData()), chain.resultLength());
    } catch (const OrvApiException &e) {
        out.code = e.code;
    }
    // Read after the try block, so that the report is available for failed runs too, where it
    // holds the text of the error.
    out.report = reportText(engine);
    return out;
}

// xmllint's canonical form of `text` without its comments (xmllint keeps them).
std::string xmllintC14n(const std::string &text, const char *mode) {
    // The final dash makes xmllint read the document from standard input.
    std::string out = runChecked({"xmllint", mode, "-"}, text);
    // Each round removes the first comment left, including its three closing characters. For the
    // comment in kDetachedXml the closing mark begins 7 characters in, so 7 + 3 = 10 characters
    // go.
    for (std::size_t at; (at = out.find("<!--")) != std::string::npos;) out.erase(at, out.find("-->", at) + 3 - at);
    return out;
}

// Equals kDocument with only the ds:Signature element taken out: the line break and two spaces
// before it and the line break after it remain, as they are text nodes of doc. A change to
// kDocument has to be repeated here.
const std::string kWithoutSignature =
    "<doc xmlns=\"urn:d\" xmlns:u=\"urn:u\">\n  <item Id=\"i1\" b=\"2\" a=\"1\">Łódź<!-- c --><u:x/></item>\n"
    "  <b64 Id=\"b\">xYHDs2TFug==</b64>\n  \n</doc>";

TEST(SameDocumentChain, WholeDocumentWithoutTheSignatureIsXmllintsC14n) {
    const std::string expected = xmllintC14n(kWithoutSignature, "--c14n");
    // The four lists select the same nodes. Two of them name no canonicalisation, and their result
    // is still inclusive canonical XML; the last one shows that a canonicalisation placed before
    // the enveloped step makes no difference.
    for (const std::string &transforms :
         {transform(kEnveloped), xpath("not(ancestor-or-self::ds:Signature)"),
          transform(kEnveloped) + transform(kC14n), transform(kC14n) + transform(kEnveloped)}) {
        const Chain chain = runChain(transforms, "Signature");
        ASSERT_EQ(chain.code, 0) << transforms << chain.report;
        EXPECT_EQ(chain.output, expected) << transforms;
    }
}

TEST(SameDocumentChain, EnvelopedThenExclusiveIsExclusive) {
    const Chain chain = runChain(transform(kEnveloped) + transform(kEc), "Signature");
    ASSERT_EQ(chain.code, 0) << chain.report;
    // The two forms differ for this document: inclusive output keeps the u declaration on doc,
    // while exclusive output moves it to u:x, the element that uses the prefix. A chain that
    // ignored the second step would fail here.
    EXPECT_EQ(chain.output, xmllintC14n(kWithoutSignature, "--exc-c14n"));
}

TEST(SameDocumentChain, ElementWithoutTransformsIsItsSubtree) {
    const Chain chain = runChain(transform(kC14n), "item");
    ASSERT_EQ(chain.code, 0) << chain.report;
    // The item takes over both namespace declarations from doc. Attributes are sorted by code
    // point, so Id precedes a and b; the comment is dropped and the empty element gets an end tag.
    EXPECT_EQ(chain.output, "<item xmlns=\"urn:d\" xmlns:u=\"urn:u\" Id=\"i1\" a=\"1\" b=\"2\">Łódź<u:x></u:x></item>");
    // The item does not use the prefix u itself, so plain exclusive form would declare it on u:x.
    // Listing u in PrefixList keeps the declaration on item, which makes the result equal to the
    // inclusive one.
    const Chain exclusive = runChain(
        transform(kEc, "<ec:InclusiveNamespaces xmlns:ec=\"" + kEc + "\" PrefixList=\"u\"/>"), "item");
    ASSERT_EQ(exclusive.code, 0) << exclusive.report;
    EXPECT_EQ(exclusive.output,
              "<item xmlns=\"urn:d\" xmlns:u=\"urn:u\" Id=\"i1\" a=\"1\" b=\"2\">Łódź<u:x></u:x></item>");
}

TEST(SameDocumentChain, XPathAfterC14nStartsTheChain) {
    // Filters node by node: true for item and for what lies inside it, false for doc and the rest.
    // Using local-name() avoids the need for a prefix bound to the default namespace urn:d.
    const std::string expression = "ancestor-or-self::*[local-name()='item']";
    const Chain alone = runChain(xpath(expression), "item");
    const Chain after = runChain(transform(kC14n) + xpath(expression), "item");
    ASSERT_EQ(alone.code, 0) << alone.report;
    ASSERT_EQ(after.code, 0) << after.report;
    // The reader dropped the canonicalisation in front of the XPath step, so one descriptor is
    // left and both runs do the same work.
    EXPECT_EQ(after.transforms.size(), 1u);
    EXPECT_EQ(after.output, alone.output);
    EXPECT_EQ(alone.output, "<item xmlns=\"urn:d\" xmlns:u=\"urn:u\" Id=\"i1\" a=\"1\" b=\"2\">Łódź<u:x></u:x></item>");
}

TEST(SameDocumentChain, Base64OfTheElementText) {
    const Chain chain = runChain(transform(kBase64), "b64");
    ASSERT_EQ(chain.code, 0) << chain.report;
    // The result is the decoded octets and not canonical XML: no tags of b64 appear. Twelve
    // characters with two pads give seven octets, the length of this word in UTF-8.
    EXPECT_EQ(chain.output, "Łódź");
}

TEST(SameDocumentChain, RulesThatFail) {
    struct Case {
        std::string transforms;
        int code;
    };
    const std::string xslt =
        transform("http://www.w3.org/TR/1999/REC-xslt-19991116",
                  "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:include href=\"a.xsl\"/>"
                  "</xsl:stylesheet>");
    // The first two lists consist of steps that are known one by one but not allowed in this
    // order. The last two have a step that is refused in itself, with a different code for an
    // unknown algorithm than for this stylesheet.
    for (const Case &c : std::vector<Case>{
             {transform(kBase64) + transform(kC14n), EORV_XML_TRANSFORM_FAILED},
             {xpath("self::node()") + transform(kBase64), EORV_XML_TRANSFORM_FAILED},
             {transform("urn:unknown"), EORV_NOT_IMPL},
             {xslt, EORV_INV_ORV_MSG},
         }) {
        EXPECT_EQ(runChain(c.transforms, "b64").code, c.code) << c.transforms;
    }
    // An XSLT step that the reader accepted is never one of a same-document chain.
    xmltest::Doc doc = xmltest::parse("<ds:Signature xmlns:ds=\"" + kDs + "\"/>");
    xmlNodePtr signature = xmlDocGetRootElement(doc.get());
    // The descriptor is made by hand to get past the reader. The chain is never run, so the
    // exception has to come from building it; the single null stands for the element of the single
    // step.
    TransformDesc step;
    step.kind = XMLT_XSLT;
    XmlTransforms chain;
    try {
        buildSameDocumentChain({step}, {nullptr}, false, signature, signature, chain);
        ADD_FAILURE() << "XSLT accepted";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_XML_TRANSFORM_FAILED);
    }
}

TEST(ReferenceTransforms, EnvelopedAndXPathDropWhatCameBefore) {
    // The enveloped step is recorded in the flag and not in the list, and it discards the
    // canonicalisation before it, so only the base64 step remains. The code is not checked, since
    // the test concerns the reader alone.
    const Chain enveloped = runChain(transform(kC14n) + transform(kEnveloped) + transform(kBase64), "Signature");
    EXPECT_TRUE(enveloped.enveloped);
    ASSERT_EQ(enveloped.transforms.size(), 1u);
    EXPECT_EQ(enveloped.transforms[0].kind, XMLT_BASE64);

    const Chain unknown = runChain(transform(kC14n) + transform("urn:unknown"), "Signature");
    EXPECT_EQ(unknown.code, EORV_NOT_IMPL);
    const std::string text =
        kEntry + "funkcjonalność niezaimplementowana (nieobsługiwana transformacja w elemencie ds:Transform)";
    // Equal first and last positions mean that the text occurs at most once. They would also be
    // equal if it were absent, which the next check rules out.
    EXPECT_EQ(unknown.report.find(text), unknown.report.rfind(text)) << "one entry";
    EXPECT_NE(unknown.report.find(text), std::string::npos);

    // One is an element of the wrong name, the other a ds:Transform without its Algorithm
    // attribute.
    for (const std::string &malformed : {std::string("<ds:Other/>"), std::string("<ds:Transform/>")}) {
        const Chain chain = runChain(malformed, "Signature");
        EXPECT_EQ(chain.code, EORV_INV_ORV_MSG) << malformed;
    }
}

TEST(InclusiveNamespaces, PrefixListSplitting) {
    struct Case {
        std::string element;
        std::vector<std::string> prefixes;
        int code;
        std::string text;
    };
    // A literal tab in an attribute becomes a space during parsing, so the first case reaches the
    // splitter as a run of four spaces between a and b, which must not yield empty prefixes. An
    // empty list is valid, a missing attribute is not, and the last element is refused for lacking
    // the namespace.
    const std::string ns = "xmlns:ec=\"" + kEc + "\"";
    for (const Case &c : std::vector<Case>{
             {"<ec:InclusiveNamespaces " + ns + " PrefixList=\"a  \t b\"/>", {"a", "b"}, 0, ""},
             {"<ec:InclusiveNamespaces " + ns + " PrefixList=\"\"/>", {}, 0, ""},
             {"<ec:InclusiveNamespaces " + ns + "/>",
              {},
              EORV_INV_ORV_MSG,
              "błędny format podpisu XML (element ec:InclusiveNamespaces brak atrybutu PrefixList)"},
             {"<InclusiveNamespaces PrefixList=\"a\"/>",
              {},
              EORV_INV_ORV_MSG,
              "błędny format podpisu XML (element ec:InclusiveNamespaces)"},
         }) {
        xmltest::Doc doc = xmltest::parse(c.element);
        ORVctx engine;
        std::vector<std::string> prefixes;
        int code = 0;
        try {
            parseInclusiveNamespaces(&engine, xmlDocGetRootElement(doc.get()), prefixes);
        } catch (const OrvApiException &e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.code) << c.element;
        // Checked for failures as well: a refused element must leave the list empty.
        EXPECT_EQ(prefixes, c.prefixes) << c.element;
        if (!c.text.empty()) {
            EXPECT_NE(reportText(engine).find(kEntry + c.text), std::string::npos) << c.element;
        }
    }
}

// The SHA-256 digest of `bytes` by openssl.
Bytes opensslSha256(const std::string &bytes) {
    // The -v option makes od print repeated lines in full, and -An leaves out the offsets, so the
    // output is only hexadecimal pairs between spaces and line breaks.
    const std::string hex = runChecked({"/bin/sh", "-c", "openssl dgst -sha256 -binary | od -An -tx1 -v"}, bytes);
    Bytes out;
    // Moves from pair to pair: two digits are read, then blanks and line breaks are skipped. A
    // search that starts at the end of the string gives npos and ends the loop.
    for (std::size_t at = hex.find_first_not_of(" \n"); at != std::string::npos;
         at = hex.find_first_not_of(" \n", at + 2))
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    return out;
}

// The stylesheet is passed as a plain pointer and remains the property of the test, which puts it
// into several descriptors and frees it once.
TransformDesc step(std::int32_t kind, xsltStylesheetPtr stylesheet = nullptr) {
    TransformDesc desc;
    desc.kind = kind;
    desc.stylesheet = stylesheet;
    return desc;
}

// A detached document digested through `transforms`: the digest, or the code.
struct DetachedRun {
    // Stays 0 when no OrvApiException came; otherwise both digests are left empty.
    int code = 0;
    Bytes reference;
    Bytes data;
    std::string report;
};

DetachedRun digestDetached(const std::string &text, const std::vector<TransformDesc> &transforms) {
    auto *file = new MemFile;
    // An ASSERT macro returns without a value and cannot be used in a function that returns one,
    // so this helper uses EXPECT.
    EXPECT_EQ(file->Write(static_cast<std::int32_t>(text.size()), text.data()), 0);
    OVxmlDoc document(nullptr, file, true, true, "a.xml", XDOC_XML);
    MessageDigestCtxList reference;
    MessageDigestCtxList data;
    // The number given here must be the one later passed to finishedDigest. The tests compare the
    // result with SHA-256.
    reference.add(3);
    data.add(3);
    XmlTransforms chain;
    ORVctx engine;
    DetachedRun run;
    try {
        digestDetachedDocument(&engine, &document, reference, data, transforms, chain);
        // Finished only after the document has gone through, and inside the try block, so a failed
        // run yields no partial digest.
        run.reference = finishedDigest(reference, 3);
        run.data = finishedDigest(data, 3);
    } catch (const OrvApiException &e) {
        run.code = e.code;
    }
    run.report = reportText(engine);
    return run;
}

// The declaration, the double space, the comment, the short empty tag and the final line break all
// vanish or change in canonical form, so the digest of the file bytes cannot pass for that of the
// canonical form.
const std::string kDetachedXml = "<?xml version=\"1.0\"?>\n<a  b=\"1\"><!-- k --><c/></a>\n";

TEST(DetachedDigest, FileBytesOrCanonicalForm) {
    const DetachedRun bytes = digestDetached(kDetachedXml, {});
    ASSERT_EQ(bytes.code, 0) << bytes.report;
    EXPECT_EQ(bytes.reference, opensslSha256(kDetachedXml));
    EXPECT_EQ(bytes.data, bytes.reference);
    // Transforms other than canonicalisation and XSLT are skipped.
    const DetachedRun canonical = digestDetached(kDetachedXml, {step(XMLT_BASE64), step(XMLT_C14N)});
    ASSERT_EQ(canonical.code, 0) << canonical.report;
    EXPECT_EQ(canonical.reference, opensslSha256(xmllintC14n(kDetachedXml, "--c14n")));
}

TEST(DetachedDigest, StylesheetOnlyFirstAndCanonicalised) {
    // The output depends on the input: kDetachedXml has two elements, a and c, so n becomes 2, and
    // the copied c shows that the stylesheet saw the real tree.
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><out n=\"{count(//*)}\"><xsl:copy-of select=\"//c\"/></out></xsl:template>"
        "</xsl:stylesheet>";
    xmlDocPtr sheetDoc = xmlReadMemory(sheet.data(), static_cast<int>(sheet.size()), nullptr, nullptr, 0);
    ASSERT_NE(sheetDoc, nullptr);
    // On success the stylesheet takes over sheetDoc, so the document is released with it and must
    // not be freed separately.
    xsltStylesheetPtr stylesheet = xsltParseStylesheetDoc(sheetDoc);
    ASSERT_NE(stylesheet, nullptr);

    const DetachedRun transformed = digestDetached(kDetachedXml, {step(XMLT_XSLT, stylesheet), step(XMLT_C14N)});
    ASSERT_EQ(transformed.code, 0) << transformed.report;
    // The expected text has no XML declaration and has an end tag for c, so it is the
    // canonicalised result that is digested.
    EXPECT_EQ(transformed.reference, opensslSha256("<out n=\"2\"><c></c></out>"));

    // In turn: a stylesheet that is not first, a stylesheet with no canonicalisation after it, and
    // two canonicalisations. Each gives the same code and the same report text.
    for (const std::vector<TransformDesc> &broken :
         {std::vector<TransformDesc>{step(XMLT_C14N), step(XMLT_XSLT, stylesheet)},
          std::vector<TransformDesc>{step(XMLT_XSLT, stylesheet)},
          std::vector<TransformDesc>{step(XMLT_C14N), step(XMLT_C14N)}}) {
        const DetachedRun run = digestDetached(kDetachedXml, broken);
        EXPECT_EQ(run.code, EORV_XML_TRANSFORM_FAILED) << broken.size();
        EXPECT_NE(run.report.find(kEntry + "błąd wykonania transformacji dla elementu wskazanego w ds:Reference"),
                  std::string::npos);
    }
    // Freed after the last run, because the descriptors in the loop above still point to it.
    xsltFreeStylesheet(stylesheet);
}

}  // namespace
