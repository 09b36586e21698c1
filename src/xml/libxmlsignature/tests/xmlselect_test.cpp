// The Base64 and node-content transforms, XPath with here(), XPath Filter
// 2.0 subtraction and the XPointer lookups, on small libxml2 documents.

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsha1transform.h"
#include "src/xml/libxmlsignature/xmlxpathfiltertransform.h"
#include "src/xml/libxmlsignature/xmlxpathtransform.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"
#include "testsupport/exception_text.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::thrownText;

using xmltest::Doc;
using xmltest::dump;
using xmltest::parse;

// Starts at the node itself, so a Signature element counts as being inside itself, and climbs the
// parent links until they run out. The local name alone is compared, without prefix or namespace.
// A null node gives false. Attributes can be passed too, since their parent link leads to the
// element that carries them.
bool insideSignature(xmlNodePtr node) {
    for (; node; node = node->parent)
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), "Signature") == 0)
            return true;
    return false;
}

// Turns an OrvApiException into its code so that a table row can state the expected outcome as a
// number, with 0 for a call that returned normally. An exception that is not an OrvApiException
// passes through, which is why the assertion tests use thrownText instead.
int codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const OrvApiException &e) {
        return e.code;
    }
    return 0;
}

// ---- Base64 ----------------------------------------------------------------

struct B64Case {
    const char *name;
    bool decode;
    std::string input;
    // Passed to the transform separately from input.size(). The row with QUJD, a zero byte and
    // QUJD holds nine bytes but passes 0, so decoding has to stop at the first zero byte and give
    // ABC once.
    std::int32_t length;  // 0: zero-terminated text
    int code;
    // Compared when code is 0; the failing rows leave it empty and it is not looked at.
    std::string output;
};

TEST(XmlBase64, DecodesAndEncodesByTheTable) {
    // The explicit length of 3 is needed because the first byte is zero: built from the literal
    // alone, the string would be empty. The bits of 00 FF 10 regroup into the sixes 0, 15, 60 and
    // 16, which are the letters A, P, 8 and Q.
    const std::string bin("\x00\xff\x10", 3);
    const B64Case cases[] = {
        {"one group", true, "QUJD", 4, 0, "ABC"},
        {"blank inside, CR LF after", true, "QU JD\r\n", 7, 0, "ABC"},
        {"tab and LF between groups", true, "QUJD\tQ\nUJD", 10, 0, "ABCABC"},
        {"two = fill", true, "QQ==", 4, 0, "A"},
        {"one = fill", true, "QUI=", 4, 0, "AB"},
        {"binary bytes", true, "AP8Q", 4, 0, bin},
        {"zero-terminated text", true, std::string("QUJD\0QUJD", 9), 0, 0, "ABC"},
        {"three characters", true, "QUJ", 3, EORV_XML_TRANSFORM_FAILED, ""},
        {"only blanks", true, " \r\n\t", 4, EORV_XML_TRANSFORM_FAILED, ""},
        {"empty text", true, std::string(1, '\0'), 0, EORV_XML_TRANSFORM_FAILED, ""},
        {"character outside the alphabet", true, "QU*D", 4, EORV_XML_TRANSFORM_FAILED, ""},
        {"= in the second place", true, "Q===", 4, EORV_XML_TRANSFORM_FAILED, ""},
        {"three bytes, no fill", false, "ABC", 3, 0, "QUJD"},
        {"one byte, two =", false, "A", 1, 0, "QQ=="},
        {"binary bytes with a zero", false, bin, 3, 0, "AP8Q"},
        {"zero-terminated text", false, std::string("AB\0C", 4), 0, 0, "QUI="},
        {"no bytes", false, std::string(1, '\0'), 0, EORV_XML_TRANSFORM_FAILED, ""},
    };
    for (const B64Case &c : cases) {
        SCOPED_TRACE(std::string(c.decode ? "decode: " : "encode: ") + c.name);
        // A new transform for each row, so a failing row cannot be answered with the result of the
        // row before it. Reuse of one object is tested separately in the round trip below.
        XmlB64MemoryTransform t(c.decode);
        EXPECT_EQ(t.type, XMLT_BASE64);
        EXPECT_EQ(t.inputKind, XMLD_OCTETS);
        EXPECT_EQ(t.outputKind, XMLD_OCTETS);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.input.data());
        const int code = codeOf([&] { t.transformData(bytes, c.length); });
        EXPECT_EQ(code, c.code);
        if (code == 0) {
            // The string is built from pointer and length because the output may contain zero
            // bytes, as in the AP8Q row, and need not end with one.
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(t.outputData()), t.outputLength()), c.output);
        }
    }
}

TEST(XmlBase64, RoundTripsEveryByteAndReplacesTheResultOnARerun) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // One decoder serves all the lengths on purpose. If a rerun appended instead of replacing, the
    // second pass would hand back the one byte of the first pass followed by its own two.
    XmlB64MemoryTransform decoder(true);
    // The lengths 1, 2 and 3 leave two fill characters, one and none; 4 and 5 repeat the first two
    // cases after a full group, and 256 covers each byte value.
    for (std::size_t length : {1u, 2u, 3u, 4u, 5u, 256u}) {
        SCOPED_TRACE(length);
        const std::string encoded = xmlBase64Encode(reinterpret_cast<const std::uint8_t *>(all.data()), length);
        // Each started group of three bytes becomes four characters. For 4 bytes this is (4 + 2) /
        // 3 * 4 = 8, and for 256 bytes 258 / 3 * 4 = 344, long enough that an encoder which wraps
        // its lines would be caught by the next check.
        EXPECT_EQ(encoded.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(encoded.find_first_of("\r\n "), std::string::npos);
        decoder.transformData(reinterpret_cast<const std::uint8_t *>(encoded.data()),
                              static_cast<std::int32_t>(encoded.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(decoder.outputData()), decoder.outputLength()),
                  all.substr(0, length));
    }
    // Zero bytes are not measured as a text: nothing comes out.
    EXPECT_EQ(xmlBase64Encode(reinterpret_cast<const std::uint8_t *>("AB"), 0), "");
}

TEST(XmlBase64, NullDataIsAnAssertion) {
    for (bool decode : {true, false}) {
        XmlB64MemoryTransform t(decode);
        // A null pointer raises VididException, not the OrvApiException that malformed input gets.
        // The length is 4 so that the pointer is the one thing wrong with the call. The text
        // searched for stops before the file extension, so the test does not depend on what
        // follows it in the message.
        const std::string text = thrownText<VididException>([&] { t.transformData(nullptr, 4); });
        EXPECT_NE(text.find("Assertion data != nullptr failed in src/xml/libxmlsignature/xmlb64transform"),
                  std::string::npos)
            << text;
    }
}

TEST(XmlNodeContent, GivesTheConcatenatedTextOrFails) {
    // The DOCTYPE is there to give the document an internal subset node, which serves below as the
    // node without content.
    Doc doc = parse("<!DOCTYPE r><r>QU<i>JD</i><e/></r>");
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    XmlNodeContToMemTransform t;
    EXPECT_EQ(t.inputKind, XMLD_NODE);
    EXPECT_EQ(t.outputKind, XMLD_OCTETS);
    // The text is collected across element borders: QU stands directly in r and JD inside i, and
    // together they make QUJD.
    t.transformNode(root);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t.outputData()), t.outputLength()), "QUJD");
    // An element with no text is a success with length 0, unlike the node without content below,
    // which is an error. The four bytes from the call before must be gone as well.
    t.transformNode(xmltest::element(root, "e"));
    EXPECT_EQ(t.outputLength(), 0);
    // A document type node has no content.
    EXPECT_EQ(codeOf([&] { t.transformNode(reinterpret_cast<xmlNodePtr>(doc->intSubset)); }),
              EORV_XML_EMPTY_TRANSFORM);
    EXPECT_EQ(t.outputLength(), 0);
    const std::string text = thrownText<VididException>([&] { t.transformNode(nullptr); });
    EXPECT_NE(text.find("Assertion startNode != NULL failed in src/xml/libxmlsignature/xmlb64transform"),
              std::string::npos)
        << text;
}

// ---- XPath -------------------------------------------------------------------

// Two signatures; the here node is the Transforms element of the first.
const char kTwoSignatures[] =
    "<doc xmlns='urn:d' xmlns:p='urn:outer'><a at='1'>text</a>"
    "<ds:Signature xmlns:ds='http://www.w3.org/2000/09/xmldsig#' Id='S1'><ds:SignedInfo><ds:Reference URI=''>"
    "<ds:Transforms><ds:Transform/></ds:Transforms></ds:Reference></ds:SignedInfo></ds:Signature>"
    "<inner xmlns:p='urn:inner'><p:x/></inner>"
    "<ds:Signature xmlns:ds='http://www.w3.org/2000/09/xmldsig#' Id='S2'><ds:SignatureValue/></ds:Signature>"
    "<p:x/></doc>";

// A node is kept when adding the signature around here() to its own signature ancestors makes the
// set larger. Inside the first signature the union adds nothing, 1 > 1, and the node is dropped.
// Inside the second it is 2 > 1, and outside both 1 > 0, so those nodes stay. The [1] counts along
// a reverse axis and so takes the nearest enclosing signature.
const char kEnvelopedHere[] =
    "count(ancestor-or-self::ds:Signature | here()/ancestor::ds:Signature[1]) > "
    "count(ancestor-or-self::ds:Signature)";

struct XPathRun {
    // The result of codeOf. When it is not 0, both vectors are empty.
    int code = 0;
    // Borrowed pointers into the parsed document, so the Doc must outlive the run. They stay valid
    // after the node set is freed, because freeing the set does not free document nodes.
    std::vector<xmlNodePtr> nodes;
    // The elements of the selected namespace nodes (copies freed with the set).
    std::vector<xmlNodePtr> namespaceOwners;
};

XPathRun runXPath(xmlNodePtr here, const std::string &expression,
                  const std::vector<std::pair<std::string, std::string>> &extra = {}) {
    XmlXPathTransform t(here, expression);
    // Added in the order given and before the evaluation. The row that binds q twice depends on
    // this order.
    for (const auto &[prefix, uri] : extra) t.addNamespace(prefix, uri);
    XPathRun run;
    run.code = codeOf([&] { t.transformSelf(); });
    if (run.code) return run;
    // The caller takes ownership with this call and has to free the set. The second call must give
    // null, otherwise two callers could free the same set.
    xmlNodeSetPtr set = t.outputNodeSet();
    EXPECT_EQ(t.outputNodeSet(), nullptr) << "the node set is handed out once";
    for (int i = 0; set && i < set->nodeNr; ++i) {
        xmlNodePtr n = set->nodeTab[i];
        // libxml2 stores namespace nodes as xmlNs structures behind xmlNodePtr, so little beyond
        // the type field may be read through the node pointer. In a node set they are copies whose
        // next field points to the element they belong to, not to another declaration.
        if (n->type == XML_NAMESPACE_DECL)
            run.namespaceOwners.push_back(reinterpret_cast<xmlNodePtr>(reinterpret_cast<xmlNsPtr>(n)->next));
        else
            run.nodes.push_back(n);
    }
    // Frees the namespace copies along with the set, so their owners have to be collected before
    // this line.
    xmlXPathFreeNodeSet(set);
    return run;
}

TEST(XmlXPath, EnvelopedExpressionWithHereDropsOnlyTheEnclosingSignature) {
    Doc doc = parse(kTwoSignatures);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    xmlNodePtr transforms = xmltest::element(root, "Transforms");
    const XPathRun run = runXPath(transforms, kEnvelopedHere);
    ASSERT_EQ(run.code, 0);
    // The search starts at the sibling after inner, which is the second Signature itself. From the
    // root it would meet the first one. This relies on the test document having no white space
    // between its elements.
    xmlNodePtr second = xmltest::element(xmltest::element(root, "inner")->next, "Signature");
    bool rootSeen = false, textSeen = false, attrSeen = false, secondSeen = false;
    // Three steps up from Transforms: Reference, SignedInfo, Signature.
    xmlNodePtr enclosing = transforms->parent->parent->parent;
    for (xmlNodePtr owner : run.namespaceOwners)
        for (xmlNodePtr up = owner; up; up = up->parent)
            EXPECT_NE(up, enclosing) << "a namespace node of the enclosing signature is selected";
    bool secondNamespace = false;
    // The second signature is in the selection, so its namespace nodes must be too. Without this
    // check the loop above would also pass on an empty list.
    for (xmlNodePtr owner : run.namespaceOwners) secondNamespace |= owner == second;
    EXPECT_TRUE(secondNamespace) << "namespace nodes are taken";
    for (xmlNodePtr n : run.nodes) {
        for (xmlNodePtr up = n; up; up = up->parent)
            EXPECT_NE(up, enclosing) << "a node of the enclosing signature is selected";
        rootSeen |= n == root;
        textSeen |= n->type == XML_TEXT_NODE && n->parent == xmltest::element(root, "a");
        attrSeen |= n->type == XML_ATTRIBUTE_NODE;
        secondSeen |= n == second;
    }
    EXPECT_TRUE(rootSeen && textSeen && attrSeen) << "elements, text and attributes are all taken";
    EXPECT_TRUE(secondSeen) << "the other signature stays";

    // Without here() every signature goes.
    const XPathRun plain = runXPath(transforms, XML_ENVELOPED_XPATH);
    // Asserted first because the loops below would pass without checking anything if the run had
    // failed and left the vectors empty.
    ASSERT_EQ(plain.code, 0);
    for (xmlNodePtr n : plain.nodes) EXPECT_FALSE(insideSignature(n));
    for (xmlNodePtr n : plain.namespaceOwners) EXPECT_FALSE(insideSignature(n));
    // The plain expression also drops the second signature, which the here() form keeps, so it
    // must select fewer nodes from the same document.
    EXPECT_LT(plain.nodes.size(), run.nodes.size());
}

TEST(XmlXPath, PrefixesResolveNearestFirstThenExtraNamespaces) {
    Doc doc = parse(kTwoSignatures);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // Both elements are written p:x, but this one is in urn:inner and the last child of the root
    // is in urn:outer. Which of them a row selects shows which declaration the prefix was resolved
    // to.
    xmlNodePtr innerX = xmltest::element(xmltest::element(root, "inner"), "x");
    xmlNodePtr outerX = root->last;
    struct Case {
        const char *name;
        xmlNodePtr here;
        std::string expression;
        std::vector<std::pair<std::string, std::string>> extra;
        int code;
        // Null for the failing rows. In the row that binds q first to urn:none and then to
        // urn:outer, outerX is expected: the later binding wins. In the row that offers p as
        // urn:outer while innerX is the here node, the declaration in the document wins and innerX
        // is expected.
        xmlNodePtr only;  // the one node expected, when set
    } cases[] = {
        {"nearest declaration wins", innerX, "self::p:x", {}, 0, innerX},
        {"ancestor declaration", root, "self::p:x", {}, 0, outerX},
        {"in-scope prefix is not rebound", innerX, "self::p:x", {{"p", "urn:outer"}}, 0, innerX},
        {"extra namespace", root, "self::q:x", {{"q", "urn:inner"}}, 0, innerX},
        {"extra namespace replaced", root, "self::q:x", {{"q", "urn:none"}, {"q", "urn:outer"}}, 0, outerX},
        {"unknown prefix", root, "self::zz:x", {}, EORV_XML_TRANSFORM_FAILED, nullptr},
        {"here with an argument", root, "count(here(1)) = 1", {}, EORV_XML_TRANSFORM_FAILED, nullptr},
        {"syntax error", root, "self::*[", {}, EORV_XML_TRANSFORM_FAILED, nullptr},
        {"nothing selected", root, "false()", {}, EORV_XML_EMPTY_TRANSFORM, nullptr},
        {"here is the here node", innerX, "count(. | here()) = 1", {}, 0, innerX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const XPathRun run = runXPath(c.here, c.expression, c.extra);
        EXPECT_EQ(run.code, c.code);
        if (c.only) {
            // Has to stop the test on a mismatch, since the next line reads the first entry. An
            // extra node, such as the x in the other namespace, fails here as well.
            ASSERT_EQ(run.nodes.size(), 1u);
            EXPECT_EQ(run.nodes[0], c.only);
        }
    }
}

// ---- XPath Filter 2.0 --------------------------------------------------------

const char kFilterDoc[] =
    "<doc xmlns:ds='http://www.w3.org/2000/09/xmldsig#'><a Id='A'>1</a><!--c-->"
    "<ds:Signature><ds:SignedInfo><ds:Reference/></ds:SignedInfo></ds:Signature><b>2</b></doc>";

TEST(XmlXPathFilter, SubtractsFromACopyAndLeavesTheOriginal) {
    struct Case {
        const char *name;
        const char *expression;
        int code;
        // Null in a row with code 0 means that the copy must equal the unfiltered document.
        const char *result;  // the copy after the filter, when it succeeds
    } cases[] = {
        {"nothing selected", "//nothing", 0, nullptr},
        {"the signature", "//ds:Signature", 0,
         "<doc xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a Id=\"A\">1</a><!--c--><b>2</b></doc>"},
        {"a subtree and a node inside it", "//ds:Reference | //ds:Signature | //ds:SignedInfo", 0,
         "<doc xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a Id=\"A\">1</a><!--c--><b>2</b></doc>"},
        {"attributes, text and comments", "//@Id | //a/text() | //comment() | //namespace::*", 0,
         "<doc xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a/><ds:Signature><ds:SignedInfo><ds:Reference/>"
         "</ds:SignedInfo></ds:Signature><b>2</b></doc>"},
        {"here() is the copy's root child axis", "here()/b", 0,
         "<doc xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a Id=\"A\">1</a><!--c--><ds:Signature><ds:SignedInfo>"
         "<ds:Reference/></ds:SignedInfo></ds:Signature></doc>"},
        {"a number", "count(//a)", EORV_XML_TRANSFORM_FAILED, nullptr},
        {"a boolean", "true()", EORV_XML_TRANSFORM_FAILED, nullptr},
        {"unknown prefix", "//zz:a", EORV_XML_TRANSFORM_FAILED, nullptr},
        {"the root element", "here()", EORV_XML_EMPTY_TRANSFORM, nullptr},
        {"the document node", "/", EORV_XML_EMPTY_TRANSFORM, nullptr},
    };
    Doc doc = parse(kFilterDoc);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // Serialised once before the first filter runs; it is both the expected copy for the row that
    // selects nothing and the reference for the unchanged original.
    const std::string before = dump(doc.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The here node handed in is anywhere in the document.
        XmlXPathFilterTransform t(xmltest::element(root, "Reference"), c.expression);
        EXPECT_EQ(t.type, XMLT_XPATH);
        EXPECT_EQ(t.outputKind, XMLD_NODE);
        EXPECT_EQ(codeOf([&] { t.transformSelf(); }), c.code);
        if (c.code == 0) {
            xmlNodePtr out = t.outputNode();
            ASSERT_NE(out, nullptr);
            // Comparing the document pointers shows that the result lives in another tree, even in
            // the row where both serialise alike.
            EXPECT_NE(out->doc, doc.get()) << "the filter works on its own copy";
            const std::string copy = dump(out->doc);
            // The XML declaration and the final line feed come from serialising a whole document
            // and are added here to keep the table short.
            EXPECT_EQ(copy, c.result ? "<?xml version=\"1.0\"?>\n" + std::string(c.result) + "\n" : before);
        }
        // Also reached by the failing rows, so an expression that is rejected must leave the
        // original alone too.
        EXPECT_EQ(dump(doc.get()), before) << "the original changed";
    }
}

TEST(XmlXPathFilter, RootDeclarationsFirstThenThoseWhereTheExpressionStands) {
    // The here node lies inside the element that declares q and rebinds p.
    Doc doc = parse("<r xmlns:p='urn:p'><p:x/><in xmlns:q='urn:q' xmlns:p='urn:other'><q:y/></in><z/></r>");
    xmlNodePtr y = xmltest::element(doc->children, "y");
    // From y the prefix p means urn:other, and //p:x would find nothing there. That x is gone from
    // the result shows that the root's binding, urn:p, was used.
    XmlXPathFilterTransform rootBinding(y, "//p:x");
    rootBinding.transformSelf();
    EXPECT_EQ(xmltest::element(rootBinding.outputNode(), "x"), nullptr);
    // The root does not declare q, so this prefix can be found only through the scope of the here
    // node.
    XmlXPathFilterTransform inScope(y, "//q:y");
    inScope.transformSelf();
    EXPECT_EQ(xmltest::element(inScope.outputNode(), "y"), nullptr);
    // x is present again because each transform filters a copy of its own; the removal by
    // rootBinding did not reach the document.
    EXPECT_NE(xmltest::element(inScope.outputNode(), "x"), nullptr);
    // The prefix u is declared neither at the root nor around y, which is an error and not an
    // empty selection.
    XmlXPathFilterTransform unbound(y, "//u:z");
    EXPECT_EQ(codeOf([&] { unbound.transformSelf(); }), EORV_XML_TRANSFORM_FAILED);
}

// ---- XPointer ----------------------------------------------------------------

const char kPointerDoc[] = "<r xmlns:a='urn:a'><a:s Id='x'/><b id='y'>t</b><b/></r>";

TEST(XmlXPointer, FindNodesReplacesTheVectorOrLeavesIt) {
    Doc doc = parse(kPointerDoc);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // The test document has no white space, so the children of the root are exactly a:s and the
    // two b elements, reachable through next.
    xmlNodePtr s = root->children;
    // No row expects the root as its answer, so finding it in the vector afterwards proves that
    // the vector was not touched.
    xmlNodePtr sentinel = root;
    struct Case {
        const char *name;
        const char *expression;
        int code;
        std::vector<xmlNodePtr> nodes;  // empty: the vector is left as it was
    } cases[] = {
        {"two elements in document order", "xpointer(//b)", 0, {s->next, s->next->next}},
        {"prefix of the context node", "xpointer(//a:s)", 0, {s}},
        {"by attribute", "xpointer(//*[@Id='x'])", 0, {s}},
        {"the document", "xpointer(/)", 0, {reinterpret_cast<xmlNodePtr>(doc.get())}},
        {"nothing", "xpointer(//nothing)", 0, {}},
        {"bare name without such an Id", "nothing", 0, {}},
        {"namespace nodes are no answer", "xpointer(//namespace::*)", 0, {}},
        {"a number", "xpointer(count(//b))", 0, {}},
        {"a location set", "xpointer(here())", EORV_XML_TRANSFORM_FAILED, {}},
        // libxml2 would loop for ever on a matching string-range().
        {"string-range is not offered", "xpointer(string-range(//b,'t'))", 0, {}},
        {"nor range", "xpointer(range(//b))", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<xmlNodePtr> nodes{sentinel};
        // Failure arrives as a return value here, not as an exception. A lookup that matches
        // nothing also returns 0, so a caller can tell it from a match only by looking at the
        // vector.
        EXPECT_EQ(findNodesByXPointer(root, c.expression, nodes), c.code);
        EXPECT_EQ(nodes, c.nodes.empty() ? std::vector<xmlNodePtr>{sentinel} : c.nodes);
    }
}

TEST(XmlXPointer, ResolveSingleNodeWantsExactlyOne) {
    Doc doc = parse(kPointerDoc);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    xmlNodePtr node = nullptr;
    EXPECT_TRUE(resolveSingleNode(root, "xpointer(//a:s)", &node));
    EXPECT_EQ(node, root->children);
    // Cleared so that the check after the two failed lookups shows that they did not write to it,
    // rather than finding the node of the successful one.
    node = nullptr;
    EXPECT_FALSE(resolveSingleNode(root, "xpointer(//b)", &node)) << "two matches";
    EXPECT_FALSE(resolveSingleNode(root, "xpointer(//nothing)", &node));
    EXPECT_EQ(node, nullptr);
    // findNodesByXPointer returns this code for the same expression; resolveSingleNode throws it.
    // A false result is kept for zero or several matches.
    EXPECT_EQ(codeOf([&] { resolveSingleNode(root, "xpointer(here())", &node); }), EORV_XML_TRANSFORM_FAILED);
    // An empty expression, a missing context node and a missing output pointer are each a
    // programming error: they raise VididException instead of returning false.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { resolveSingleNode(root, "", &node); },
             [&] { resolveSingleNode(nullptr, "xpointer(/)", &node); },
             [&] { resolveSingleNode(root, "xpointer(/)", nullptr); },
         }) {
        const std::string text = thrownText<VididException>(call);
        EXPECT_NE(text.find("Assertion 0 failed in src/xml/libxmlsignature/xmlsignature"), std::string::npos) << text;
    }
}

TEST(XmlXPointer, TransformHandsOutItsNodeSet) {
    Doc doc = parse(kPointerDoc);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    XmlXPointerTransform t(root, "xpointer(//b)");
    EXPECT_EQ(t.type, XMLT_XPOINTER);
    EXPECT_EQ(t.inputKind, XMLD_NONE);
    EXPECT_EQ(t.outputKind, XMLD_NODE_SET);
    t.transformSelf();
    t.transformSelf();  // a rerun replaces the set
    // Ownership passes to the caller, who frees the set below. The count of 2 also shows that the
    // second run did not add its nodes to those of the first.
    xmlNodeSetPtr set = t.outputNodeSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nodeNr, 2);
    xmlXPathFreeNodeSet(set);
    // With no match the transform throws, where findNodesByXPointer returns 0 and leaves the
    // decision to its caller.
    XmlXPointerTransform none(root, "xpointer(//nothing)");
    EXPECT_EQ(codeOf([&] { none.transformSelf(); }), EORV_XML_EMPTY_TRANSFORM);
    EXPECT_EQ(none.outputNodeSet(), nullptr);
}

// ---- Against xmlsec1 ------------------------------------------------------------

// Filter 2.0 subtraction (both signatures go), the enveloped XPath with
// here() (only the enclosing signature goes) and Base64 of an element's
// text (split over lines).
const char kPeerTemplate[] =
    "<?xml version=\"1.0\"?>\n"
    "<doc xmlns=\"urn:d\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a at=\"1\">one</a>\n"
    "<data Id=\"b64\">QUJD\nREVG\r\nRw==</data>\n"
    "<ds:Signature Id=\"main\"><ds:SignedInfo>"
    "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
    "<ds:Reference URI=\"\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/2002/06/xmldsig-filter2\">"
    "<dsf:XPath xmlns:dsf=\"http://www.w3.org/2002/06/xmldsig-filter2\" Filter=\"subtract\">"
    "//ds:Signature</dsf:XPath></ds:Transform>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
    "</ds:Reference>"
    "<ds:Reference URI=\"\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><ds:XPath>"
    "count(ancestor-or-self::ds:Signature | here()/ancestor::ds:Signature[1]) &gt; "
    "count(ancestor-or-self::ds:Signature)</ds:XPath></ds:Transform>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#sha384\"/>"
    "<ds:DigestValue/></ds:Reference>"
    "<ds:Reference URI=\"#b64\"><ds:Transforms>"
    "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#base64\"/>"
    "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><ds:DigestValue/>"
    "</ds:Reference>"
    "</ds:SignedInfo><ds:SignatureValue/></ds:Signature>\n"
    "<ds:Signature Id=\"other\"><ds:SignatureValue>AAAA</ds:SignatureValue></ds:Signature>\n"
    "<b>two</b></doc>\n";


// xmlsec1 signs the template and, when verifying, prints the data it digested for each reference.
// The test rebuilds the same data with its own transform chains and compares the bytes, then the
// digests. Comparing the bytes first shows whether a difference comes from the transforms or from
// the hash.
TEST(XmlSelectPeers, ReferenceDataAndDigestsEqualXmlsec1) {
    using orvalis::test::runChecked;
    orvalis::test::TempDir dir;
    const std::string key = dir.file("key.pem").string();
    const std::string signedFile = dir.file("signed.xml").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before xmlsec1 reads it.
    std::ofstream(dir.file("template.xml")) << kPeerTemplate;
    runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key});
    // There is no DTD to say that Id is an identifier, so the option names it for the data
    // element. The reference to #b64 could not be resolved without it, neither here nor when
    // verifying.
    runChecked({"xmlsec1", "--sign", "--privkey-pem", key, "--id-attr:Id", "data", "--output", signedFile,
                dir.file("template.xml").string()});
    const std::vector<std::string> expected = xmltest::xmlsecStoredReferences(runChecked(
        {"xmlsec1", "--verify", "--pubkey-pem", key, "--id-attr:Id", "data", "--store-references", signedFile}));
    ASSERT_EQ(expected.size(), 3u);

    std::ifstream in(signedFile);
    Doc doc = parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    xmlNodePtr reference = xmltest::element(doc->children, "Reference");
    // Hash identifiers in the order of the references in the template, whose DigestMethod elements
    // name SHA-256, SHA-384 and SHA-1.
    const int hashes[] = {3, 4, 1};
    for (std::size_t index = 0; index < 3; ++index, reference = firstElement(reference->next)) {
        SCOPED_TRACE(index);
        ASSERT_NE(reference, nullptr);
        // Serves as the here node for the first two chains. It lies inside the main signature, so
        // here()/ancestor::ds:Signature[1] finds that one and not the other.
        xmlNodePtr transforms = findChildElement(reference, xel::Transforms, xns::Ds);
        XmlTransforms chain;
        xmlNodePtr start = xmlDocGetRootElement(doc.get());
        // The canonicalisation has to fit what the step before it hands over: the filter gives a
        // node of its own copy, the XPath transform a node set over the original document. The
        // third chain works on octets after its first step and needs none.
        switch (index) {
        case 0:
            chain.AddTail(new XmlXPathFilterTransform(transforms, "//ds:Signature"));
            chain.AddTail(new XmlC14DocTransform(false, true, false, false));
            break;
        case 1:
            chain.AddTail(new XmlXPathTransform(transforms, kEnvelopedHere));
            chain.AddTail(new XmlC14NodeSetTransform(doc.get(), false, false));
            break;
        default:
            // The third reference points to one element, so the chain starts there instead of at
            // the root. The line breaks in its text are skipped when decoding: QUJD, REVG and Rw==
            // give ABC, DEF and G.
            start = xmltest::element(doc->children, "data");
            chain.AddTail(new XmlNodeContToMemTransform());
            chain.AddTail(new XmlB64MemoryTransform(true));
        }
        chain.run(start);
        const std::string data(reinterpret_cast<const char *>(chain.resultData()),
                               static_cast<std::size_t>(chain.resultLength()));
        EXPECT_EQ(data, expected[index]);

        XmlHashMemoryTransform digest(hashes[index]);
        digest.transformData(chain.resultData(), chain.resultLength());
        // The value xmlsec1 wrote into the signed file. libxml2 returns an allocated copy, which
        // is freed below.
        xmlChar *value = xmlNodeGetContent(findChildElement(reference, xel::DigestValue, xns::Ds));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(xmlBase64Encode(digest.outputData(), static_cast<std::size_t>(digest.outputLength())),
                  reinterpret_cast<const char *>(value));
        xmlFree(value);
    }
    // These last checks look at the data from xmlsec1. They make sure that the template really
    // separates the cases, so that equal results above mean something: AAAA is the value of the
    // second signature, kept in one reference and absent from the other.
    EXPECT_NE(expected[1].find("AAAA"), std::string::npos) << "the other signature is kept by here()";
    EXPECT_EQ(expected[0].find("Signature"), std::string::npos);
    EXPECT_EQ(expected[2], "ABCDEFG");
}

}  // namespace
