// XML signatures built to be costly: far more attributes, namespace
// declarations or references than any real document carries, and XPath
// filters whose work grows with the square of the document. Each is refused
// as a bad message, or verified, with its work bounded.

#include <gtest/gtest.h>

#include <string>

#include "src/api/tests/verifypki.h"
#include "src/api/tests/xmlapi_fixture.h"
#include "src/api/tests/xmlpki_fixture.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

using namespace orvalis::test;

class XmlCostlyInputs : public verifypki::VerifyPkiSuite<> {
protected:
    // An enveloped XAdES signature over the whole invoice.
    static const std::string &signedInvoice() {
        static const std::string document = [] {
            crlpeers::ContextPtr s = xmlpki::signingContext(*pki, pki->rsa);
            return xmlpki::ourEnvelopedSignature(s.get(), xmlpki::invoice());
        }();
        return document;
    }

    static xmlpki::Verified verification(const std::string &document) {
        crlpeers::ContextPtr ctx = xmlpki::verifyingContext(*pki);
        mayUseKeys(*ctx);
        return xmlpki::verifyDocument(ctx.get(), document);
    }
    static int verified(const std::string &document) { return verification(document).result; }

    // `document` with `text` inserted right after the name of its first element `element`.
    static std::string withinStartTag(std::string document, const std::string &element, const std::string &text) {
        const std::size_t at = document.find("<" + element);
        EXPECT_NE(at, std::string::npos);
        return document.insert(at + 1 + element.size(), text);
    }

    static std::string repeated(int count, const std::string &before, const std::string &after) {
        std::string out;
        for (int i = 0; i < count; ++i) out += before + std::to_string(i) + after;
        return out;
    }
};

TEST_F(XmlCostlyInputs, OurSignatureVerifies) { EXPECT_LE(verified(signedInvoice()), 10); }

TEST_F(XmlCostlyInputs, ElementWithHundredThousandAttributes) {
    EXPECT_EQ(verified(withinStartTag(signedInvoice(), "faktura", repeated(100000, " a", "=\"x\""))),
              EORV_INV_ORV_MSG);
}

TEST_F(XmlCostlyInputs, FiftyThousandNamespaceDeclarations) {
    EXPECT_EQ(verified(withinStartTag(signedInvoice(), "faktura", repeated(50000, " xmlns:n", "=\"urn:n\""))),
              EORV_INV_ORV_MSG);
}

TEST_F(XmlCostlyInputs, SignatureWithTwentyThousandReferences) {
    std::string document = signedInvoice();
    const std::size_t at = document.find("<ds:Reference ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = document.find("</ds:Reference>", at) + std::string("</ds:Reference>").size();
    const std::string reference = document.substr(at, end - at);
    std::string many;
    for (int i = 0; i < 20000; ++i) many += reference;
    document.insert(at, many);
    const xmlpki::Verified v = verification(document);
    EXPECT_EQ(v.result, 0);
    ASSERT_EQ(v.signatures().size(), 1u);
    EXPECT_EQ(v.signatures()[0]->status, SGN_NOT_VER);
    EXPECT_NE(v.report.find("błędny format podpisu XML (element ds:Reference)"), std::string::npos) << v.report;
}

// An XPath transform evaluates its expression once for each node of the
// document: signed over the small invoice, verified over one that the
// expression walks whole for each node. The same document signed with an
// expression of ancestors verifies.
class XmlXPathWork : public XmlCostlyInputs {
protected:
    static std::string signedWithXPath(const std::string &data, const std::string &expression) {
        crlpeers::ContextPtr signer = xmlpki::signingContext(*pki, pki->rsa);
        XmlContext xml;
        OVxmlDoc *doc = xml.load(data, "faktura.xml", XDOC_XML);
        XmlRef *ref = nullptr;
        EXPECT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
        EXPECT_EQ(ovXmlRefAddTransform(ref, kEnvelopedTransform, nullptr, 0), 0);
        EXPECT_EQ(ovXmlRefAddTransform(ref, kXPathTransform, expression.data(), static_cast<int>(expression.size())),
                  0);
        EXPECT_EQ(ovXmlSign(signer.get(), xml.ctx, doc, "xpointer(/*)", 0), 0) << reportText(*signer);
        return writtenDocument(xml.ctx);
    }
    static std::string withManyElements(std::string document) {
        return document.insert(document.find("<uwagi"), repeated(20000, "<w n=\"", "\"/>"));
    }
    static constexpr int kXPathTransform = 4;
    static constexpr int kEnvelopedTransform = 11;
};

TEST_F(XmlXPathWork, ExpressionThatWalksTheDocumentForEachNodeStops) {
    const xmlpki::Verified v =
        verification(withManyElements(signedWithXPath(xmlpki::invoice(), "count(//. | //@*) > 0")));
    EXPECT_EQ(v.result, EORV_XML_TRANSFORM_FAILED);
    EXPECT_NE(v.report.find("błąd wykonania transformacji dla elementu wskazanego w ds:Reference"), std::string::npos)
        << v.report;
}

TEST_F(XmlXPathWork, LargeDocumentVerifies) {
    const xmlpki::Verified v = verification(
        signedWithXPath(withManyElements(xmlpki::invoice()), "not(ancestor-or-self::ds:Signature)"));
    EXPECT_EQ(v.result, 0) << v.report;
    ASSERT_EQ(v.signatures().size(), 1u);
    EXPECT_EQ(v.signatures()[0]->status, SGN_OK) << v.report;
}

}  // namespace
