// The engine's file operations on XML signatures, through the XML API:
// unprotect and detached verification, a further signature on an XML
// signature and on a detached one, the long form, countersignatures and
// signature timestamps; signatures made with the RSA key of the
// verification PKI, verified by the engine on that PKI and by xmlsec1.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/resultlist.h"
#include "src/api/tests/verifypki.h"
#include "src/api/tests/xmlapi_fixture.h"
#include "src/api/tests/xmlpki_fixture.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/timestamptokenlist.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvalis::test;
using verifypki::ContextOptions;

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Several tests depend on this text literally: changedAmount searches for the <kwota> element as
// written here, and enveloped() points at the root by its name, so a change here has to be
// followed there.
const std::string kInvoice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<faktura><pozycja>Łódź</pozycja><kwota>1200</kwota></faktura>\n";
const Bytes kData = bytesOf("Umowa najmu lokalu nr 7/2026\r\n");

// Serves both as the reference URI inside a detached signature and as the name of the data file on
// disk. The two have to agree for xmlsec1 to find the data beside the signature.
constexpr char kDataName[] = "umowa.txt";

// Value, digests and path verified; the PKI's CRLs predate the signatures
// (reason 11), which is all that keeps them from status 4.
constexpr int kVerified = SGN_PART_OK * 100 + 11;
// The digest of a reference differs (reason 5).
constexpr int kDigestDiffers = SGN_INV * 100 + 5;

// Each test signs through the XML API with the static builders, writes the result into dir, runs
// one or more engine file functions on it, and judges the output by text counts, by verdicts() and
// by xmlsec1. The PKI is shared by the suite, while contexts are made anew from it.
class XmlFileOperations : public verifypki::VerifyPkiSuite<> {
protected:
    // A context of the PKI that signs with its RSA key.
    static crlpeers::ContextPtr signer() { return xmlpki::signingContext(*pki, pki->rsa); }

    // A verifying context of the PKI whose forms take revocation data older
    // than a signature without timestamp.
    static crlpeers::ContextPtr verifier(const ContextOptions &options = {}) {
        crlpeers::ContextPtr ctx = pki->context(options);
        mayUseKeys(*ctx);
        ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, true);
        // Timestamp requests go out unsigned, since no signing key is installed here as signer()
        // does.
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        return ctx;
    }

    // An enveloping XAdES signature of the invoice.
    static std::string enveloping() {
        crlpeers::ContextPtr s = signer();
        XmlContext xml;
        XmlRef *ref = nullptr;
        // EXPECT rather than ASSERT in these builders, because a fatal assertion cannot be used in
        // a function that returns a value. After a failed step the builder still returns whatever
        // was written, and the test using it goes on.
        EXPECT_EQ(ovXmlAddObjectRef(xml.load(kInvoice, "faktura.xml", XDOC_XML), nullptr, &ref), 0);
        // Without a target document and position the signature becomes a document of its own that
        // carries the invoice in an object.
        EXPECT_EQ(ovXmlSign(s.get(), xml.ctx, nullptr, nullptr, 0), 0) << reportText(*s);
        return writtenDocument(xml.ctx);
    }

    // An enveloped XAdES signature of the whole invoice, inside it.
    static std::string enveloped() {
        crlpeers::ContextPtr s = signer();
        XmlContext xml;
        OVxmlDoc *doc = xml.load(kInvoice, "faktura.xml", XDOC_XML);
        XmlRef *ref = nullptr;
        // The empty URI covers the whole document, which after signing also contains the
        // signature. The digest can only match on verification because the signature element
        // itself is left out of it.
        EXPECT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
        // The document and the pointer say where the signature is inserted: under the root
        // element. The final 0 asks for no timestamp.
        EXPECT_EQ(ovXmlSign(s.get(), xml.ctx, doc, "xpointer(/faktura)", 0), 0) << reportText(*s);
        return writtenDocument(xml.ctx);
    }

    // A detached XAdES signature of the data named kDataName.
    static std::string detached() {
        crlpeers::ContextPtr s = signer();
        XmlContext xml;
        XmlRef *ref = nullptr;
        // The data is plain text and not XML, so it is loaded as XDOC_BINARY, under the same name
        // that the reference uses. The written document holds only the signature, so a verifier
        // has to be given the data separately.
        EXPECT_EQ(ovXmlAddRef(xml.load(std::string(kData.begin(), kData.end()), kDataName, XDOC_BINARY), kDataName,
                              &ref),
                  0);
        EXPECT_EQ(ovXmlSign(s.get(), xml.ctx, nullptr, nullptr, 0), 0) << reportText(*s);
        return writtenDocument(xml.ctx);
    }

    std::string file(const std::string &name, const std::string &text) {
        writeFile(dir.file(name), text);
        return dir.file(name).string();
    }
    std::string file(const std::string &name, const Bytes &bytes) {
        writeFile(dir.file(name), bytes);
        return dir.file(name).string();
    }
    // Only builds the path; the engine function under test is expected to create the file.
    std::string out(const char *name) const { return dir.file(name).string(); }
    std::string read(const char *name) const {
        const Bytes bytes = readFileBytes(dir.file(name));
        return std::string(bytes.begin(), bytes.end());
    }

    // The space after the name keeps <ds:SignatureValue and <ds:SignatureMethod out of the count.
    // It also means that only start tags with at least one attribute are counted.
    static int signatures(const std::string &document) { return count(document, "<ds:Signature "); }
    // Counts plain substrings, not elements: a bare element name is found in both the start and
    // the end tag, so one element with content gives 2. The search resumes one character after
    // each hit.
    static int count(const std::string &text, const std::string &what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Status and reason of each signature, as status * 100 + reason.
    static std::vector<int> verdicts(MsgInfo *list) {
        std::vector<int> out;
        // GetNext moves pos on, so the loop has no step of its own. An empty list gives an empty
        // vector, which fails the comparison with any expected verdicts.
        for (ListPosition pos = list->GetHeadPosition(); pos;) {
            const SigInfo *signature = list->GetNext(pos);
            out.push_back(signature->status * 100 + signature->reason);
        }
        return out;
    }

    // `xmlsec1 --verify` of the document in `name` (its signature number
    // `number`), the data file beside it, trusting the PKI's root.
    CommandResult xmlsec(const char *name, int number = 1) {
        // The original data is written on every call, also for documents that do not refer to it,
        // and replaces whatever a test left under that name.
        writeFile(dir.file(kDataName), kData);
        // The parentheses make the index count over the whole document, from 1 and in document
        // order, so a nested signature gets a number too. Matching by local name and namespace is
        // independent of the prefix. The CA goes in as an untrusted intermediate, which leaves the
        // root as the only trust anchor named here.
        return xmlsecVerify(dir.file(name), read(name), pki->root.certPem,
                            {"--untrusted-pem", pki->ca.certPem.string(), "--node-xpath",
                             "(//*[local-name()='Signature' and namespace-uri()="
                             "'http://www.w3.org/2000/09/xmldsig#'])[" + std::to_string(number) + "]"});
    }

    // GoogleTest builds a new fixture object for each test, so file names can repeat between tests
    // without clashing.
    TempDir dir;
};

// ---- verification ----

// The content of an enveloping signature's object is written; an enveloped
// signature leaves the document itself.
TEST_F(XmlFileOperations, UnprotectWritesTheContentAndVerifies) {
    // The amount's element, not the first "1200": base64 of a signature value
    // or certificate can hold those digits too.
    auto changedAmount = [](std::string document) {
        // Both strings are 19 characters long (7 + 4 + 8). If the element were missing, find would
        // give npos and replace would throw, so an unchanged document cannot pass as a changed
        // one.
        return document.replace(document.find("<kwota>1200</kwota>"), 19, "<kwota>9200</kwota>");
    };
    // The qualification is needed: the variable is already in scope in its own initializer and
    // hides the function of the same name.
    const std::string enveloping = XmlFileOperations::enveloping();
    const std::string enveloped = XmlFileOperations::enveloped();
    const struct {
        const char *name;
        std::string document;
        int verdict;
        bool signatureInOutput;
    } kRows[] = {{"enveloping", enveloping, kVerified, false},
                 {"enveloping, changed", changedAmount(enveloping), kDigestDiffers, false},
                 {"enveloped", enveloped, kVerified, true},
                 {"enveloped, changed", changedAmount(enveloped), kDigestDiffers, true}};
    crlpeers::ContextPtr ctx = verifier();
    for (const auto &row : kRows) {
        ResultList list;
        // A wrong digest does not make the call fail: the changed rows expect ORV_OK as well, and
        // the mismatch shows only in the verdict of the listed signature.
        ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), file("podpis.xml", row.document).c_str(), out("tresc").c_str(),
                                          &list.info),
                  ORV_OK)
            << row.name << reportText(*ctx);
        EXPECT_EQ(list.info->format, SIG_XML) << row.name;
        EXPECT_EQ(verdicts(list.info), std::vector<int>{row.verdict}) << row.name << reportText(*ctx);
        // The text looked for ends before the amount, so the same check holds for changed and
        // unchanged rows, and shows that content is written even when the digest differs.
        EXPECT_NE(read("tresc").find("<faktura><pozycja>Łódź</pozycja>"), std::string::npos) << read("tresc");
        EXPECT_EQ(read("tresc").find("Signature") != std::string::npos, row.signatureInOutput) << row.name;
    }
}

TEST_F(XmlFileOperations, DetachedSignatureVerifiedOverItsData) {
    const std::string signature = file("podpis.xml", detached());
    crlpeers::ContextPtr ctx = verifier();
    const struct {
        const char *name;
        Bytes data;
        // The other data has the same length and differs in a single digit, 8 for 7, so only the
        // digest can tell the two apart.
        int verdict;
    } kRows[] = {{"its data", kData, kVerified}, {"other data", bytesOf("Umowa najmu lokalu nr 8/2026\r\n"), kDigestDiffers}};
    for (const auto &row : kRows) {
        ResultList list;
        // The data file is rewritten under the same name for each row, while the signature file
        // stays as it was.
        ASSERT_EQ(orvVerifyDetachedSignatureFile(ctx.get(), file(kDataName, row.data).c_str(), signature.c_str(),
                                                 &list.info),
                  ORV_OK)
            << row.name << reportText(*ctx);
        EXPECT_EQ(verdicts(list.info), std::vector<int>{row.verdict}) << row.name << reportText(*ctx);
    }
}

// ---- adding to XML signatures ----

TEST_F(XmlFileOperations, DetachedXmlSignatureGetsAnXmlSignature) {
    const std::string first = file("podpis.xml", detached());
    crlpeers::ContextPtr s = signer();
    ASSERT_EQ(orvAddDetachedSignatureFile(s.get(), file(kDataName, kData).c_str(), first.c_str(),
                                          out("dwa.xml").c_str(), 0),
              ORV_OK)
        << reportText(*s);
    const std::string both = read("dwa.xml");
    // rfind with position 0 can match only at the very start, so this tests that the output begins
    // with the XML declaration.
    EXPECT_EQ(both.rfind("<?xml", 0), 0u) << both;
    EXPECT_EQ(signatures(both), 2) << both;
    // xmlsec1 checks one chosen signature per run, so both are run: the added one has to be valid
    // and the first must have survived the addition.
    for (int number : {1, 2}) {
        const CommandResult v = xmlsec("dwa.xml", number);
        EXPECT_EQ(v.exitCode, 0) << number << v.err;
    }
    crlpeers::ContextPtr ctx = verifier();
    ResultList list;
    ASSERT_EQ(orvVerifyDetachedSignatureFile(ctx.get(), dir.file(kDataName).c_str(), out("dwa.xml").c_str(),
                                             &list.info),
              ORV_OK);
    EXPECT_EQ(verdicts(list.info), (std::vector<int>{kVerified, kVerified})) << reportText(*ctx);
}

TEST_F(XmlFileOperations, SignatureAddedBesideAnXmlSignature) {
    crlpeers::ContextPtr s = signer();
    ASSERT_EQ(orvAddMessageSignatureFile(s.get(), file("podpis.xml", enveloping()).c_str(),
                                         out("dwa.xml").c_str(), 0),
              ORV_OK)
        << reportText(*s);
    EXPECT_EQ(signatures(read("dwa.xml")), 2) << read("dwa.xml");
    crlpeers::ContextPtr ctx = verifier();
    ResultList list;
    // A null output path asks for no content file; only the list of signatures is of interest.
    ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), out("dwa.xml").c_str(), nullptr, &list.info), ORV_OK);
    EXPECT_EQ(verdicts(list.info), (std::vector<int>{kVerified, kVerified})) << reportText(*ctx);
}

TEST_F(XmlFileOperations, LongFormOfAnXmlSignature) {
    // The signature has no timestamp and the CRLs are older than it, so the form can be added only
    // because verifier() relaxes ORVOPT_STRICT_FOR_FORMS.
    crlpeers::ContextPtr ctx = verifier();
    ASSERT_EQ(orvAddLongFormFile(ctx.get(), file("podpis.xml", enveloping()).c_str(), out("long.xml").c_str()),
              ORV_OK)
        << reportText(*ctx);
    const std::string extended = read("long.xml");
    // Two hits are one element, its start tag and its end tag.
    EXPECT_EQ(count(extended, "CertificateValues"), 2) << extended;
    EXPECT_EQ(count(extended, "RevocationValues"), 2) << extended;
    // The added values must lie outside what the signature covers, or this check would fail.
    EXPECT_EQ(xmlsec("long.xml").exitCode, 0);
    ResultList list;
    ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), out("long.xml").c_str(), nullptr, &list.info), ORV_OK);
    // Fatal, because the next line dereferences the head of the list.
    ASSERT_EQ(list.info->GetCount(), 1);
    EXPECT_EQ(list.info->GetHead()->form, SIGF_X_LONG) << reportText(*ctx);

    // The archive form, its timestamp from the timestamp context.
    crlpeers::ContextPtr tsCtx = verifier(ContextOptions{.servers = pki->tsaServers()});
    // Builds on long.xml from the first half of the test. The timestamp servers are configured in
    // tsCtx only; ctx was made without any.
    ASSERT_EQ(orvAddArchiveFormFile(ctx.get(), out("long.xml").c_str(), out("archive.xml").c_str(), tsCtx.get()),
              ORV_OK)
        << reportText(*ctx);
    // With the closing bracket in the pattern, a start tag that carries attributes is not counted,
    // so one timestamp gives 1.
    EXPECT_EQ(count(read("archive.xml"), "ArchiveTimeStamp>"), 1) << read("archive.xml");
    EXPECT_EQ(xmlsec("archive.xml").exitCode, 0);
    ResultList archived;
    ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), out("archive.xml").c_str(), nullptr, &archived.info), ORV_OK);
    ASSERT_EQ(archived.info->GetCount(), 1);
    EXPECT_EQ(archived.info->GetHead()->form, SIGF_A) << reportText(*ctx);
}

TEST_F(XmlFileOperations, LongFormOfADetachedXmlSignature) {
    const std::string signature = file("podpis.xml", detached());
    const std::string data = file(kDataName, kData);
    crlpeers::ContextPtr ctx = verifier();
    // The signature file does not contain the data, so its path is passed both here and to the
    // verification of the result.
    ASSERT_EQ(orvAddDetachedLongFormFile(ctx.get(), data.c_str(), signature.c_str(), out("long.xml").c_str()), ORV_OK)
        << reportText(*ctx);
    EXPECT_EQ(count(read("long.xml"), "CertificateValues"), 2) << read("long.xml");
    EXPECT_EQ(xmlsec("long.xml").exitCode, 0);
    ResultList list;
    ASSERT_EQ(orvVerifyDetachedSignatureFile(ctx.get(), data.c_str(), out("long.xml").c_str(), &list.info), ORV_OK);
    ASSERT_EQ(list.info->GetCount(), 1);
    EXPECT_EQ(list.info->GetHead()->form, SIGF_X_LONG) << reportText(*ctx);
}

TEST_F(XmlFileOperations, CountersignatureThroughTheEngine) {
    const std::string signature = file("podpis.xml", enveloping());
    crlpeers::ContextPtr ctx = verifier();
    ResultList list;
    // Verification comes first because the countersigning call takes the resulting list together
    // with the same file.
    ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), signature.c_str(), nullptr, &list.info), ORV_OK) << reportText(*ctx);
    crlpeers::ContextPtr s = signer();
    ASSERT_EQ(orvCounterSignAllSignaturesFile(s.get(), list.info, signature.c_str(),
                                              out("kontra.xml").c_str(), 0),
              ORV_OK)
        << reportText(*s);
    const std::string countersigned = read("kontra.xml");
    EXPECT_EQ(count(countersigned, "<xades:CounterSignature"), 1) << countersigned;
    EXPECT_EQ(signatures(countersigned), 2);
    // The countersignature is nested in the signature it confirms, so it comes second in document
    // order and is number 2.
    for (int number : {1, 2}) EXPECT_EQ(xmlsec("kontra.xml", number).exitCode, 0) << number;
}

TEST_F(XmlFileOperations, SignatureTimestampsThroughTheEngine) {
    crlpeers::ContextPtr ctx = verifier(ContextOptions{.servers = pki->tsaServers()});
    // With a null second context the timestamp servers have to come from ctx itself, which is why
    // it is created with them.
    ASSERT_EQ(orvTimeStampMessageFile(ctx.get(), nullptr, file("podpis.xml", enveloping()).c_str(), out("t.xml").c_str()),
              ORV_OK)
        << reportText(*ctx);
    EXPECT_EQ(count(read("t.xml"), "</xades:SignatureTimeStamp>"), 1) << read("t.xml");
    EXPECT_EQ(xmlsec("t.xml").exitCode, 0);

    // No data file is passed: a signature timestamp covers the signature value, not the signed
    // data. The data is needed only for the verification below.
    ASSERT_EQ(orvTimeStampDetachedSignatureFile(ctx.get(), nullptr, file("podpis.xml", detached()).c_str(),
                                                out("td.xml").c_str()),
              ORV_OK)
        << reportText(*ctx);
    EXPECT_EQ(count(read("td.xml"), "</xades:SignatureTimeStamp>"), 1) << read("td.xml");
    ResultList list;
    ASSERT_EQ(orvVerifyDetachedSignatureFile(ctx.get(), file(kDataName, kData).c_str(), out("td.xml").c_str(),
                                             &list.info),
              ORV_OK);
    ASSERT_EQ(list.info->GetCount(), 1);
    EXPECT_EQ(list.info->GetHead()->form, SIGF_T) << reportText(*ctx);
}

}  // namespace
