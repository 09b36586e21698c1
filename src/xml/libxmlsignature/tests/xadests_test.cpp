// XAdES signature and archive timestamps on hand-written signature
// documents: what they cover and in which order, their imprints against
// xmllint's canonical forms and `openssl ts -verify`, the 1.1.1 form, and
// the failures.

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/timestamptokenlist.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "testsupport/exception_text.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::thrownText;

// A XAdES 1.3.2 signature in a document with a default and a prefixed
// namespace. @C14N@ is the SignedInfo canonicalisation. The unsigned
// properties hold a signature timestamp, archive timestamps in both
// namespaces before and after the validation values, and an element no
// archive timestamp covers; obj1 is referenced, obj2 is not.
constexpr char kSignature[] = R"(<doc xmlns="urn:example:doc" xmlns:x="urn:example:x">
<ds:Signature xmlns:ds="http://www.w3.org/2000/09/xmldsig#" Id="S1">
 <ds:SignedInfo>
  <ds:CanonicalizationMethod Algorithm="@C14N@"/>
  <ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>
  <ds:Reference Id="R1" URI="#obj1"><ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/><ds:DigestValue>AAAA</ds:DigestValue></ds:Reference>
  <ds:Reference Id="R2" URI="dane.txt"><ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/><ds:DigestValue>BBBB</ds:DigestValue></ds:Reference>
 </ds:SignedInfo>
 <ds:SignatureValue Id="SV">c2lnbmF0dXJl<!-- uwaga --></ds:SignatureValue>
 <ds:KeyInfo Id="KI"><ds:KeyName>klucz</ds:KeyName></ds:KeyInfo>
 <ds:Object Id="QPO"><xades:QualifyingProperties xmlns:xades="http://uri.etsi.org/01903/v1.3.2#" Target="#S1">
  <xades:SignedProperties Id="SP"/>
  <xades:UnsignedProperties><xades:UnsignedSignatureProperties>
   <xades:SignatureTimeStamp Id="TS1"><xades:EncapsulatedTimeStamp>AAAA</xades:EncapsulatedTimeStamp></xades:SignatureTimeStamp>
   <xades:ArchiveTimeStamp Id="AR1"><xades:EncapsulatedTimeStamp>AQ==</xades:EncapsulatedTimeStamp></xades:ArchiveTimeStamp>
   <xades:RevocationValues Id="RV"/>
   <xades:CertificateValues Id="CV"><xades:EncapsulatedX509Certificate>Ag==</xades:EncapsulatedX509Certificate></xades:CertificateValues>
   <v141:ArchiveTimeStamp xmlns:v141="http://uri.etsi.org/01903/v1.4.1#" Id="AR2"/>
   <v141:TimeStampValidationData xmlns:v141="http://uri.etsi.org/01903/v1.4.1#" Id="TV"/>
   <xades:ArchiveTimeStamp Id="AR3"/>
  </xades:UnsignedSignatureProperties></xades:UnsignedProperties>
 </xades:QualifyingProperties></ds:Object>
 <ds:Object Id="obj1"><x:dane>podpisane</x:dane></ds:Object>
 <ds:Object Id="obj2"><x:dane>dodane</x:dane></ds:Object>
</ds:Signature>
</doc>)";

// Two XAdES 1.1.1 signatures side by side: the first (exclusive SignedInfo,
// no Id on its value) has no unsigned properties, the second has them.
constexpr char kSignatures111[] = R"(<Signatures xmlns:ds="http://www.w3.org/2000/09/xmldsig#">
<ds:Signature Id="A">
 <ds:SignedInfo><ds:CanonicalizationMethod Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/></ds:SignedInfo>
 <ds:SignatureValue>cGllcndzenk=</ds:SignatureValue>
 <ds:Object><QualifyingProperties xmlns="http://uri.etsi.org/01903/v1.1.1#" Target="#A"><SignedProperties/></QualifyingProperties></ds:Object>
</ds:Signature>
<ds:Signature Id="B">
 <ds:SignedInfo><ds:CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></ds:SignedInfo>
 <ds:SignatureValue Id="VB">ZHJ1Z2k=</ds:SignatureValue>
 <ds:Object><QualifyingProperties xmlns="http://uri.etsi.org/01903/v1.1.1#" Target="#B"><SignedProperties/>
  <UnsignedProperties><UnsignedSignatureProperties/></UnsignedProperties></QualifyingProperties></ds:Object>
</ds:Signature>
</Signatures>)";

// Every `from` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty: an empty string matches at every position and the loop
    // would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Owns a parsed tree for the length of a test block. The node pointers that select() and one()
// give out point into that tree, so they must not be used after the Document is gone; copying is
// deleted because two owners would free the same tree twice.
struct Document {
    // Malformed text leaves `doc` null instead of throwing, so tests assert on `doc` before they
    // go on. XML_PARSE_NONET keeps the parser from fetching anything over the network.
    explicit Document(const std::string &text)
        : doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET)) {}
    ~Document() { xmlFreeDoc(doc); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // The prefixes in an expression are the three registered here, whatever the document itself
    // uses: the 1.1.1 elements stand in a default namespace there but must be written `v111:`
    // here. The 1.4.1 namespace has no prefix, so `//xades:ArchiveTimeStamp` finds AR1 and AR3 but
    // not AR2, which is looked up by its Id instead.
    std::vector<xmlNodePtr> select(const std::string &expression) const {
        std::vector<xmlNodePtr> nodes;
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(context, BAD_CAST "ds", BAD_CAST xns::Ds);
        xmlXPathRegisterNs(context, BAD_CAST "xades", BAD_CAST xns::Xades);
        xmlXPathRegisterNs(context, BAD_CAST "v111", BAD_CAST xns::Xades111);
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
        // An expression that cannot be evaluated gives a null result and one without matches may
        // give a null or empty node set; both end as an empty vector.
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.push_back(result->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return nodes;
    }
    // The count is checked with EXPECT, so the test runs on after a mismatch: with several matches
    // the first is returned, with none a null pointer that the caller must not dereference
    // unchecked.
    xmlNodePtr one(const std::string &expression) const {
        const std::vector<xmlNodePtr> nodes = select(expression);
        EXPECT_EQ(nodes.size(), 1u) << expression;
        return nodes.empty() ? nullptr : nodes.front();
    }

    xmlDocPtr doc;
};

// A missing attribute and an empty one both come back as "". xmlGetProp returns an allocated copy,
// hence the xmlFree once the text is in the string.
std::string attribute(xmlNodePtr element, const char *name) {
    xmlChar *value = xmlGetProp(element, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
}

// Joins the text of the whole subtree and frees libxml's copy, in the same way as attribute().
std::string content(xmlNodePtr element) {
    xmlChar *value = xmlNodeGetContent(element);
    std::string text = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
}

// The element children as "name" or "name#Id".
std::vector<std::string> childNames(xmlNodePtr element) {
    std::vector<std::string> names;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        // The whitespace between the elements is parsed into text nodes, which would otherwise
        // show up as children.
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string id = attribute(child, "Id");
        // Generated Ids end in a part that the tests cannot predict, so only the first six
        // characters are kept: "EncTS_" plus any suffix becomes "EncapsulatedTimeStamp#EncTS_",
        // while a short Id such as "AR1" stays whole.
        names.push_back(reinterpret_cast<const char *>(child->name) + (id.empty() ? "" : "#" + id.substr(0, 6)));
    }
    return names;
}

// xmllint's canonical form of the element made a document of its own: a
// copy of its subtree declaring every namespace in scope at the element.
Bytes oracleC14n(xmlNodePtr element, bool exclusive, bool withComments) {
    // The work is done on a copy in a new document, so neither the added namespace declarations
    // nor the removed comments touch the document under test.
    xmlDocPtr alone = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr copy = xmlDocCopyNode(element, alone, 1);
    xmlDocSetRootElement(alone, copy);
    // The list is an allocated, null-terminated array whose entries still belong to the source
    // document; only the array is freed.
    if (xmlNsPtr *inScope = xmlGetNsList(element->doc, element)) {
        // A prefix the copy already resolves is left alone, so no declaration is doubled. For
        // ds:SignatureValue in kSignature the copy has `ds` from its own element name, and the
        // default namespace and `x` are added from the ancestors. Without them the inclusive form
        // would lack declarations that belong to it.
        for (xmlNsPtr *ns = inScope; *ns; ++ns)
            if (!xmlSearchNs(alone, copy, (*ns)->prefix)) xmlNewNs(copy, (*ns)->href, (*ns)->prefix);
        xmlFree(inScope);
    }
    // xmllint keeps comments in both of its canonical forms, so the forms without comments are
    // made by taking the comments out beforehand.
    if (!withComments) {
        // A std::function rather than a plain lambda, because the body calls itself by name for
        // nested elements.
        std::function<void(xmlNodePtr)> strip = [&](xmlNodePtr node) {
            for (xmlNodePtr child = node->children; child;) {
                // Taken before the child may be freed; reading child->next afterwards would touch
                // released memory.
                xmlNodePtr next = child->next;
                if (child->type == XML_COMMENT_NODE) {
                    xmlUnlinkNode(child);
                    xmlFreeNode(child);
                } else {
                    strip(child);
                }
                child = next;
            }
        };
        strip(copy);
    }
    xmlChar *text = nullptr;
    int length = 0;
    // Dumped without reformatting, since added indentation would become part of the canonical form
    // and change the digest.
    xmlDocDumpMemory(alone, &text, &length);
    const std::string input(reinterpret_cast<const char *>(text), length);
    xmlFree(text);
    xmlFreeDoc(alone);
    const std::string out = runChecked({"xmllint", exclusive ? "--exc-c14n" : "--c14n", "-"}, input);
    return Bytes(out.begin(), out.end());
}

Bytes tokenOf(xmlNodePtr encapsulated) {
    // With -A openssl takes the base64 as one line, which is how a token without line breaks has
    // to be read.
    const std::string der = runChecked({"openssl", "base64", "-d", "-A"}, content(encapsulated));
    return Bytes(der.begin(), der.end());
}

// "ref:<Id>" for referenced data, else the element's Id or name.
std::vector<std::string> labels(const CoveredEntries &entries) {
    std::vector<std::string> out;
    for (const CoveredEntry &entry : entries) {
        // In kSignature ds:SignedInfo has no Id and is labelled by its name, while
        // ds:SignatureValue appears as "SV".
        const std::string id = attribute(entry.element, "Id");
        // Data that is not an object of the signature has an empty id, so the reference to
        // dane.txt is labelled "ref:" and the one to #obj1 "ref:obj1".
        out.push_back(entry.referencedData ? "ref:" + entry.id
                                           : id.empty() ? reinterpret_cast<const char *>(entry.element->name) : id);
    }
    return out;
}

// Shared ground of the timestamp tests: `engine` requests its tokens from the suite's local
// server, and expectImprint() has openssl judge the token that came back, independently of the
// code under test. GoogleTest builds a new fixture for each test, so `ctx` and `engine` carry
// nothing over from one test to the next.
class XadesTimestamps : public orvalis::test::CheckedTsaSuite {
protected:
    void SetUp() override {
        CheckedTsaSuite::SetUp();
        engine = netmgrtest::timestampContext({tsa->url("/ts")});
    }

    // `openssl ts -verify` of the token under `encapsulated` over the
    // SHA-256 of `covered`.
    void expectImprint(xmlNodePtr encapsulated, const Bytes &covered) {
        // The assertion leaves only this helper, not the calling test, but it fails the test and
        // keeps a null node from reaching tokenOf().
        ASSERT_NE(encapsulated, nullptr);
        const auto verified = opensslTokenVerify(dir, tokenOf(encapsulated), covered);
        EXPECT_TRUE(verified.ok()) << verified.out << verified.err;
    }

    std::unique_ptr<netmgrtest::Context> engine;
    OVxmlCtx ctx;
    TempDir dir;
};

// The signature timestamp names the SignedInfo canonicalisation and its
// imprint is the digest of ds:SignatureValue in that form.
TEST_F(XadesTimestamps, SignatureTimeStampDigestsTheValueInTheSignedInfoCanonicalisation) {
    // One row per canonicalisation, with the form the imprint must be taken over. The last row is
    // an algorithm nobody implements: its name is still copied into the timestamp, while the
    // digest is made over the inclusive form without comments.
    struct Case {
        const char *c14n;
        bool exclusive;
        bool withComments;
    } cases[] = {
        {xuri::C14n, false, false},
        {xuri::C14nWithComments, false, true},
        {xuri::ExcC14n, true, false},
        {xuri::ExcC14nWithComments, true, true},
        {"urn:inna-kanonizacja", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.c14n);
        Document d(replaced(kSignature, "@C14N@", c.c14n));
        ASSERT_NE(d.doc, nullptr);
        // The 3 selects SHA-256, the digest expectImprint() verifies against. A signature
        // timestamp covers no referenced data, so no reference digests are passed.
        addTimeStamp(&engine->ctx, nullptr, &ctx, d.one("//ds:Signature"), 3, XTS_SIGNATURE, nullptr);

        const std::vector<xmlNodePtr> stamps = d.select("//xades:UnsignedSignatureProperties/xades:SignatureTimeStamp");
        // TS1 is already in the fixture, so a count of two means exactly one was added.
        ASSERT_EQ(stamps.size(), 2u);
        xmlNodePtr stamp = stamps.back();
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(attribute(stamp, "Id").rfind("SigTS_", 0), 0u);
        // The new element must be appended behind AR3, at the very end of the properties, not next
        // to the existing TS1.
        EXPECT_EQ(stamp, d.one("//xades:UnsignedSignatureProperties/*[last()]"));
        const std::vector<std::string> children = childNames(stamp);
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0], "CanonicalizationMethod");
        EXPECT_EQ(children[1], "EncapsulatedTimeStamp#EncTS_");
        EXPECT_EQ(attribute(d.one("//xades:SignatureTimeStamp[last()]/ds:CanonicalizationMethod"), "Algorithm"),
                  c.c14n);
        // The comment inside ds:SignatureValue makes the forms with and without comments differ,
        // so a wrong choice between them fails here. The value can be canonicalised after the call
        // because adding a timestamp does not change it.
        expectImprint(d.one("//xades:SignatureTimeStamp[last()]/xades:EncapsulatedTimeStamp"),
                      oracleC14n(d.one("//ds:SignatureValue"), c.exclusive, c.withComments));
    }
    // The two canonical forms differ here (the default namespace in scope),
    // so the rows above tell inclusive from exclusive.
    Document d(replaced(kSignature, "@C14N@", xuri::C14n));
    // The inclusive form declares the default namespace and `x` although the element does not use
    // them; the exclusive form declares only `ds`.
    EXPECT_NE(oracleC14n(d.one("//ds:SignatureValue"), false, false),
              oracleC14n(d.one("//ds:SignatureValue"), true, false));
}

// 1.1.1: HashDataInfo naming the value's new Id, then the token, no
// CanonicalizationMethod; digested inclusively although SignedInfo is
// exclusive; the properties are made in the first signature, not taken from
// the one that follows it.
TEST_F(XadesTimestamps, Form111HashDataInfoThenTokenInTheSignaturesOwnProperties) {
    Document d(kSignatures111);
    ASSERT_NE(d.doc, nullptr);
    // Signature A lacks both an Id on its value and any unsigned properties, so this one call has
    // to create the two of them as well as the timestamp.
    addSignatureTimeStamp111(&engine->ctx, nullptr, &ctx, d.one("//ds:Signature[@Id='A']"), 3, XTS_SIGNATURE);

    xmlNodePtr value = d.one("//ds:Signature[@Id='A']/ds:SignatureValue");
    const std::string valueId = attribute(value, "Id");
    EXPECT_EQ(valueId.rfind("SgnVal_", 0), 0u);
    // The full path from signature A proves where the containers were made; a search by element
    // name alone would also accept properties placed elsewhere.
    xmlNodePtr stamp = d.one("//ds:Signature[@Id='A']/ds:Object/v111:QualifyingProperties/v111:UnsignedProperties/"
                             "v111:UnsignedSignatureProperties/v111:SignatureTimeStamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(attribute(stamp, "Id").rfind("SigTS_", 0), 0u);
    EXPECT_EQ(childNames(stamp), (std::vector<std::string>{"HashDataInfo", "EncapsulatedTimeStamp"}));
    xmlNodePtr hashDataInfo = d.one("//v111:SignatureTimeStamp/v111:HashDataInfo");
    // The reference must name the Id that was generated for the value during the call.
    EXPECT_EQ(attribute(hashDataInfo, "URI"), "#" + valueId);
    EXPECT_FALSE(xmlHasProp(hashDataInfo, BAD_CAST "referencedData"));
    EXPECT_EQ(attribute(d.one("//v111:HashDataInfo/ds:Transforms/ds:Transform"), "Algorithm"), xuri::C14n);
    xmlNodePtr encapsulated = d.one("//v111:SignatureTimeStamp/v111:EncapsulatedTimeStamp");
    EXPECT_FALSE(xmlHasProp(encapsulated, BAD_CAST "Id"));
    // The oracle runs after the call, so its input includes the new Id attribute on
    // ds:SignatureValue. The imprint matches only if the Id was set before the digest was made.
    expectImprint(encapsulated, oracleC14n(value, false, false));

    // B's own container is empty in the fixture and has to stay so; a timestamp there would mean
    // the search for properties ran past the end of signature A.
    EXPECT_TRUE(d.select("//ds:Signature[@Id='B']//v111:UnsignedSignatureProperties/*").empty());

    // A second timestamp keeps the value's Id and reuses the properties.
    addSignatureTimeStamp111(&engine->ctx, nullptr, &ctx, d.one("//ds:Signature[@Id='A']"), 3, XTS_SIGNATURE);
    EXPECT_EQ(attribute(value, "Id"), valueId);
    EXPECT_EQ(d.select("//ds:Signature[@Id='A']//v111:UnsignedSignatureProperties/v111:SignatureTimeStamp").size(),
              2u);

    // A value Id that names two elements does not resolve.
    Document twice(replaced(kSignatures111, "Id=\"B\"", "Id=\"VB\""));
    // Both signature B and its value now carry the Id "VB". The node is still found unambiguously
    // for the call because the expression asks for a ds:Signature.
    try {
        addSignatureTimeStamp111(&engine->ctx, nullptr, &ctx, twice.one("//ds:Signature[@Id='VB']"), 3,
                                 XTS_SIGNATURE);
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_XML_EMPTY_TRANSFORM);
    }
}

// A new archive timestamp: the referenced data, SignedInfo, the value,
// KeyInfo, the validation properties in document order, then the earlier
// 1.3.2 archive timestamps, then the objects no reference names.
TEST_F(XadesTimestamps, ArchiveTimeStampCoversInOrderAndDigestsFromTheReferenceData) {
    // AR2 and TV are missing on purpose: a new timestamp takes in neither the 1.4.1 archive
    // timestamp nor the 1.4.1 validation data. obj1 enters once, as referenced data, and so does
    // not return among the objects at the end. AR1 stands before RV in the document but is listed
    // after CV, because archive timestamps follow the other properties.
    const std::vector<std::string> order{"ref:obj1", "ref:", "SignedInfo", "SV", "KI", "TS1",
                                         "RV",       "CV",   "AR1",        "AR3", "obj2"};
    for (const char *c14n : {xuri::C14n, xuri::ExcC14n}) {
        SCOPED_TRACE(c14n);
        Document d(replaced(kSignature, "@C14N@", c14n));
        xmlNodePtr signature = d.one("//ds:Signature");
        CoveredEntries entries;
        // Without a token and a list the entries are those of a timestamp still to be made. They
        // are collected before addTimeStamp() runs, so the new element cannot appear among them.
        archiveEntries(signature, entries, nullptr, nullptr);
        EXPECT_EQ(labels(entries), order);

        // The bytes of both references joined, "dane 1" and "dane 2". They need not match obj1 or
        // dane.txt, since the referenced data reaches the timestamp only through the caller's
        // running digest.
        const Bytes referenced{'d', 'a', 'n', 'e', ' ', '1', 'd', 'a', 'n', 'e', ' ', '2'};
        MessageDigestCtxList references;
        references.add(3)->update(referenced.data(), static_cast<unsigned>(referenced.size()));
        Bytes covered = referenced;
        for (const CoveredEntry &entry : entries) {
            // These bytes already stand at the front of `covered`; the entry marks only their
            // place in the order.
            if (entry.referencedData) continue;
            // Wrapping one side in std::string compares the text of the URIs, not their addresses.
            const Bytes form = oracleC14n(entry.element, c14n == std::string(xuri::ExcC14n), false);
            covered.insert(covered.end(), form.begin(), form.end());
        }
        // The digest in `references` has been fed but not finished: the timestamp code continues
        // from that state with the canonical forms of the remaining entries.
        addTimeStamp(&engine->ctx, nullptr, &ctx, signature, 3, XTS_ARCHIVE, &references);

        xmlNodePtr stamp = d.one("//xades:UnsignedSignatureProperties/*[last()]");
        EXPECT_TRUE(xmlStrEqual(stamp->name, BAD_CAST "ArchiveTimeStamp"));
        EXPECT_EQ(attribute(stamp, "Id").rfind("ArchTS_", 0), 0u);
        EXPECT_EQ(childNames(stamp),
                  (std::vector<std::string>{"CanonicalizationMethod", "EncapsulatedTimeStamp#EncTS_"}));
        EXPECT_EQ(attribute(d.one("//xades:ArchiveTimeStamp[last()]/ds:CanonicalizationMethod"), "Algorithm"), c14n);
        // last() counts among siblings of the same name, AR1, AR3 and the new one, so this picks
        // the new timestamp.
        expectImprint(d.one("//xades:ArchiveTimeStamp[last()]/xades:EncapsulatedTimeStamp"), covered);
        // The caller's reference digest is copied, not consumed.
        EXPECT_EQ(orvalis::test::finishedDigest(references, 3), orvalis::test::digest("SHA256", referenced));
    }
}

// At verification an archive timestamp covers the archive timestamps of
// either namespace made strictly before it; a 1.4.1 token covers every object.
TEST_F(XadesTimestamps, VerifiedArchiveTimeStampCoversOnlyEarlierOnes) {
    Document d(replaced(kSignature, "@C14N@", xuri::C14n));
    xmlNodePtr signature = d.one("//ds:Signature");
    struct Made {
        const char *id;
        int second;
    };
    // Builds the token list a verifier would hold: each token is tied to its element and given a
    // time that differs only in the second. The list keeps the order of the argument, which here
    // is also the document order.
    auto tokensAt = [&](std::initializer_list<Made> made) {
        std::list<std::shared_ptr<TimeStampToken>> tokens;
        for (const Made &m : made) {
            auto token = std::make_shared<XmlArchiveTimeStampToken>();
            // Searched by Id under any element name, because AR2 lives in the 1.4.1 namespace.
            token->element = d.one(std::string("//*[@Id='") + m.id + "']");
            token->info.genTime.setTime(2026, 12, 28, 10, 0, m.second);
            tokens.push_back(token);
        }
        return tokens;
    };
    // What precedes the archive timestamps is the same in every row, so the rows state only the
    // tail.
    const std::vector<std::string> head{"ref:obj1", "ref:", "SignedInfo", "SV", "KI", "TS1", "RV", "CV"};
    auto withTail = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // With times 1, 2, 3 and the second token verified, AR1 is earlier and covered while AR3 is
    // later and left out, giving AR1, obj2. As a 1.4.1 token it also lists obj1, even though a
    // reference already covers it. With times 5, 3, 3 AR1 is later than AR2 despite standing
    // before it, and AR3 stands behind it in the same second, so only obj2 remains.
    struct Case {
        const char *name;
        std::list<std::shared_ptr<TimeStampToken>> tokens;
        int verified;  // index into tokens
        bool version141;
        std::vector<std::string> expected;
    } cases[] = {
        {"drugi z trzech", tokensAt({{"AR1", 1}, {"AR2", 2}, {"AR3", 3}}), 1, false, withTail({"AR1", "obj2"})},
        {"drugi, 1.4.1", tokensAt({{"AR1", 1}, {"AR2", 2}, {"AR3", 3}}), 1, true, withTail({"AR1", "obj1", "obj2"})},
        {"trzeci", tokensAt({{"AR1", 1}, {"AR2", 2}, {"AR3", 3}}), 2, false, withTail({"AR1", "AR2", "obj2"})},
        {"pierwszy", tokensAt({{"AR1", 1}, {"AR2", 2}, {"AR3", 3}}), 0, false, withTail({"obj2"})},
        // Within one second the order decides: AR2 stands before AR3.
        {"ta sama sekunda", tokensAt({{"AR1", 1}, {"AR2", 3}, {"AR3", 3}}), 2, false,
         withTail({"AR1", "AR2", "obj2"})},
        {"ta sama sekunda, wcześniejszy", tokensAt({{"AR1", 1}, {"AR2", 3}, {"AR3", 3}}), 1, false,
         withTail({"AR1", "obj2"})},
        {"późniejszy przed nim", tokensAt({{"AR1", 5}, {"AR2", 3}, {"AR3", 3}}), 1, false, withTail({"obj2"})},
    };
    // Not a const loop: each row's token gets its version flag set below.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto verified = std::next(c.tokens.begin(), c.verified);
        // The downcast is valid because tokensAt() puts nothing but XmlArchiveTimeStampToken into
        // the list. The pointer stays usable as long as the row's list holds the token.
        auto *token = static_cast<XmlArchiveTimeStampToken *>(verified->get());
        token->version141 = c.version141;
        CoveredEntries entries;
        archiveEntries(signature, entries, token, &c.tokens);
        EXPECT_EQ(labels(entries), c.expected);
    }

    // AR2 is in the document but has no token here. Its time is then unknown and cannot be ordered
    // against AR3, and archiveEntries() asserts instead of skipping it.
    auto incomplete = tokensAt({{"AR1", 1}, {"AR3", 3}});
    auto *token = static_cast<XmlArchiveTimeStampToken *>(incomplete.back().get());
    CoveredEntries entries;
    EXPECT_NE(thrownText<VididException>([&] { archiveEntries(signature, entries, token, &incomplete); })
                  .find("currentToken != nullptr"),
              std::string::npos);
    // A token to verify is of no use without the list of the others, so the pair must be passed
    // together.
    EXPECT_NE(thrownText<VididException>([&] { archiveEntries(signature, entries, token, nullptr); })
                  .find("tokens != NULL"),
              std::string::npos);
}

// Broken signatures and calls: 89 for what the signature lacks, the
// assertions for the structure the caller guarantees; nothing is requested.
TEST_F(XadesTimestamps, FailuresBeforeTheRequest) {
    // The actions share one signature so that the table can pair any of them with any document;
    // those that need no context ignore the parameter.
    const auto archive = [](OVxmlCtx *, xmlNodePtr signature) {
        CoveredEntries entries;
        archiveEntries(signature, entries, nullptr, nullptr);
    };
    const auto signatureStamp = [this](OVxmlCtx *c, xmlNodePtr signature) {
        addTimeStamp(&engine->ctx, nullptr, c, signature, 3, XTS_SIGNATURE, nullptr);
    };
    const auto unknownKind = [this](OVxmlCtx *c, xmlNodePtr signature) {
        addTimeStamp(&engine->ctx, nullptr, c, signature, 1, 1, nullptr);
    };
    const auto archiveKind111 = [this](OVxmlCtx *c, xmlNodePtr signature) {
        addSignatureTimeStamp111(&engine->ctx, nullptr, c, signature, 3, XTS_ARCHIVE);
    };
    // With `false` the function may not generate a missing Id, so the value of signature A, which
    // has none, must be refused.
    const auto valueWithoutCreating = [](OVxmlCtx *c, xmlNodePtr signature) {
        CoveredEntries entries;
        addSignatureValueEntryWithId(false, c, signature, entries);
    };
    // The entries include referenced data, whose digest only the caller can supply; passing none
    // has to trip the assertion.
    const auto referencedWithoutDigests = [](OVxmlCtx *, xmlNodePtr signature) {
        CoveredEntries entries;
        archiveEntries(signature, entries, nullptr, nullptr);
        std::vector<std::uint8_t> digest;
        timestampDigest(signature, entries, xuri::C14n, digest, 3, nullptr);
    };
    // The list holds a digest for algorithm 1 while 3 is asked for, so it is present but has no
    // usable entry.
    const auto digestsWithoutTheHash = [](OVxmlCtx *, xmlNodePtr signature) {
        CoveredEntries entries;
        MessageDigestCtxList references;
        references.add(1);
        std::vector<std::uint8_t> digest;
        timestampDigest(signature, entries, xuri::C14n, digest, 3, &references);
    };
    using Action = std::function<void(OVxmlCtx *, xmlNodePtr)>;
    const std::string signature = replaced(kSignature, "@C14N@", xuri::C14n);
    // The trailing space keeps the search to the ds:Signature start tag, as ds:SignatureMethod and
    // ds:SignatureValue do not match. The slice up to </doc> is a complete signature that a row
    // can append behind a damaged one.
    const std::size_t start = signature.find("<ds:Signature ");
    const std::string signatureElement = signature.substr(start, signature.find("</doc>") - start);
    // The damaged documents are made by renaming an element in its start and end tags alike, so
    // they still parse and fail only in the code under test. The row with two signatures leaves
    // the properties intact in the second, which shows that the search does not stray into a
    // following signature.
    struct Case {
        const char *name;
        std::string document;
        Action action;
        int code;               // an OrvApiException code, or
        // When set, it decides that a VididException is expected, and `code` is ignored.
        const char *assertion;  // a VididException text
    } cases[] = {
        {"bez SignedInfo", replaced(signature, "ds:SignedInfo>", "ds:Info>"), archive, EORV_INV_ORV_MSG, nullptr},
        {"bez SignatureValue (archiwum)", replaced(signature, "ds:SignatureValue", "ds:Value"), archive,
         EORV_INV_ORV_MSG, nullptr},
        {"bez SignatureValue (znacznik)", replaced(signature, "ds:SignatureValue", "ds:Value"), signatureStamp,
         EORV_INV_ORV_MSG, nullptr},
        {"Reference bez URI", replaced(signature, "URI=\"dane.txt\"", ""), archive, EORV_INV_ORV_MSG, nullptr},
        {"bez QualifyingProperties, następny podpis je ma",
         replaced(replaced(signature, "xades:QualifyingProperties", "xades:Qualifying"), "</doc>",
                  signatureElement + "</doc>"),
         archive, 0, "qualifyingPropsNode != NULL"},
        {"bez UnsignedProperties", replaced(signature, "xades:UnsignedProperties>", "xades:Unsigned>"), archive, 0,
         "unsignedPropsNode != NULL"},
        {"bez UnsignedSignatureProperties",
         replaced(signature, "xades:UnsignedSignatureProperties>", "xades:SignatureProps>"), archive, 0,
         "unsignedSigPropsNode != NULL"},
        {"dane referencji bez skrótów", signature, referencedWithoutDigests, 0, "refDigests != NULL"},
        {"skróty bez algorytmu", signature, digestsWithoutTheHash, 0, "refDigest != NULL"},
        {"rodzaj 1", signature, unknownKind, 0, "Assertion 0 failed"},
        {"1.1.1 rodzaj 5", kSignatures111, archiveKind111, 0, "Assertion 0 failed"},
        {"SignatureValue bez Id", kSignatures111, valueWithoutCreating, EORV_INV_ORV_MSG, nullptr},
        {"1.1.1 bez QualifyingProperties",
         replaced(kSignatures111, "QualifyingProperties", "Properties"),
         [this](OVxmlCtx *c, xmlNodePtr s) { addSignatureTimeStamp111(&engine->ctx, nullptr, c, s, 3, 0); },
         EORV_INV_ORV_MSG, nullptr},
    };
    // Called for its effect alone, so that the comparison with an empty string after the loop
    // concerns only the requests of these cases.
    tsa->requests();
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document d(c.document);
        ASSERT_NE(d.doc, nullptr);
        // Not one(), because some of the documents hold two signatures; the damaged one is the
        // first.
        xmlNodePtr node = d.select("//ds:Signature").front();
        if (c.assertion) {
            // The text is searched for the asserted expression, so a different assertion firing
            // earlier fails the row.
            EXPECT_NE(thrownText<VididException>([&] { c.action(&ctx, node); }).find(c.assertion), std::string::npos);
        } else {
            try {
                c.action(&ctx, node);
                ADD_FAILURE() << "no exception";
            } catch (const OrvApiException &e) {
                EXPECT_EQ(e.code, c.code);
            }
        }
    }
    // Each failure has to come before the server is contacted, including the unknown kinds, which
    // would otherwise cost a token that is then thrown away.
    EXPECT_EQ(tsa->requests(), "");

    // A CanonicalizationMethod without Algorithm ends as an exhausted memory.
    Document d(replaced(signature, "Algorithm=\"" + std::string(xuri::C14n) + "\"", ""));
    EXPECT_THROW(signatureStamp(&ctx, d.one("//ds:Signature")), std::bad_alloc);
}

// A request that ends without a token passes its code up unchanged for both
// kinds; the containers made stay, no timestamp element is written.
TEST_F(XadesTimestamps, FailedRequestThrowsItsCodeAndWritesNoTimestamp) {
    // A second engine whose only server answers with an HTTP error, beside the working one from
    // SetUp().
    auto failing = netmgrtest::timestampContext({tsa->url("/status/500")});
    for (const int kind : {XTS_SIGNATURE, XTS_ARCHIVE}) {
        SCOPED_TRACE(kind);
        Document d(replaced(kSignature, "@C14N@", xuri::C14n));
        MessageDigestCtxList references;
        // The digest stays empty; it only has to exist so that the archive kind gets past its
        // assertions and as far as the request.
        references.add(3);
        try {
            addTimeStamp(&failing->ctx, nullptr, &ctx, d.one("//ds:Signature"), 3, kind,
                         kind == XTS_ARCHIVE ? &references : nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_TS_ALL_SERVERS_FAIL);
        }
        // The counts are those of the fixture: TS1 alone, then AR1 and AR3, with AR2 outside this
        // namespace.
        EXPECT_EQ(d.select("//xades:SignatureTimeStamp").size(), 1u);
        EXPECT_EQ(d.select("//xades:ArchiveTimeStamp").size(), 2u);
        EXPECT_NE(failing->report().find(orvErrorTextAPI(nullptr, EORV_TS_ALL_SERVERS_FAIL)), std::string::npos);
    }

    // The request's serving context is the one handed in.
    Document d(replaced(kSignature, "@C14N@", xuri::C14n));
    // The first context points at the failing server and the second at the working one, so success
    // is possible only if the request went through the second.
    addTimeStamp(&failing->ctx, &engine->ctx, &ctx, d.one("//ds:Signature"), 3, XTS_SIGNATURE, nullptr);
    EXPECT_EQ(d.select("//xades:SignatureTimeStamp").size(), 2u);
}

// A context that was never given a document reports the missing root node through its return code,
// not through an exception as the functions above do.
TEST(XadesContextTimestamps, WithoutRootNodeIsAnInvalidParameter) {
    OVxmlCtx ctx;
    netmgrtest::Context engine;
    EXPECT_EQ(ctx.addSignatureTimestamps(&engine.ctx, nullptr), EORV_API_INV_PAR);
}

}  // namespace
