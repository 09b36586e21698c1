// The properties of XML signatures we made (plain, XAdES-BES and -T with
// timestamps from the loopback openssl authority): the form table, the
// consistency of references and values, the RSASSA-PSS parameters, the
// signature value and the reference digests; and the long and archive
// forms added to them, read back by the analysis and checked with
// xmllint and openssl.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/ocspresp.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/rsapssparams.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Signs a small document, extends the signature, and reads the result back through the analysis,
// XPath queries and the openssl and xmllint commands. Work passes between steps as text: sign()
// returns a serialized document, Analysed parses it in a fresh context, and extended() analyses,
// adds properties and serializes again, so each check sees what a later reader would see. The
// signers and the validation material are shared by the tests, while the signing engine is made
// anew for each test of the fixture. Report entries pile up in that engine until report() reads
// and clears them, so where report() is called decides which entries a check sees.
constexpr char kData[] = "<dane xmlns=\"urn:example:dane\"><pozycja>pierwsza</pozycja></dane>";
// The engine's code for SHA-256. The tests also meet 4 for SHA-384 and 5 for SHA-512.
constexpr int kSha256 = 3;
// Its values pick what a certificate reference carries beside the digest: 0 nothing more, 1
// IssuerSerial, 2 IssuerSerialV2.
constexpr int kOptionIssuerSerial = 45;

// Compared as whole sentences, because this entry and the revocation one share their beginning and
// their last words. A search for the shared last word alone covers both.
constexpr char kCertificateMismatch[] =
    "Błąd podczas weryfikacji podpisu: Błędny format podpisu XML (wartości elementów podanych w "
    "etsi:CompleteCertificateRefs i etsi:CertificateValues są niespójne)";
constexpr char kRevocationMismatch[] =
    "Błąd podczas weryfikacji podpisu: Błędny format podpisu XML (wartości elementów podanych w "
    "etsi:CompleteRevocationRefs i etsi:RevocationValues są niespójne)";

std::string base64(const Bytes &bytes) { return xmlBase64Encode(bytes.data(), bytes.size()); }

// Replaces the first occurrence only. A missing `from` fails the test but returns the text
// unchanged, so the caller goes on with the original document.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Validation data made by openssl for the test CA: a CRL, and OCSP answers
// about the signer naming the responder by name and by key.
struct ValidationMaterial {
    ValidationMaterial() {
        XmlSigners &signers = XmlSigners::get();
        const OpensslCert &ca = signers.ca;
        // Both CRLs come from one issuer; the mismatch tests rely on the second differing from the
        // first.
        OpensslCrlIssuer issuer(dir.path() / "crls", ca);
        crl = issuer.issue();
        otherCrl = issuer.issue();
        // The index file has to exist before respond() runs, because the responder is started with
        // its path.
        writeFile(dir.file("index.txt"), std::string());
        // One request serves both answers. Without a nonce in it, the answers have none to echo.
        runChecked({"openssl", "ocsp", "-issuer", ca.certPem.string(), "-cert",
                    signers.rsa().cert.certPem.string(), "-no_nonce", "-reqout", dir.file("req.der").string()});
        ocspByName = respond("name.der", {});
        // With -resp_key_id openssl identifies the responder by its key hash instead of its name,
        // which gives the second branch of the responder choice.
        ocspByKey = respond("key.der", {"-resp_key_id"});
    }
    Bytes respond(const std::string &name, const std::vector<std::string> &extra) {
        const OpensslCert &ca = XmlSigners::get().ca;
        // The CA signs the answers itself, so no separate responder certificate is involved.
        std::vector<std::string> argv{"openssl", "ocsp", "-index", dir.file("index.txt").string(), "-rsigner",
                                      ca.certPem.string(), "-rkey", ca.keyPem.string(), "-CA", ca.certPem.string(),
                                      "-reqin", dir.file("req.der").string(), "-respout", dir.file(name).string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        runChecked(argv);
        return readFileBytes(dir.file(name));
    }

    TempDir dir;
    Bytes crl, otherCrl, ocspByName, ocspByKey;
};

ValidationMaterial &material() {
    // Built on first use and kept for the whole run. Tests compare written digests with these
    // exact bytes, so the material must not be made again in between.
    static ValidationMaterial made;
    return made;
}

std::shared_ptr<SignedCertificate> certificateOf(const Bytes &der) {
    auto certificate = std::make_shared<SignedCertificate>();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failure the caller still gets a certificate object.
    EXPECT_GT(certificate->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    return certificate;
}

std::shared_ptr<SignedCertRevList> crlOf(const Bytes &der) {
    auto crl = std::make_shared<SignedCertRevList>();
    EXPECT_GT(crl->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    return crl;
}

// The basic response inside openssl's complete one.
std::shared_ptr<BasicOCSPResponse> basicOf(const Bytes &complete) {
    OCSPResponse response;
    // Two decodings are needed: the outer response first, then the octets inside its responseBytes
    // as the basic response.
    EXPECT_GT(response.readFrom(complete.data(), static_cast<int>(complete.size()), 0), 0);
    auto basic = std::make_shared<BasicOCSPResponse>();
    EXPECT_GT(basic->readFrom(response.responseBytes.inner.response, 0), 0);
    return basic;
}

// The CA certificate and `crl` for the signature, the OCSP answer by name
// for its timestamps; the by-key answer in the nested values.
std::unique_ptr<ItemsToArchive> itemsWith(const Bytes &crl) {
    ValidationMaterial &m = material();
    auto items = std::make_unique<ItemsToArchive>();
    // A copy of its own, since this member is a unique pointer while certificateOf returns a
    // shared one.
    items->userCertificate = std::make_unique<SignedCertificate>(*certificateOf(XmlSigners::get().rsa().cert.der));
    items->values.addCertificate(certificateOf(XmlSigners::get().ca.der));
    items->values.addCrl(crlOf(crl));
    items->timestampValues.addOcspResponse(basicOf(m.ocspByName));
    // Pushed straight into the nested list, so the tests also show that the walk over revocation
    // values reaches that level. With this the items hold one certificate and three revocation
    // values: the CRL and two OCSP answers.
    items->timestampValues.nested.revocationValues.push_back(
        std::make_shared<CrlOrOcspValue>(CrlOrOcspValue{nullptr, basicOf(m.ocspByKey)}));
    return items;
}

// One signature document analysed: its own XML context, the signature
// found in it, the properties over a parser that computes the digests.
struct Analysed {
    Analysed(ORVctx *engine, const std::string &text, bool computeDigests = true) {
        doc = xml.load(text, "signed.xml", XDOC_XML);
        // Only non-fatal checks are possible in a constructor. A test therefore has to look at
        // `result` itself before it relies on `properties`.
        EXPECT_EQ(doc->ensureParsed(engine), 0);
        root = doc->parsed.root;
        signature = findElement(root, xel::Signature, xns::Ds, -1);
        EXPECT_NE(signature, nullptr);
        properties = std::make_unique<SignaturePropertiesXml>(
            engine, xml.ctx, new XmlSigParser(xml.ctx, root, &xml.ctx->m_docs, computeDigests, false), signature, 0);
        // Analysed once, here. Later changes to the tree or to the parser's records are not read
        // back unless the test serializes and analyses again.
        result = properties->analyze(0);
    }
    XmlSigParser &parser() { return *properties->parser; }
    // Serializes the tree as it stands now, including whatever the test has added since the
    // analysis.
    std::string text() { return documentText(root); }

    // Declared first and so destroyed last: the document, the nodes and `properties` all refer to
    // this context.
    XmlContext xml;
    OVxmlDoc *doc = nullptr;
    xmlNodePtr root = nullptr;
    xmlNodePtr signature = nullptr;
    std::unique_ptr<SignaturePropertiesXml> properties;
    // Starts at a failure value, so only a finished analysis can give 0.
    int result = -1;
};

// `expression` over the document with xmllint (ds and xades bound).
std::string xmllintText(const TempDir &dir, const std::string &document, const std::string &expression) {
    writeFile(dir.file("doc.xml"), document);
    // string() turns a node set into the text of its first node and a count into its digits, so
    // each query gives one comparable text.
    const std::string bound = "string(" + expression + ")";
    const std::string script = "xmllint --xpath \"$1\" \"$2\"";
    std::string path = bound;
    // xmllint --xpath has no option to bind prefixes, so the names are rewritten, first those with
    // ds and then, over that result, those with xades.
    for (const auto &[prefix, uri] : {std::pair<std::string, std::string>{"ds:", xns::Ds}, {"xades:", xns::Xades}}) {
        std::string out;
        for (std::size_t i = 0; i < path.size();) {
            // A prefix counts only at the start of a step: at the beginning, after a slash or
            // after an opening parenthesis. Attribute steps such as /@Algorithm stay as they are.
            if (path.compare(i, prefix.size(), prefix) == 0 && (i == 0 || path[i - 1] == '/' || path[i - 1] == '(')) {
                out += "*[namespace-uri()='" + uri + "' and local-name()='";
                i += prefix.size();
                std::size_t end = i;
                // The local name ends at the first character that is no letter, digit or
                // underscore. For xades:Cert[1] the name is Cert, and [1] is copied behind the new
                // predicate, where it still picks the first matching element.
                while (end < path.size() && (std::isalnum(static_cast<unsigned char>(path[end])) || path[end] == '_'))
                    ++end;
                out += path.substr(i, end - i) + "']";
                i = end;
            } else {
                out += path[i++];
            }
        }
        path = out;
    }
    // The path and the file go in as positional parameters, so the shell does not interpret the
    // quotes and brackets of the expression.
    std::string out = runChecked({"/bin/sh", "-c", script, "sh", path, dir.file("doc.xml").string()});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class XmlSignatureProperties : public CheckedTsaSuite {
protected:
    void SetUp() override {
        // The base suite is set up first, since the signer is built with the timestamp servers it
        // provides.
        CheckedTsaSuite::SetUp();
        signer = std::make_unique<XmlSigner>(XmlSigners::get().rsa(), tsaServers());
    }

    // A new data document signed enveloped: type 0 plain, 1 XAdES;
    // KeyInfo as `keyInfoFlags` say (4: the certificate).
    std::string sign(int type, bool timestamp, int keyInfoFlags = 4) {
        // A fresh context for each signature; only the text leaves this function, so no nodes or
        // Ids carry over into the analysis.
        XmlContext xml;
        xml.ctx->m_signatureType = type;
        xml.ctx->m_keyInfoFlags = keyInfoFlags;
        OVxmlDoc *doc = nullptr;
        EXPECT_EQ(signEnveloped(*signer, xml, kData, timestamp, doc), 0) << signer->report();
        return documentText(doc->parsed.root);
    }
    // The signature of `text` with the complete references of `refs` and
    // the values of `values` added (either may be null).
    std::string extended(const std::string &text, ItemsToArchive *refs, ItemsToArchive *values) {
        Analysed a(signer->engine.get(), text);
        EXPECT_EQ(a.result, 0) << signer->report();
        // References go in before values, so `form` ends as X-L when both are given and as C when
        // only the references are.
        if (refs) a.properties->addValidationRefs(*refs);
        if (values) a.properties->addValidationValues(*values);
        return a.text();
    }
    std::string report() {
        const std::string text = signer->report();
        // Cleared so that the next call gives only newer entries. A report() streamed into an
        // assertion runs only when that assertion fails, so a passing one leaves the entries for
        // the next explicit call.
        signer->engine->reportBuffer.Clear();
        return text;
    }

    std::unique_ptr<XmlSigner> signer;
};

TEST_F(XmlSignatureProperties, FormsOfSignaturesWeMade) {
    const struct {
        const char *name;
        int type;
        bool timestamp;
        int form;
    } rows[] = {
        {"plain", 0, false, SIGF_SIMPLE},
        {"BES", 1, false, SIGF_BES},
        {"T", 1, true, SIGF_T},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Signed before the log capture starts, so the captured lines come from the analysis
        // alone.
        const std::string text = sign(row.type, row.timestamp);
        netmgrtest::LogCapture log;
        Analysed a(signer->engine.get(), text);
        const std::string lines = log.text();
        ASSERT_EQ(a.result, 0) << report();
        EXPECT_EQ(a.properties->form, row.form);
        EXPECT_EQ(a.properties->keyAlgorithm, SIGKEY_RSA);
        EXPECT_EQ(a.properties->digestAlgorithm, kSha256);
        // The signed-properties reference adds no code.
        EXPECT_EQ(a.properties->digestAlgorithms, std::vector<int>{kSha256});
        EXPECT_NE(lines.find("SignaturePropertiesXml::analyze START"), std::string::npos) << lines;
        const std::string formLine = "SignaturePropertiesXml::analyze signature form: " + std::to_string(row.form);
        // A plain signature ends the analysis before the form line.
        EXPECT_EQ(lines.find(formLine) != std::string::npos, row.form != SIGF_SIMPLE) << lines;
        EXPECT_TRUE(a.properties->checkMessageDigest());
        EXPECT_NE(a.properties->getSignerIdentifier(), nullptr);
        EXPECT_NE(a.properties->getCertificates(), nullptr);
        // Absent references are told in two ways: a null pointer for certificates, but an object
        // with an empty list for revocation data.
        EXPECT_EQ(a.properties->getCertificateRefs(), nullptr);
        ASSERT_NE(a.properties->getRevocationRefs(), nullptr);
        EXPECT_TRUE(a.properties->getRevocationRefs()->items.empty());
        // Only the T row has a signature timestamp, and exactly one.
        EXPECT_EQ(a.properties->getSignatureTimeStamps().size(), row.timestamp ? 1u : 0u);
        EXPECT_EQ(a.properties->getCounterSigCount(), 0);
        EXPECT_EQ(a.properties->getCounterSigInfo(0), nullptr);
        // Reads and clears the entries of this row, so the next row starts with an empty report.
        EXPECT_EQ(report().find("Błąd"), std::string::npos);
    }
}

// Neither the signed properties nor a KeyInfo with the signer's
// certificate are referenced: a plain XML signature, also with XAdES
// properties beside it.
TEST_F(XmlSignatureProperties, UnreferencedPropertiesLeaveThePlainForm) {
    // XAdES properties are present here; the test changes only how the reference to them is typed.
    const std::string text = sign(1, false);
    const std::string type = "Type=\"http://uri.etsi.org/01903#SignedProperties\"";
    ASSERT_NE(text.find(type), std::string::npos);
    // The reference still digests the properties; only its type names them.
    Analysed a(signer->engine.get(), replaced(text, type, "Type=\"urn:example:other\""));
    ASSERT_EQ(a.result, 0) << report();
    EXPECT_EQ(a.properties->form, SIGF_SIMPLE);
}

TEST_F(XmlSignatureProperties, SignedPropertiesReferenceAddsNoDigestCode) {
    std::string text = sign(1, false);
    const std::size_t type = text.find("Type=\"http://uri.etsi.org/01903#SignedProperties\"");
    ASSERT_NE(type, std::string::npos);
    const std::string sha256 = "xmlenc#sha256";
    // The search starts at the signed-properties reference, so the digest method of the data
    // reference before it keeps SHA-256.
    const std::size_t method = text.find(sha256, type);
    ASSERT_NE(method, std::string::npos);
    // The digest value stays as it was. The analysis still returns 0, because comparing digests is
    // left to checkMessageDigest.
    text.replace(method, sha256.size(), "xmlenc#sha512");
    Analysed a(signer->engine.get(), text);
    ASSERT_EQ(a.result, 0) << report();
    EXPECT_EQ(a.properties->digestAlgorithms, std::vector<int>{kSha256});
}

TEST_F(XmlSignatureProperties, ReferencesAndValuesGiveTheLongForms) {
    auto items = itemsWith(material().crl);
    const std::string timestamped = sign(1, true);

    // References and values that agree: X-L without an entry.
    Analysed agreeing(signer->engine.get(), extended(timestamped, items.get(), items.get()));
    ASSERT_EQ(agreeing.result, 0) << report();
    EXPECT_EQ(agreeing.properties->form, SIGF_X_LONG);
    EXPECT_EQ(report().find("niespójne"), std::string::npos);
    // The reader took back what was written: the CA certificate, then the
    // CRL and both OCSP answers; the signer's certificate first among the
    // values unless KeyInfo carries it.
    ASSERT_NE(agreeing.properties->getCertificateRefs(), nullptr);
    // One reference, for the CA certificate. The signer's own certificate is never written among
    // the references, only among the values.
    EXPECT_EQ(agreeing.properties->getCertificateRefs()->items.size(), 1u);
    // One CRL and two OCSP answers, the by-key one from the nested list.
    EXPECT_EQ(agreeing.properties->getRevocationRefs()->items.size(), 3u);
    // With the default KeyInfo flags the certificate is carried there, which makes this 0 and
    // leaves one certificate value, the CA's.
    const std::size_t signerValue = agreeing.parser().m_signerInKeyInfo ? 0 : 1;
    EXPECT_EQ(agreeing.properties->getCertificateValues()->items.size(), 1 + signerValue);
    EXPECT_EQ(agreeing.properties->getRevocationValues()->size(), 3u);

    // Values of another CRL: the revocation check fails, the certificate one holds.
    auto otherItems = itemsWith(material().otherCrl);
    // The references digest the first CRL while the values embed the second. The certificates are
    // the same on both sides, so only the revocation entry may appear.
    Analysed disagreeing(signer->engine.get(), extended(timestamped, items.get(), otherItems.get()));
    ASSERT_EQ(disagreeing.result, 0) << report();
    EXPECT_EQ(disagreeing.properties->form, SIGF_X_LONG);
    // Kept in a variable because report() empties the buffer and two texts are looked for.
    std::string entries = report();
    EXPECT_NE(entries.find(kRevocationMismatch), std::string::npos) << entries;
    EXPECT_EQ(entries.find(kCertificateMismatch), std::string::npos) << entries;

    // A certificate reference to no value or KeyInfo certificate.
    auto strangerRefs = itemsWith(material().crl);
    // The EC certificate is added to the references only. The values hold the CA and KeyInfo holds
    // the RSA signer, so this reference finds no partner, while the revocation data agree.
    strangerRefs->values.addCertificate(certificateOf(XmlSigners::get().ec256().cert.der));
    Analysed stranger(signer->engine.get(), extended(timestamped, strangerRefs.get(), items.get()));
    ASSERT_EQ(stranger.result, 0) << report();
    entries = report();
    EXPECT_NE(entries.find(kCertificateMismatch), std::string::npos) << entries;
    EXPECT_EQ(entries.find(kRevocationMismatch), std::string::npos) << entries;

    // Without a signature timestamp the references are not compared.
    Analysed untimed(signer->engine.get(), extended(sign(1, false), items.get(), otherItems.get()));
    ASSERT_EQ(untimed.result, 0) << report();
    // The same disagreeing items as above still give the form, since it follows from the elements
    // present and not from their agreement.
    EXPECT_EQ(untimed.properties->form, SIGF_X_LONG);
    EXPECT_EQ(report().find("niespójne"), std::string::npos);

    // References alone on a T signature: C.
    Analysed complete(signer->engine.get(), extended(timestamped, items.get(), nullptr));
    ASSERT_EQ(complete.result, 0) << report();
    EXPECT_EQ(complete.properties->form, SIGF_C);
}

// An OCSP reference may digest the complete response or the basic one.
TEST_F(XmlSignatureProperties, OcspReferenceDigestsTheCompleteOrTheBasicResponse) {
    ValidationMaterial &m = material();
    auto items = itemsWith(m.crl);
    const std::string written = extended(sign(1, true), items.get(), items.get());
    // The digest that addValidationRefs writes for the by-name answer. Knowing it lets the test
    // swap exactly that reference.
    const std::string complete = base64(digest("SHA256", m.ocspByName));
    Bytes basicDer;
    // Encoded anew from the decoded basic response, which gives the inner bytes without the outer
    // wrapping.
    ASSERT_GT(basicOf(m.ocspByName)->encode(basicDer), 0);
    // The last row uses the CRL's digest. It does belong to an embedded value, but to one of the
    // other kind, so it must not satisfy an OCSP reference.
    const struct {
        const char *name;
        std::string digestValue;
        bool consistent;
    } rows[] = {
        {"complete", complete, true},
        {"basic", base64(digest("SHA256", basicDer)), true},
        {"other", base64(digest("SHA256", m.crl)), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The angle brackets tie the match to a whole text node. The first row replaces the digest
        // with itself and serves as the control.
        Analysed a(signer->engine.get(), replaced(written, ">" + complete + "<", ">" + row.digestValue + "<"));
        ASSERT_EQ(a.result, 0) << report();
        EXPECT_EQ(a.properties->form, SIGF_X_LONG);
        const std::string entries = report();
        EXPECT_EQ(entries.find(kRevocationMismatch) == std::string::npos, row.consistent) << entries;
        EXPECT_EQ(entries.find(kCertificateMismatch), std::string::npos) << entries;
    }
}

TEST_F(XmlSignatureProperties, ArchiveTimestampsEndInTheArchiveForm) {
    auto items = itemsWith(material().crl);
    std::string text = sign(1, true);
    // The first round adds references, values and a timestamp; the second and third analyse the
    // archived text and add only a timestamp, which makes three in the end.
    for (int archives = 1; archives <= 3; ++archives) {
        Analysed a(signer->engine.get(), text);
        ASSERT_EQ(a.result, 0) << report();
        if (archives == 1) {
            a.properties->addValidationRefs(*items);
            a.properties->addValidationValues(*items);
        }
        // The test's engine serves in both roles here, as the owner of the signature and as the
        // context passed on to addTimeStamp.
        a.properties->addArchiveForm(signer->engine.get());
        EXPECT_EQ(a.properties->form, SIGF_A);
        // The next round starts from the serialized text, so each new timestamp is computed over a
        // document that has been read in again.
        text = a.text();
    }
    Analysed archived(signer->engine.get(), text);
    ASSERT_EQ(archived.result, 0) << report();
    EXPECT_EQ(archived.properties->form, SIGF_A);
    // Each token keeps the input the analysis computed: its own imprint.
    ASSERT_EQ(archived.properties->getArchiveTimeStamps().size(), 3u);
    for (const auto &token : archived.properties->getArchiveTimeStamps()) {
        // Exactly one candidate, equal to the imprint inside the token. The earlier tokens must
        // still match after later timestamps have been appended.
        ASSERT_EQ(token->imprintCandidates.size(), 1u);
        EXPECT_EQ(token->imprintCandidates.front(), token->info.imprint);
    }
    // An archive timestamp alone on a BES signature is form A as well.
    Analysed bes(signer->engine.get(), sign(1, false));
    ASSERT_EQ(bes.result, 0) << report();
    // No references or values are added before it, so the archive timestamp alone decides the
    // form.
    bes.properties->addArchiveForm(signer->engine.get());
    Analysed besArchived(signer->engine.get(), bes.text());
    ASSERT_EQ(besArchived.result, 0) << report();
    EXPECT_EQ(besArchived.properties->form, SIGF_A);
}

TEST_F(XmlSignatureProperties, RsaPssSignatureMethodGivesItsParameters) {
    const std::string text = sign(0, false);
    const std::string method = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
    ASSERT_NE(text.find(method), std::string::npos);
    // Only the method URI changes. The signature value was made with another algorithm, but the
    // analysis reads the parameters without verifying it.
    Analysed a(signer->engine.get(), replaced(text, method, "http://www.w3.org/2007/05/xmldsig-more#sha384-rsa-MGF1"));
    ASSERT_EQ(a.result, 0) << report();
    EXPECT_EQ(a.properties->keyAlgorithm, SIGKEY_RSASSA_PSS);
    EXPECT_TRUE(a.properties->signatureAlgorithm.algorithm == oids::id_RSASSA_PSS);
    RsaPssParams params;
    ASSERT_EQ(params.readFromParameters(a.properties->signatureAlgorithm.parameters), 1);
    int mgfHash = 0;
    // The method URI fixes all parameters: SHA-384 (code 4) for the message and for MGF1, and a
    // salt as long as the digest, 384 / 8 = 48 bytes. Trailer field 1 is the standard one.
    EXPECT_EQ(params.getHashId(), 4);
    EXPECT_EQ(params.getMgfHashId(&mgfHash), 1);
    EXPECT_EQ(mgfHash, 4);
    EXPECT_EQ(params.getSaltLength(), 48);
    EXPECT_EQ(params.getTrailerField(), 1);
}

TEST_F(XmlSignatureProperties, SignatureValueAndSignedInfoDigest) {
    Analysed a(signer->engine.get(), sign(0, false));
    ASSERT_EQ(a.result, 0) << report();
    const std::string &value = a.parser().m_signatureValue;
    // 256 bytes is the length for a 2048-bit RSA key, and the sizes below are chosen around it.
    ASSERT_EQ(value.size(), 256u);
    // Without a size pointer the call is refused, even though no buffer is asked for.
    EXPECT_EQ(a.properties->getSignatureValue(nullptr, nullptr), EORV_TOO_MANY_KEYS);
    int size = 0;
    // A null buffer asks for the length only.
    EXPECT_EQ(a.properties->getSignatureValue(nullptr, &size), 0);
    EXPECT_EQ(size, 256);
    // Filled with a recognisable byte, so that even a partial copy into the buffer would show.
    std::vector<std::uint8_t> buffer(256, 0xEE);
    // One byte less than needed, to test the boundary; 256 is then just enough.
    size = 255;
    EXPECT_EQ(a.properties->getSignatureValue(buffer.data(), &size), EORV_TOO_MANY_QVXS);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(256, 0xEE)) << "nothing copied";
    size = 256;
    EXPECT_EQ(a.properties->getSignatureValue(buffer.data(), &size), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), value);

    // The digest the signature value covers.
    std::vector<std::uint8_t> digest;
    // Asks for SHA-512 although the signature was made with SHA-256, so the result has to be
    // computed from the canonical SignedInfo with the algorithm passed in.
    a.properties->computeSignedDataDigest(5, digest);
    const std::string &signedInfo = a.parser().m_signedInfoC14n;
    // The qualified name is needed because the local vector `digest` hides the helper function.
    EXPECT_EQ(Bytes(digest.begin(), digest.end()), orvalis::test::digest("SHA512", Bytes(signedInfo.begin(), signedInfo.end())));
}

TEST_F(XmlSignatureProperties, MessageDigestOfTheReferences) {
    const std::string text = sign(1, false);
    // Changed data: the analysis passes, the digest does not.
    Analysed changed(signer->engine.get(), replaced(text, ">pierwsza<", ">druga<"));
    ASSERT_EQ(changed.result, 0) << report();
    EXPECT_FALSE(changed.properties->checkMessageDigest());

    // A parser that computes nothing has nothing to compare.
    Analysed uncomputed(signer->engine.get(), replaced(text, ">pierwsza<", ">druga<"), false);
    ASSERT_EQ(uncomputed.result, 0) << report();
    // The same changed data as above, yet the check passes: without computed digests it reports no
    // mismatch. A true result therefore says something only for a parser that computes digests.
    EXPECT_TRUE(uncomputed.properties->checkMessageDigest());

    Analysed a(signer->engine.get(), text);
    ASSERT_EQ(a.result, 0) << report();
    EXPECT_TRUE(a.properties->checkMessageDigest());
    EXPECT_TRUE(a.properties->checkMessageDigest()) << "the running digests stay unfinished";

    // A record without the context of its algorithm.
    auto &records = a.parser().m_refDigests;
    // Only SHA-256 was computed for this reference, so code 5 asks for a digest that does not
    // exist. The check fails and writes an entry.
    records.back()->digestId = 5;
    EXPECT_FALSE(a.properties->checkMessageDigest());
    EXPECT_NE(report().find("Błąd podczas weryfikacji podpisu: Brak obliczonego skrótu z wiadomości"),
              std::string::npos);
    // Digests computed, no reference recorded.
    records.clear();
    // An empty list counts as a failure here, because this parser was told to compute digests.
    EXPECT_FALSE(a.properties->checkMessageDigest());
}

TEST_F(XmlSignatureProperties, ValidationRefsAndValuesAsOpensslSeesThem) {
    ValidationMaterial &m = material();
    const Bytes caDer = XmlSigners::get().ca.der;
    const std::string text = sign(1, false);
    TempDir dir;
    const std::string refs = "//xades:CompleteRevocationRefs";
    // The first Cert is the CA's, the only certificate in these items. Its digest is compared with
    // one computed outside the engine.
    const std::string certRef = "//xades:CompleteCertificateRefs/xades:CertRefs/xades:Cert[1]";
    for (int option : {0, 1, 2}) {
        SCOPED_TRACE(option);
        signer->engine->cfgManager.setOption(kOptionIssuerSerial, option, true);
        // The items are made again for each option, and the same signed text is extended, so the
        // option is the only difference between rounds.
        auto items = itemsWith(m.crl);
        const std::string written = extended(text, items.get(), items.get());
        EXPECT_EQ(xmllintText(dir, written, certRef + "/xades:CertDigest/ds:DigestValue"),
                  base64(digest("SHA256", caDer)));
        EXPECT_EQ(xmllintText(dir, written, certRef + "/xades:CertDigest/ds:DigestMethod/@Algorithm"),
                  "http://www.w3.org/2001/04/xmlenc#sha256");
        // At most one of the two serial elements may appear, and none for option 0, where the
        // digest alone identifies the certificate.
        EXPECT_EQ(xmllintText(dir, written, "count(" + certRef + "/xades:IssuerSerial)"), option == 1 ? "1" : "0");
        EXPECT_EQ(xmllintText(dir, written, "count(" + certRef + "/xades:IssuerSerialV2)"), option == 2 ? "1" : "0");
        if (option == 1) {
            // openssl prints the serial in hexadecimal while the XML holds it in decimal: a
            // printed 1A has to appear as 26. The conversion goes through 64 bits, so the test
            // CA's serial has to fit in them.
            const std::string serial = runChecked({"/bin/sh", "-c",
                                                   "openssl x509 -noout -serial -in \"$1\" | cut -d= -f2", "sh",
                                                   XmlSigners::get().ca.certPem.string()});
            EXPECT_EQ(xmllintText(dir, written, certRef + "/xades:IssuerSerial/ds:X509SerialNumber"),
                      std::to_string(std::stoull(serial, nullptr, 16)));
        }
        // rfind with position 0 tests for a prefix; the rest of the Id is generated and not
        // compared.
        EXPECT_TRUE(xmllintText(dir, written, "//xades:CompleteCertificateRefs/@Id").rfind("CCRefs_", 0) == 0);
        EXPECT_TRUE(xmllintText(dir, written, refs + "/@Id").rfind("CRRefs_", 0) == 0);
        EXPECT_TRUE(xmllintText(dir, written, "//xades:CertificateValues/@Id").rfind("CertVals_", 0) == 0);
        EXPECT_TRUE(xmllintText(dir, written, "//xades:RevocationValues/@Id").rfind("RevVals_", 0) == 0);
        // The revocation data and the embedded values do not depend on the option, so one round of
        // these slower checks is enough.
        if (option != 0) continue;

        EXPECT_EQ(xmllintText(dir, written, refs + "/xades:CRLRefs/xades:CRLRef/xades:DigestAlgAndValue/ds:DigestValue"),
                  base64(digest("SHA256", m.crl)));
        // The CRL goes to openssl on standard input. Reading in base 16 accepts the number with or
        // without a 0x prefix.
        const std::string number = runChecked({"/bin/sh", "-c",
                                               "openssl crl -inform DER -noout -crlnumber | cut -d= -f2"},
                                              std::string(m.crl.begin(), m.crl.end()));
        EXPECT_EQ(xmllintText(dir, written, refs + "//xades:CRLIdentifier/xades:Number"),
                  std::to_string(std::stoull(number, nullptr, 16)));
        // The OCSP digests cover openssl's complete responses byte for byte.
        EXPECT_EQ(xmllintText(dir, written, "count(" + refs + "/xades:OCSPRefs/xades:OCSPRef)"), "2");
        // The by-name answer comes first because values held directly are visited before nested
        // ones. The digest matches only if wrapping the basic response again gives back openssl's
        // bytes.
        EXPECT_EQ(xmllintText(dir, written, refs + "/xades:OCSPRefs/xades:OCSPRef[1]/xades:DigestAlgAndValue/ds:DigestValue"),
                  base64(digest("SHA256", m.ocspByName)));
        EXPECT_EQ(xmllintText(dir, written, refs + "/xades:OCSPRefs/xades:OCSPRef[2]/xades:DigestAlgAndValue/ds:DigestValue"),
                  base64(digest("SHA256", m.ocspByKey)));
        // One answer for each kind of responder, so both branches of the responder choice have
        // been written.
        EXPECT_EQ(xmllintText(dir, written, "count(" + refs + "//xades:ResponderID/xades:ByName)"), "1");
        EXPECT_EQ(xmllintText(dir, written, "count(" + refs + "//xades:ResponderID/xades:ByKey)"), "1");
        // The embedded answer equals openssl's file, so decoding and encoding it again changed
        // nothing.
        EXPECT_EQ(xmllintText(dir, written, "//xades:OCSPValues/xades:EncapsulatedOCSPValue[2]"), base64(m.ocspByKey));
        EXPECT_EQ(xmllintText(dir, written, "//xades:CRLValues/xades:EncapsulatedCRLValue"), base64(m.crl));
        // The CRL containers come before the OCSP ones.
        EXPECT_EQ(xmllintText(dir, written, "local-name(//xades:RevocationValues/*[1])"), "CRLValues");
        EXPECT_EQ(xmllintText(dir, written, "local-name(" + refs + "/*[1])"), "CRLRefs");
    }
}

// The values begin with the verified signer's certificate when KeyInfo
// does not carry it, whoever extends the signature.
TEST_F(XmlSignatureProperties, SignerCertificateLeadsTheValuesUnlessKeyInfoCarriesIt) {
    auto items = itemsWith(material().crl);
    const Bytes signerDer = XmlSigners::get().rsa().cert.der;
    // Another signer's engine does the extending. Its own EC certificate must not end up in the
    // values; the leading one belongs to the RSA signer of the document.
    XmlSigner extender(XmlSigners::get().ec256());
    // With 4 KeyInfo carries the signer's certificate; with 2 it does not, and the values have to
    // supply it.
    for (int keyInfoFlags : {4, 2}) {
        SCOPED_TRACE(keyInfoFlags);
        Analysed a(extender.engine.get(), sign(1, false, keyInfoFlags));
        ASSERT_EQ(a.result, 0) << extender.report();
        EXPECT_EQ(a.parser().m_signerInKeyInfo, keyInfoFlags == 4);
        // The warnings recorded so far stay.
        extender.engine->warnings = 1;
        a.properties->addValidationRefs(*items);
        a.properties->addValidationValues(*items);
        // Reading the issuer-serial option must not reset the warnings set above.
        EXPECT_EQ(extender.engine->warnings, 1u);
        EXPECT_EQ(a.properties->form, SIGF_X_LONG);
        // Queries the live tree, so the additions are checked without a round through text.
        XPathQuery q(a.root->doc);
        const std::string values = "//xades:CertificateValues/xades:EncapsulatedX509Certificate";
        // With the certificate in KeyInfo only the CA's is written; without it the signer's and
        // the CA's.
        EXPECT_EQ(q.count(values), keyInfoFlags == 4 ? 1 : 2);
        EXPECT_EQ(q.text(values + "[1]"), base64(keyInfoFlags == 4 ? XmlSigners::get().ca.der : signerDer));
    }
}

TEST_F(XmlSignatureProperties, AddingRefusesWhatIsThereOrMissing) {
    auto items = itemsWith(material().crl);
    // A plain signature has no qualifying properties.
    Analysed plain(signer->engine.get(), sign(0, false));
    ASSERT_EQ(plain.result, 0) << report();
    // Both adders refuse before touching the tree, since each looks for the qualifying properties
    // first.
    EXPECT_EQ(thrownText<OrvApiException>([&] { plain.properties->addValidationRefs(*items); }),
              OrvApiException(EORV_INV_ORV_MSG).what());
    EXPECT_EQ(thrownText<OrvApiException>([&] { plain.properties->addValidationValues(*items); }),
              OrvApiException(EORV_INV_ORV_MSG).what());

    // Revocation references already there: the certificate references are
    // appended, then the refusal.
    const std::string bes = sign(1, false);
    const std::string unsignedProps = "</xades:UnsignedSignatureProperties>";
    const std::string withUnsigned =
        bes.find(unsignedProps) != std::string::npos
            ? bes
            : replaced(bes, "</xades:SignedProperties>",
                       "</xades:SignedProperties><xades:UnsignedProperties><xades:UnsignedSignatureProperties>"
                       "</xades:UnsignedSignatureProperties></xades:UnsignedProperties>");
    // One document serves both adders: the references fail at their second property, the values at
    // their first.
    const std::string present = replaced(
        withUnsigned, unsignedProps,
        "<xades:CompleteRevocationRefs/><xades:CertificateValues/>" + unsignedProps);
    Analysed a(signer->engine.get(), present);
    int code = 0;
    try {
        a.properties->addValidationRefs(*items);
    } catch (const OrvApiException &e) {
        code = e.code;
    }
    EXPECT_EQ(code, EORV_INV_ORV_MSG);
    XPathQuery q(a.root->doc);
    // The certificate references were complete before the refusal and are not rolled back.
    EXPECT_EQ(q.count("//xades:CompleteCertificateRefs/xades:CertRefs/xades:Cert"), 1);
    // Still the one that was put there; the refused call added no second element.
    EXPECT_EQ(q.count("//xades:CompleteRevocationRefs"), 1);
    code = 0;
    try {
        a.properties->addValidationValues(*items);
    } catch (const OrvApiException &e) {
        code = e.code;
    }
    EXPECT_EQ(code, EORV_INV_ORV_MSG);
    // The existing empty element is the only one, as the refusal came before anything was created.
    EXPECT_EQ(q.count("//xades:CertificateValues"), 1);

    // A digest algorithm without a digest-method URI.
    Analysed fresh(signer->engine.get(), bes);
    // Switched after the analysis, so the document is read under the usual algorithm and only the
    // adders meet code 10.
    signer->useHash(10);
    // A loop over member pointers, as both adders have to refuse in the same way.
    for (auto add : {&SignaturePropertiesXml::addValidationRefs, &SignaturePropertiesXml::addValidationValues}) {
        code = 0;
        try {
            (fresh.properties.get()->*add)(*items);
        } catch (const OrvApiException &e) {
            code = e.code;
        }
        EXPECT_EQ(code, EORV_NOT_IMPL);
    }
    // Nothing was added by either call, which shows that the algorithm is checked before the first
    // change to the tree.
    EXPECT_EQ(XPathQuery(fresh.root->doc).count("//xades:CompleteCertificateRefs | //xades:CertificateValues"), 0);
}

TEST_F(XmlSignatureProperties, ReplacedTokenTakesTheOldOnesPlace) {
    Analysed a(signer->engine.get(), sign(1, true));
    ASSERT_EQ(a.result, 0) << report();
    // A second signature is made just to get a genuine token that differs from the stored one.
    Analysed other(signer->engine.get(), sign(1, true));
    ASSERT_EQ(other.result, 0) << report();
    ASSERT_EQ(a.properties->getSignatureTimeStamps().size(), 1u);
    // The list holds base-class pointers; the element to rewrite is known only to the XML token
    // class.
    auto *stored = dynamic_cast<XmlTimeStampToken *>(a.properties->getSignatureTimeStamps().front().get());
    ASSERT_NE(stored, nullptr);
    // The other signature's token for this one's element.
    Bytes der;
    ASSERT_GT(other.properties->getSignatureTimeStamps().front()->token.encode(der), 0);
    XmlSignatureTimeStampToken token;
    // The element belongs to the first document and the token bytes to the second, so the
    // replacement has to take its place from one and its content from the other.
    token.element = stored->element;
    ASSERT_GT(token.token.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    a.properties->replaceTimeStampToken(&token, SIGTS_SIGNATURE);
    XPathQuery q(a.root->doc);
    EXPECT_EQ(q.text("//xades:SignatureTimeStamp/xades:EncapsulatedTimeStamp"), base64(der));
    // Exactly one child node: the old text is gone and the new one was not appended to it.
    EXPECT_EQ(q.count("//xades:SignatureTimeStamp/xades:EncapsulatedTimeStamp/node()"), 1);

    // Kind 1 is neither of the two accepted kinds. The text of the failed assertion contains its
    // literal 0.
    EXPECT_NE(thrownText<VididException>([&] { a.properties->replaceTimeStampToken(&token, 1); }).find("0"),
              std::string::npos);
    // A plain base-class token fails the cast, so the assertion on the node fires although the
    // kind is valid.
    TimeStampToken foreign;
    EXPECT_NE(thrownText<VididException>([&] { a.properties->replaceTimeStampToken(&foreign, SIGTS_SIGNATURE); })
                  .find("encapTimeStampNode != NULL"),
              std::string::npos);
}

TEST(XmlSignaturePropertiesTimestampedNodes, SignatureTimestampInputIsTheCanonicalValue) {
    XmlContext xml;
    ORVctx engine;
    // The prefix is declared on the root and not on SignatureValue, so the canonical form has to
    // bring the declaration along.
    OVxmlDoc *doc = xml.load(
        "<r xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:Signature><ds:SignedInfo/>"
        "<ds:SignatureValue Id=\"v\">AAAA</ds:SignatureValue></ds:Signature></r>",
        "s.xml", XDOC_XML);
    ASSERT_EQ(doc->ensureParsed(nullptr), 0);
    xmlNodePtr signature = findElement(doc->parsed.root, xel::Signature, xns::Ds, -1);
    auto *parser = new XmlSigParser(xml.ctx, doc->parsed.root, &xml.ctx->m_docs, false, false);
    SignaturePropertiesXml properties(&engine, xml.ctx, parser, signature, 0);
    // No analysis runs in this test, so the node to be timestamped is entered by hand.
    parser->m_timestampedNodes.insert(findChildElement(signature, xel::SignatureValue, xns::Ds));
    XmlSignatureTimeStampToken token;
    std::vector<std::uint8_t> input;
    properties.computeSignatureTimeStampInput(&token, kSha256, input);
    // Canonical XML writes the namespace declaration in scope on the element itself and puts it
    // before the attributes, which is why xmlns:ds stands ahead of Id.
    const std::string c14n =
        "<ds:SignatureValue xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"v\">AAAA</ds:SignatureValue>";
    EXPECT_EQ(Bytes(input.begin(), input.end()), digest("SHA256", Bytes(c14n.begin(), c14n.end())));
    // The document has no XAdES element to take a namespace from, so this is the value used
    // without one.
    EXPECT_EQ(properties.xadesNamespace(), xns::Xades);
}

}  // namespace
