// The transform base and chain (hand-over between the kinds, the empty
// chain, assertions), the Algorithm-URI and digest-method tables, and the
// reader of a ds:Transform's parameters.

#include <gtest/gtest.h>
#include <libxml/xpath.h>

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmltransform.h"
#include "src/xml/libxmlsignature/xmlxpathtransform.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

// ---------------------------------------------------------------- tables

TEST(XmlTransformUris, AlgorithmUriToCode) {
    // For refused URIs the type column repeats the -1 that the loop starts from, so those rows
    // also require the output to stay unwritten. The row built with length 41 holds the 40
    // characters of the Base64 URI plus a trailing NUL, which a comparison stopping at the NUL
    // would wrongly accept.
    struct Case {
        std::string uri;
        int result;
        std::int32_t type;
    } cases[] = {
        {"http://www.w3.org/2000/09/xmldsig#base64", 0, XMLT_BASE64},
        {"http://www.w3.org/TR/2001/REC-xml-c14n-20010315", 0, XMLT_C14N},
        {"http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments", 0, XMLT_C14N_COMMENTS},
        {"http://www.w3.org/2000/09/xmldsig#enveloped-signature", 0, XMLT_ENVELOPED},
        {"http://www.w3.org/TR/1999/REC-xpath-19991116", 0, XMLT_XPATH},
        {"http://www.w3.org/TR/1999/REC-xslt-19991116", 0, XMLT_XSLT},
        {"http://www.w3.org/2001/10/xml-exc-c14n#", 0, XMLT_EXC_C14N},
        {"http://www.w3.org/2001/10/xml-exc-c14n#WithComments", 0, XMLT_EXC_C14N_COMMENTS},
        {"http://www.w3.org/TR/2002/REC-xmldsig-filter2-20021108", 0, XMLT_XPATH_FILTER2},
        {"http://www.w3.org/2002/06/xmldsig-filter2", 0, XMLT_XPATH_FILTER2},
        // A digest-method URI as a transform is the Base64 code.
        {"http://www.w3.org/2000/09/xmldsig#sha1", 0, XMLT_BASE64},
        {"http://www.w3.org/2001/04/xmlenc#ripemd160", 0, XMLT_BASE64},
        // One character more, another case, a prefix, nothing.
        {"http://www.w3.org/2000/09/xmldsig#base64 ", EORV_NOT_IMPL, -1},
        {"http://www.w3.org/2000/09/xmldsig#sha1/", EORV_NOT_IMPL, -1},
        {"http://www.w3.org/2000/09/xmldsig#Base64", EORV_NOT_IMPL, -1},
        {"HTTP://www.w3.org/TR/2001/REC-xml-c14n-20010315", EORV_NOT_IMPL, -1},
        {"http://www.w3.org/2001/10/xml-exc-c14n", EORV_NOT_IMPL, -1},
        {std::string("http://www.w3.org/2000/09/xmldsig#base64\0", 41), EORV_NOT_IMPL, -1},
        {"", EORV_NOT_IMPL, -1},
    };
    // Starting type again at -1 for each row keeps a code found for one URI from hiding a missing
    // write for the next.
    for (const Case &c : cases) {
        std::int32_t type = -1;
        EXPECT_EQ(transformTypeFromUri(c.uri, type), c.result) << c.uri;
        EXPECT_EQ(type, c.type) << c.uri;
    }
}

// Checks the table in both directions, then that a failed lookup in either direction leaves the
// caller's variable alone.
TEST(XmlTransformUris, DigestMethodTable) {
    // Ids are not contiguous: 6 is absent here and appears below among the refused numbers.
    const std::pair<int, const char *> rows[] = {
        {1, "http://www.w3.org/2000/09/xmldsig#sha1"},
        {2, "http://www.w3.org/2001/04/xmldsig-more#sha224"},
        {3, "http://www.w3.org/2001/04/xmlenc#sha256"},
        {4, "http://www.w3.org/2001/04/xmldsig-more#sha384"},
        {5, "http://www.w3.org/2001/04/xmlenc#sha512"},
        {7, "http://www.w3.org/2001/04/xmlenc#ripemd160"},
        {8, "http://www.w3.org/2001/04/xmldsig-more#md5"},
    };
    for (const auto &[hashId, uri] : rows) {
        std::string found;
        EXPECT_TRUE(digestUriFromHashId(hashId, &found));
        EXPECT_EQ(found, uri);
        // The output pointer may be left out, which turns the lookup into a plain test of whether
        // the id has a URI.
        EXPECT_TRUE(digestUriFromHashId(hashId));
        // 0 is not an id in the rows, so a lookup that returns true without writing fails the
        // comparison below.
        int back = 0;
        EXPECT_TRUE(hashIdFromDigestUri(uri, back));
        EXPECT_EQ(back, hashId);
    }
    // RIPEMD-128, the SHA-3 family and numbers outside the table.
    for (int hashId : {0, 6, 9, 10, 11, 12, 13, -1}) {
        // A sentinel rather than an empty string, so that clearing the output on failure would be
        // noticed too.
        std::string untouched = "kept";
        EXPECT_FALSE(digestUriFromHashId(hashId, &untouched)) << hashId;
        EXPECT_EQ(untouched, "kept");
    }
    // Near misses: a trailing blank, another letter case, a SHA-3 URI and the Base64 transform
    // URI. The last shows the tables are not symmetric: a digest URI is accepted as a transform,
    // but a transform URI is not accepted as a digest method.
    for (const char *uri : {"http://www.w3.org/2001/04/xmlenc#sha256 ", "http://www.w3.org/2001/04/xmlenc#SHA256",
                            "http://www.w3.org/2007/05/xmldsig-more#sha3-256", "http://www.w3.org/2000/09/xmldsig#base64"}) {
        int untouched = 77;
        EXPECT_FALSE(hashIdFromDigestUri(uri, untouched)) << uri;
        EXPECT_EQ(untouched, 77);
    }
}

// ---------------------------------------------------------------- parameters

struct ParamCase {
    // Label for SCOPED_TRACE, so that a failure inside the loop names its row.
    const char *what;
    std::string transform;  // one ds:Transform element (namespaces declared)
    int code;               // 0 or the OrvApiException code
    // Expected descriptor text: the XPath expression for the XPath, filter and enveloped kinds,
    // empty for the others and for rows that fail.
    std::string text;
    // Expected PrefixList tokens in the order written, with #default kept as an ordinary token.
    std::vector<std::string> prefixes;
};

// The three declarations go on the ds:Transform wrapper, so that row content can use ds, ec and
// xsl without declaring them. A row with another prefix has to declare it itself.
const std::string kDsNs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
const std::string kEcNs = "xmlns:ec=\"http://www.w3.org/2001/10/xml-exc-c14n#\"";
const std::string kXslNs = "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

// The expression expected for an enveloped transform, with p as the signature prefix. The union
// adds the Signature around here() to the node's own Signature ancestors. For a node outside any
// signature the counts are 1 > 0, so it is kept; for a node inside that signature the union adds
// nothing, 1 > 1 is false and the node drops out.
std::string enveloped(const std::string &p) {
    return "count(ancestor-or-self::" + p + ":Signature | here()/ancestor::" + p + ":Signature[1]) > " +
           "count(ancestor-or-self::" + p + ":Signature)";
}

// Both arguments are pasted in unescaped, so content must be well-formed XML using declared
// prefixes; otherwise parsing throws before the reader is reached.
std::string transformOf(const std::string &algorithm, const std::string &content) {
    return "<ds:Transform " + kDsNs + " " + kEcNs + " " + kXslNs + " Algorithm=\"" + algorithm + "\">" + content +
           "</ds:Transform>";
}

// The code the Algorithm URI gives, then the reader; the outcome.
struct Outcome {
    // 0 means that the reader returned without an OrvApiException.
    int code = 0;
    TransformDesc descriptor;
};

// Parses the text, settles the kind and runs the reader on the root element. A kind that is passed
// in replaces the Algorithm lookup, which lets a test use codes that have no URI. The document is
// freed on return, so nothing in the outcome may be used to reach its nodes.
Outcome readParameters(ORVctx *ctx, const std::string &text, std::optional<std::int32_t> kind = std::nullopt) {
    xmltest::Doc doc = xmltest::parse(text);
    xmlNodePtr transform = xmlDocGetRootElement(doc.get());
    Outcome outcome;
    if (kind) {
        outcome.descriptor.kind = *kind;
    } else {
        // Rows without an explicit kind must carry a known Algorithm; an unknown one is reported
        // here and not mistaken for a parameter error.
        EXPECT_EQ(transformTypeFromUri(xmltest::attribute(transform, "Algorithm"), outcome.descriptor.kind), 0);
    }
    // Just OrvApiException becomes a code; an exception of an unrelated type leaves the function
    // and fails the test. The descriptor is returned after a failure as well, so the caller can
    // see whether anything was stored before the throw.
    try {
        readTransformParameters(ctx, transform, outcome.descriptor);
    } catch (const OrvApiException &e) {
        outcome.code = e.code;
    }
    return outcome;
}

// Runs the reader over one table of well-formed and malformed parameters for each kind that has an
// Algorithm URI here.
TEST(XmlTransformParameters, ReadFromTransformElements) {
    const std::string xpath = "http://www.w3.org/TR/1999/REC-xpath-19991116";
    const std::string filter = "http://www.w3.org/2002/06/xmldsig-filter2";
    const std::string exc = "http://www.w3.org/2001/10/xml-exc-c14n#";
    const std::string xslt = "http://www.w3.org/TR/1999/REC-xslt-19991116";
    // Kept apart from the wrapper's declarations because the filter rows put it on the XPath child
    // itself.
    const std::string filterNs = "xmlns:f=\"http://www.w3.org/2002/06/xmldsig-filter2\"";
    // XPath 1.0 has no default namespace, so a signature written without a prefix still needs one
    // in its expression, and the row expects ds. In the filter rows a missing or empty XPath gives
    // EORV_INV_ORV_MSG, while a present expression with any Filter value other than subtract, or
    // with none, gives EORV_NOT_IMPL. The prefix list with tab, newline and doubled blanks must
    // yield exactly three tokens.
    const ParamCase cases[] = {
        {"c14n has no parameters", transformOf("http://www.w3.org/TR/2001/REC-xml-c14n-20010315", "<ds:XPath>x</ds:XPath>"),
         0, "", {}},
        {"enveloped, ds prefix", transformOf("http://www.w3.org/2000/09/xmldsig#enveloped-signature", ""), 0,
         enveloped("ds"), {}},
        {"enveloped, own prefix",
         "<sig:Transform xmlns:sig=\"http://www.w3.org/2000/09/xmldsig#\" "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
         0, enveloped("sig"), {}},
        {"enveloped, default namespace",
         "<Transform xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
         0, enveloped("ds"), {}},
        {"XPath after a comment and blanks", transformOf(xpath, "\n <!-- c --> <ds:XPath>not(self::a)</ds:XPath>"), 0,
         "not(self::a)", {}},
        {"XPath in another namespace", transformOf(xpath, "<XPath xmlns=\"urn:x\">//a</XPath>"), 0, "//a", {}},
        {"XPath missing", transformOf(xpath, ""), EORV_INV_ORV_MSG, "", {}},
        {"XPath misnamed", transformOf(xpath, "<ds:XPaths>//a</ds:XPaths>"), EORV_INV_ORV_MSG, "", {}},
        {"XPath empty", transformOf(xpath, "<ds:XPath></ds:XPath>"), EORV_INV_ORV_MSG, "", {}},
        {"XPath empty element", transformOf(xpath, "<ds:XPath/>"), EORV_INV_ORV_MSG, "", {}},
        {"Filter subtract", transformOf(filter, "<f:XPath " + filterNs + " Filter=\"subtract\">//s</f:XPath>"), 0,
         "//s", {}},
        {"Filter intersect", transformOf(filter, "<f:XPath " + filterNs + " Filter=\"intersect\">//s</f:XPath>"),
         EORV_NOT_IMPL, "", {}},
        {"Filter union", transformOf(filter, "<f:XPath " + filterNs + " Filter=\"union\">//s</f:XPath>"),
         EORV_NOT_IMPL, "", {}},
        {"Filter absent", transformOf(filter, "<f:XPath " + filterNs + ">//s</f:XPath>"), EORV_NOT_IMPL, "", {}},
        {"Filter without XPath", transformOf(filter, ""), EORV_INV_ORV_MSG, "", {}},
        {"Filter subtract, empty", transformOf(filter, "<f:XPath " + filterNs + " Filter=\"subtract\"/>"),
         EORV_INV_ORV_MSG, "", {}},
        {"exclusive, no child", transformOf(exc, " "), 0, "", {}},
        {"exclusive, prefix list",
         transformOf(exc, "<ec:InclusiveNamespaces PrefixList=\" ds\txades\n #default  \"/>"), 0, "",
         {"ds", "xades", "#default"}},
        {"exclusive, empty prefix list", transformOf(exc, "<ec:InclusiveNamespaces PrefixList=\"\"/>"), 0, "", {}},
        {"exclusive, no PrefixList", transformOf(exc, "<ec:InclusiveNamespaces/>"), EORV_INV_ORV_MSG, "", {}},
        {"exclusive, another child", transformOf(exc, "<ds:XPath>x</ds:XPath>"), EORV_INV_ORV_MSG, "", {}},
        {"exclusive, other namespace",
         transformOf(exc, "<x:InclusiveNamespaces xmlns:x=\"urn:x\" PrefixList=\"a\"/>"), EORV_INV_ORV_MSG, "", {}},
        // Nothing registers stylesheet names, so a well-formed XSLT transform
        // finds none.
        {"XSLT, unregistered",
         transformOf(xslt, "<xsl:stylesheet version=\"1.0\"><xsl:include href=\"a.xsl\"/></xsl:stylesheet>"),
         EORV_INV_ORV_MSG, "", {}},
        {"XSLT without include", transformOf(xslt, "<xsl:stylesheet version=\"1.0\"/>"), EORV_INV_ORV_MSG, "", {}},
        {"XSLT include without href",
         transformOf(xslt, "<xsl:stylesheet version=\"1.0\"><xsl:include/></xsl:stylesheet>"), EORV_INV_ORV_MSG, "",
         {}},
        {"XSLT without stylesheet", transformOf(xslt, ""), EORV_INV_ORV_MSG, "", {}},
    };
    // One context serves all rows; no stylesheet name is inserted into it, which the well-formed
    // XSLT row depends on.
    ORVctx ctx;
    for (const ParamCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = readParameters(&ctx, c.transform);
        EXPECT_EQ(outcome.code, c.code);
        // Failing rows expect empty text and prefixes, so the reader must not leave half-read
        // parameters in the descriptor when it throws.
        EXPECT_EQ(outcome.descriptor.text, c.text);
        EXPECT_EQ(outcome.descriptor.prefixes, c.prefixes);
        // Holds for each row, as the XSLT rows all end in an error before a stylesheet could be
        // set.
        EXPECT_EQ(outcome.descriptor.stylesheet, nullptr);
    }
}

TEST(XmlTransformParameters, EngineOnlyCodesAreNotRead) {
    // The explicit std::int32_t gives the braced list a single element type, which the range-for
    // needs to deduce it. The context is null and the URI is a dummy, since the kind alone must
    // lead to the refusal.
    for (std::int32_t kind : {std::int32_t{XMLT_DIGEST}, std::int32_t{XMLT_XPOINTER}, 11, -1}) {
        const Outcome outcome = readParameters(nullptr, transformOf("urn:any", "<ds:XPath>x</ds:XPath>"), kind);
        EXPECT_EQ(outcome.code, EORV_NOT_IMPL) << kind;
    }
}

// The element has no PrefixList, so the call throws; the vector must still hold its earlier
// content, which means that it may be changed only once the attribute has been found.
TEST(XmlTransformParameters, InclusiveNamespacesKeepsThePrefixesOnError) {
    xmltest::Doc doc = xmltest::parse("<ec:InclusiveNamespaces " + kEcNs + "/>");
    std::vector<std::string> prefixes = {"kept"};
    EXPECT_THROW(parseInclusiveNamespaces(nullptr, xmlDocGetRootElement(doc.get()), prefixes), OrvApiException);
    EXPECT_EQ(prefixes, std::vector<std::string>{"kept"});
}

// Lookup has two stages: a name outside the context's set, or a null context, gives null, while a
// name in the set with nothing compiled behind it is an assertion failure and not a null result.
TEST(XmlTransformStylesheets, RegistryThenCache) {
    ORVctx ctx;
    EXPECT_EQ(findStylesheet(&ctx, "a.xsl"), nullptr);
    EXPECT_EQ(findStylesheet(nullptr, "a.xsl"), nullptr);
    // A registered name must have a compiled stylesheet in the cache.
    ctx.xsltStylesheetNames.insert("a.xsl");
    try {
        findStylesheet(&ctx, "a.xsl");
        FAIL();
    } catch (const VididException &e) {
        // Searches for a part of the message, because what follows the file name is not fixed by
        // this test.
        EXPECT_NE(std::string(e.what()).find("Assertion xslt != NULL failed in src/xml/libxmlsignature/xmltransform"),
                  std::string::npos)
            << e.what();
    }
    // The start of a registered name is not a match; names are compared whole.
    EXPECT_EQ(findStylesheet(&ctx, "a.xs"), nullptr);
}

// ---------------------------------------------------------------- chain

// A step that logs what it is given and hands on a fixed product.
class Step : public XmlTransform {
public:
    // Callers write input before output, but the base constructor takes the output kind first,
    // hence the swapped arguments. The kind code is the same for every step, as the tests look
    // only at the input and output kinds. The log must outlive the step, and product stays owned
    // by its document.
    Step(std::vector<std::string> &log, std::int32_t in, std::int32_t out, xmlNodePtr product = nullptr,
         std::string octets = {})
        : XmlTransform(XMLT_C14N, out, in), log_(log), product_(product), octets_(std::move(octets)) {}

    // Empty octets are reported as null, so a step built without octets hands on "no data". The
    // pointer refers to the step's own string and is valid only while the step lives.
    const std::uint8_t *outputData() override {
        return octets_.empty() ? nullptr : reinterpret_cast<const std::uint8_t *>(octets_.data());
    }
    std::int32_t outputLength() override { return static_cast<std::int32_t>(octets_.size()); }
    // Each call allocates a new set that the receiver has to free; the nodes in it still belong to
    // the document. A null product gives an empty set, not a null one.
    xmlNodeSetPtr outputNodeSet() override { return xmlXPathNodeSetCreate(product_); }
    xmlNodePtr outputNode() override { return product_; }

    void transformFile(OVxmlDoc *document) override {
        log_.push_back(document ? "file" : "file:null");
    }
    // The bytes are copied into the log, as they belong to the step before. Null is tested
    // explicitly because xmltest::text would turn it into an empty string and hide the difference.
    void transformData(const std::uint8_t *data, std::int32_t length) override {
        log_.push_back("octets:" + (data ? xmltest::text(data, length) : std::string("null")));
        if (throws) throw std::runtime_error("step failed");
    }
    void transformNode(xmlNodePtr node) override { log_.push_back("node:" + name(node)); }
    // Logs the first node only, and writes "set:null" for a null set and an empty one alike. The
    // set is not freed here, so that stays with the chain even when this call throws.
    void transformNodeSet(xmlNodeSetPtr set) override {
        log_.push_back("set:" + (set && set->nodeNr ? name(set->nodeTab[0]) : std::string("null")));
        // Comes after the logging, so a failing call still leaves its entry, such as "set:b".
        if (throws) throw std::runtime_error("step failed");
    }
    void transformSelf() override { log_.push_back("self"); }

    // Read by transformData and transformNodeSet only; setting it on a step with another input
    // kind has no effect.
    bool throws = false;

private:
    static std::string name(xmlNodePtr node) {
        return node ? reinterpret_cast<const char *>(node->name) : "null";
    }
    std::vector<std::string> &log_;
    xmlNodePtr product_;
    std::string octets_;
};

// Member order matters: doc comes first because a, b and c are looked up in it during
// construction, and members are destroyed in reverse, so the chain goes before the log and the
// nodes that its steps refer to.
class XmlTransformChain : public testing::Test {
protected:
    xmltest::Doc doc = xmltest::parse("<r><a/><b/><c>text</c></r>");
    xmlNodePtr a = xmltest::element(doc, "a");
    xmlNodePtr b = xmltest::element(doc, "b");
    xmlNodePtr c = xmltest::element(doc, "c");
    std::vector<std::string> log;
    XmlTransforms chain;

    // The new step is handed over to the chain and not deleted here. The returned pointer is for
    // adjusting the step afterwards, for example setting throws.
    Step *add(std::int32_t in, std::int32_t out, xmlNodePtr product = nullptr, std::string octets = {}) {
        auto *step = new Step(log, in, out, product, std::move(octets));
        chain.AddTail(step);
        return step;
    }
};

// Each step's declared input kind decides which transform method is called, and the step before
// supplies the argument; the start node reaches the first step only.
TEST_F(XmlTransformChain, EachStepTakesThePreviousProduct) {
    add(XMLD_NODE, XMLD_NODE_SET, a);
    add(XMLD_NODE_SET, XMLD_NODE, b);
    add(XMLD_NODE, XMLD_OCTETS, nullptr, "first");
    add(XMLD_OCTETS, XMLD_NODE, c);
    // The octets were consumed; a step that wants them now gets none.
    add(XMLD_OCTETS, XMLD_NONE, nullptr, "second");
    // The step before declares XMLD_NONE yet holds "second", and the log shows that those octets
    // are still delivered here.
    add(XMLD_OCTETS, XMLD_OCTETS, nullptr, "last");
    chain.run(xmlDocGetRootElement(doc.get()));
    // Six steps give six entries, each naming what the step received and not what it produced.
    // "last" is therefore missing from the log and shows up only as the chain's result.
    EXPECT_EQ(log, (std::vector<std::string>{"node:r", "set:a", "node:b", "octets:first", "octets:null",
                                             "octets:second"}));
    EXPECT_EQ(xmltest::text(chain.resultData(), chain.resultLength()), "last");
    EXPECT_EQ(chain.resultKind(), XMLD_OCTETS);
}

// The two runs share one chain and one log. runOnFile gives a null start node and the document;
// run gives the node and a null document. The second run repeating all three entries shows that a
// chain can be run again.
TEST_F(XmlTransformChain, FileRunsGiveTheDocumentAndNoStartNode) {
    add(XMLD_NODE, XMLD_NONE);
    add(XMLD_NONE, XMLD_NONE);
    add(XMLD_DETACHED_FILE, XMLD_OCTETS, nullptr, "x");
    OVxmlDoc detached(XDOC_XML);
    chain.runOnFile(&detached);
    chain.run(a);
    EXPECT_EQ(log, (std::vector<std::string>{"node:null", "self", "file", "node:a", "self", "file:null"}));
}

TEST_F(XmlTransformChain, NodeSetsAreFreedWhenNotConsumedOrOnFailure) {
    // Leak detection checks these: a set followed by a step that takes no
    // set, a set whose consumer throws, a set left at the end.
    add(XMLD_NONE, XMLD_NODE_SET, a);
    // The set holding a reaches this step, which takes no input and logs "self", so nobody
    // consumes that set and the chain has to release it.
    add(XMLD_NONE, XMLD_NODE_SET, b);
    add(XMLD_NODE_SET, XMLD_NODE_SET, c)->throws = true;
    EXPECT_THROW(chain.run(nullptr), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "self", "set:b"}));
    // The third case has no expectation of its own: the last step's set is left over when the run
    // ends, and only a leak report would show a failure.
    XmlTransforms tail;
    tail.AddTail(new Step(log, XMLD_NONE, XMLD_NODE_SET, a));
    tail.run(nullptr);
}

TEST_F(XmlTransformChain, EmptyChain) {
    // Runs one call and requires a std::runtime_error with exactly this text; returning normally
    // is reported as a failure as well.
    const auto expectEmpty = [](const std::function<void()> &f) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "empty transform chain!");
        }
    };
    expectEmpty([&] { chain.run(a); });
    expectEmpty([&] { chain.runOnFile(nullptr); });
    expectEmpty([&] { chain.resultData(); });
    expectEmpty([&] { chain.resultLength(); });
    expectEmpty([&] { chain.resultKind(); });
}

// Covers two sources of assertions: the chain, when a step declares a detached file as its output,
// and the base class, whose transform methods all refuse to run.
TEST_F(XmlTransformChain, AssertionsOfKinds) {
    // A detached document is never a product.
    add(XMLD_NONE, XMLD_DETACHED_FILE);
    try {
        chain.run(a);
        FAIL();
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion 0 failed in src/xml/libxmlsignature/xmltransformchain"),
                  std::string::npos)
            << e.what();
    }
    // The base refuses every operation.
    XmlTransform base(XMLT_BASE64, XMLD_OCTETS, XMLD_OCTETS);
    // One call for each input form, so a derived step that lacks the override for its input kind
    // is caught at run time rather than silently passing nothing on.
    const std::function<void()> calls[] = {
        [&] { base.transformFile(nullptr); },    [&] { base.transformData(nullptr, 0); },
        [&] { base.transformNode(a); },          [&] { base.transformNodeSet(nullptr); },
        [&] { base.transformSelf(); },
    };
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const VididException &e) {
            // The colon after xmltransform matters: without it the search would also match a
            // message from xmltransformchain.
            EXPECT_NE(std::string(e.what()).find("Assertion 0 failed in src/xml/libxmlsignature/xmltransform:"),
                      std::string::npos)
                << e.what();
        }
    }
    // Unlike the transform methods, the output getters do not assert. They return null or 0 even
    // though this object was declared to produce octets.
    EXPECT_EQ(base.outputData(), nullptr);
    EXPECT_EQ(base.outputLength(), 0);
    EXPECT_EQ(base.outputNodeSet(), nullptr);
    EXPECT_EQ(base.outputNode(), nullptr);
}

TEST_F(XmlTransformChain, RealSteps) {
    // One canonicalisation from a node gives its octets.
    chain.AddTail(new XmlC14DocTransform(false, true, false, false));
    chain.run(c);
    // Only the subtree of the start node is written; its siblings a and b and the parent r are
    // absent.
    EXPECT_EQ(xmltest::text(chain.resultData(), chain.resultLength()), "<c>text</c>");
    // A first step that wants octets gets none and fails there.
    XmlTransforms decode;
    decode.AddTail(new XmlB64MemoryTransform(true));
    decode.AddTail(new XmlC14DocTransform(false, true, false, false));
    EXPECT_THROW(decode.run(c), VididException);
}

// ---------------------------------------------------------------- xmlsec1

// References whose transforms xmlsec1 runs: enveloped with an exclusive
// PrefixList (and #default), an XPath with prefixes, and an element by Id
// canonicalised exclusively and inclusively (namespaces and xml:lang carried).
const char kReferencesTemplate[] =
    "<?xml version=\"1.0\"?>\n"
    "<doc xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:u=\"urn:u\" xml:lang=\"pl\"><p:data a=\"1\">value</p:data>"
    "<!-- c --><?pi x?>\n"
    "<item xmlns=\"\" Id=\"obj\" z=\"2\" p:b=\"3\"><p:in>t</p:in><plain/></item>\n"
    "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
    "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
    "<ds:Reference URI=\"\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"><ec:InclusiveNamespaces "
    "xmlns:ec=\"http://www.w3.org/2001/10/xml-exc-c14n#\" PrefixList=\"u #default\"/></ds:Transform>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
    "</ds:Reference>"
    "<ds:Reference URI=\"\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><ds:XPath>"
    "not(ancestor-or-self::p:data) and not(ancestor-or-self::ds:Signature)</ds:XPath></ds:Transform>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
    "</ds:Reference>"
    "<ds:Reference URI=\"#obj\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
    "</ds:Reference>"
    "<ds:Reference URI=\"#obj\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
    "</ds:Reference>"
    "</ds:SignedInfo><ds:SignatureValue/></ds:Signature>\n</doc>\n";


// The chain a verifier builds from the ds:Transform elements read back.
std::string ourReferenceData(xmlNodePtr reference) {
    // Rebuilds one reference's chain from its ds:Transforms element, runs it on the node the URI
    // names and returns the octets that would be digested.
    xmlNodePtr transforms = findChildElement(reference, xel::Transforms, xns::Ds);
    XmlTransforms chain;
    // Set once an XPath step is in the chain. From then on canonicalisation must take the selected
    // node set; going from the node instead would bring back what the XPath removed.
    bool nodeSet = false;
    // firstElement is given children or next and skips text between elements, so the steps are
    // added in document order, which is the order they must run in.
    for (xmlNodePtr t = firstElement(transforms->children); t; t = firstElement(t->next)) {
        TransformDesc desc;
        EXPECT_EQ(transformTypeFromUri(attributeText(t, "Algorithm"), desc.kind), 0);
        // A null context is enough, since the template has no XSLT transform that would need the
        // stylesheet registry.
        readTransformParameters(nullptr, t, desc);
        const bool exclusive = desc.kind == XMLT_EXC_C14N;
        switch (desc.kind) {
        case XMLT_ENVELOPED:
        case XMLT_XPATH:
            // Both kinds arrive with an XPath expression in desc.text, the enveloped one generated
            // by the reader, so a single step class serves them.
            chain.AddTail(new XmlXPathTransform(transforms, desc.text));
            nodeSet = true;
            break;
        case XMLT_C14N:
        case XMLT_EXC_C14N:
            if (nodeSet) {
                auto *step = new XmlC14NodeSetTransform(reference->doc, false, exclusive);
                // Must be set before the chain runs. For plain C14N the list is empty, as the
                // reader takes no parameters for that kind.
                step->inclusivePrefixes = desc.prefixes;
                chain.AddTail(step);
            } else {
                auto *step = new XmlC14DocTransform(false, true, exclusive, false);
                step->inclusivePrefixes = desc.prefixes;
                chain.AddTail(step);
            }
            break;
        default:
            ADD_FAILURE() << "transform " << desc.kind;
        }
    }
    const std::string uri = attributeText(reference, "URI");
    // An empty URI means the whole document, started at the root element. Any other URI is
    // resolved by the element name item and not by its Id value, which works because the
    // template's only other URI is #obj; a new target would need a real lookup.
    chain.run(uri.empty() ? xmlDocGetRootElement(reference->doc) : xmltest::element(reference->doc->children, "item"));
    return xmltest::text(chain.resultData(), chain.resultLength());
}

// xmlsec1 signs the template and, when verifying, prints the octets it digested for each
// reference; those must equal byte for byte what this library's chain produces from the same
// signed file.
TEST(XmlTransformChainPeers, ReferenceDataEqualsXmlsec1) {
    using orvalis::test::runChecked;
    orvalis::test::TempDir dir;
    const std::string key = dir.file("key.pem").string();
    const std::string signedFile = dir.file("signed.xml").string();
    // The temporary stream closes at the end of this statement, so the template is fully written
    // before xmlsec1 opens it.
    std::ofstream(dir.file("template.xml")) << kReferencesTemplate;
    runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key});
    // The document has no DTD, so --id-attr tells xmlsec1 that Id on item is an identifier;
    // without it the #obj references could not be resolved.
    runChecked({"xmlsec1", "--sign", "--privkey-pem", key, "--id-attr:Id", "item", "--output", signedFile,
                dir.file("template.xml").string()});
    const std::vector<std::string> expected = xmltest::xmlsecStoredReferences(runChecked(
        {"xmlsec1", "--verify", "--pubkey-pem", key, "--id-attr:Id", "item", "--store-references", signedFile}));
    // The template holds four references. If the output markers were not recognised, the list
    // would be shorter and the test would stop here instead of comparing too little.
    ASSERT_EQ(expected.size(), 4u);

    std::ifstream in(signedFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xmltest::Doc doc = xmltest::parse(text);
    std::size_t index = 0;
    // The first Reference is found by a search through the tree, the rest by walking its following
    // siblings, so the index keeps step with the order in which xmlsec1 printed them.
    for (xmlNodePtr reference = xmltest::element(doc, "Reference"); reference;
         reference = firstElement(reference->next), ++index) {
        // Has to stop the test, not merely report, because the next line indexes expected.
        ASSERT_LT(index, expected.size());
        EXPECT_EQ(ourReferenceData(reference), expected[index]) << "reference " << index;
    }
    // Catches a walk that ends early, which the comparisons inside the loop cannot notice.
    EXPECT_EQ(index, expected.size());
}

}  // namespace
