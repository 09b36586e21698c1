// Verification of PDF signatures against what pdfsig says of the same
// files: our own signatures, pdfsig's (-add-signature) and scripted ones
// (openssl cms -sign embedded by the fixture) in each form, changed bytes,
// byte ranges that do not cover their revision, two signatures, the long
// form from the document's validation data and the archive form from a
// document timestamp of the PKI's authority.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/reference.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"
#include "src/pdf/tests/pdfpki_fixture.h"

using namespace pdfsigned;
using crlpeers::ContextPtr;

namespace {

// The pair a signature record ends with. Rows without a failure expect reason 0, and `only`
// returns {-1, -1} when there is not exactly one record to read.
struct Verdict {
    int status;
    int reason;
};

// What one verification leaves behind, gathered so that a test can look at it after the signer is
// gone. `result` starts at -1, so an unassigned value cannot pass for ORV_OK as long as that is a
// different code.
struct Verified {
    int result = -1;
    std::vector<std::unique_ptr<SigInfo>> records;
    std::string report;
    std::vector<std::shared_ptr<TimeStampToken>> documentTimeStamps;
};

// Runs one verification on `ctx` and collects the return code, the records, the report text and
// the document timestamps. The signer is local, so its timestamp list is copied out; the shared
// pointers keep the tokens alive after it is destroyed.
Verified verify(ORVctx &ctx, const std::string &pdf) {
    Verified verified;
    MemFile in = readOnly(pdf);
    PdfSigner signer(&ctx);
    verified.result = signer.verify(in, verified.records);
    verified.report = orvalis::test::reportText(ctx);
    verified.documentTimeStamps = signer.documentTimeStamps;
    return verified;
}

// The object number after the highest one of `pdf` (its newest /Size).
int nextObject(const std::string &pdf) {
    // The last "/Size " belongs to the newest revision, and its value is one more than the highest
    // object number, so it is itself the first free one. The document must contain the key
    // followed by a space, because the number is read right after those six characters.
    const std::size_t at = pdf.rfind("/Size ");
    return std::stoi(pdf.substr(at + 6));
}

// Adds to the PKI fixture the steps shared by the tests: a verification with an expected verdict,
// and the reading and replacing of what the newest hole holds.
class PdfVerification : public PdfPkiSuite {
protected:
    // `pdf` verified on a fresh context, expecting one record of `expected`.
    static Verified verifiedAs(const std::string &pdf, Verdict expected) {
        // The expectations here are not fatal, so the result is returned even when the verdict
        // differs, and a caller must not assume that a record exists.
        ContextPtr ctx = context();
        Verified verified = verify(*ctx, pdf);
        const Verdict verdict = only(verified);
        EXPECT_EQ(verdict.status, expected.status) << verified.report;
        EXPECT_EQ(verdict.reason, expected.reason) << verified.report;
        return verified;
    }
    // The bytes the /ByteRange of the newest hole of `pdf` covers.
    static Bytes coveredBytes(const std::string &pdf) {
        // The search for /ByteRange runs backwards from the hole, so the key has to stand before
        // /Contents in the same dictionary. The 64 characters after the bracket are enough for the
        // four numbers, and reading stops by itself at the closing bracket.
        const Hole hole = newestHole(pdf);
        const std::size_t range = pdf.find('[', pdf.rfind("/ByteRange", hole.start));
        std::istringstream numbers(pdf.substr(range + 1, 64));
        std::vector<long long> r(4);
        numbers >> r[0] >> r[1] >> r[2] >> r[3];
        return rangeBytes(pdf, r);
    }
    // `pdf` with `token` in `hole`, the rest of its digits zero.
    static std::string withToken(std::string pdf, const Hole &hole, const Bytes &token) {
        std::string digits = orvalis::test::toHex(token);
        // The hole includes its angle brackets, hence the 2. A hole from 100 to 110 has room for 8
        // digits, written at 101 to 108. The file keeps its length, so the byte ranges and the
        // cross-reference offsets stay valid.
        const std::size_t room = hole.end - hole.start - 2;
        EXPECT_LE(digits.size(), room);
        // Also cuts digits that do not fit, which is why the length is checked first: a truncated
        // token would fail for a reason the test did not intend.
        digits.resize(room, '0');
        pdf.replace(hole.start + 1, room, digits);
        return pdf;
    }
    // `openssl ts -verify` of the newest token of `pdf` over its byte ranges
    // against the PKI's root and intermediate.
    static bool opensslVerifiesNewestToken(const std::string &pdf) {
        // Expects tsa-chain.pem to have been written by the calling test. The two files written
        // below are overwritten at each call.
        const Hole hole = newestHole(pdf);
        PdfDictionary dictionary;
        // The string is built from the raw text of the hole, brackets included, and decoded by the
        // same `signatureContents` the signer offers, so openssl gets the token as bytes and not
        // as hexadecimal digits.
        dictionary.set("/Contents", std::make_shared<PdfString>(pdf.substr(hole.start, hole.end - hole.start)));
        writeFile(pki->file("doc.tst"), PdfSigner::signatureContents(dictionary));
        writeFile(pki->file("covered.bin"), coveredBytes(pdf));
        // A document timestamp stores the bare token and not a whole timestamp response, hence
        // -token_in. The data is what the byte ranges cover, so openssl computes the imprint
        // independently of the engine.
        const auto check = runCommand({"openssl", "ts", "-verify", "-data", pki->file("covered.bin"), "-in",
                                       pki->file("doc.tst"), "-token_in", "-CAfile", pki->file("tsa-chain.pem"),
                                       "-untrusted", pki->tsa.certPem.string()});
        return check.ok() && check.out.find("Verification: OK") != std::string::npos;
    }
    // The verdict of the single record a document should give. The early return keeps a wrong
    // count from becoming an access past the end of the vector.
    static Verdict only(const Verified &verified) {
        EXPECT_EQ(verified.result, ORV_OK) << verified.report;
        EXPECT_EQ(verified.records.size(), 1U) << verified.report;
        if (verified.records.size() != 1) return {-1, -1};
        return {verified.records[0]->status, verified.records[0]->reason};
    }
};

// Each row is verified by the engine and by pdfsig. Both must accept it, and both must agree that
// the signature reaches the end of the file.
TEST_F(PdfVerification, SignaturesOfEveryMakerAsPdfsigSays) {
    const std::string plain = pdftest::pagesDocument(1);
    const struct {
        const char *label;
        std::string pdf;
        int status;
    } rows[] = {
        {"ours", ours(plain), 4},
        {"ours, AES-128", ours(encrypted(plain, {"128", "--use-aes=y"})), 4},
        {"ours, AES-256 R5", ours(encrypted(plain, {"256", "--force-R5"})), 4},
        {"pdfsig -add-signature", pdfsig->sign(plain), 4},
        {"openssl ETSI.CAdES.detached", scriptedSignature(*pki, pki->rsa, "/ETSI.CAdES.detached"), 4},
        {"openssl adbe.pkcs7.detached", scriptedSignature(*pki, pki->ec, "/adbe.pkcs7.detached"), 4},
        // SHA-1 alone binds the document: partially verified at best.
        {"openssl adbe.pkcs7.sha1", scriptedSignature(*pki, pki->rsa, "/adbe.pkcs7.sha1"), 3},
    };
    // The rows are signed while the table is built, so the CRLs issued here are later than all the
    // signatures. Keep this order when adding rows.
    issueFreshCrls();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const Verified verified = verifiedAs(row.pdf, {row.status, 0});
        const std::string report = pdfsig->report(row.pdf);
        EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
        EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
        // This is the warning about bytes appended after a signature. Every row is signed last, so
        // nothing follows its covered revision.
        EXPECT_EQ(verified.report.find("bajtów dokumentu dopisanych"), std::string::npos) << verified.report;
    }
    // The SHA-1 row is verified again on a context that outlives the call, because the pointers
    // checked below can only be read while it exists. The index 6 follows the order of the table.
    ContextPtr ctx = context();
    verify(*ctx, rows[6].pdf);
    EXPECT_NE(orvalis::test::reportText(*ctx).find("adbe.pkcs7.sha1 wiąże dokument jedynie skrótem SHA-1"),
              std::string::npos);
    // The context keeps no reference to the verification's lists.
    EXPECT_EQ(ctx->docCertificateValues, nullptr);
    EXPECT_EQ(ctx->docRevocationValues, nullptr);
    EXPECT_EQ(ctx->docValidationData, nullptr);
}

TEST_F(PdfVerification, ChangedBytesAndRangesThatMissTheirRevision) {
    const std::string subFilter = "/ETSI.CAdES.detached";
    const std::string base = documentWithHole(subFilter);
    const Hole hole = newestHole(base);
    // The sound range is {0, a, b, c}: everything before the hole, then everything after it. For a
    // file of 1000 bytes with the hole from 400 to 600 that is {0, 400, 600, 400}, and the rows
    // below spoil one property of it at a time.
    const long long a = static_cast<long long>(hole.start), b = static_cast<long long>(hole.end);
    const long long c = static_cast<long long>(base.size()) - b;
    const std::string signedPdf = signNewestHole(*pki, pki->rsa, subFilter, base);

    std::string inRange = signedPdf;
    // Both texts have 7 characters, so no offset moves and the changed page width is the only
    // difference. It lies in a covered range, so the digest no longer matches.
    inRange.replace(inRange.find("612 792"), 7, "613 792");
    std::string inHole = signedPdf;
    // The last but one digit of the hole, just before the final digit and the closing bracket. No
    // range covers it and it falls in the padding after the signature, so the verdict stays valid.
    inHole[hole.end - 3] = '7';
    // A copy of the /Contents string at the end of a second revision.
    const std::string appended = appendUpdate(base, {{9, "<</Note(x)>>"}}, 10);

    // `pdfsigSays` is null where pdfsig is not asked. The verdict {2, 21} stands for a range that
    // does not fit its revision, as opposed to {2, 5} for a digest that differs.
    const struct {
        const char *label;
        std::string pdf;
        Verdict verdict;
        const char *pdfsigSays;
    } rows[] = {
        {"a byte in a range", inRange, {2, 5}, "Digest Mismatch."},
        {"a byte in the hole", inHole, {4, 0}, "Signature is Valid."},
        {"a gap beside the hole", signNewestHole(*pki, pki->rsa, subFilter, base, {0, a, b + 10, c - 10}), {2, 21},
         nullptr},
        {"past the end", signNewestHole(*pki, pki->rsa, subFilter, base, {0, a, b, c + 100}), {2, 21}, nullptr},
        {"not from 0", signNewestHole(*pki, pki->rsa, subFilter, base, {1, a - 1, b, c}), {2, 21}, nullptr},
        {"ending inside a revision", signNewestHole(*pki, pki->rsa, subFilter, base, {0, a, b, c - 20}), {2, 21},
         nullptr},
        {"the hole moved", signNewestHole(*pki, pki->rsa, subFilter, base, {0, a - 1, b - 1, c + 1}), {2, 21},
         nullptr},
        {"ending at an earlier %%EOF",
         signNewestHole(*pki, pki->rsa, subFilter, appended, {0, a, b, c}), {4, 0}, nullptr},
    };
    issueFreshCrls();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const Verified verified = verifiedAs(row.pdf, row.verdict);
        // The warning has to appear in exactly the rows with reason 21, so the comparison below
        // also fails if a sound range or a mere digest mismatch brings it up.
        const bool unsound = row.verdict.reason == 21;
        EXPECT_EQ(verified.report.find("Zakres /ByteRange podpisu w polu Podpis1 nie obejmuje") != std::string::npos,
                  unsound)
            << verified.report;
        if (row.pdfsigSays) {
            const std::string report = pdfsig->report(row.pdf);
            EXPECT_NE(report.find(row.pdfsigSays), std::string::npos) << report;
        }
    }
}

// The second signature is an incremental update over the first, so the earlier one covers only
// part of the file and the later one all of it.
TEST_F(PdfVerification, TwoSignaturesTheLaterFirstAndTheBytesAfterTheEarlier) {
    const std::string first = scriptedSignature(*pki, pki->ec, "/adbe.pkcs7.detached");
    const std::string twice = ours(first);
    issueFreshCrls();
    ContextPtr ctx = context();
    const Verified verified = verify(*ctx, twice);
    ASSERT_EQ(verified.result, ORV_OK) << verified.report;
    ASSERT_EQ(verified.records.size(), 2U);
    for (const auto &record : verified.records) EXPECT_EQ(record->status, 4) << verified.report;
    // The records come with the later signature first, so index 1 must be the scripted one,
    // recognised by the EC certificate it was made with.
    SignedCertificate *signer = nullptr;
    ASSERT_EQ(verified.records[1]->getSignerCertificate(signer), 0);
    EXPECT_EQ(*signer, *verifypki::decoded(pki->ec));
    // The bytes the second signing added. If `first` has 20000 bytes and `twice` 52000, the report
    // must name 32000 for the field Podpis1.
    const std::string after = std::to_string(twice.size() - first.size());
    EXPECT_NE(verified.report.find("Podpis w polu Podpis1 nie obejmuje " + after + " bajtów"), std::string::npos)
        << verified.report;
    // The later signature reaches the end of the file, so its field must not be named in such a
    // warning.
    EXPECT_EQ(verified.report.find("Podpis w polu Signature_"), std::string::npos) << verified.report;

    const std::string report = pdfsig->report(twice);
    EXPECT_EQ(report.find("Signature #2"), report.rfind("Signature #2"));
    EXPECT_NE(report.find("Not total document signed"), std::string::npos) << report;

    // In an encrypted document the warning names the field by its deciphered /T.
    const std::string encryptedOnce = ours(encrypted(pdftest::pagesDocument(1), {"128", "--use-aes=y"}));
    const std::string encryptedTwice = ours(encryptedOnce);
    // Issued again because two more signatures were made since the previous CRLs.
    issueFreshCrls();
    const Verified both = verify(*context(), encryptedTwice);
    EXPECT_EQ(both.records.size(), 2U) << both.report;
    EXPECT_NE(both.report.find("Podpis w polu Signature_1_"), std::string::npos) << both.report;

    // Both through the unprotect core: a PDF list of the two verdicts.
    MemFile in = readOnly(twice);
    MemFile out;
    MsgInfo *info = nullptr;
    // The core hands the list over through a raw pointer, which the next line takes into
    // ownership. The list status is 4 because both signatures have it.
    ASSERT_EQ(orvUnprotectMessageGF(ctx.get(), in, out, &info, 0), ORV_OK);
    std::unique_ptr<MsgInfo> list(info);
    EXPECT_EQ(list->format, SIG_PDF);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->status, 4);
}

// The validation data of a later revision: the CRLs of both CAs in /DSS
// /CRLs (the context has none), under the signature's VRI key or not.
TEST_F(PdfVerification, LongFormFromTheDocumentsValidationData) {
    const std::string signedPdf = scriptedSignature(*pki, pki->rsa, "/ETSI.CAdES.detached");
    issueFreshCrls();
    ContextPtr keyer = context();
    PdfSigner signer(keyer.get());
    const Hole hole = newestHole(signedPdf);
    PdfDictionary dictionary;
    // The key is computed from the decoded /Contents of the signature, so the hole is read back
    // the way the verification would read it.
    dictionary.set("/Contents", std::make_shared<PdfString>(signedPdf.substr(hole.start, hole.end - hole.start)));
    const std::string contents = PdfSigner::signatureContents(dictionary);
    const std::string key = signer.vriKey(contents);
    std::string sha1 = orvalis::test::toHex(orvalis::test::digest("SHA1", bytesOf(contents)));
    // The VRI key is the SHA-1 digest of the contents in upper-case hexadecimal. The cast to
    // unsigned char is needed because `toupper` is undefined for negative values.
    for (char &ch : sha1) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(key, sha1);

    const int next = nextObject(signedPdf);
    // Appends a revision with the two CRLs as stream objects and a new catalog whose /DSS holds
    // `vri`. If /Size was 9, the CRLs become objects 9 and 10 and the new size is 11. The signed
    // bytes are left as they were.
    auto store = [&](const std::string &vri) {
        const std::string root = textOf(fresh[0]), ca = textOf(fresh[1]);
        std::map<int, std::string> objects = {
            {next, "<</Length " + std::to_string(root.size()) + ">>\nstream\n" + root + "\nendstream"},
            {next + 1, "<</Length " + std::to_string(ca.size()) + ">>\nstream\n" + ca + "\nendstream"},
        };
        // The new object 1 replaces the whole catalog, so /AcroForm has to be repeated; without it
        // the signature field could no longer be reached. Only the body is wanted, so the text
        // around it is cut off: the 8 characters of the object header and everything from endobj.
        std::string catalog = pdftest::pagesDocument(1, "/AcroForm<</Fields[5 0 R]/SigFlags 3>>/DSS<<" + vri + ">>");
        catalog = catalog.substr(catalog.find("1 0 obj\n") + 8);
        objects[1] = catalog.substr(0, catalog.find("\nendobj"));
        return appendUpdate(signedPdf, objects, next + 2);
    };
    const std::string crls = std::to_string(next) + " 0 R " + std::to_string(next + 1) + " 0 R";
    // A `form` of -1 means the form found in the row without a store. CRLs kept for the whole
    // document are enough for status 4, but the long form also needs them under the key of this
    // signature, so an empty VRI entry does not give it.
    const struct {
        const char *label;
        std::string pdf;
        int status;
        int form;
    } rows[] = {
        {"no store", signedPdf, 3, -1},
        {"document-wide CRLs", store("/CRLs[" + crls + "]"), 4, -1},
        {"CRLs under the VRI key", store("/VRI<</" + key + "<</CRL[" + crls + "]>>>>"), 4, SIGF_X_LONG},
        {"an empty VRI entry", store("/CRLs[" + crls + "]/VRI<</" + key + "<</Cert[]>>>>"), 4, -1},
    };
    // Taken from the first record verified, so the row without a store must stay first in the
    // table.
    int plainForm = -1;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        ContextPtr ctx = context(false);
        const Verified verified = verify(*ctx, row.pdf);
        const Verdict verdict = only(verified);
        EXPECT_EQ(verdict.status, row.status) << verified.report;
        if (verified.records.empty()) continue;
        if (plainForm < 0) plainForm = verified.records[0]->form;
        EXPECT_EQ(verified.records[0]->form, row.form < 0 ? plainForm : row.form);
    }
    // Without this the rows expecting the plain form would prove nothing, since both forms could
    // be the same.
    EXPECT_NE(plainForm, SIGF_X_LONG);
}

// A later document timestamp is verified as an archive timestamp over the
// signature: the engine's own gives the archive form and the signature's
// time; one of an authority without the time-stamping purpose, one over
// other bytes and one whose signature fails leave the signature
// unverifiable (reason 20) and not of the archive form, as `openssl ts
// -verify` refuses each of them. Signatures detached and in the
// adbe.pkcs7.sha1 form.
TEST_F(PdfVerification, ArchiveFormFromALaterDocumentTimeStamp) {
    // The chain `opensslVerifiesNewestToken` checks against, so it has to exist before the rows
    // are run.
    writeFile(pki->file("tsa-chain.pem"), textOf(orvalis::test::readFileBytes(pki->root.certPem)) +
                                              textOf(orvalis::test::readFileBytes(pki->ca.certPem)));
    // An authority issued with an empty purpose; its tokens are otherwise made over the right
    // bytes, which isolates the check of the certificate.
    const verifypki::Issued &unfit = pki->authority("tsa-nopurpose", "");
    const struct {
        const char *label;
        std::string pdf;
        int status;
    } bases[] = {
        {"ours", withDocTimeStamp(ours(pdftest::pagesDocument(1))), 4},
        {"openssl adbe.pkcs7.sha1", withDocTimeStamp(scriptedSignature(*pki, pki->rsa, "/adbe.pkcs7.sha1")), 3},
    };
    // One document with the timestamp it carries. `status` applies only when `tokenReason` is 0;
    // in the other rows the signature is expected with status 1 and reason 20 whatever its own
    // value would be.
    struct Row {
        std::string label;
        std::string pdf;
        int status;       // of the signature when the token verifies
        int tokenReason;  // 0: the token verifies
    };
    std::vector<Row> rows;
    for (const auto &base : bases) {
        // The timestamp was added last, so the newest hole is its own and not that of the
        // signature. Tokens are swapped inside it without touching the covered bytes, so `covered`
        // is right for every row of this base.
        const Hole hole = newestHole(base.pdf);
        const Bytes covered = coveredBytes(base.pdf);
        Bytes broken = pki->timeStampToken(covered);
        // The signature value stands at the end of the token, so flipping one bit of the last byte
        // breaks it while the structure can still be decoded.
        broken.back() ^= 0x01;
        const std::string label = std::string(base.label) + ", ";
        rows.push_back({label + "the engine's token", base.pdf, base.status, 0});
        rows.push_back({label + "no time-stamping purpose",
                        withToken(base.pdf, hole, pki->timeStampToken(covered, "sha256", &unfit)), base.status, 2});
        rows.push_back({label + "over other bytes",
                        withToken(base.pdf, hole, pki->timeStampToken(bytesOf("inny dokument"))), base.status, 5});
        rows.push_back({label + "a broken signature", withToken(base.pdf, hole, broken), base.status, 3});
    }
    issueFreshCrls();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const bool valid = row.tokenReason == 0;
        // Checks the row itself first: openssl must accept or refuse the token just as the engine
        // is expected to.
        EXPECT_EQ(opensslVerifiesNewestToken(row.pdf), valid);
        ContextPtr ctx = context();
        const Verified verified = verify(*ctx, row.pdf);
        ASSERT_EQ(verified.result, ORV_OK) << verified.report;
        ASSERT_EQ(verified.records.size(), 1U) << verified.report;
        ASSERT_EQ(verified.documentTimeStamps.size(), 1U);
        const SigInfo &record = *verified.records[0];
        const TimeStampToken &token = *verified.documentTimeStamps[0];
        EXPECT_EQ(token.imprintCandidates.size(), 1U);
        EXPECT_EQ(record.getArchiveTimeStampCount(), 1);
        // True for the refused tokens too: the flag tells that the token was examined, while its
        // status and reason tell the outcome.
        EXPECT_TRUE(token.verified);
        const ASNgenTime &made = token.info.genTime;
        const ASNgenTime &at = record.verificationTime;
        // Compared down to whole seconds. The signature takes the time of the token as its
        // verification time only if the token holds.
        const bool madeAt = at.year == made.year && at.month == made.month && at.day == made.day &&
                            at.hour == made.hour && at.minute == made.minute && at.second == made.second;
        if (valid) {
            EXPECT_EQ(record.status, row.status) << verified.report;
            EXPECT_EQ(record.form, SIGF_A);
            EXPECT_EQ(token.status, 4) << verified.report;
            EXPECT_TRUE(madeAt);
        } else {
            EXPECT_EQ(record.status, 1) << verified.report;
            EXPECT_EQ(record.reason, 20) << verified.report;
            EXPECT_NE(record.form, SIGF_A);
            EXPECT_EQ(token.status, 2) << verified.report;
            EXPECT_EQ(token.reason, row.tokenReason) << verified.report;
            EXPECT_FALSE(madeAt);
            EXPECT_NE(verified.report.find("Błąd weryfikacji archiwalnego znacznika czasu: "), std::string::npos)
                << verified.report;
            EXPECT_NE(verified.report.find("Znacznik czasu negatywnie zweryfikowany"), std::string::npos)
                << verified.report;
        }
        // The message about the purpose must appear for the unfit authority and stay away in the
        // other rows, so a token refused for another reason is not blamed on its certificate.
        EXPECT_EQ(verified.report.find("nie posiada jedynego, krytycznego zastosowania do znakowania czasem") !=
                      std::string::npos,
                  row.tokenReason == 2)
            << verified.report;
    }
    // The timestamp is a later revision, so pdfsig must still accept the signature before it.
    const std::string report = pdfsig->report(bases[0].pdf);
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;

    // A document holding only a document timestamp: no records, the token kept.
    ContextPtr ctx = context();
    const Verified alone = verify(*ctx, withDocTimeStamp(pdftest::pagesDocument(1)));
    EXPECT_EQ(alone.result, ORV_OK);
    EXPECT_TRUE(alone.records.empty());
    EXPECT_EQ(alone.documentTimeStamps.size(), 1U);
}

// Each row damages one thing in a sound document. Unlike a signature whose range misses its
// revision, which still gets a record with a verdict, these make `verify` itself return an error.
TEST_F(PdfVerification, MalformedDictionariesEndTheVerification) {
    const std::string good = scriptedSignature(*pki, pki->rsa, "/ETSI.CAdES.detached");
    auto edited = [&](const std::string &from, const std::string &to) {
        std::string pdf = good;
        // If `from` is not found, `replace` throws, so a row cannot quietly test the unchanged
        // file. The replacements used below have the length of the original, which keeps the
        // offsets valid.
        pdf.replace(pdf.find(from), from.size(), to);
        return pdf;
    };
    const std::size_t range = good.find("/ByteRange[");
    const std::string rangeText = good.substr(range, good.find(']', range) + 1 - range);
    long long r[4];
    std::sscanf(rangeText.c_str(), "/ByteRange[%lld %lld %lld %lld]", &r[0], &r[1], &r[2], &r[3]);
    // Fills the text with spaces, which are allowed between PDF tokens, so the objects behind it
    // do not move. The text must not be longer than the original, as the rest would be cut off.
    auto sameWidth = [&](std::string text) {
        text.resize(rangeText.size(), ' ');
        return text;
    };
    const std::string three =
        sameWidth("/ByteRange[0 " + std::to_string(r[1]) + " " + std::to_string(r[2]) + "]");
    const std::string real = sameWidth("/ByteRange[0 " + std::to_string(r[1]) + ".0 " + std::to_string(r[2]) + " " +
                                       std::to_string(r[3]) + "]");
    const std::string stamp = withDocTimeStamp(pdftest::pagesDocument(1));
    std::string stampNoToken = stamp;
    const Hole stampHole = newestHole(stamp);
    // Eight digits are the first four bytes of the token. The string stays valid hexadecimal, so
    // the failure comes from decoding the token and not from reading the PDF.
    stampNoToken.replace(stampHole.start + 1, 8, "30030201");
    std::string stampGap = stamp;
    {
        // The engine writes a space before the bracket, unlike the scripted signature above, so
        // the search text differs.
        const std::size_t at = stampGap.rfind("/ByteRange [");
        const std::size_t close = stampGap.find(']', at);
        const std::string original = stampGap.substr(at, close + 1 - at);
        long long r[4];
        std::sscanf(original.c_str(), "/ByteRange [%lld %lld %lld %lld]", &r[0], &r[1], &r[2], &r[3]);
        // Moves the start of the second range by 2 and shortens it by 2: {0, 400, 600, 400}
        // becomes {0, 400, 602, 398}. The end is unchanged, but two bytes beside the hole are no
        // longer covered.
        std::string moved = "/ByteRange [0 " + std::to_string(r[1]) + " " + std::to_string(r[2] + 2) + " " +
                            std::to_string(r[3] - 2) + "]";
        // Adding 2 can make a number one digit longer, as 998 becomes 1000, and a longer text
        // would overwrite the bytes after the array.
        ASSERT_LE(moved.size(), original.size());
        moved.resize(original.size(), ' ');
        stampGap.replace(at, original.size(), moved);
    }
    std::string noStartxref = good;
    // Same length again. It is the last startxref that leads to the newest cross-reference data,
    // so that one is spoiled.
    noStartxref.replace(noStartxref.rfind("startxref"), 9, "startxreg");

    const struct {
        const char *label;
        std::string pdf;
        int result;
        // The report text to look for, or null where only the return code is checked.
        const char *entry;
    } rows[] = {
        {"three range items", edited(rangeText, three), EORV_INV_FMT_PDF_FILE, nullptr},
        {"a real in the range", edited(rangeText, real), EORV_INV_FMT_PDF_FILE, nullptr},
        {"/Contents not hexadecimal", edited("/Contents<30", "/Contents<x0"), EORV_INV_FMT_PDF_FILE, nullptr},
        {"no startxref", noStartxref, EORV_INV_FMT_PDF_FILE, nullptr},
        {"a document timestamp without a token", stampNoToken, EORV_INV_FMT_PDF_FILE,
         "Błędny format archiwalnego znacznika czasu DocTimeStamp"},
        {"a document timestamp beside its hole", stampGap, EORV_INV_FMT_PDF_FILE,
         "Zakres /ByteRange znacznika czasu DocTimeStamp w polu DocTimestamp_1_"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        ContextPtr ctx = context();
        const Verified verified = verify(*ctx, row.pdf);
        EXPECT_EQ(verified.result, row.result) << verified.report;
        if (row.entry) {
            EXPECT_NE(verified.report.find(row.entry), std::string::npos) << verified.report;
        }
    }
}

TEST_F(PdfVerification, UnsignedDocumentsAndTheProtectionType) {
    ContextPtr ctx = context();
    // One document has no form at all and one has a form without fields. Neither is an error: the
    // verification succeeds with no records.
    for (const std::string &pdf : {pdftest::pagesDocument(1), pdftest::pagesDocument(1, "/AcroForm<</Fields[]>>")}) {
        const Verified verified = verify(*ctx, pdf);
        EXPECT_EQ(verified.result, ORV_OK);
        EXPECT_TRUE(verified.records.empty());
    }
    const struct {
        const char *label;
        std::string pdf;
        bool isSigned;
        int protectionResult;
    } rows[] = {
        {"signed", scriptedSignature(*pki, pki->rsa, "/ETSI.CAdES.detached"), true, ORV_OK},
        {"unsigned", pdftest::pagesDocument(1), false, EORV_INV_ORV_MSG},
        {"a document timestamp only", withDocTimeStamp(pdftest::pagesDocument(1)), false, EORV_INV_ORV_MSG},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        MemFile in = readOnly(row.pdf);
        PdfSigner signer(ctx.get());
        // Starts as the opposite of the expected answer, so the check fails if the method leaves
        // it unwritten.
        bool isSigned = !row.isSigned;
        EXPECT_EQ(signer.isSignedPdf(in, isSigned), ORV_OK);
        EXPECT_EQ(isSigned, row.isSigned);
        // The API call takes a path and not a MemFile, so each row is written to the same probe
        // file first.
        writeFile(pki->file("probe.pdf"), row.pdf);
        int type = 0;
        ReferenceList *refs = nullptr;
        EXPECT_EQ(orvGetMessageProtType(ctx.get(), pki->file("probe.pdf").c_str(), &type, &refs),
                  row.protectionResult);
        // The type starts at 0, so the -1 for the refused documents must have been set by the
        // call, even though it returned an error.
        EXPECT_EQ(type, row.isSigned ? SIG_PDF : -1);
        // The list belongs to the caller when one was returned, and the pointer may still be null
        // after a refusal.
        if (refs) orvDeleteObject(refs);
    }
}

}  // namespace
