// The XSLT step of a detached reference: a compiled stylesheet applied to
// the detached document, its result root handed to the canonicalisation;
// results without a root; the process-wide cache.

#include <gtest/gtest.h>
#include <libxslt/xsltutils.h>

#include <string>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlxslttransform.h"

namespace {

// The only template matches a root named list. For other roots the built-in rules of XSLT apply,
// which copy text and create no elements; ResultWithoutRootFails relies on that with its second
// document.
const char kSort[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/list\"><sorted><xsl:for-each select=\"item\"><xsl:sort select=\".\"/>"
    "<v><xsl:value-of select=\".\"/></v></xsl:for-each></sorted></xsl:template></xsl:stylesheet>";

// Text output: the result document has no root element.
const char kText[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:template match=\"/\">only text</xsl:template></xsl:stylesheet>";

// The stylesheet compiled here; the transform only borrows it.
struct Compiled {
    // On success xsltParseStylesheetDoc takes over the document, hence the release; freeing the
    // stylesheet then frees the document too. A stylesheet that does not compile leaves sheet
    // null.
    explicit Compiled(const char *text) : sheet(xsltParseStylesheetDoc(xmltest::parse(text).release())) {}
    ~Compiled() { xsltFreeStylesheet(sheet); }
    xsltStylesheetPtr sheet;
};

// Fills in the tree and its root by hand, so the transform finds a document already parsed. The
// tests of the reading step use xmltest::unparsed instead.
OVxmlDoc *parsedDocument(OVxmlDoc &record, const std::string &text) {
    record.parsed.doc = xmltest::parse(text).release();
    record.parsed.root = xmlDocGetRootElement(record.parsed.doc);
    return &record;
}

TEST(XmlXslt, ResultRootGoesToTheCanonicalisation) {
    // Declared before the chain, so it is destroyed after the transform that borrows the
    // stylesheet.
    Compiled sort(kSort);
    ASSERT_NE(sort.sheet, nullptr);
    OVxmlDoc data(XDOC_XML);
    parsedDocument(data, "<list><item>b</item><item>c</item><item>a</item></list>");
    auto *xslt = new XmlXsltFileTransform(sort.sheet);
    EXPECT_EQ(xslt->type, XMLT_XPATH);
    EXPECT_EQ(xslt->outputKind, XMLD_NODE);
    EXPECT_EQ(xslt->inputKind, XMLD_DETACHED_FILE);
    XmlTransforms chain;
    chain.AddTail(xslt);
    // Without comments, inside the roots, inclusive, without outside instructions. No roots are
    // preset, so the node handed over by the XSLT step becomes the root: items b, c, a come out as
    // a, b, c under sorted.
    chain.AddTail(new XmlC14DocTransform(false, true, false, false));
    chain.runOnFile(&data);
    EXPECT_EQ(xmltest::text(chain.resultData(), chain.resultLength()),
              "<sorted><v>a</v><v>b</v><v>c</v></sorted>");
    // Running again replaces the result.
    xslt->runOnDocument(&data);
    ASSERT_NE(xslt->outputNode(), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(xslt->outputNode()->name), "sorted");
    // The result lives in a document of its own; the source tree is not rewritten in place.
    EXPECT_NE(xslt->outputNode()->doc, data.parsed.doc);
}

TEST(XmlXslt, ResultWithoutRootFails) {
    Compiled text(kText);
    Compiled sort(kSort);
    OVxmlDoc data(XDOC_XML);
    parsedDocument(data, "<list/>");
    OVxmlDoc other(XDOC_XML);
    parsedDocument(other, "<other/>");
    // Two ways to a result without a root: text output, and a stylesheet whose template does not
    // match, which for an empty other element writes nothing at all.
    struct Case {
        xsltStylesheetPtr sheet;
        OVxmlDoc *doc;
    } cases[] = {{text.sheet, &data}, {sort.sheet, &other}};
    for (const Case &c : cases) {
        XmlXsltFileTransform transform(c.sheet);
        try {
            transform.runOnDocument(c.doc);
            // Unlike FAIL, this does not leave the test, so the output check below and the next
            // case still run.
            ADD_FAILURE() << "no exception";
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_XML_TRANSFORM_FAILED);
        }
        EXPECT_EQ(transform.outputNode(), nullptr);
    }
}

// The unclosed elements make the parsing fail before the stylesheet is applied, so the code
// differs from the EORV_XML_TRANSFORM_FAILED of a missing root.
TEST(XmlXslt, UnparsableDocumentFailsWithTheReadersCode) {
    Compiled sort(kSort);
    XmlXsltFileTransform transform(sort.sheet);
    std::unique_ptr<OVxmlDoc> data = xmltest::unparsed("<list><item>");
    try {
        transform.runOnDocument(data.get());
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_ORV_MSG);
    }
    // A readable one is parsed on the way.
    std::unique_ptr<OVxmlDoc> good = xmltest::unparsed("<list><item>x</item></list>");
    // The same transform object runs again after its failure, so a failed run must leave it
    // usable.
    transform.runOnDocument(good.get());
    EXPECT_NE(good->parsed.doc, nullptr);
    ASSERT_NE(transform.outputNode(), nullptr);
}

TEST(XmlXslt, MissingDocumentIsAnAssertion) {
    Compiled sort(kSort);
    XmlXsltFileTransform transform(sort.sheet);
    try {
        transform.transformFile(nullptr);
        FAIL();
    } catch (const VididException &e) {
        // The message carries the condition's text and the unit's path without extension; renaming
        // either in the transform breaks this match.
        EXPECT_NE(std::string(e.what()).find("detachedDoc != NULL failed in src/xml/libxmlsignature/xmlxslttransform"),
                  std::string::npos)
            << e.what();
    }
}

// The stylesheet goes straight to the transform with false as second argument. Wrapping it in
// Compiled as well would free it twice.
TEST(XmlXslt, OwnedStylesheetIsFreedWithTheTransform) {
    // Leak detection checks that the transform frees what it owns.
    XmlXsltBaseTransform owner(xsltParseStylesheetDoc(xmltest::parse(kSort).release()), false);
    EXPECT_EQ(owner.outputNode(), nullptr);
}

// The instance is shared by the whole process, so a test in the same program that stored a.xsl in
// it would break this one.
TEST(XmlXslt, CacheIsEmptyAndShared) {
    XsltStylesheetCache &cache = XsltStylesheetCache::instance();
    EXPECT_EQ(&cache, &XsltStylesheetCache::instance());
    EXPECT_EQ(cache.find(nullptr), nullptr);
    EXPECT_EQ(cache.find("a.xsl"), nullptr);
    EXPECT_EQ(cache.find(""), nullptr);
}

}  // namespace
