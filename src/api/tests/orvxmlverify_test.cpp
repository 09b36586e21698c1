// Verification through the XML API: what `xmlsec1 --sign` makes over its
// templates (enveloped, enveloping, detached, exclusive canonicalisation
// with prefixes, XPath Filter 2.0, Base64 and XPath transforms, RSA and
// ECDSA, the X509Data forms), a hand-made WS-Security token reference, our
// own XAdES signatures and what changing them does, several signatures in
// one document, countersignatures checked by xmlsec1, and decryption before
// verification.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/xmlpki_fixture.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/keymanager.h"
#include "src/messages/signatureverifier.h"

namespace {

using namespace xmlpki;
namespace fs = std::filesystem;

class XmlVerify : public verifypki::VerifyPkiSuite<> {};

// One signature whose references do not digest to what it signed.
void expectDigestMismatch(const Verified &v) {
    // A signature that does not hold is still a completed verification: the call returns 0 and the
    // verdict is in the status, the reason and the report. A failed ASSERT leaves this helper but
    // not the test that called it.
    ASSERT_EQ(v.result, 0) << v.report;
    ASSERT_EQ(v.signatures().size(), 1u);
    EXPECT_EQ(v.signatures()[0]->status, SGN_INV) << v.report;
    EXPECT_EQ(v.signatures()[0]->reason, 5);
    EXPECT_NE(v.report.find("<E>Błąd podczas weryfikacji podpisu: Niezgodność podpisu ze skrótem wiadomości</E>"),
              std::string::npos)
        << v.report;
    EXPECT_NE(v.report.find("<I>Podpis negatywnie zweryfikowany</I>"), std::string::npos) << v.report;
}

// The closing `#` matters: algorithm names such as `enveloped-signature` and `base64` are appended
// directly to this string.
const std::string kDs = "http://www.w3.org/2000/09/xmldsig#";
const std::string kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const std::string kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
const std::string kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
const std::string kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
const std::string kX509v3 = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
const std::string kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";

// With `-A` openssl writes the Base64 as one line, so it can go straight into an element's text.
std::string base64Of(const Bytes &der) { return runChecked({"openssl", "base64", "-A"}, std::string(der.begin(), der.end())); }

// The content is inserted as it stands, without escaping, so a caller must pass well-formed XML.
std::string transform(const std::string &algorithm, const std::string &content = "") {
    return "<Transform Algorithm=\"" + algorithm + "\">" + content + "</Transform>";
}

std::string reference(const std::string &uri, const std::vector<std::string> &transforms = {}) {
    // `Transforms` is left out when the list is empty, because the XML Signature schema demands at
    // least one `Transform` inside it. The empty `DigestValue` is filled in by xmlsec1 when it
    // signs.
    std::string all;
    for (const std::string &t : transforms) all += t;
    return "<Reference URI=\"" + uri + "\">" + (all.empty() ? "" : "<Transforms>" + all + "</Transforms>") +
           "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>";
}

// These constants are built from `kC14n` and `kDs`. Namespace-scope objects of one file are
// initialised in the order of their definitions, so they must stay below them.
const std::string kInclusive = "<CanonicalizationMethod Algorithm=\"" + kC14n + "\"/>";
const std::string kX509Data = "<KeyInfo><X509Data/></KeyInfo>";
const std::string kEnveloped = transform(kDs + "enveloped-signature");

// A signature template for xmlsec1.
std::string signatureTemplate(const std::string &references, const std::string &keyInfo = kX509Data,
                              const std::string &method = kRsaSha256, const std::string &c14n = kInclusive,
                              const std::string &objects = "") {
    // The children follow the order the schema fixes: SignedInfo, SignatureValue, KeyInfo, Object.
    // The default namespace declared here also covers the unprefixed elements passed in as
    // arguments. `c14n` is a complete element and not a URI, since exclusive canonicalisation may
    // need a child with its prefix list.
    return "<Signature xmlns=\"" + kDs + "\"><SignedInfo>" + c14n + "<SignatureMethod Algorithm=\"" + method +
           "\"/>" + references + "</SignedInfo><SignatureValue/>" + keyInfo + objects + "</Signature>";
}

struct Case {
    const char *name;
    std::string document;
    // Chooses the EC signer over the RSA one; it must agree with the signature method in the
    // template, or xmlsec1 has no fitting key.
    bool ec = false;
    // The elements whose `Id` attribute xmlsec1 should treat as an identifier, written as
    // namespace, colon, name, or the bare name when there is no namespace. Without a DTD a
    // reference such as `#poz1` would not be resolved.
    std::vector<std::string> idAttributes = {};
    // The signed data is outside the document, so the verifier must be given it by name as well.
    bool detached = false;
};

// The name serves three times and must be the same in each: as the reference URI, as the file
// beside the template when signing, and as the name given to the verifier.
const std::string kDetachedName = "dane.txt";
const std::string kDetachedBytes = "Dane podpisane obok: zażółć gęślą jaźń\n";

std::vector<Case> xmlsecCases() {
    // Each row goes through a different path of reference processing or key lookup. The filter row
    // subtracts the union of the signatures and `uwagi`, so changes to `uwagi` are not covered
    // there. In the exclusive row the prefixes listed for the reference (u, q) and for SignedInfo
    // (p) differ, so mixing up the two lists would change a digest or the signature. The row with
    // issuer and serial carries no certificate at all.
    return {
        {"enveloped", invoice(signatureTemplate(reference("", {kEnveloped})))},
        {"enveloping", signatureTemplate(reference("#obj"), kX509Data, kRsaSha256, kInclusive,
                                         "<Object Id=\"obj\"><dane>tekst w obiekcie</dane></Object>"),
         false, {"http://www.w3.org/2000/09/xmldsig#:Object"}},
        {"detached", signatureTemplate(reference(kDetachedName)), false, {}, true},
        {"exclusive c14n with PrefixList",
         invoice(signatureTemplate(
             reference("#poz1", {transform(kExcC14n, "<ec:InclusiveNamespaces xmlns:ec=\"" + kExcC14n +
                                                         "\" PrefixList=\"u q\"/>")}),
             kX509Data, kRsaSha256,
             "<CanonicalizationMethod Algorithm=\"" + kExcC14n + "\"><ec:InclusiveNamespaces xmlns:ec=\"" + kExcC14n +
                 "\" PrefixList=\"p\"/></CanonicalizationMethod>")),
         false, {"urn:pozycje:pozycja"}},
        {"XPath Filter 2.0 subtracting a union",
         invoice(signatureTemplate(reference(
             "", {transform("http://www.w3.org/2002/06/xmldsig-filter2",
                            "<XPath xmlns=\"http://www.w3.org/2002/06/xmldsig-filter2\" "
                            "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Filter=\"subtract\">"
                            "//ds:Signature | //uwagi</XPath>")})))},
        {"Base64 transform", invoice(signatureTemplate(reference("#zal", {transform(kDs + "base64")}))), false,
         {"zalacznik"}},
        {"XPath transform",
         invoice(signatureTemplate(reference(
             "", {transform("http://www.w3.org/TR/1999/REC-xpath-19991116",
                            "<XPath xmlns:ds=\"" + kDs + "\">not(ancestor-or-self::ds:Signature)</XPath>")})))},
        {"ECDSA", invoice(signatureTemplate(reference("", {kEnveloped}), kX509Data, kEcdsaSha256)), true},
        {"issuer and serial only",
         invoice(signatureTemplate(reference("", {kEnveloped}), "<KeyInfo><X509Data><X509IssuerSerial/></X509Data></KeyInfo>"))},
        {"certificate with subject name",
         invoice(signatureTemplate(reference("", {kEnveloped}),
                                   "<KeyInfo><X509Data><X509SubjectName>CN=Jan Kowalski,O=Orvalis test</X509SubjectName>"
                                   "<X509Certificate/></X509Data></KeyInfo>"))},
    };
}

class XmlsecSigned : public XmlVerify {
protected:
    // `xmlsec1 --sign` of `templateText` by `signer` in a folder of its own.
    std::string xmlsecSign(const std::string &templateText, const Issued &signer,
                           const std::vector<std::string> &idAttributes = {}) {
        // The counter gives each call its own folder ("1", "2" and so on), so templates and
        // results with the same file names do not overwrite each other.
        const fs::path folder = dir_.file(std::to_string(++count_));
        fs::create_directories(folder);
        writeFile(folder / kDetachedName, kDetachedBytes);
        writeFile(folder / "szablon.xml", templateText);
        // `env -C` makes the folder the working directory, which lets xmlsec1 resolve the relative
        // URI of the detached data. The key and certificate are joined by a comma so that xmlsec1
        // has the certificate at hand when it fills in `X509Data`.
        std::vector<std::string> argv{"env", "-C", folder.string(), "xmlsec1", "--sign", "--privkey-pem",
                                      signer.keyPem.string() + "," + signer.certPem.string()};
        for (const std::string &id : idAttributes) argv.insert(argv.end(), {"--id-attr:Id", id});
        argv.insert(argv.end(), {"--output", (folder / "podpis.xml").string(), (folder / "szablon.xml").string()});
        // The exit code is checked here and not by `runChecked`, so that a failure prints the
        // template that caused it.
        const CommandResult made = runCommand(argv);
        EXPECT_EQ(made.exitCode, 0) << made.err << templateText;
        const Bytes out = readFileBytes(folder / "podpis.xml");
        return std::string(out.begin(), out.end());
    }

    TempDir dir_;
    int count_ = 0;
};

TEST_F(XmlsecSigned, WhatXmlsecSignsVerifies) {
    const std::vector<Case> cases = xmlsecCases();
    std::vector<std::string> signatures;
    // All documents are signed before the verifying engine is created; that one engine then
    // verifies them in turn.
    for (const Case &c : cases) signatures.push_back(xmlsecSign(c.document, c.ec ? pki->ec : pki->rsa, c.idAttributes));
    auto engine = verifyingContext(*pki);
    // The issuer-and-serial signature names a certificate the store must hold.
    ASSERT_EQ(engine->certManager.insertCertificate(*verifypki::decoded(pki->rsa)), 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const std::string &signedText = signatures[i];
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> others;
        if (c.detached) others.emplace_back(kDetachedName, kDetachedBytes);
        const Verified v = verifyDocument(engine.get(), signedText, others);
        ASSERT_EQ(v.result, 0) << v.report << signedText;
        const std::vector<SigInfo *> all = v.signatures();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->status, SGN_OK) << v.report << signedText;
        // The templates hold no XAdES properties, so the form stays the simple one.
        EXPECT_EQ(all[0]->form, SIGF_SIMPLE);
        // A record points back to the list it belongs to, here the one returned by this very call.
        EXPECT_EQ(all[0]->message, v.list.get());
        EXPECT_EQ(v.list->status, SGN_OK);
        EXPECT_EQ(v.list->format, SIG_XML);
        EXPECT_EQ(v.list->type, 0);
        EXPECT_NE(v.report.find("<Podpis><XPath>"), std::string::npos) << v.report;
    }
}

TEST_F(XmlsecSigned, HandMadeWsSecurityTokenReference) {
    // The token must be in the document before signing: the reference covers everything outside
    // the signature, so inserting it later would change the digest.
    const std::string token = "<wsse:BinarySecurityToken xmlns:wsse=\"" + kWsse + "\" Id=\"tok\" ValueType=\"" +
                              kX509v3 + "\">" + base64Of(pki->rsa.der) + "</wsse:BinarySecurityToken>";
    // A stand-by KeyInfo without a certificate: it marks the place for the token reference, and
    // the search below relies on its tags having no prefix and no attributes.
    const std::string unsignedKeyInfo = "<KeyInfo><KeyName>klucz</KeyName></KeyInfo>";
    std::string signedText =
        xmlsecSign(invoice(token + signatureTemplate(reference("", {kEnveloped}), unsignedKeyInfo)), pki->rsa);
    // The KeyInfo is not signed: it becomes a token reference afterwards.
    const std::size_t start = signedText.find("<KeyInfo>");
    const std::size_t end = signedText.find("</KeyInfo>");
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << signedText;
    // The 10 is the length of the closing tag `</KeyInfo>`, so the whole element is replaced. The
    // enveloped-signature transform drops the Signature element from the digested data, which is
    // why this edit leaves the digest intact.
    signedText.replace(start, end + 10 - start,
                       "<KeyInfo><wsse:SecurityTokenReference xmlns:wsse=\"" + kWsse +
                           "\"><wsse:Reference URI=\"#tok\" ValueType=\"" + kX509v3 +
                           "\"/></wsse:SecurityTokenReference></KeyInfo>");
    auto engine = verifyingContext(*pki);
    const Verified v = verifyDocument(engine.get(), signedText);
    ASSERT_EQ(v.result, 0) << v.report;
    ASSERT_EQ(v.signatures().size(), 1u);
    EXPECT_EQ(v.signatures()[0]->status, SGN_OK) << v.report << signedText;
}

TEST_F(XmlsecSigned, ChangedDataAndAManifest) {
    const std::string signedText = xmlsecSign(invoice(signatureTemplate(reference("", {kEnveloped}))), pki->rsa);
    auto engine = verifyingContext(*pki);
    std::string changed = signedText;
    // `size()` counts UTF-8 bytes and not letters, which is the unit `find` and `replace` work in.
    changed.replace(changed.find("Łódź"), std::string("Łódź").size(), "Łomża");
    const Verified v = verifyDocument(engine.get(), changed);
    ASSERT_EQ(v.result, 0) << v.report;
    ASSERT_EQ(v.signatures().size(), 1u);
    expectDigestMismatch(v);

    std::string manifest = signedText;
    const std::string plainReference = "<Reference URI=\"\"";
    // The added `Type` also alters SignedInfo, yet the expected answer is the code for what is not
    // implemented. A manifest reference thus ends the whole call, without a list, instead of
    // giving one invalid signature.
    manifest.replace(manifest.find(plainReference), plainReference.size(),
                     "<Reference Type=\"http://www.w3.org/2000/09/xmldsig#Manifest\" URI=\"\"");
    const Verified m = verifyDocument(engine.get(), manifest);
    EXPECT_EQ(m.result, EORV_NOT_IMPL) << m.report;
    EXPECT_EQ(m.list, nullptr);
}

TEST_F(XmlVerify, OurXadesSignatureAndWhatChangingItDoes) {
    auto signer = signingContext(*pki, pki->rsa);
    const std::string xades = ourEnvelopedSignature(signer.get(), invoice());
    // With 2 as this argument the signature also covers its KeyInfo; the third change below
    // depends on it, since an edit there must break a digest.
    const std::string signedKeyInfo = ourEnvelopedSignature(signer.get(), invoice(), 2);
    auto engine = verifyingContext(*pki);

    const Verified good = verifyDocument(engine.get(), xades);
    ASSERT_EQ(good.result, 0) << good.report;
    ASSERT_EQ(good.signatures().size(), 1u);
    EXPECT_EQ(good.signatures()[0]->status, SGN_OK) << good.report;
    EXPECT_EQ(good.signatures()[0]->form, SIGF_BES);
    EXPECT_NE(good.report.find("<I>Podpis poprawnie zweryfikowany</I>"), std::string::npos) << good.report;

    const Verified keyInfo = verifyDocument(engine.get(), signedKeyInfo);
    ASSERT_EQ(keyInfo.signatures().size(), 1u);
    EXPECT_EQ(keyInfo.signatures()[0]->status, SGN_OK) << keyInfo.report;

    struct Change {
        const char *name;
        const std::string &document;
        std::string from, to;
    };
    // Each change keeps the XML well-formed, so the outcome is a digest mismatch and not a parsing
    // error. The signing time moves from 20xx to 19xx and stays a valid date, and the KeyInfo
    // gains a name while its certificate stays, so the key can still be found.
    const Change changes[] = {
        {"data", xades, "zażółć", "zażółci"},
        {"signing time", xades, ":SigningTime>20", ":SigningTime>19"},
        {"signed KeyInfo", signedKeyInfo, "<ds:X509Data>", "<ds:KeyName>inny</ds:KeyName><ds:X509Data>"},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        std::string changed = c.document;
        const std::size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << changed;
        changed.replace(at, c.from.size(), c.to);
        const Verified v = verifyDocument(engine.get(), changed);
        ASSERT_EQ(v.result, 0) << v.report;
        expectDigestMismatch(v);
    }
}

TEST_F(XmlVerify, TwoSignaturesGiveTheLowerStatusInDocumentOrder) {
    auto signer = signingContext(*pki, pki->rsa);
    // Each signs one element; the second one's element changes afterwards.
    std::string both = ourEnvelopedSignature(signer.get(), invoice(), 1, 0, "#poz1");
    // The first signature covers `#poz1` alone, so adding a second one elsewhere in the document
    // does not disturb it.
    both = ourEnvelopedSignature(signer.get(), both, 1, 0, "#zal");
    // Four Base64 characters are replaced by four others, so the text stays valid and equally long
    // while three of the encoded bytes change.
    both.replace(both.find("ZGFuZSB6YcWCxIVjem5pa2E="), 4, "ABCD");
    auto engine = verifyingContext(*pki);
    const Verified v = verifyDocument(engine.get(), both);
    ASSERT_EQ(v.result, 0) << v.report;
    const std::vector<SigInfo *> all = v.signatures();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->status, SGN_OK) << v.report;
    EXPECT_EQ(all[1]->status, SGN_INV) << v.report;
    // The list takes the worse of its signatures' results: one valid and one invalid give invalid.
    EXPECT_EQ(v.list->status, SGN_INV);
    // The loop below moves one character past each hit; without that step `find` would return the
    // same position for ever.
    std::size_t podpis = 0, count = 0;
    while ((podpis = v.report.find("<Podpis>", podpis)) != std::string::npos) ++count, ++podpis;
    EXPECT_EQ(count, 2u) << v.report;
}

TEST_F(XmlVerify, NoSignatureIsNoMessage) {
    auto engine = pki->context();
    const Verified v = verifyDocument(engine.get(), invoice());
    EXPECT_EQ(v.result, EORV_INV_ORV_MSG);
    // A document without signatures gives an error and no list, so a caller must look at the
    // result before using the list.
    EXPECT_EQ(v.list, nullptr);
    EXPECT_NE(v.report.find("<E>Brak podpisów Xml Signature w podanym dokumencie</E>"), std::string::npos) << v.report;
}

TEST_F(XmlVerify, UntrustedSignerGivesItsReason) {
    // The XML tests' own CA is not trusted by the PKI's contexts.
    XmlSigner outsider(XmlSigners::get().rsa());
    mayUseKeys(*outsider.engine);
    const std::string document = ourEnvelopedSignature(outsider.engine.get(), invoice());
    auto engine = pki->context();
    const Verified v = verifyDocument(engine.get(), document);
    ASSERT_EQ(v.result, 0) << v.report;
    ASSERT_EQ(v.signatures().size(), 1u);
    const SigInfo &info = *v.signatures()[0];
    // Neither the exact status nor the exact reason is fixed here, only that the signature is not
    // accepted and that the report says why.
    EXPECT_NE(info.status, SGN_OK) << v.report;
    EXPECT_NE(info.reason, 0);
    EXPECT_NE(v.report.find("<E>Powód: "), std::string::npos) << v.report;
}

TEST_F(XmlVerify, CounterSignatureWeAddVerifiesWithXmlsecAndWithUs) {
    auto signer = signingContext(*pki, pki->rsa);
    const std::string document = ourEnvelopedSignature(signer.get(), invoice());
    std::string countersigned;
    {
        // The target has to come from a verification, because `ovXmlAddCounterSig` refuses a
        // record without XML properties. The countersignature is then added in the same XML
        // context that verified the target, and the text is taken out before the block ends and
        // `target` goes with it.
        Verified target = verifyDocument(signer.get(), document);
        ASSERT_EQ(target.result, 0) << target.report;
        ASSERT_EQ(target.signatures().size(), 1u);
        ASSERT_EQ(ovXmlAddCounterSig(signer.get(), target.xml->ctx, target.signatures()[0], 0), 0)
            << reportText(*signer);
        countersigned = writtenDocument(target.xml->ctx);
    }
    TempDir dir;
    // Left to itself xmlsec1 would check the first signature it meets, the main one, so the XPath
    // points it at the nested one. Using `local-name()` avoids having to declare prefixes.
    const CommandResult checked =
        xmlsecVerify(dir.file("kontrasygnata.xml"), countersigned, pki->root.certPem,
                     {"--trusted-pem", pki->ca.certPem.string(), "--node-xpath",
                      "//*[local-name()='CounterSignature']/*[local-name()='Signature']"});
    EXPECT_EQ(checked.exitCode, 0) << checked.err << countersigned;

    auto engine = verifyingContext(*pki);
    const Verified v = verifyDocument(engine.get(), countersigned);
    ASSERT_EQ(v.result, 0) << v.report;
    // The list holds the main signature alone; the countersignature is reached through that
    // signature's properties.
    ASSERT_EQ(v.signatures().size(), 1u);
    SigInfo &main = *v.signatures()[0];
    EXPECT_EQ(main.status, SGN_OK) << v.report;
    ASSERT_EQ(main.properties->getCounterSigCount(), 1);
    // A countersignature is verified when asked for.
    SigInfo *counter = main.properties->getCounterSigInfo(0);
    SignatureVerifier verifier(engine.get());
    verifier.verifySignatureETSI(counter, counter->properties.get(), nullptr, engine->verifyTime.get());
    EXPECT_EQ(counter->status, SGN_OK) << reportText(*engine);
}

// xmlsec1's template for one element encrypted with AES-128 for one RSA-1_5 recipient named by issuer and serial.
const char kEncryptionTemplate[] =
    "<EncryptedData xmlns=\"http://www.w3.org/2001/04/xmlenc#\" Type=\"http://www.w3.org/2001/04/xmlenc#Element\">"
    "<EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
    "<KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><EncryptedKey xmlns=\"http://www.w3.org/2001/04/xmlenc#\">"
    "<EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#rsa-1_5\"/>"
    "<KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><X509Data><X509IssuerSerial/></X509Data></KeyInfo>"
    "<CipherData><CipherValue/></CipherData></EncryptedKey></KeyInfo>"
    "<CipherData><CipherValue/></CipherData></EncryptedData>";

struct Unprotected {
    // Starts at -1, so a result that was never set cannot pass for the success value 0.
    int result = -1;
    std::unique_ptr<MsgInfoXml> list;
    std::string report;
};

// ovXmlUnprotect of `document`, whose bytes the context reads in place.
Unprotected unprotect(ORVctx *engine, OVxmlCtx *ctx, const std::string &document) {
    // The bytes are not copied, so `document` must live as long as the XML context. The callers
    // pass strings that are declared before the context and hence destroyed after it.
    OVxmlDoc *doc = nullptr;
    EXPECT_EQ(ovXmlLoadDocMem(ctx, document.data(), static_cast<int>(document.size()), "podpis.xml", XDOC_XML, &doc),
              0);
    Unprotected u;
    MsgInfoXml *made = nullptr;
    u.result = ovXmlUnprotect(engine, ctx, doc, nullptr, &made);
    // The call hands over a raw pointer; it is owned from here on, also when it is null after a
    // failure.
    u.list.reset(made);
    u.report = reportText(*engine);
    return u;
}

TEST_F(XmlVerify, UnprotectDecryptsBeforeVerifyingAndTellsWhichItDid) {
    auto signer = signingContext(*pki, pki->rsa);
    // The signature covers one element; another is encrypted for the signer afterwards.
    const std::string document = ourEnvelopedSignature(signer.get(), invoice(), 1, 0, "#poz1");
    TempDir dir;
    writeFile(dir.file("dane.xml"), document);
    writeFile(dir.file("szablon.xml"), std::string(kEncryptionTemplate));
    // Encrypts `uwagi` for the signer's own certificate. The signature covers `#poz1` alone, but
    // decryption must still restore a document in which that signature verifies.
    const std::string encrypted =
        runChecked({"xmlsec1", "--encrypt", "--session-key", "aes-128", "--pubkey-cert-pem", pki->rsa.certPem.string(),
                    "--xml-data", dir.file("dane.xml").string(), "--node-name", "uwagi",
                    dir.file("szablon.xml").string()});
    ASSERT_EQ(encrypted.find("zażółć"), std::string::npos) << encrypted;

    auto engine = verifyingContext(*pki, {}, ORVPROFILE_PKCS12);
    // The recipient is the signer, so the same RSA key also serves for decryption once the flags
    // and the usage below allow it.
    holdSigningKey(*engine, *pki, pki->rsa);
    engine->keyManager.flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
    engine->keyUsage |= MSG_DECRYPT;
    struct Case {
        const char *name;
        const std::string &document;
        // The expected type tells what was done: 4 for a signature, and 12, which is 4 + 8, when
        // something was decrypted as well.
        int kind;
    };
    for (const Case &c : {Case{"signed", document, 4}, Case{"signed and encrypted", encrypted, 12}}) {
        SCOPED_TRACE(c.name);
        // Declared before `u`, so the result is destroyed first and the context it was made from
        // afterwards.
        XmlContext xml;
        const Unprotected u = unprotect(engine.get(), xml.ctx, c.document);
        ASSERT_EQ(u.result, 0) << u.report;
        EXPECT_EQ(u.list->type, c.kind);
        ASSERT_EQ(u.list->GetCount(), 1);
        EXPECT_EQ(u.list->status, SGN_OK) << u.report;
        EXPECT_EQ(u.report.rfind("<?xml version=\"1.0\"?><RaportOdbezpieczaniaWiadomosci>", 0), 0u) << u.report;
        EXPECT_NE(u.report.find("<Podpis><XPath>/faktura/ds:Signature</XPath>"), std::string::npos) << u.report;
        // Decryption changes the context's own document: what is written out afterwards has the
        // plain element in place of the encrypted one.
        EXPECT_EQ(writtenDocument(xml.ctx).find("EncryptedData"), std::string::npos);
    }

    // With option 4 the result owns the XML context and deletes it.
    OVxmlCtx *owned = nullptr;
    // A raw context and not an `XmlContext`, because after a successful call the result is the one
    // that deletes it.
    ASSERT_EQ(ovXmlCreateCtx(&owned), 0);
    // Options are passed by address and size, so the variable's type sets the size that the call
    // receives.
    const std::int32_t on = 1;
    ASSERT_EQ(ovXmlSetOption(owned, 4, &on, sizeof on), 0);
    Unprotected u = unprotect(engine.get(), owned, encrypted);
    ASSERT_EQ(u.result, 0) << u.report;
    EXPECT_EQ(u.list->type, 12);
    EXPECT_NE(u.list->xmlContext, nullptr);
}

}  // namespace
