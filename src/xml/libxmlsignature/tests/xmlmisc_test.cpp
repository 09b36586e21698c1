/*
 * Checks the XML helpers behind signature handling: matching and finding elements, creating and
 * moving nodes, ID lookup, namespace registration, serialisation, and conversion of ECDSA
 * signature values between DER and fixed-width form. Tree tests parse small literal documents
 * whose elements often carry a label in attribute n, so that an expectation can name the element
 * it wants through idOf. Node pointers belong to the tree held by a Doc and are valid only while
 * that Doc lives. Where a helper changes a tree, the serialised text is usually compared.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using xmltest::Doc;
using xmltest::parse;

xmlNodePtr root(const Doc &doc) { return xmlDocGetRootElement(doc.get()); }

// Reads the test label, which is not an XML ID: the ID tests expect n to stay out of the index, so
// labels do not disturb their counts.
std::string idOf(xmlNodePtr node) { return attributeText(node, "n"); }

// The element as libxml2 writes it, unindented.
std::string text(xmlNodePtr node) {
    // The content pointer belongs to the buffer, so it is copied into a string before the buffer
    // is freed.
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, node->doc, node, 0, 0);
    std::string out(reinterpret_cast<const char *>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return out;
}

TEST(XmlTree, IsElementMatchesLocalNameAndNamespace) {
    const Doc doc = parse(
        "<r xmlns:x='http://uri.etsi.org/01903/v1.3.2#' xmlns:o='http://uri.etsi.org/01903/v1.1.1#'>"
        "<SigningTime/><o:SigningTime/><x:SigningTime/><x:signingtime/>text</r>");
    xmlNodePtr unqualified = firstElement(root(doc)->children);
    // firstElement examines the node it is given before moving along the siblings, so the walk
    // passes next; passing the element itself would return it again.
    xmlNodePtr old = firstElement(unqualified->next);
    xmlNodePtr current = firstElement(old->next);
    xmlNodePtr lower = firstElement(current->next);
    // A null ns accepts an element of another namespace as well. A null node or a node that is not
    // an element gives false, so callers may pass the end of a sibling list.
    struct Case {
        xmlNodePtr node;
        const char *ns;
        bool expected;
    } cases[] = {
        {unqualified, xns::Xades, true},  // no namespace matches any
        {old, xns::Xades, false},
        {old, xns::Xades111, true},
        {current, xns::Xades, true},
        {current, nullptr, true},
        {lower, xns::Xades, false},  // names are case-sensitive
        {nullptr, nullptr, false},
        {lower->next, nullptr, false},  // the text node
    };
    for (const Case &c : cases) EXPECT_EQ(isElement(c.node, xel::SigningTime, c.ns), c.expected);
    // The exact form: no namespace matches none, and a namespace is required.
    EXPECT_FALSE(isElementExact(unqualified, xel::SigningTime, xns::Xades));
    EXPECT_FALSE(isElementExact(old, xel::SigningTime, xns::Xades));
    EXPECT_TRUE(isElementExact(current, xel::SigningTime, xns::Xades));
    EXPECT_FALSE(isElementExact(current, xel::SigningTime, nullptr));
    EXPECT_FALSE(isElementExact(lower, xel::SigningTime, xns::Xades));
}

TEST(XmlTree, SearchesFollowSiblingsSubtreesAndDepth) {
    const Doc doc = parse(
        "<r><a n='1'><b n='2'><c n='3'/></b></a><a n='4'><c n='5'/></a>"
        "<d:c xmlns:d='urn:d' n='6'/></r>");
    xmlNodePtr first = firstElement(root(doc)->children);
    // Depth -1 sets no limit: from the first a the search goes down through b to n=3, two levels
    // below, before it turns to the second a, whose c is n=5.
    EXPECT_EQ(idOf(findElement(first, "c", nullptr, -1)), "3");
    // Depth 1 from the first a reaches the children of both a, not the c under b.
    EXPECT_EQ(idOf(findElement(first, "c", nullptr, 1)), "5");
    // Depth 0 stays on the sibling list of the start node: the search passes both a elements and
    // stops at d:c, n=6. The namespace has to match too, so urn:x finds nothing.
    EXPECT_EQ(idOf(findElement(first, "c", "urn:d", 0)), "6");
    EXPECT_EQ(findElement(first, "c", "urn:x", 0), nullptr);
    // A child, never a grandchild nor a following sibling.
    EXPECT_EQ(findChildElement(first, "c", nullptr), nullptr);
    EXPECT_EQ(idOf(findChildElement(first, "b", nullptr)), "2");
    EXPECT_EQ(findChildElement(first, "a", nullptr), nullptr);
    EXPECT_EQ(idOf(findDescendant(root(doc), "c")), "3");
    // The start node does not count as its own descendant. The search begins at c n=3, which has
    // no children, and gives null.
    EXPECT_EQ(findDescendant(findChildElement(first, "b", nullptr)->children, "c"), nullptr);

    xmlNodePtr deepest = findDescendant(first, "c");
    // The climb through the parents starts at the first argument and looks for the second. A hit
    // returns that second node and a miss returns null, so swapping the arguments turns an
    // ancestor into a miss.
    EXPECT_EQ(isAncestorOrSelf(deepest, first), first);
    EXPECT_EQ(isAncestorOrSelf(deepest, deepest), deepest);
    EXPECT_EQ(isAncestorOrSelf(first, deepest), nullptr);
}

TEST(XmlTree, CreateChildDeclaresReusesOrDropsThePrefix) {
    const Doc doc = parse(
        "<ds:Signature xmlns:ds='http://www.w3.org/2000/09/xmldsig#'><ds:Object/></ds:Signature>");
    xmlNodePtr object = firstElement(root(doc)->children);

    // No xades prefix is in scope here, so the declaration goes on the new element and not on
    // ds:Object. The second child is a sibling of the first, cannot see that declaration and needs
    // its own. The ds prefix is declared on ds:Signature and is reused.
    xmlNodePtr first = createChild(object, xel::QualifyingProperties, xpfx::Xades);
    xmlNodePtr second = createChild(object, xel::QualifyingProperties, xpfx::Xades);
    xmlNodePtr inScope = createChild(object, xel::KeyInfo, xpfx::Ds);
    // A null prefix takes over the namespace of the parent, so this child serialises as
    // xades:SignedProperties without a further declaration.
    xmlNodePtr plain = createChild(first, xel::SignedProperties, nullptr);
    EXPECT_EQ(text(object),
              "<ds:Object>"
              "<xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\">"
              "<xades:SignedProperties/></xades:QualifyingProperties>"
              "<xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\"/>"
              "<ds:KeyInfo/></ds:Object>");
    // These compare xmlNs pointers and not URIs: two declarations can have the same URI, and only
    // a shared pointer shows that one was reused. The last check shows that children are appended,
    // in the order of the calls.
    EXPECT_NE(first->ns, second->ns);
    EXPECT_EQ(inScope->ns, object->ns);
    EXPECT_EQ(plain->ns, first->ns);
    EXPECT_EQ(object->last, inScope);

    // A default namespace equal to the prefix's URI keeps the child unprefixed.
    const Doc unprefixed = parse("<Signature xmlns='http://www.w3.org/2000/09/xmldsig#'/>");
    xmlNodePtr info = createChild(root(unprefixed), xel::SignedInfo, xpfx::Ds);
    EXPECT_EQ(text(root(unprefixed)), "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature>");
    EXPECT_TRUE(isElement(info, xel::SignedInfo, xns::Ds));
}

TEST(XmlTree, CreateChildRefusesWhatItCannotPlace) {
    const Doc doc = parse("<r/>");
    // Lambdas let one loop cover a null parent, an empty name and a prefix that createChild does
    // not accept. They capture doc by reference, so all three act on the same tree.
    for (auto make : std::vector<std::function<void()>>{
             [&] { createChild(nullptr, "a", nullptr); },
             [&] { createChild(root(doc), "", nullptr); },
             [&] { createChild(root(doc), "a", "etsi"); },
         }) {
        try {
            make();
            ADD_FAILURE() << "no assertion";
        } catch (const VididException &e) {
            // The message has to name the helper's own source path, which shows that the check
            // fired there and not in some deeper call.
            EXPECT_NE(std::string(e.what()).find("src/xml/libxmlsignature/xmlmisc"), std::string::npos) << e.what();
        }
    }
    // A refusal must come before anything is linked into the tree: after three attempts r still
    // has no child.
    EXPECT_EQ(root(doc)->children, nullptr);
}

TEST(XmlTree, PrefixTableHoldsTheEightPrefixes) {
    EXPECT_EQ(xpathPrefixMap().size(), 8u);
    EXPECT_STREQ(prefixTableUri("ec"), xns::Ec);
    EXPECT_STREQ(prefixTableUri("wsse"), xns::Wsse);
    // An unlisted prefix gives null and not an empty string, so the result has to be tested before
    // it is used as text.
    EXPECT_EQ(prefixTableUri("asic"), nullptr);
}

TEST(XmlTree, RegisterIdsKeepsTheFirstOfEachValue) {
    const Doc doc = parse(
        "<r><a n='1' Id='x'/><b n='2' Id='x'/><c n='3' id='y'><d n='4' ID='z' other='w'/></c></r>");
    registerIds(root(doc), XML_ID_ATTRIBUTES);
    auto owner = [&](const char *value) {
        // xmlGetID returns the attribute that holds the value, hence the step to its parent for
        // the element and its label.
        xmlAttrPtr attr = xmlGetID(doc.get(), reinterpret_cast<const xmlChar *>(value));
        return attr ? idOf(attr->parent) : std::string("none");
    };
    // Both a and b carry x. The walk meets a first, and b does not replace it. The spellings Id,
    // id and ID are all taken, while w sits in an attribute named other and stays unknown.
    EXPECT_EQ(owner("x"), "1");
    EXPECT_EQ(owner("y"), "3");
    EXPECT_EQ(owner("z"), "4");
    EXPECT_EQ(owner("w"), "none");
    // A second pass changes nothing.
    registerIds(root(doc), XML_ID_ATTRIBUTES);
    EXPECT_EQ(owner("x"), "1");
}

TEST(XmlTree, IdIndexCountsTheElementsOfEachValue) {
    const Doc doc = parse(
        "<!DOCTYPE r [<!ATTLIST e key ID #IMPLIED>]>"
        "<r xmlns:u='urn:u'><a n='1' Id='x'/><b n='2' u:Id='x'/><c n='3' id='y' ID='y'><e n='4' key='k'/></c>"
        "<d n='5' other='z'/></r>");
    const auto index = indexIds(findDescendant(root(doc), "c"));
    // The subtree of c only: its own value once, the DTD-declared one.
    ASSERT_EQ(index.size(), 2u);
    // The count is of elements, not attributes: c holds y in both id and ID and is still counted
    // once.
    EXPECT_EQ(index.at("y").count, 1u);
    EXPECT_EQ(idOf(index.at("y").first), "3");
    EXPECT_EQ(idOf(index.at("k").first), "4");
    const auto whole = indexIds(root(doc));
    // An Id attribute with a namespace prefix counts as well, so a and b make two carriers of x;
    // first keeps the earlier one, n=1.
    EXPECT_EQ(whole.at("x").count, 2u);
    EXPECT_EQ(idOf(whole.at("x").first), "1");
    EXPECT_EQ(whole.count("z"), 0u);
    EXPECT_TRUE(indexIds(nullptr).empty());
    // The registration's walk gives the same index.
    std::unordered_map<std::string, IdCarriers> registered;
    registerIds(root(doc), XML_ID_ATTRIBUTES, &registered);
    ASSERT_EQ(registered.size(), whole.size());
    // With equal sizes, finding each key of whole in registered proves that the key sets are the
    // same. The ASSERT has to precede at(), which throws on a missing key.
    for (const auto &[value, carriers] : whole) {
        ASSERT_EQ(registered.count(value), 1u) << value;
        EXPECT_EQ(registered.at(value).first, carriers.first) << value;
        EXPECT_EQ(registered.at(value).count, carriers.count) << value;
    }
}

TEST(XmlTree, SignatureSearchSelectsWhatTheXPathSelects) {
    const char *documents[] = {
        // The root itself, nested ones, countersignatures of both XAdES namespaces, another namespace.
        "<ds:Signature xmlns:ds='http://www.w3.org/2000/09/xmldsig#' n='1'>"
        "<ds:Object><e:CounterSignature xmlns:e='http://uri.etsi.org/01903/v1.3.2#'>"
        "<ds:Signature n='2'/></e:CounterSignature>"
        "<o:CounterSignature xmlns:o='http://uri.etsi.org/01903/v1.1.1#'><ds:Signature n='3'/></o:CounterSignature>"
        "<Signature n='4'/><x:Signature xmlns:x='urn:other' n='5'/></ds:Object></ds:Signature>",
        "<r><a><Signature xmlns='http://www.w3.org/2000/09/xmldsig#' n='6'><Signature n='7'/></Signature></a>"
        "<CounterSignature xmlns='http://uri.etsi.org/01903/v1.3.2#'>"
        "<d:Signature xmlns:d='http://www.w3.org/2000/09/xmldsig#' n='8'/></CounterSignature>"
        "<signature xmlns='http://www.w3.org/2000/09/xmldsig#' n='9'/></r>",
        "<r><a/></r>",
    };
    // The xmlns parts bind ds and etsi for the expression after them. The parent axis looks one
    // level up, so a signature is left out only when it sits directly in a CounterSignature of the
    // 1.3.2 namespace.
    const std::string expression =
        "xmlns(ds=http://www.w3.org/2000/09/xmldsig#) xmlns(etsi=http://uri.etsi.org/01903/v1.3.2#) "
        "xpointer(//ds:Signature[not(parent::etsi:CounterSignature)])";
    // Labels 2 and 8 drop out as countersignatures. Label 3 stays, because its parent belongs to
    // the 1.1.1 namespace. Labels 4 and 5 are not in the ds namespace, and 9 has a lower-case
    // name.
    const std::vector<std::vector<std::string>> expected = {{"1", "3"}, {"6", "7"}, {}};
    for (std::size_t i = 0; i < std::size(documents); ++i) {
        SCOPED_TRACE(documents[i]);
        const Doc doc = parse(documents[i]);
        std::vector<xmlNodePtr> selected;
        // In the first document the start node is ds:Object, which lies below signature 1, and yet
        // 1 is expected in the result.
        ASSERT_EQ(findNodesByXPointer(firstElement(root(doc)->children), expression, selected), 0);
        // From any node of the document, the whole document is searched.
        const std::vector<xmlNodePtr> walked = signaturesOutsideCountersignatures(firstElement(root(doc)->children));
        // Comparing the vectors checks node identity and also document order.
        EXPECT_EQ(walked, selected);
        std::vector<std::string> ids;
        for (xmlNodePtr node : walked) ids.push_back(idOf(node));
        EXPECT_EQ(ids, expected[i]);
    }
    EXPECT_TRUE(signaturesOutsideCountersignatures(nullptr).empty());
}

TEST(XmlTree, AdoptedNodeOutlivesTheDictionaryOfItsDocument) {
    Doc source = parse("<r xmlns:p='urn:p'><p:a Id='x1' n='v'>tekst<p:b>\n</p:b>ok</p:a></r>");
    // The parser interns names in the dictionary of the document. Without a dictionary the rest of
    // the test would prove nothing.
    ASSERT_NE(source->dict, nullptr);
    const Doc target(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    xmlNodePtr top = xmlNewDocNode(target.get(), nullptr, reinterpret_cast<const xmlChar *>("t"), nullptr);
    xmlDocSetRootElement(target.get(), top);
    ASSERT_TRUE(adoptIntoParent(firstElement(root(source)->children), top));
    EXPECT_EQ(firstElement(root(source)->children), nullptr);
    // Destroying the source releases its dictionary, so a name still pointing into it would dangle
    // when the target is dumped. The p prefix was declared on r, which stayed behind, so the
    // declaration has to appear on the adopted element.
    source.reset();
    EXPECT_EQ(text(top), "<t><p:a xmlns:p=\"urn:p\" Id=\"x1\" n=\"v\">tekst<p:b>\n</p:b>ok</p:a></t>");
}

TEST(XmlTree, InScopeNamespacesNearestFirst) {
    const Doc doc = parse("<r xmlns:p='urn:outer' xmlns='urn:default'><p:x/>"
                          "<s xmlns:p='urn:inner' xmlns:q='urn:q'><p:x/><p:x>t</p:x></s></r>");
    xmlNodePtr inner = findDescendant(root(doc), "s");
    xmlXPathContextPtr context = xmlXPathNewContext(doc.get());
    ASSERT_EQ(registerInScopeNamespaces(context, inner), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlXPathNsLookup(context, BAD_CAST "p")), "urn:inner");
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlXPathNsLookup(context, BAD_CAST "q")), "urn:q");
    // The document has three p:x elements, one of them in urn:outer. With p bound to urn:inner the
    // two below s are counted; the outer binding would give 1.
    xmlXPathObjectPtr count = xmlXPathEvalExpression(BAD_CAST "count(//p:x)", context);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->floatval, 2.0);
    xmlXPathFreeObject(count);
    xmlXPathFreeContext(context);

    // From a text node the enclosing elements' declarations count.
    xmlXPathContextPtr fromText = xmlXPathNewContext(doc.get());
    // The last child of the root is s, the last child of s is the second p:x, and its first child
    // is the text node t.
    ASSERT_EQ(registerInScopeNamespaces(fromText, root(doc)->last->last->children), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlXPathNsLookup(fromText, BAD_CAST "p")), "urn:inner");
    xmlXPathFreeContext(fromText);
}

TEST(XmlTree, SerializeElementIndents) {
    const Doc doc = parse("<r xmlns:ds='http://www.w3.org/2000/09/xmldsig#'><ds:a><ds:b>t</ds:b></ds:a></r>");
    std::string out;
    serializeElement(firstElement(root(doc)->children), out);
    // An element holding only text stays on one line, and there is no line break at the end. The
    // ds declaration is absent because it stands on r, outside the serialised element.
    EXPECT_EQ(out, "<ds:a>\n  <ds:b>t</ds:b>\n</ds:a>");
}

// DER of SEQUENCE { INTEGER r, INTEGER s } from the integers' content octets.
Bytes derSignature(const Bytes &r, const Bytes &s) {
    // The 4 covers the tag and length octets of the two integers. Lengths are written as one
    // short-form octet, so the total must stay below 128: 31 and 33 content octets give 4 + 31 +
    // 33 = 68, or 0x44.
    Bytes der{0x30, static_cast<std::uint8_t>(4 + r.size() + s.size()), 0x02, static_cast<std::uint8_t>(r.size())};
    der.insert(der.end(), r.begin(), r.end());
    der.push_back(0x02);
    der.push_back(static_cast<std::uint8_t>(s.size()));
    der.insert(der.end(), s.begin(), s.end());
    return der;
}

TEST(XmlTree, SignatureValueShortRIsPaddedToTheFixedWidth) {
    const Bytes r(31, 0x11);
    Bytes s(33, 0x22);
    s[0] = 0x00;  // s with its top bit set carries a leading zero in DER
    s[1] = 0x92;
    const Bytes der = derSignature(r, s);
    Bytes raw;
    // With a width of 32, the 31 octets of r gain one zero in front, and the 33 octets of s lose
    // their sign octet, which makes 64 in all.
    ASSERT_TRUE(signatureValueDerToRaw(der.data(), der.size(), raw, 32));
    ASSERT_EQ(raw.size(), 64u);
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(Bytes(raw.begin() + 1, raw.begin() + 32), r);
    EXPECT_EQ(Bytes(raw.begin() + 32, raw.end()), Bytes(s.begin() + 1, s.end()));
    Bytes back;
    // The way back drops the padding of r and restores the zero before 0x92, whose top bit would
    // otherwise make s negative, so the DER matches octet for octet.
    ASSERT_TRUE(signatureValueRawToDer(raw.data(), raw.size(), back));
    EXPECT_EQ(back, der);
    // The width grows with the values when they exceed the minimum.
    ASSERT_TRUE(signatureValueDerToRaw(der.data(), der.size(), raw, 20));
    // A minimum of 20 is too small here: s needs 32 octets without its sign zero, and both halves
    // take the larger width.
    EXPECT_EQ(raw.size(), 64u);
}

TEST(XmlTree, SignatureValueMalformedFormsAreRefused) {
    const Bytes good = derSignature({0x01}, {0x02});
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes longLength = good;
    longLength[1] = 0x81;  // a long length form that claims far more
    const std::vector<Bytes> bad{
        {},
        {0x30},
        trailing,
        longLength,
        Bytes(good.begin(), good.end() - 1),
        derSignature({0x81}, {0x02}),                // negative r
        derSignature({}, {0x02}),                    // empty INTEGER
        {0x31, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02},  // SET, not SEQUENCE
        {0x30, 0x03, 0x02, 0x01, 0x01},              // one integer
        {0x30, 0x84, 0xff, 0xff, 0xff, 0xff, 0x02},  // length beyond the input
    };
    Bytes out;
    // Refusal is reported by the return value, not by an exception. The first entry also covers a
    // size of 0.
    for (const Bytes &der : bad) EXPECT_FALSE(signatureValueDerToRaw(der.data(), der.size(), out, 32));
    // 63 octets cannot be split into two equal halves, and an empty value has no halves at all.
    const Bytes odd(63, 0x01);
    EXPECT_FALSE(signatureValueRawToDer(odd.data(), odd.size(), out));
    EXPECT_FALSE(signatureValueRawToDer(odd.data(), 0, out));
    // All zero halves become INTEGER 0.
    const Bytes zeros(4, 0);
    ASSERT_TRUE(signatureValueRawToDer(zeros.data(), zeros.size(), out));
    // Each half is two zero octets. Leading zeros go, but one octet must remain because a DER
    // INTEGER cannot be empty, so the two contents have length 1 and the SEQUENCE has length 6.
    EXPECT_EQ(out, (Bytes{0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00}));
}

TEST(XmlTree, SignatureValueRoundTripsOpensslEcdsa) {
    orvalis::test::TempDir dir;
    const std::string key = dir.file("k.pem").string();
    const std::string data = dir.file("d").string();
    orvalis::test::runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out", key});
    orvalis::test::runChecked({"openssl", "rand", "-out", data, "100"});
    // ECDSA signatures normally differ from run to run, even for the same key and data, so
    // repeating varies r and s and with them the sign octets.
    for (int i = 0; i < 4; ++i) {
        const std::string sig = orvalis::test::runChecked({"openssl", "dgst", "-sha384", "-sign", key, data});
        const Bytes der(sig.begin(), sig.end());
        Bytes raw;
        ASSERT_TRUE(signatureValueDerToRaw(der.data(), der.size(), raw, 48));
        // Each P-384 value takes 48 octets, so the raw form has 96 however long the DER is.
        EXPECT_EQ(raw.size(), 96u);
        Bytes back;
        ASSERT_TRUE(signatureValueRawToDer(raw.data(), raw.size(), back));
        EXPECT_EQ(back, der);
    }
}

}  // namespace
