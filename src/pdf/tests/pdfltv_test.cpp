// The long-term forms of signed PDF documents read back by other software:
// the long form's store by qpdf and OpenSSL (VRI keys against `openssl dgst
// -sha1` of the hole), an existing store carried over, the archive form's
// document timestamp checked by `openssl ts -verify` over its byte ranges in
// both orders, a document timestamp refused when a certificate unfit for
// time-stamping signs it, signatures passed over by option 48, and pdfsig's
// verdict.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "src/base/api/orvmsgflags.h"
#include "src/engine/cfgmgr.h"
#include "src/pdf/tests/pdfpki_fixture.h"
#include "src/pdf/tests/pdfstore_fixture.h"

using namespace pdfsigned;

namespace {

// With this option at 1 a signature whose long form fails is skipped and the rest are extended; at
// 0 one such signature makes the whole operation fail with no output.
constexpr std::int32_t kOptionPassOverFailedLongForm = 48;

// Holds what the tests check once the context and the signer that produced it are gone. The -1
// defaults stand until the run fills them in, and the shared pointers keep the tokens alive.
struct Extended {
    int result = -1;
    std::string pdf;
    std::string report;
    int detachedOption = -1;
    std::vector<std::shared_ptr<TimeStampToken>> documentTimeStamps;
};

// The SHA-1 of the newest signature hole's bytes as `openssl dgst` gives it,
// upper-case: the signature's VRI key.
std::string holeKey(verifypki::VerifyPki &pki, const std::string &pdf) {
    // Only the newest hole is looked at, so the key of an earlier signature is got by passing the
    // revision in which it was the newest. The DER stays behind in hole.der, where
    // signatureTimeStampKey reads it.
    const Hole hole = newestHole(pdf);
    PdfDictionary dictionary;
    // The slice is the hex string as it stands in the file; signatureContents turns it into the
    // DER bytes that are hashed.
    dictionary.set("/Contents", std::make_shared<PdfString>(pdf.substr(hole.start, hole.end - hole.start)));
    writeFile(pki.file("hole.der"), PdfSigner::signatureContents(dictionary));
    // -r prints the digest first and the file name after it, so the first 40 characters are the
    // SHA-1 in hex.
    const std::string out = runChecked({"openssl", "dgst", "-sha1", "-r", pki.file("hole.der")});
    std::string key = out.substr(0, 40);
    // The lambda takes unsigned char because toupper is undefined for negative values.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return key;
}

// The VRI key of the signature timestamp token in the CMS of the last
// holeKey call (SHA-1 of the token's DER), by python3-asn1crypto.
std::string signatureTimeStampKey(verifypki::VerifyPki &pki) {
    // Call holeKey on the same document first, or hole.der belongs to another signature. The
    // script searches the first signer's unsigned attributes for the signature timestamp
    // (1.2.840.113549.1.9.16.2.14) and hashes its first value. Without that attribute nothing is
    // printed and the result is empty, which the caller catches by asserting 40 characters.
    const std::string out = runChecked(
        {"/usr/bin/python3", "-c",
         "import hashlib, sys\nfrom asn1crypto import cms\n"
         "signer = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']['signer_infos'][0]\n"
         "for a in signer['unsigned_attrs']:\n"
         "    if a['type'].dotted == '1.2.840.113549.1.9.16.2.14':\n"
         "        print(hashlib.sha1(a['values'][0].dump()).hexdigest().upper())\n",
         pki.file("hole.der")});
    return out.substr(0, 40);
}

// The SHA-256 fingerprint line `openssl x509 -fingerprint` prints for `cert`.
std::string fingerprint(const verifypki::Issued &cert) {
    const std::string out =
        runChecked({"openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", cert.certPem.string()});
    // The output has the form label=AA:BB:... and a newline; what lies between the two is kept.
    return out.substr(out.find('=') + 1, out.find('\n') - out.find('=') - 1);
}

bool holdsCertificate(const StoreListing &store, const verifypki::Issued &cert) {
    // Matching by fingerprint finds the certificate wherever it stands in the store and under
    // whatever object number.
    const std::string wanted = fingerprint(cert);
    return std::any_of(store.items.begin(), store.items.end(), [&](const StoreItem &item) {
        return item.kind == "cert" && item.text.find(wanted) != std::string::npos;
    });
}

std::size_t countOf(const StoreListing &store, const std::string &kind) {
    return static_cast<std::size_t>(std::count_if(store.items.begin(), store.items.end(),
                                                  [&](const StoreItem &item) { return item.kind == kind; }));
}

// The VRI line of `key`, empty when there is none.
std::string vriLine(const StoreListing &store, const std::string &key) {
    // The space after the key makes the match cover the whole key and not just its beginning.
    for (const std::string &line : store.entries)
        if (line.rfind("vri /" + key + " ", 0) == 0) return line;
    return std::string();
}

class PdfLongTermForms : public PdfPkiSuite {
protected:
    // Hides the base class's function of the same name, so the base has to be called explicitly,
    // and first, because it sets up `pki`. The file written holds the root and the intermediate
    // CA. The timestamp authority's own certificate is left out and given to openssl as untrusted.
    static void SetUpTestSuite() {
        PdfPkiSuite::SetUpTestSuite();
        writeFile(pki->file("tsa-chain.pem"), textOf(orvalis::test::readFileBytes(pki->root.certPem)) +
                                                  textOf(orvalis::test::readFileBytes(pki->ca.certPem)));
    }

    // The long form (or with `archive` the archive form) of `pdf` on a
    // verifying context with the PKI's authority; `passOver` is option 48.
    static Extended extended(const std::string &pdf, bool archive, int passOver = 0) {
        ContextPtr ctx = context(true, pki->tsaServers());
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        ctx->cfgManager.setOption(kOptionPassOverFailedLongForm, passOver, true);
        // New streams of an encrypted document take random initialisation vectors.
        const std::string seed(32, 'z');
        EXPECT_EQ(orvRbgInit(ctx.get(), seed.data(), static_cast<int>(seed.size())), ORV_OK);
        orvalis::test::OpensslTokenCheck check(pki->file("tsa-chain.pem"));
        // The check is installed by address and lives on this stack frame, so it has to be taken
        // out again below before the function returns. Nothing in between may return early.
        setTimeStampSignatureCheck(&check);
        MemFile in = readOnly(pdf);
        MemFile out;
        PdfSigner signer(ctx.get());
        Extended result;
        result.result = archive ? signer.addLtvForm(in, out, nullptr) : signer.addLongForm(in, out);
        setTimeStampSignatureCheck(nullptr);
        // Taken whether or not the operation succeeded, since the tests also check what a refused
        // run leaves in the output.
        result.pdf = memText(out);
        result.report = orvalis::test::reportText(*ctx);
        // Read after the operation, so it shows the value the run leaves in the context.
        result.detachedOption = ctx->cfgManager.getIntOption(ORVOPT_CONTENT_INFO_OUTPUT);
        result.documentTimeStamps = signer.documentTimeStamps;
        // Validation data attached to the context for the run must be gone afterwards, on success
        // and on failure alike.
        EXPECT_EQ(ctx->docValidationData, nullptr);
        return result;
    }

    // `openssl ts -verify` of the newest document timestamp over its byte
    // ranges; the field name it carries, and the SHA-256 of the covered
    // bytes into `coveredDigest` when given.
    static std::string checkNewestDocTimeStamp(const std::string &pdf, Bytes *coveredDigest = nullptr) {
        // Meant for documents whose newest hole belongs to a document timestamp. A store appended
        // after it does no harm, because it brings no hole of its own.
        const std::size_t at = pdf.rfind("/DocTimeStamp");
        EXPECT_NE(at, std::string::npos);
        const Hole hole = newestHole(pdf);
        PdfDictionary dictionary;
        dictionary.set("/Contents", std::make_shared<PdfString>(pdf.substr(hole.start, hole.end - hole.start)));
        writeFile(pki->file("doc.tst"), PdfSigner::signatureContents(dictionary));
        // Searching backwards from the hole works because dictionary keys are written in byte
        // order, which puts /ByteRange before /Contents.
        const std::size_t range = pdf.find('[', pdf.rfind("/ByteRange", hole.start));
        std::istringstream numbers(pdf.substr(range + 1, 64));
        std::size_t r[4] = {};
        numbers >> r[0] >> r[1] >> r[2] >> r[3];
        // The first range has to stop exactly where the hole starts, or bytes beside the hole
        // would go uncovered.
        EXPECT_EQ(r[1], hole.start);
        // The two ranges are joined with the hole left out. For instance, 0 1000 2000 500 covers
        // bytes 0 to 999 and 2000 to 2499.
        const std::string covered = pdf.substr(r[0], r[1]) + pdf.substr(r[2], r[3]);
        writeFile(pki->file("covered.bin"), covered);
        // -token_in is needed because the hole holds a bare token and not a full timestamp
        // response. runCommand is used so that a failed verification shows openssl's own output in
        // the test message.
        const auto check = runCommand({"openssl", "ts", "-verify", "-data", pki->file("covered.bin"), "-in",
                                       pki->file("doc.tst"), "-token_in", "-CAfile", pki->file("tsa-chain.pem"),
                                       "-untrusted", pki->tsa.certPem.string()});
        EXPECT_TRUE(check.ok()) << check.out << check.err;
        EXPECT_NE(check.out.find("Verification: OK"), std::string::npos) << check.out << check.err;
        if (coveredDigest) *coveredDigest = orvalis::test::digest("SHA256", bytesOf(covered));
        // Takes the field name without its parentheses. Callers compare only its start, such as
        // DocTimestamp_2_, with rfind(..., 0).
        const std::size_t name = pdf.rfind("(DocTimestamp_");
        return name == std::string::npos ? std::string() : pdf.substr(name + 1, pdf.find(')', name) - name - 1);
    }
};

TEST_F(PdfLongTermForms, LongFormReadByQpdfOpensslAndPdfsig) {
    const std::string plain = pdftest::pagesDocument(1);
    const struct {
        const char *label;
        std::string pdf;
    } rows[] = {
        {"plain", ours(plain, true)},
        {"AES-128", ours(encrypted(plain, {"128", "--use-aes=y"}), true)},
    };
    // The CRLs are issued once the documents are signed and before they are extended, so they are
    // not older than the signatures they speak for. The other tests that extend documents keep
    // this order.
    issueFreshCrls();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const Extended lt = extended(row.pdf, false);
        ASSERT_EQ(lt.result, ORV_OK) << lt.report;
        // The input must be an untouched prefix of the output. The form is appended as an update,
        // since a changed byte inside the signed ranges would break the signature.
        ASSERT_EQ(lt.pdf.compare(0, row.pdf.size(), row.pdf), 0);
        EXPECT_EQ(lt.detachedOption, 1);
        writeFile(pki->file("lt.pdf"), lt.pdf);
        // qpdf exits with 3 when it has only warnings, so requiring 0 rules those out as well.
        EXPECT_EQ(runCommand({"qpdf", "--check", pki->file("lt.pdf")}).exitCode, 0);

        const StoreListing store = listStore(*pki, lt.pdf);
        ASSERT_FALSE(store.entries.empty());
        // Compares the last word of the first listed entry, starting at its last space.
        EXPECT_EQ(store.entries[0].substr(store.entries[0].rfind(' ')), " /DSS");
        for (const StoreItem &item : store.items)
            EXPECT_TRUE(item.read) << item.kind << " " << item.number << item.text;
        const std::string entry = vriLine(store, holeKey(*pki, lt.pdf));
        ASSERT_FALSE(entry.empty()) << store.entries.size();
        // D: opens a PDF date, so the entry has to carry a time.
        EXPECT_NE(entry.find(" u:D:"), std::string::npos) << entry;
        // The chain, the authority's token and revocation data.
        for (const verifypki::Issued *cert : {&pki->root, &pki->ca, &pki->rsa})
            EXPECT_TRUE(holdsCertificate(store, *cert)) << cert->name;
        const std::string tokenKey = signatureTimeStampKey(*pki);
        ASSERT_EQ(tokenKey.size(), 40U);
        // Position 45 skips the five characters of "vri /" and the 40 digits of the key. What
        // follows is three zeros and a date: the token has an entry of its own with a time but no
        // validation data listed under it.
        EXPECT_EQ(vriLine(store, tokenKey).substr(45, 11), " 0 0 0 u:D:") << vriLine(store, tokenKey);
        // Either kind of revocation data will do; the test does not fix which one the signer
        // picks.
        EXPECT_GT(countOf(store, "crl") + countOf(store, "ocsp"), 0U);

        const std::string report = pdfsig->report(lt.pdf);
        EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
        // A fresh context keeps options and state of the extending run from influencing this
        // verification.
        ContextPtr ctx = context(false);
        std::vector<std::unique_ptr<SigInfo>> records;
        MemFile in = readOnly(lt.pdf);
        PdfSigner verifier(ctx.get());
        EXPECT_EQ(verifier.verify(in, records), ORV_OK) << orvalis::test::reportText(*ctx);
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0]->form, SIGF_X_LONG);
    }
}

// The file operations of the message API reach both forms for PDF input.
TEST_F(PdfLongTermForms, FileOperationsOfTheMessageApi) {
    const std::string stamped = ours(pdftest::pagesDocument(1), true);
    writeFile(pki->file("in.pdf"), stamped);
    issueFreshCrls();
    ContextPtr ctx = context(true, pki->tsaServers());
    ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
    orvalis::test::OpensslTokenCheck check(pki->file("tsa-chain.pem"));
    setTimeStampSignatureCheck(&check);
    EXPECT_EQ(orvAddLongFormFile(ctx.get(), pki->file("in.pdf").c_str(), pki->file("lt.pdf").c_str()), ORV_OK)
        << orvalis::test::reportText(*ctx);
    // Starts from the signed file again and not from lt.pdf, so the archive form has to add the
    // store by itself.
    EXPECT_EQ(orvAddArchiveFormFile(ctx.get(), pki->file("in.pdf").c_str(), pki->file("lta.pdf").c_str(), nullptr),
              ORV_OK)
        << orvalis::test::reportText(*ctx);
    // Taken out before `check` leaves scope, and before the results are examined.
    setTimeStampSignatureCheck(nullptr);
    const std::string lt = textOf(orvalis::test::readFileBytes(pki->file("lt.pdf")));
    const std::string lta = textOf(orvalis::test::readFileBytes(pki->file("lta.pdf")));
    // The key comes from the signed input, which works because extending leaves the bytes in the
    // hole alone.
    EXPECT_FALSE(vriLine(listStore(*pki, lt), holeKey(*pki, stamped)).empty());
    EXPECT_EQ(checkNewestDocTimeStamp(lta).rfind("DocTimestamp_2_", 0), 0U);
}

TEST_F(PdfLongTermForms, AnExistingStoreIsCarriedOver) {
    const std::string signedPdf = scriptedSignature(*pki, pki->rsa, "/ETSI.CAdES.detached");
    // A store of other software: the EC signer's certificate document-wide
    // and under a VRI key of its own.
    const int next = std::stoi(signedPdf.substr(signedPdf.rfind("/Size ") + 6));
    const std::string der = textOf(pki->ec.der);
    // Forty hex digits, the form of a real key, but belonging to no signature in the document.
    const std::string foreignKey(40, 'E');
    const std::string ecRef = std::to_string(next) + " 0 R";
    // The new catalog replaces the old one as a whole, so it must repeat the form with its
    // signature field; with /DSS alone the signature could no longer be reached.
    std::string catalog = pdftest::pagesDocument(1, "/AcroForm<</Fields[5 0 R]/SigFlags 3>>/DSS<</Certs[" + ecRef +
                                                        "]/VRI<</" + foreignKey + "<</Cert[" + ecRef + "]>>>>>>");
    // Cuts the body of object 1 out of a complete document: 8 is the length of "1 0 obj\n", and
    // the part from endobj on is dropped below.
    catalog = catalog.substr(catalog.find("1 0 obj\n") + 8);
    // Appended as a later revision, so the signed bytes stay as they were. One object is added,
    // hence the new size of next + 1.
    const std::string withStore = appendUpdate(
        signedPdf,
        {{next, "<</Length " + std::to_string(der.size()) + ">>\nstream\n" + der + "\nendstream"},
         {1, catalog.substr(0, catalog.find("\nendobj"))}},
        next + 1);
    issueFreshCrls();
    const Extended lt = extended(withStore, false);
    ASSERT_EQ(lt.result, ORV_OK) << lt.report;
    const StoreListing store = listStore(*pki, lt.pdf);
    EXPECT_TRUE(holdsCertificate(store, pki->ec));
    EXPECT_TRUE(holdsCertificate(store, pki->rsa));
    // 48 characters are "vri /", the 40-digit key and " 1 ": the foreign entry still counts its
    // one certificate.
    EXPECT_EQ(vriLine(store, foreignKey).substr(0, 48), "vri /" + foreignKey + " 1 ");
    EXPECT_FALSE(vriLine(store, holeKey(*pki, lt.pdf)).empty());
}

TEST_F(PdfLongTermForms, ArchiveFormInBothOrders) {
    // The second argument of `ours` asks for a signature timestamp. `stamped` has one, while the
    // signature added next does not, and this difference decides the order of the steps below.
    const std::string stamped = ours(pdftest::pagesDocument(1), true);
    const std::string twoSigned = ours(stamped);
    issueFreshCrls();

    // Every signature relies on its timestamp: the store, then timestamp 2.
    const Extended storeFirst = extended(stamped, true);
    ASSERT_EQ(storeFirst.result, ORV_OK) << storeFirst.report;
    const std::size_t dss = storeFirst.pdf.rfind("/DSS ");
    ASSERT_NE(dss, std::string::npos);
    // Updates are appended, so a lower offset means an earlier step.
    EXPECT_LT(dss, storeFirst.pdf.rfind("/DocTimeStamp"));
    EXPECT_EQ(checkNewestDocTimeStamp(storeFirst.pdf).rfind("DocTimestamp_2_", 0), 0U);
    const std::string report = pdfsig->report(storeFirst.pdf);
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    // The report may cover several signatures, so finding one valid verdict is not enough; there
    // must also be no invalid one.
    EXPECT_EQ(report.find("Signature is Invalid"), std::string::npos) << report;

    // The second signature has none: timestamp 3 first, then the store, and
    // no second timestamp.
    const Extended stampFirst = extended(twoSigned, true);
    ASSERT_EQ(stampFirst.result, ORV_OK) << stampFirst.report;
    const std::size_t stamp = stampFirst.pdf.rfind("/DocTimeStamp");
    ASSERT_NE(stamp, std::string::npos);
    // The first and the last occurrence coincide, so there is exactly one document timestamp.
    EXPECT_EQ(stampFirst.pdf.find("/DocTimeStamp"), stamp);
    EXPECT_GT(stampFirst.pdf.rfind("/DSS "), stamp);
    EXPECT_EQ(checkNewestDocTimeStamp(stampFirst.pdf).rfind("DocTimestamp_3_", 0), 0U);
    const StoreListing store = listStore(*pki, stampFirst.pdf);
    // Both signatures get an entry, each looked up through the revision in which it was the
    // newest.
    EXPECT_FALSE(vriLine(store, holeKey(*pki, twoSigned)).empty());
    EXPECT_FALSE(vriLine(store, holeKey(*pki, stamped)).empty());
}

// A document timestamp whose token a certificate without the sole critical
// id-kp-timeStamping purpose signs is refused when it is added, even with
// unverifiable tokens accepted (option 4).
TEST_F(PdfLongTermForms, DocumentTimeStampOfAnAuthorityUnfitForTimeStampingIsRefused) {
    // Each unfit row breaks one condition: the purpose is missing, not critical, or not the only
    // one. The fit row goes through the same steps and succeeds, so the refusals come from the
    // extended key usage alone.
    const struct {
        const char *name;
        const char *extendedKeyUsage;
        bool fit;
    } rows[] = {
        {"tsa-fit", "extendedKeyUsage = critical,timeStamping\n", true},
        {"tsa-nopurpose", "", false},
        {"tsa-noncritical", "extendedKeyUsage = timeStamping\n", false},
        {"tsa-extrapurpose", "extendedKeyUsage = critical,timeStamping,1.3.6.1.4.1.32473.2.1.1.1\n", false},
    };
    const std::string signedPdf = ours(pdftest::pagesDocument(1));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pki->authority(row.name, row.extendedKeyUsage);
        ContextPtr ctx = context(true, pki->tsaServers(std::string("/resigned/") + row.name));
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        ctx->cfgManager.setOption(ORVOPT_ACCEPT_UNVERIFIED_TS, 1, true);
        MemFile in = readOnly(signedPdf);
        MemFile out;
        PdfSigner signer(ctx.get());
        const int r = signer.addDocTimeStamp(in, out, -1);
        const std::string report = orvalis::test::reportText(*ctx);
        // The caller sees only that all servers failed; the reason for the refusal stands in the
        // report.
        EXPECT_EQ(r, row.fit ? ORV_OK : EORV_TS_ALL_SERVERS_FAIL) << report;
        // Compares two booleans, so the message must appear for the unfit rows and must be absent
        // for the fit one.
        EXPECT_EQ(report.find("nie posiada jedynego, krytycznego zastosowania do znakowania czasem") !=
                      std::string::npos,
                  !row.fit)
            << report;
    }
}

TEST_F(PdfLongTermForms, SignaturesWhoseLongFormFailsAndDocumentsWithoutSignatures) {
    // The first signature's range leaves a gap beside its hole.
    const std::string subFilter = "/ETSI.CAdES.detached";
    const std::string base = documentWithHole(subFilter);
    const Hole hole = newestHole(base);
    const auto a = static_cast<long long>(hole.start), b = static_cast<long long>(hole.end);
    // The second range starts 10 bytes past the hole and is 10 shorter, so it still ends at the
    // end of the file: b + 10 + (size - b - 10) = size. The 10 bytes after the hole are left
    // unsigned.
    const std::string gap = signNewestHole(*pki, pki->rsa, subFilter, base,
                                           {0, a, b + 10, static_cast<long long>(base.size()) - b - 10});
    const std::string twoSigned = ours(gap);
    const std::string onlyStamp = withDocTimeStamp(pdftest::pagesDocument(1));
    issueFreshCrls();

    // The sound second signature does not help: without option 48 the run fails, writes nothing
    // and names the field at fault.
    const Extended refused = extended(twoSigned, false);
    EXPECT_EQ(refused.result, EORV_ADD_ARCHIVE_ERROR);
    EXPECT_TRUE(refused.pdf.empty());
    EXPECT_NE(refused.report.find("Tworzenie formy PDF LTV. Zakres /ByteRange podpisu w polu Podpis1"),
              std::string::npos)
        << refused.report;

    const Extended passed = extended(twoSigned, false, 1);
    ASSERT_EQ(passed.result, ORV_OK) << passed.report;
    const StoreListing store = listStore(*pki, passed.pdf);
    // The skipped signature gets no entry, while the one after it is extended as usual.
    EXPECT_TRUE(vriLine(store, holeKey(*pki, gap)).empty());
    EXPECT_FALSE(vriLine(store, holeKey(*pki, twoSigned)).empty());

    // Fields S1, T1, S2, T2: the long form of S2 sees T2, of S1 both; the
    // list ends in reverse field order.
    const std::string t1 = withDocTimeStamp(ours(pdftest::pagesDocument(1)));
    const std::string t2 = withDocTimeStamp(ours(t1));
    // S2 and T2 were made after the earlier CRLs, so new ones are issued.
    issueFreshCrls();
    const Extended mixed = extended(t2, false);
    ASSERT_EQ(mixed.result, ORV_OK) << mixed.report;
    ASSERT_EQ(mixed.documentTimeStamps.size(), 2U);
    Bytes first, second;
    // The digest of the bytes a timestamp covers identifies it in the list: T2 has to come first
    // and T1 second.
    checkNewestDocTimeStamp(t2, &second);
    checkNewestDocTimeStamp(t1, &first);
    for (const auto &[token, digest] : {std::pair{mixed.documentTimeStamps[0], second},
                                        std::pair{mixed.documentTimeStamps[1], first}}) {
        ASSERT_EQ(token->imprintCandidates.size(), 1U);
        EXPECT_EQ(Bytes(token->imprintCandidates[0].begin(), token->imprintCandidates[0].end()), digest);
    }

    const Extended longForm = extended(onlyStamp, false);
    EXPECT_EQ(longForm.result, EORV_ADD_ARCHIVE_ERROR);
    EXPECT_TRUE(longForm.pdf.empty());
    const Extended archive = extended(onlyStamp, true);
    EXPECT_EQ(archive.result, EORV_ADD_ARCHIVE_ERROR);
    // A document with no signature but a timestamp gives the same error for both forms. The output
    // differs: the long form leaves it empty, while the archive form leaves a copy of the input.
    EXPECT_EQ(archive.pdf, onlyStamp);
}

}  // namespace
