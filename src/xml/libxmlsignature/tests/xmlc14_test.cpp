// The canonicalisation transforms: whole documents against xmllint, subtrees
// with the namespaces carried down, the visibility rules around signature
// elements and processing instructions, and the failures.

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::runChecked;
using orvalis::test::TempDir;

// Spliced into the expected strings of VisibilityRules. kSigned spells the same URI out in full,
// so the two texts must stay identical or the byte comparisons there fail.
constexpr char kDs[] = "http://www.w3.org/2000/09/xmldsig#";

// Inherited, default and unused namespaces, attribute order, comments and
// processing instructions inside and outside the root.
const std::string kNamespaces =
    "<?xml version=\"1.0\"?>\n"
    "<?pi-before data?>\n"
    "<!-- before -->\n"
    "<root xmlns=\"urn:default\" xmlns:a=\"urn:a\" xmlns:u=\"urn:unused\" xml:lang=\"pl\" z=\"1\" a:y=\"2\" b=\"3\">\n"
    "  <!-- inner comment -->\n"
    "  <a:child xmlns:b=\"urn:b\" b:x=\"4\" a=\"5\"><?inner pi?>text &amp; more<empty/></a:child>\n"
    "  <other xmlns=\"\" attr='q\"t'>x</other>\n"
    "</root>\n"
    "<!-- after -->\n";

// Redeclared namespaces, an undeclared default, CDATA, character references
// and white space in attribute values.
const std::string kRedeclared =
    "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\">\n"
    "  <p:e xmlns:p=\"urn:p\" xmlns=\"urn:d\"><i xmlns=\"\">&lt;t&gt; <![CDATA[<cdata> & ]]></i></p:e>\n"
    "  <s v=\"tab\tnl\nx &lt; &#x9;\" p:w=\"&#xD;\"/><!-- c --><?pi  x ?>\n"
    "</r>";

const std::vector<const std::string *> kDocuments = {&kNamespaces, &kRedeclared};

// Cuts from each "<!--" through the end of the next "-->", the + 3 covering the terminator. In
// "<a><!--x--></a>" the comment starts at 3 and "-->" at 8, so 8 + 3 - 3 = 8 characters go and
// "<a></a>" is left. The search is purely textual: every comment must be closed, and a "<!--"
// inside CDATA would be cut as well.
std::string withoutComments(std::string text) {
    for (std::size_t at; (at = text.find("<!--")) != std::string::npos;)
        text.erase(at, text.find("-->", at) + 3 - at);
    return text;
}

// xmllint keeps comments; the form without them is that of the document
// with its comments removed.
std::string xmllintC14n(const std::string &document, bool exclusive, bool withComments) {
    // Must stay in scope until xmllint has run, since the document it reads lies in this
    // directory.
    TempDir dir;
    const auto path = dir.file("doc.xml");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. A named stream would need an explicit close here.
    std::ofstream(path) << (withComments ? document : withoutComments(document));
    return runChecked({"xmllint", exclusive ? "--exc-c14n" : "--c14n", path.string()});
}

struct Mode {
    bool exclusive;
    bool withComments;
};
// In the field order of Mode, exclusive first. The transforms' constructors take withComments
// before exclusive, so passing the two positionally in the wrong order would compile without
// complaint.
constexpr Mode kModes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Runs the transform on one node and reads its output as a string. The same transform may be
// passed again; the text is then that of the latest run alone.
std::string ofNode(XmlC14DocTransform &transform, xmlNodePtr node) {
    transform.transformNode(node);
    return xmltest::text(transform.outputData(), transform.outputLength());
}

TEST(XmlC14Transforms, WholeDocumentsEqualXmllint) {
    for (const std::string *document : kDocuments) {
        for (const Mode mode : kModes) {
            SCOPED_TRACE(testing::Message() << "exclusive " << mode.exclusive << " comments " << mode.withComments
                                            << "\n" << *document);
            const std::string expected = xmllintC14n(*document, mode.exclusive, mode.withComments);
            xmltest::Doc doc = xmltest::parse(*document);

            // The four flags are withComments, inside or outside the roots, exclusive, and whether
            // processing instructions stay visible beyond the roots.
            XmlC14DocTransform whole(mode.withComments, true, mode.exclusive, false);
            // The document node is passed, not the root element, because comments and processing
            // instructions before and after the root belong to the expected bytes too. The cast
            // works because xmlDoc begins with the same fields as xmlNode.
            EXPECT_EQ(ofNode(whole, reinterpret_cast<xmlNodePtr>(doc.get())), expected);
            EXPECT_EQ(whole.type, mode.withComments ? XMLT_C14N_COMMENTS : XMLT_C14N);

            XmlC14NodeSetTransform nodeSet(doc.get(), mode.withComments, mode.exclusive);
            // A null node set stands for the whole document. An empty set is a different input: it
            // selects nothing and fails, as EmptyCanonicalFormsFail checks.
            nodeSet.transformNodeSet(nullptr);
            EXPECT_EQ(xmltest::text(nodeSet.outputData(), nodeSet.outputLength()), expected);

            // The detached document is parsed by the transform.
            std::unique_ptr<OVxmlDoc> detached = xmltest::unparsed(*document);
            XmlC14FileTransform file(mode.withComments, mode.exclusive);
            file.transformFile(detached.get());
            EXPECT_EQ(xmltest::text(file.outputData(), file.outputLength()), expected);
        }
    }
}

// In the expected strings namespace declarations come first, ordered by prefix with the default
// ahead. Attributes follow, ordered by namespace URI and then local name: "a" has no namespace,
// xml:lang has an "http:" URI and b:x has "urn:b", hence a, xml:lang, b:x. The root's z, a:y and b
// are not carried down, since inheritance covers only xml: attributes.
TEST(XmlC14Transforms, SubtreeCarriesTheNamespacesInScope) {
    xmltest::Doc doc = xmltest::parse(kNamespaces);
    xmlNodePtr child = xmltest::element(doc, "child");
    const std::string body = "<?inner pi?>text &amp; more";
    struct Case {
        bool exclusive;
        std::vector<std::string> prefixes;
        std::string expected;
    } cases[] = {
        // Inclusive 1.0: every namespace in scope and the xml: attributes of
        // the ancestors go onto the apex.
        {false, {"u"},
         "<a:child xmlns=\"urn:default\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" xmlns:u=\"urn:unused\" a=\"5\" "
         "xml:lang=\"pl\" b:x=\"4\">" + body + "<empty></empty></a:child>"},
        // Exclusive: only what is used, the default where it is used.
        {true, {},
         "<a:child xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" a=\"5\" b:x=\"4\">" + body +
             "<empty xmlns=\"urn:default\"></empty></a:child>"},
        // The PrefixList adds its prefixes (and the default) on the apex.
        {true, {"u", "#default"},
         "<a:child xmlns=\"urn:default\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" xmlns:u=\"urn:unused\" a=\"5\" "
         "b:x=\"4\">" + body + "<empty></empty></a:child>"},
    };
    for (const Case &c : cases) {
        XmlC14DocTransform transform(false, true, c.exclusive, false);
        // Makes no difference to the inclusive case, where the unused "u" is written anyway. In
        // the exclusive cases it decides whether "u" and the default namespace appear on the apex.
        transform.inclusivePrefixes = c.prefixes;
        EXPECT_EQ(ofNode(transform, child), c.expected);
        // The node given to transformNode serves as the root for that run only. Were it left in
        // roots, a later run would take it in place of its own node.
        EXPECT_TRUE(transform.roots.empty());
    }
}

// Two signatures, a processing instruction inside the first and one outside.
const std::string kSigned =
    "<doc xmlns=\"urn:d\"><?top pi?><data>v</data>"
    "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s1\"><ds:SignedInfo><?sig pi?>"
    "</ds:SignedInfo></ds:Signature><tail a=\"1\"/>"
    "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s2\">x</ds:Signature></doc>";

TEST(XmlC14Transforms, VisibilityRules) {
    // The default namespace is written although no element here uses it: the form is inclusive and
    // urn:d is in scope from doc. The exclusive case below therefore has its own string without
    // it.
    const std::string sig1 = std::string("<ds:Signature xmlns=\"urn:d\" xmlns:ds=\"") + kDs +
                             "\" Id=\"s1\"><ds:SignedInfo><?sig pi?></ds:SignedInfo></ds:Signature>";
    struct Case {
        const char *what;
        // True renders the subtrees of the roots, false renders everything except them.
        bool insideRoots;
        // Adds the instructions that the root rule would hide, and nothing else. With the
        // signatures hidden, "<?sig pi?>" appears between data and tail while the elements around
        // it stay out.
        bool instructionsVisible;
        bool exclusive;
        // When this is empty the node below is taken as the single root. When it is filled the
        // node does not narrow the result: running on "doc" with s1 as root yields only the first
        // signature.
        std::vector<const char *> roots;  // Id values
        const char *node;                 // local name of the node run on
        std::string expected;
    } cases[] = {
        {"outside the signatures", false, false, false, {"s1", "s2"}, "doc",
         "<doc xmlns=\"urn:d\"><?top pi?><data>v</data><tail a=\"1\"></tail></doc>"},
        {"outside, instructions kept", false, true, false, {"s1", "s2"}, "doc",
         "<doc xmlns=\"urn:d\"><?top pi?><data>v</data><?sig pi?><tail a=\"1\"></tail></doc>"},
        {"outside the given node", false, false, false, {}, "data",
         std::string("<doc xmlns=\"urn:d\"><?top pi?><ds:Signature xmlns:ds=\"") + kDs +
             "\" Id=\"s1\"><ds:SignedInfo><?sig pi?></ds:SignedInfo></ds:Signature><tail a=\"1\"></tail>"
             "<ds:Signature xmlns:ds=\"" + kDs + "\" Id=\"s2\">x</ds:Signature></doc>"},
        {"inside a preset root", true, false, false, {"s1"}, "doc", sig1},
        // With no visible element around it libxml2 treats the instruction
        // as one before the document element (a line end after it).
        {"inside, instructions kept", true, true, false, {"s1"}, "doc", "<?top pi?>\n" + sig1},
        {"inside, exclusive", true, false, true, {"s1"}, "doc",
         std::string("<ds:Signature xmlns:ds=\"") + kDs +
             "\" Id=\"s1\"><ds:SignedInfo><?sig pi?></ds:SignedInfo></ds:Signature>"},
        {"inside the given node", true, false, false, {}, "tail", "<tail xmlns=\"urn:d\" a=\"1\"></tail>"},
    };
    // Parsed once and shared by all cases, so each expectation also relies on the earlier
    // transforms having left the tree unchanged.
    xmltest::Doc doc = xmltest::parse(kSigned);
    auto byId = [&](const char *id) {
        // Both signatures are siblings under doc, so following next from the first reaches the
        // second. The tail element between them is passed over because it has no matching Id.
        for (xmlNodePtr n = xmltest::element(doc, "Signature"); n; n = n->next)
            if (xmltest::attribute(n, "Id") == id) return n;
        return static_cast<xmlNodePtr>(nullptr);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XmlC14DocTransform transform(false, c.insideRoots, c.exclusive, c.instructionsVisible);
        for (const char *id : c.roots) transform.roots.push_back(byId(id));
        EXPECT_EQ(ofNode(transform, xmltest::element(doc, c.node)), c.expected);
    }
}

// The tree of `node` as libxml2 links it: each child's parent, prev and
// next agree with its parent's first and last child.
bool linksHold(xmlNodePtr parent) {
    xmlNodePtr previous = nullptr;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->parent != parent || child->prev != previous) return false;
        // Recursion is limited to elements. An entity reference node, for one, points to its
        // entity's declaration as a child, and that declaration has a different parent.
        if (child->type == XML_ELEMENT_NODE && !linksHold(child)) return false;
        previous = child;
    }
    // Also covers a node without children: previous is then still null, so last has to be null
    // too.
    return parent->last == previous;
}

// Visibility callback for xmlC14NExecute: a node is visible when it or one of its ancestors is a
// root. With b as root, the text in c climbs through c to b and gives 1, while a node outside
// climbs past the document and gives 0. A namespace arrives as an xmlNs cast to a node and has no
// parent field, so the climb has to start from the element passed alongside.
int insideSubtrees(void *data, xmlNodePtr node, xmlNodePtr parent) {
    const auto &roots = *static_cast<const std::vector<xmlNodePtr> *>(data);
    for (xmlNodePtr at = node->type == XML_NAMESPACE_DECL ? parent : node; at; at = at->parent)
        if (std::find(roots.begin(), roots.end(), at) != roots.end()) return 1;
    return 0;
}

// libxml2's canonical form of the roots' subtrees over the whole document.
std::string referenceForm(xmlDocPtr doc, std::vector<xmlNodePtr> roots, const Mode &mode) {
    // No encoder is given, so the buffer holds the UTF-8 bytes just as canonicalisation writes
    // them.
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    xmlC14NExecute(doc, insideSubtrees, &roots, mode.exclusive ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0, nullptr,
                   mode.withComments ? 1 : 0, buffer);
    // The content belongs to the buffer, so it is copied out before the close frees it.
    std::string text(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buffer)),
                     xmlOutputBufferGetSize(buffer));
    xmlOutputBufferClose(buffer);
    return text;
}

// Subtrees are canonicalised without walking the rest of the document; the
// bytes are those of a walk over all of it, and the tree is as it was.
TEST(XmlC14Transforms, SubtreesEqualTheFormOverTheWholeDocument) {
    const std::string kNested =
        "<!-- c --><?p x?><top xmlns:t=\"urn:t\" xml:space=\"preserve\"><!-- before -->"
        "<t:a xmlns:q=\"urn:q\" q:k=\"1\"><b xml:lang=\"en\"><c>1</c><?pi?><d xmlns=\"urn:d\">2</d></b>"
        "<e/><f><g q:m=\"2\">3</g></f></t:a>text<h xmlns:t=\"urn:t2\"><t:i/></h><!-- after --></top>";
    struct Case {
        // A pointer, so the strings must outlive the table; kNested does because it is declared
        // ahead of it.
        const std::string *document;
        std::vector<const char *> roots;  // local names
    } cases[] = {
        {&kNested, {"c"}},
        {&kNested, {"d", "g"}},       // under different parents
        {&kNested, {"c", "d"}},       // siblings
        {&kNested, {"b", "d"}},       // one inside the other
        {&kNested, {"g", "b"}},       // out of document order
        {&kNested, {"top"}},          // the document element
        {&kNested, {"i", "a"}},
        {&kNamespaces, {"empty"}},
        {&kNamespaces, {"child", "other"}},
        {&kRedeclared, {"i", "s"}},
        {&kSigned, {"SignedInfo"}},
    };
    for (const Case &c : cases) {
        xmltest::Doc doc = xmltest::parse(*c.document);
        const std::string before = xmltest::dump(doc.get());
        std::vector<xmlNodePtr> roots;
        for (const char *name : c.roots) roots.push_back(xmltest::element(doc, name));
        for (const Mode &mode : kModes) {
            SCOPED_TRACE(*c.document + " " + c.roots.front() + " " + std::to_string(roots.size()) +
                         (mode.exclusive ? " exclusive" : "") + (mode.withComments ? " comments" : ""));
            XmlC14DocTransform transform(mode.withComments, true, mode.exclusive, false);
            transform.roots = roots;
            // Only the first root is passed as the node, yet the output has to cover all of them,
            // because roots is filled and takes precedence.
            EXPECT_EQ(ofNode(transform, xmltest::element(doc, c.roots.front())),
                      referenceForm(doc.get(), roots, mode));
            // A single root can be given in two ways, through roots or as the node with roots left
            // empty, and both must produce the same bytes.
            if (roots.size() == 1) {
                XmlC14DocTransform given(mode.withComments, true, mode.exclusive, false);
                EXPECT_EQ(ofNode(given, roots.front()), referenceForm(doc.get(), roots, mode));
            }
            // Checked after every mode, so a change to the tree shows up under the mode that made
            // it.
            EXPECT_EQ(xmltest::dump(doc.get()), before);
            // The dump follows children and next links, so a wrong parent, prev or last pointer
            // would not show in it. This check covers those.
            EXPECT_TRUE(linksHold(reinterpret_cast<xmlNodePtr>(doc.get())));
        }
    }
}

// Guards against state kept between runs: a leftover root would give the data element again, and
// output that was not reset would put both elements in the second result.
TEST(XmlC14Transforms, RunAgainOnAnotherNodeTakesThatNode) {
    xmltest::Doc doc = xmltest::parse(kSigned);
    XmlC14DocTransform transform(false, true, false, false);
    EXPECT_EQ(ofNode(transform, xmltest::element(doc, "data")), "<data xmlns=\"urn:d\">v</data>");
    EXPECT_EQ(ofNode(transform, xmltest::element(doc, "tail")), "<tail xmlns=\"urn:d\" a=\"1\"></tail>");
}

TEST(XmlC14Transforms, NodeSetIsHonoured) {
    xmltest::Doc doc = xmltest::parse(kSigned);
    xmlXPathContextPtr context = xmlXPathNewContext(doc.get());
    // local-name() is needed because data lies in the default namespace urn:d, and a plain
    // "//data" in XPath 1.0 matches only elements in no namespace.
    xmlXPathObjectPtr selected =
        xmlXPathEval(BAD_CAST "//*[local-name()='data']/descendant-or-self::node()", context);
    ASSERT_TRUE(selected && selected->nodesetval);
    XmlC14NodeSetTransform transform(doc.get(), false, false);
    transform.transformNodeSet(selected->nodesetval);
    // There is no xmlns="urn:d" here, unlike in the subtree tests. The expression selects the
    // element and its text but no namespace nodes, and a declaration outside the set is not
    // rendered.
    EXPECT_EQ(xmltest::text(transform.outputData(), transform.outputLength()), "<data>v</data>");
    // The result object owns the node set, so it is freed only after the transform has used it.
    // The nodes themselves belong to doc.
    xmlXPathFreeObject(selected);
    xmlXPathFreeContext(context);
}

// Gives the code of the OrvApiException thrown by run, or 0 when it returns normally. Exceptions
// of unrelated types pass through and fail the test.
int failureCode(const std::function<void()> &run) {
    try {
        run();
    } catch (const OrvApiException &e) {
        return e.code;
    }
    return 0;
}

TEST(XmlC14Transforms, EmptyCanonicalFormsFail) {
    xmltest::Doc doc = xmltest::parse(kSigned);
    // Everything lies inside the one root.
    XmlC14DocTransform outside(false, false, false, false);
    // With no roots set, the document element becomes the root whose subtree is hidden. kSigned
    // has nothing outside that element, so no bytes remain, and this is reported as a failure
    // instead of an empty result.
    EXPECT_EQ(failureCode([&] { outside.transformNode(xmlDocGetRootElement(doc.get())); }),
              EORV_XML_TRANSFORM_FAILED);
    EXPECT_EQ(outside.outputData(), nullptr);
    EXPECT_EQ(outside.outputLength(), 0);

    XmlC14NodeSetTransform nodeSet(doc.get(), false, true);
    xmlNodeSetPtr empty = xmlXPathNodeSetCreate(nullptr);
    EXPECT_EQ(failureCode([&] { nodeSet.transformNodeSet(empty); }), EORV_XML_TRANSFORM_FAILED);
    EXPECT_EQ(nodeSet.outputLength(), 0);
    xmlXPathFreeNodeSet(empty);

    // A detached document that does not parse fails with the reader's code.
    XmlC14FileTransform unparsable(false, false);
    EXPECT_EQ(failureCode([&] { unparsable.transformFile(xmltest::unparsed("<a><b></a>").get()); }),
              EORV_INV_ORV_MSG);

    OVxmlDoc noRoot(XDOC_XML);
    // Parsing text could not produce this, since well-formed XML needs a root element. The empty
    // document is therefore built by hand and put where the parsed tree is kept.
    noRoot.parsed.doc = xmlNewDoc(BAD_CAST "1.0");
    XmlC14FileTransform file(false, false);
    EXPECT_EQ(failureCode([&] { file.transformFile(&noRoot); }), EORV_XML_TRANSFORM_FAILED);
}

TEST(XmlC14Transforms, MissingInputIsAnAssertion) {
    XmlC14DocTransform doc(false, true, false, false);
    // Written out instead of EXPECT_THROW because the message is examined too. It quotes the
    // checked expression and the source path, so renaming the idNode parameter or moving the file
    // means changing this text. The searched part ends before the file extension.
    try {
        doc.transformNode(nullptr);
        FAIL();
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("idNode != NULL failed in src/xml/libxmlsignature/xmlc14transform"),
                  std::string::npos)
            << e.what();
    }
    XmlC14FileTransform file(true, true);
    EXPECT_THROW(file.transformFile(nullptr), VididException);
    // Not an operation of these transforms.
    EXPECT_THROW(file.transformNode(nullptr), VididException);
}

}  // namespace
