// Signing runs against the PDF readers that verify them: pdfsig (with the
// test CA in an NSS database) and `mutool sign -v` on B-B and B-T
// signatures, a second signature, document timestamps checked by `openssl ts
// -verify -data`, the CMS by `openssl cms -verify` over the signed ranges,
// and signed encrypted documents read back by `qpdf --decrypt`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffields.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/pdf/tests/pdfupdate_fixture.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using namespace pdftest;

namespace {

// Both the PKCS#12 export in the suite's set-up and the key loading in Context use this constant,
// so the two cannot drift apart.
constexpr const char *kPin = "Hasło-1234";

// Day, hour, minute and second all have one significant digit, so the expected texts also check
// the padding: a blank before the 7 in field names and zeros in the /M date.
std::int64_t fixedClock() { return 1796634303; }  // Mon Dec  7 09:05:03 2026 UTC

std::string textOf(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string memText(MemFile &file) {
    return file.GetSize() > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), file.GetSize())
                              : std::string();
}

// The length of the BER element at `at` (definite or indefinite lengths).
std::size_t berLength(const Bytes &b, std::size_t at) {
    // The result covers the tag and length bytes as well as the contents. 30 03 02 01 05 gives 2 +
    // 3 = 5; 30 82 01 00 has two length bytes that make 256, so the element is 4 + 256 = 260 bytes
    // long.
    const std::size_t start = at;
    // With fewer than two bytes left there is no header to read, so the remainder counts as the
    // element and the caller's index does not pass the end.
    if (at + 2 > b.size()) return b.size() - start;
    const bool constructed = (b[at] & 0x20) != 0;
    ++at;
    const std::uint8_t first = b[at++];
    // An indefinite length runs to two zero bytes, found by stepping over whole child elements,
    // since zeros inside a child do not end the parent. In 30 80 02 01 05 00 00 the child takes 3
    // bytes, so `at` goes from 2 to 5 and the result is 7.
    if (first == 0x80 && constructed) {
        while (at + 2 <= b.size() && !(b[at] == 0 && b[at + 1] == 0)) at += berLength(b, at);
        return at + 2 - start;
    }
    std::size_t length = first;
    if (first & 0x80) {
        length = 0;
        // The low seven bits count the length bytes, most significant first; the bound on `at`
        // ends the loop when the data is cut short.
        for (int i = 0; i < (first & 0x7F) && at < b.size(); ++i) length = length << 8 | b[at++];
    }
    return at + length - start;
}

// The newest signature dictionary's /ByteRange and the DER in its hole.
struct SignedRevision {
    explicit SignedRevision(const std::string &pdf) {
        // Updates are appended, so the last /ByteRange in the file belongs to the newest signature
        // or document timestamp.
        const std::size_t at = pdf.rfind("/ByteRange [");
        EXPECT_NE(at, std::string::npos);
        std::sscanf(pdf.c_str() + at, "/ByteRange [%d %d %d %d]", &range[0], &range[1], &range[2], &range[3]);
        // The four numbers are two pairs of offset and length. The first pair is taken to start at
        // 0, so its length is also the offset of the hole.
        signedBytes = pdf.substr(0, range[1]) + pdf.substr(range[2], range[3]);
        // The hole between the ranges includes the angle brackets: "<" stands at range[1] and ">"
        // at range[2] - 1. Hence the + 1 and - 2, which leave the hexadecimal digits.
        const std::string hole = pdf.substr(range[1] + 1, range[2] - range[1] - 2);
        const Bytes all = fromHex(hole);
        // The encoding's own length ends it; zeros of the hole follow.
        const std::size_t length = berLength(all, 0);
        // The length found is capped at the bytes there are, so a damaged encoding gives a short
        // `der` and no read past the end.
        der.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(length, all.size())));
    }
    int range[4] = {};
    std::string signedBytes;
    Bytes der;
};

// `encrypted` (qpdf's, with object streams) with its catalog and its
// referenced /AcroForm moved by an update into new enciphered object
// streams: qpdf itself never packs the catalog of an encrypted file.
std::string catalogInObjectStream(const std::string &encrypted) {
    MemFile in(const_cast<char *>(encrypted.data()), static_cast<std::int32_t>(encrypted.size()), false);
    MemFile out;
    // An incremental update follows the untouched original, so the original's bytes go into the
    // output first.
    out.Write(static_cast<std::int32_t>(encrypted.size()), encrypted.data());
    PdfDocument document;
    // A fixed pattern of 11, 48, 85 and so on takes the place of random bytes, so the helper needs
    // no entropy source. It serves test data and nothing else.
    document.randomSource = [](std::uint8_t *bytes, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        return true;
    };
    document.load(in);
    const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
    // The encryption is loaded before the update begins, as the new object streams are to be
    // enciphered with the document's key.
    document.loadEncryption(trailer);
    const auto root = pdfCast<PdfIndirectReference>(trailer.get("/Root"));
    // Becomes the number of an object stream already in the file; if there are several, the last
    // compressed entry decides. It stays 0 when nothing is compressed, which cannot be a stream's
    // number because object 0 heads the free list.
    std::int32_t template_ = 0;
    for (const auto &[number, entry] : document.crossRefSectionAt(0).entries)
        if (entry->compressed) template_ = entry->objectStreamNumber;
    EXPECT_NE(template_, 0);
    document.beginUpdate();
    // The catalog keeps its number, so the trailer's /Root stays right and the newer entry simply
    // hides the older one. The form below is replaced in the same way.
    auto catalog = std::make_shared<PdfIndirectObject>(std::make_shared<PdfIndirectReference>(root->objectNumber(), 0));
    const auto dictionary = pdfCast<PdfDictionary>(document.getDictionary(root->objectNumber())->clone());
    // A member's strings are plain.
    dictionary->set("/Lang", std::make_shared<PdfString>("(pl)"));
    catalog->setValue(dictionary);
    document.addObject(catalog, true, template_);
    // This needs /AcroForm to be a reference, which is why the packed row of the encryption test
    // puts the form in object 10.
    const auto formRef = pdfCast<PdfIndirectReference>(dictionary->get("/AcroForm"));
    auto form = std::make_shared<PdfIndirectObject>(std::make_shared<PdfIndirectReference>(formRef->objectNumber(), 0));
    const auto formDictionary = pdfCast<PdfDictionary>(document.getDictionary(formRef->objectNumber())->clone());
    formDictionary->set("/DA", std::make_shared<PdfString>("(/Helv 0 Tf 0 g )"));
    form->setValue(formDictionary);
    document.addObject(form, true, template_);
    document.writeIncrementalUpdate(out);
    return memText(out);
}

class PdfSigning : public TsaSuite {
protected:
    static void SetUpTestSuite() {
        // The base suite goes first: the certificates and keys used below are files of its `tsa`.
        TsaSuite::SetUpTestSuite();
        // Field names carry local time, so the expected names hold only in a fixed zone.
        setenv("TZ", "UTC", 1);
        tzset();
        runChecked({"openssl", "pkcs12", "-export", "-inkey", tsa->file("user.key"), "-in", tsa->file("user.pem"),
                    "-certfile", tsa->file("ca.pem"), "-passout", std::string("pass:") + kPin, "-out",
                    tsa->file("user.p12")});
        std::filesystem::create_directories(tsa->file("nss"));
        // pdfsig looks for trusted roots in an NSS database. The test CA is added as a trusted
        // issuer, without which the reports could not say "Certificate is Trusted."; the empty
        // password keeps certutil and pdfsig from prompting.
        runChecked({"certutil", "-N", "-d", "sql:" + tsa->file("nss"), "--empty-password"});
        runChecked({"certutil", "-A", "-d", "sql:" + tsa->file("nss"), "-n", "ca", "-t", "CT,C,C", "-i",
                    tsa->file("ca.pem")});
    }
    void SetUp() override {
        orvSetClock(nullptr);
        setTimeStampSignatureCheck(&tokenCheck);
    }
    void TearDown() override {
        // The registered check is a member of this fixture, so its pointer is withdrawn before the
        // fixture is destroyed. The clock is reset here as well, because a failed ASSERT can leave
        // a test while the fixed clock is still set.
        setTimeStampSignatureCheck(nullptr);
        orvSetClock(nullptr);
    }
    OpensslTokenCheck tokenCheck{tsa->file("ca.pem")};

    struct Context {
        Context() {
            // The PKCS#12 path is set while the profile is still held here; the next step moves
            // the profile into the context. The PIN and the key come after that, as loadKey reads
            // the file the profile names.
            std::unique_ptr<OrvProfile> profile = keyFileProfile(tsaServers());
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, tsa->file("user.p12")), 0);
            bindKeyFileContext(ctx, std::move(profile));
            ctx.netManager.init(&ctx);
            ctx.storePin(ORV_PIN_SIGN, kPin, std::strlen(kPin));
            EXPECT_EQ(ctx.keyManager.loadKey(kPin), EKM_OK);
            // Timestamp requests are sent without a signature of their own.
            ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
            EXPECT_EQ(ctx.copyUserCertificate(), 0);
            // Set by hand because the context is put together piece by piece. With usage 0x1
            // signing ends in EORV_KEYS_NOT_PRES, as the failure test shows.
            ctx.keyUsage = 0xF;
            ctx.initialised = 1;
        }
        ORVctx ctx;
    };

    // The signed document, or "" with the result code in `code`.
    static std::string sign(Context &context, const std::string &pdf, bool timeStamp, int &code,
                            PdfSigAppCtx *appearance = nullptr) {
        // MemFile takes a non-const pointer, hence the cast; `pdf` must outlive the call.
        MemFile in(const_cast<char *>(pdf.data()), static_cast<std::int32_t>(pdf.size()), false);
        MemFile out;
        PdfSigner signer(&context.ctx);
        // A null appearance gives an invisible signature. Otherwise the signer also writes results
        // into it, such as the digest and the form's reference, so the caller's object must live
        // until signing ends.
        signer.appCtx = appearance;
        code = signer.signFile(in, out, timeStamp);
        // On failure whatever already reached `out` is dropped, so callers never mistake a partial
        // file for a signed one.
        return code == ORV_OK ? memText(out) : std::string();
    }
    static std::string signOk(Context &context, const std::string &pdf, bool timeStamp = false,
                              PdfSigAppCtx *appearance = nullptr) {
        // The check here does not stop the test, so callers assert that the result is not empty
        // before they take it apart.
        int code = -1;
        std::string signedPdf = sign(context, pdf, timeStamp, code, appearance);
        EXPECT_EQ(code, ORV_OK) << reportText(context.ctx);
        return signedPdf;
    }

    // The document stays in the directory as pdfsig.pdf, and several tests run qpdfCheck on that
    // file afterwards, so they have to call this first. The exit status is not looked at; tests
    // judge the text.
    static std::string pdfsig(const TempDir &dir, const std::string &pdf) {
        writeFile(dir.file("pdfsig.pdf"), pdf);
        const CommandResult r = runCommand({"pdfsig", "-nssdir", "sql:" + tsa->file("nss"), dir.file("pdfsig.pdf").string()});
        return r.out + r.err;
    }
    static CommandResult mutoolVerify(const TempDir &dir, const std::string &pdf) {
        writeFile(dir.file("mutool.pdf"), pdf);
        return runCommand({"mutool", "sign", "-v", dir.file("mutool.pdf").string()});
    }
    // `openssl cms -verify` of the detached CMS over the signed ranges.
    static CommandResult cmsVerify(const TempDir &dir, const SignedRevision &revision) {
        writeFile(dir.file("cms.der"), revision.der);
        writeFile(dir.file("ranges.bin"), revision.signedBytes);
        // -binary keeps openssl from turning line ends into CRLF, which would change the digest of
        // the ranges. -content supplies the data the detached CMS leaves out, and -purpose any
        // accepts a signer certificate that is not meant for S/MIME.
        return runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", dir.file("cms.der").string(),
                           "-content", dir.file("ranges.bin").string(), "-CAfile", tsa->file("ca.pem"), "-purpose",
                           "any", "-out", dir.file("cms.out").string()});
    }
    static std::string asn1(const TempDir &dir, const Bytes &der) {
        writeFile(dir.file("asn1.der"), der);
        return runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", dir.file("asn1.der").string()});
    }
    static std::size_t count(const std::string &text, const std::string &what) {
        std::size_t n = 0;
        // The search resumes one character after a hit, so overlapping occurrences would count
        // too.
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST(PdfFieldTexts, NamesAndSigningTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(pdfFieldName("Signature_", 2, fixedClock()), "Signature_2_Mon Dec  7 09:05:03 2026");
    EXPECT_EQ(pdfFieldName("DocTimestamp_", -1, fixedClock()), "DocTimestamp_-1_Mon Dec  7 09:05:03 2026");
    EXPECT_EQ(pdfSigningTime(fixedClock()), "D:20261207090503Z");
    // The field name follows the local zone and the /M date does not: Warsaw is one hour ahead in
    // December, so the name shows 10:05:03 while the date stays at 090503Z.
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    EXPECT_EQ(pdfFieldName("Signature_", 1, fixedClock()), "Signature_1_Mon Dec  7 10:05:03 2026");
    EXPECT_EQ(pdfSigningTime(fixedClock()), "D:20261207090503Z");
    // The zone is process-wide, so it goes back to UTC for the tests that expect UTC names.
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST_F(PdfSigning, BaselineSignatureVerifiedByPdfsigMutoolAndOpenssl) {
    TempDir dir;
    Context context;
    const std::string original = smallDocument(XrefForm::Table);
    const std::string signedPdf = signOk(context, original);
    ASSERT_FALSE(signedPdf.empty());
    // The original must be an unchanged prefix, or earlier signatures in a document would break.
    EXPECT_EQ(signedPdf.compare(0, original.size(), original), 0);

    const SignedRevision revision(signedPdf);
    EXPECT_EQ(revision.range[0], 0);
    // 16384 counts both angle brackets, which leaves 16382 digits or 8191 bytes for the CMS.
    EXPECT_EQ(revision.range[2] - revision.range[1], 16384);
    // The second range must reach the last byte of the file; bytes left after it would not be
    // covered by the signature.
    EXPECT_EQ(revision.range[2] + revision.range[3], static_cast<int>(signedPdf.size()));
    EXPECT_EQ(signedPdf[revision.range[1]], '<');
    EXPECT_EQ(signedPdf[revision.range[2] - 1], '>');

    const std::string report = pdfsig(dir, signedPdf);
    EXPECT_NE(report.find("Signature Field Name: Signature_1_"), std::string::npos) << report;
    EXPECT_NE(report.find("Signature Type: ETSI.CAdES.detached"), std::string::npos) << report;
    EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
    // The two reports differ in the case of one letter: "Not total document signed" does not
    // contain "Total document signed" with a capital T, so both searches are meaningful.
    EXPECT_EQ(report.find("Not total document signed"), std::string::npos) << report;
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    EXPECT_NE(report.find("Certificate is Trusted."), std::string::npos) << report;

    const CommandResult mutool = mutoolVerify(dir, signedPdf);
    EXPECT_NE(mutool.out.find("The document is unchanged since signing."), std::string::npos) << mutool.out;

    const CommandResult cms = cmsVerify(dir, revision);
    EXPECT_TRUE(cms.ok()) << cms.err;
    const std::string parsed = asn1(dir, revision.der);
    // A PAdES signature states its time in the dictionary's /M, so the CMS must not carry a
    // signingTime attribute as well.
    EXPECT_EQ(parsed.find(":signingTime"), std::string::npos);
    EXPECT_NE(parsed.find("signingCertificateV2"), std::string::npos) << parsed;
    EXPECT_EQ(parsed.find("timeStampToken"), std::string::npos);
    EXPECT_EQ(qpdfCheck(dir.file("pdfsig.pdf").string()), "clean");
}

TEST_F(PdfSigning, SecondSignatureLeavesTheFirstRevisionSigned) {
    TempDir dir;
    Context context;
    orvSetClock(fixedClock);
    const std::string once = signOk(context, smallDocument(XrefForm::Stream));
    const std::string twice = signOk(context, once);
    ASSERT_FALSE(twice.empty());
    EXPECT_NE(once.find("(Signature_1_Mon Dec  7 09:05:03 2026)"), std::string::npos);
    EXPECT_NE(twice.find("(Signature_2_Mon Dec  7 09:05:03 2026)"), std::string::npos);
    EXPECT_NE(twice.find("/M (D:20261207090503Z)"), std::string::npos);
    const SignedRevision first(once);
    // The first signature covers its own revision to the end, and that end is the offset at which
    // the second update starts.
    EXPECT_EQ(first.range[2] + first.range[3], static_cast<int>(once.size()));
    orvSetClock(nullptr);

    const std::string report = pdfsig(dir, twice);
    const std::size_t second = report.find("Signature #2");
    ASSERT_NE(second, std::string::npos) << report;
    // The report is cut at "Signature #2", so each half is tested alone. A search over the whole
    // text could find the second signature's line and credit it to the first.
    EXPECT_NE(report.substr(0, second).find("Not total document signed"), std::string::npos) << report;
    EXPECT_NE(report.substr(second).find("Total document signed"), std::string::npos) << report;
    EXPECT_EQ(count(report, "Signature is Valid."), 2U) << report;
    // pdfsig prints the signed ranges; this is the first signature's second range, which must
    // still end at the size of the once-signed file and not at the end of the longer one.
    const std::string firstRanges = "[" + std::to_string(first.range[2]) + " - " + std::to_string(once.size()) + "]";
    EXPECT_NE(report.substr(0, second).find(firstRanges), std::string::npos) << report;
    const CommandResult mutool = mutoolVerify(dir, twice);
    const std::size_t newer = mutool.out.find("The document is unchanged since signing.");
    // The older signature stays valid although the file has grown, and mutool reports the later
    // revision as an edit.
    const std::size_t older = mutool.out.find("The signature is valid but there have been edits since signing.");
    EXPECT_NE(newer, std::string::npos) << mutool.out;
    EXPECT_NE(older, std::string::npos) << mutool.out;
    EXPECT_EQ(count(mutool.out, "Verifying signature"), 2U) << mutool.out;
}

TEST_F(PdfSigning, SignatureTimestampFromTheAuthority) {
    TempDir dir;
    Context context;
    tsa->requests();
    const std::string signedPdf = signOk(context, smallDocument(XrefForm::Table), true);
    ASSERT_FALSE(signedPdf.empty());
    EXPECT_EQ(count(tsa->requests(), "/ts|"), 1U);
    const SignedRevision revision(signedPdf);
    EXPECT_TRUE(cmsVerify(dir, revision).ok());
    // The token is an attribute inside the CMS, so the signature stays detached over the same
    // ranges and the CMS check above still holds.
    EXPECT_EQ(count(asn1(dir, revision.der), "id-smime-aa-timeStampToken"), 1U);
    const std::string report = pdfsig(dir, signedPdf);
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
}

TEST_F(PdfSigning, DocumentTimestampVerifiedByOpensslTs) {
    TempDir dir;
    Context context;
    orvSetClock(fixedClock);
    const std::string original = signOk(context, smallDocument(XrefForm::Hybrid));
    orvSetClock(nullptr);
    MemFile in(const_cast<char *>(original.data()), static_cast<std::int32_t>(original.size()), false);
    MemFile out;
    PdfSigner signer(&context.ctx);
    orvSetClock(fixedClock);
    // With -1 the signer picks the number of the field itself; the encryption test passes 1 and
    // gets exactly that number.
    ASSERT_EQ(signer.addDocTimeStamp(in, out, -1), ORV_OK) << reportText(context.ctx);
    orvSetClock(nullptr);
    const std::string stamped = memText(out);
    // One table section and one update: the field is number 2.
    EXPECT_NE(stamped.find("(DocTimestamp_2_Mon Dec  7 09:05:03 2026)"), std::string::npos);
    // The searches below start at the update because the signature before it has a /SubFilter and
    // an /M of its own.
    const std::size_t update = original.size();
    EXPECT_NE(stamped.find("/SubFilter /ETSI.RFC3161", update), std::string::npos);
    EXPECT_NE(stamped.find("/Type /DocTimeStamp", update), std::string::npos);
    EXPECT_EQ(stamped.find("/M (", update), std::string::npos);

    const SignedRevision revision(stamped);
    writeFile(dir.file("token.der"), revision.der);
    writeFile(dir.file("ranges.bin"), revision.signedBytes);
    // -token_in tells openssl that the file is a bare token and not a whole timestamp response.
    // The authority's certificate is passed as untrusted, so it serves to build the chain while
    // trust comes from the CA alone.
    const CommandResult verified =
        runCommand({"openssl", "ts", "-verify", "-data", dir.file("ranges.bin").string(), "-in",
                    dir.file("token.der").string(), "-token_in", "-CAfile", tsa->file("ca.pem"), "-untrusted",
                    tsa->file("tsa.pem")});
    EXPECT_TRUE(verified.ok()) << verified.out << verified.err;
    const std::string report = pdfsig(dir, stamped);
    // The one valid signature is the ordinary one made first; the timestamp has already been
    // checked by openssl.
    EXPECT_EQ(count(report, "Signature is Valid."), 1U) << report;
}

TEST_F(PdfSigning, EncryptedDocumentsGetEncipheredStrings) {
    // The command stops short of the file names, which are appended for both qpdf and mutool.
    // "packed catalog" has the same options as "aes-128 objstm"; its label, compared below, is
    // what sends it through catalogInObjectStream, so renaming it would turn that step off.
    const struct {
        const char *label;
        std::vector<std::string> encrypt;
    } rows[] = {
        {"rc4-40", {"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"}},
        {"rc4-128", {"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"}},
        {"aes-128", {"qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--"}},
        {"aes-256 R5", {"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "256", "--force-R5", "--"}},
        {"aes-128 objstm", {"qpdf", "--object-streams=generate", "--encrypt", "", "owner", "128", "--use-aes=y", "--"}},
        {"mutool aes-128", {"mutool", "clean", "-E", "aes-128", "-O", "owner"}},
        {"packed catalog", {"qpdf", "--object-streams=generate", "--encrypt", "", "owner", "128", "--use-aes=y", "--"}},
    };
    Context context;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        TempDir dir;
        const bool packed = std::string(row.label) == "packed catalog";
        writeFile(dir.file("plain.pdf"), packed ? pagesDocument(1, "/Lang(pl)/AcroForm 10 0 R",
                                                                {{10, "<</DA(/Helv 0 Tf 0 g )/Fields[]>>"}})
                                                : pagesDocument(1, "/Lang(pl)"));
        std::vector<std::string> argv = row.encrypt;
        argv.push_back(dir.file("plain.pdf").string());
        argv.push_back(dir.file("encrypted.pdf").string());
        runChecked(argv);
        orvSetClock(fixedClock);
        std::string encrypted = textOf(readFileBytes(dir.file("encrypted.pdf")));
        if (packed) {
            encrypted = catalogInObjectStream(encrypted);
            writeFile(dir.file("packed.pdf"), encrypted);
            const auto xref = qpdfXref(dir.file("packed.pdf").string());
            // Object 1 is the catalog, and it must now be listed as compressed; otherwise the row
            // would only repeat the object-stream case.
            EXPECT_EQ(xref.at(1).second.substr(0, 2), "c ");
        }
        const std::string signedPdf = signOk(context, encrypted);
        orvSetClock(nullptr);
        ASSERT_FALSE(signedPdf.empty());
        // Neither the field name nor the signing date may be readable in the file itself. They are
        // looked for again after decryption, which shows that they were enciphered and not left
        // out.
        EXPECT_EQ(signedPdf.find("Signature_1_"), std::string::npos);
        EXPECT_EQ(signedPdf.find("(D:2026"), std::string::npos);

        writeFile(dir.file("signed.pdf"), signedPdf);
        EXPECT_EQ(qpdfCheck(dir.file("signed.pdf").string()), "clean");
        // --qdf with object streams disabled writes plain uncompressed objects, so the strings can
        // be found by a text search.
        runChecked({"qpdf", "--decrypt", "--qdf", "--object-streams=disable", dir.file("signed.pdf").string(),
                    dir.file("decrypted.pdf").string()});
        const std::string decrypted = textOf(readFileBytes(dir.file("decrypted.pdf")));
        EXPECT_NE(decrypted.find("(Signature_1_Mon Dec  7 09:05:03 2026)"), std::string::npos);
        EXPECT_NE(decrypted.find("(D:20261207090503Z)"), std::string::npos);
        EXPECT_NE(decrypted.find("(/Helv 0 Tf 0 g )"), std::string::npos);
        // The signer writes the catalog anew to add the form, so a string it did not touch must
        // survive being deciphered and enciphered again.
        EXPECT_NE(decrypted.find("/Lang (pl)"), std::string::npos);
        const std::string report = pdfsig(dir, signedPdf);
        EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;

        // A document timestamp on top: its name and appearance enciphered too.
        MemFile in(const_cast<char *>(signedPdf.data()), static_cast<std::int32_t>(signedPdf.size()), false);
        MemFile out;
        PdfSigner signer(&context.ctx);
        orvSetClock(fixedClock);
        ASSERT_EQ(signer.addDocTimeStamp(in, out, 1), ORV_OK);
        orvSetClock(nullptr);
        const std::string stamped = memText(out);
        // The new name must be hidden as well; the checks on the decrypted copy then repeat for
        // /DA and /Lang, which by now have gone through two updates.
        EXPECT_EQ(stamped.find("DocTimestamp_1_"), std::string::npos);
        writeFile(dir.file("stamped.pdf"), stamped);
        EXPECT_EQ(qpdfCheck(dir.file("stamped.pdf").string()), "clean");
        runChecked({"qpdf", "--decrypt", "--qdf", "--object-streams=disable", dir.file("stamped.pdf").string(),
                    dir.file("stamped-plain.pdf").string()});
        const std::string stampedPlain = textOf(readFileBytes(dir.file("stamped-plain.pdf")));
        EXPECT_NE(stampedPlain.find("(DocTimestamp_1_Mon Dec  7 09:05:03 2026)"), std::string::npos);
        EXPECT_NE(stampedPlain.find("(/Helv 0 Tf 0 g )"), std::string::npos);
        EXPECT_NE(stampedPlain.find("/Lang (pl)"), std::string::npos);
        const std::string stampReport = pdfsig(dir, stamped);
        // pdfsig reads the timestamp's field but does not validate RFC 3161 tokens.
        EXPECT_NE(stampReport.find("Field Name: DocTimestamp_1_Mon Dec  7 09:05:03 2026"), std::string::npos)
            << stampReport;
        EXPECT_EQ(count(stampReport, "Signature is Valid."), 1U) << stampReport;
    }
}

TEST_F(PdfSigning, InteractiveFormsAndPagesAfterSigning) {
    // The rows cover a form inside the catalog, a form whose /Fields is an object of its own, and
    // no form. In the second the array in object 11 is rewritten with the new field. /SigFlags 3
    // joins bit 1, signatures exist, and bit 2, append only, so the 1 already there becomes 3.
    const struct {
        const char *label;
        std::string document;
        std::vector<std::string> expected;
    } rows[] = {
        {"inline form, inline fields",
         pagesDocument(1, "/AcroForm<</Fields[]/NeedAppearances true>>"),
         {"/NeedAppearances false", "/SigFlags 3"}},
        {"referenced fields", pagesDocument(1, "/AcroForm 10 0 R", {{10, "<</Fields 11 0 R/SigFlags 1>>"}, {11, "[]"}}),
         {"11 0 obj\n[13 0 R]", "/SigFlags 3"}},
        {"no form", pagesDocument(1), {"/AcroForm <</DA (/Helv 0 Tf 0 g )/DR <</Font <</Helv 7 0 R/ZaDb 8 0 R>>>>/Fields [5 0 R]/SigFlags 3>>"}},
    };
    Context context;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        TempDir dir;
        const std::string signedPdf = signOk(context, row.document);
        ASSERT_FALSE(signedPdf.empty());
        // The original is cut off, so a text that was already in the document cannot satisfy the
        // search.
        const std::string update = signedPdf.substr(row.document.size());
        for (const std::string &text : row.expected) EXPECT_NE(update.find(text), std::string::npos) << update;
        // An invisible signature touches no page.
        EXPECT_EQ(update.find("/Type /Page"), std::string::npos);
        EXPECT_NE(update.find("/Rect [0 0 0 0]"), std::string::npos) << update;
        const std::string report = pdfsig(dir, signedPdf);
        EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
        EXPECT_EQ(qpdfCheck(dir.file("pdfsig.pdf").string()), "clean");
    }
}

TEST_F(PdfSigning, VisibleSignatureOnItsPage) {
    TempDir dir;
    // The picture is the test page itself rendered at 9 dots per inch. The page is 612 by 792
    // points, which gives 76.5 and 99 pixels, hence the 77 and 99 set below.
    writeFile(dir.file("picture.pdf"), pagesDocument(1));
    runChecked({"pdftoppm", "-jpeg", "-r", "9", "-singlefile", dir.file("picture.pdf").string(),
                dir.file("picture").string()});
    const Bytes jpeg = readFileBytes(dir.file("picture.jpg"));
    // Without /Annots the page object 4 is rewritten with an array of its own. When the page
    // refers to an array, that object 10 is rewritten instead.
    const struct {
        const char *label;
        std::string document;
        const char *annots;
    } rows[] = {
        {"no /Annots", pagesDocument(2), "4 0 obj\n<</Annots [6 0 R]"},
        {"referenced /Annots", pagesDocument(2, "", {{10, "[]"}}, "/Annots 10 0 R"), "10 0 obj\n[12 0 R]"},
    };
    Context context;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        PdfSigAppCtx appearance;
        appearance.pageNumber = 2;
        // Position and size are fractions of the page until prepareVisibleSignature turns them
        // into points in place: a width of 0.3 becomes 0.3 * 612 = 183.6. Signing then takes
        // points, so the preparation comes first and runs once per appearance.
        appearance.x = 0.5;
        appearance.y = 0.1;
        appearance.width = 0.3;
        appearance.height = 0.1;
        MemFile in(const_cast<char *>(row.document.data()), static_cast<std::int32_t>(row.document.size()), false);
        PdfSigner preparing(&context.ctx);
        preparing.appCtx = &appearance;
        ASSERT_EQ(preparing.prepareVisibleSignature(in), ORV_OK);
        appearance.image.Write(static_cast<std::int32_t>(jpeg.size()), jpeg.data());
        appearance.imageWidth = 77;
        appearance.imageHeight = 99;
        const std::string signedPdf = signOk(context, row.document, false, &appearance);
        ASSERT_FALSE(signedPdf.empty());
        const std::string update = signedPdf.substr(row.document.size());
        // The corners follow from the fractions: 0.5 * 612 = 306 and 0.1 * 792 = 79.2 for the
        // lower left, then 306 + 183.6 = 489.6 and 79.2 + 79.2 = 158.4 for the upper right.
        EXPECT_NE(update.find("/Rect [306.000 79.200 489.600 158.400]"), std::string::npos);
        EXPECT_NE(update.find("/DR <</XObject <</FRM "), std::string::npos);
        EXPECT_NE(update.find(row.annots), std::string::npos);
        EXPECT_EQ(appearance.formReference.objectNumber() > 0, true);

        const SignedRevision revision(signedPdf);
        // The signer hands back the digest it signed. The value 3 goes with SHA-256 here, and the
        // digest must equal one computed afresh over both ranges.
        EXPECT_EQ(appearance.digestAlgorithm, 3);
        EXPECT_EQ(appearance.digest, digest("SHA256", Bytes(revision.signedBytes.begin(), revision.signedBytes.end())));
        const std::string report = pdfsig(dir, signedPdf);
        EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
        EXPECT_EQ(qpdfCheck(dir.file("pdfsig.pdf").string()), "clean");
    }
}

TEST_F(PdfSigning, FailuresBecomeResultCodes) {
    Context context;
    int code = 0;
    std::string noRoot = pagesDocument(1);
    // Eleven blanks replace the eleven characters, so no offset in the file moves and the missing
    // /Root is the one thing wrong.
    noRoot.replace(noRoot.find("/Root 1 0 R"), 11, std::string(11, ' '));
    EXPECT_EQ(sign(context, noRoot, false, code), "");
    EXPECT_EQ(code, EORV_INV_FMT_PDF_FILE);

    // The appearance asks for page 2 of a one-page document. It skips prepareVisibleSignature, so
    // signFile has to find this itself; the single byte just makes the image non-empty.
    PdfSigAppCtx past;
    const std::uint8_t jpeg = 0xFF;
    past.image.Write(1, &jpeg);
    past.pageNumber = 2;
    past.width = 10;
    past.height = 10;
    EXPECT_EQ(sign(context, pagesDocument(1), false, code, &past), "");
    EXPECT_EQ(code, EORV_PDF_APP_INV_PAGE_NUM);

    // An /Encrypt the update could not apply is refused before any write.
    std::string noPermissions = pagesDocument(1, "", {{10, "<</Filter/Standard/V 2/R 3/Length 128/O<00>/U<00>>>"}});
    noPermissions.replace(noPermissions.find("/Size"), 5, "/Encrypt 10 0 R/ID[<00><00>]/Size");
    EXPECT_EQ(sign(context, noPermissions, false, code), "");
    EXPECT_EQ(code, EORV_INV_FMT_PDF_FILE);

    // A failing message-API call ends the run with its code and a report
    // entry; options 14 and 52 get their values back.
    context.ctx.cfgManager.setOption(14, 0, false);
    context.ctx.cfgManager.setOption(52, 1, false);
    const std::uint32_t keyUsage = context.ctx.keyUsage;
    // The usage is narrowed for one run to make the first message call fail, and restored further
    // down because the context is used again.
    context.ctx.keyUsage = 0x1;
    EXPECT_EQ(sign(context, pagesDocument(1), false, code), "");
    EXPECT_EQ(code, EORV_KEYS_NOT_PRES);
    EXPECT_NE(reportText(context.ctx).find("Tworzenie podpisu PDF. Błąd wywołania funkcji orvProcessMsgInit: " +
                                           std::to_string(EORV_KEYS_NOT_PRES)),
              std::string::npos);
    EXPECT_EQ(context.ctx.cfgManager.getIntOption(14), 0);
    EXPECT_EQ(context.ctx.cfgManager.getIntOption(52), 1);
    context.ctx.keyUsage = keyUsage;

    PdfSigner signer(&context.ctx);
    PdfSigAppCtx sixOfFive;
    sixOfFive.pageNumber = 6;
    sixOfFive.width = 0.1;
    sixOfFive.height = 0.1;
    signer.appCtx = &sixOfFive;
    const std::string five = pagesDocument(5);
    MemFile fiveIn(const_cast<char *>(five.data()), static_cast<std::int32_t>(five.size()), false);
    EXPECT_EQ(signer.prepareVisibleSignature(fiveIn), EORV_API_INV_PAR);
    // Page 0 selects the last page, and the number found, 5, is written back. The file is rewound
    // because the refused call has already read from it.
    sixOfFive.pageNumber = 0;
    fiveIn.Seek(0);
    EXPECT_EQ(signer.prepareVisibleSignature(fiveIn), ORV_OK);
    EXPECT_EQ(sixOfFive.pageNumber, 5);
    EXPECT_NEAR(sixOfFive.x, 0, 1e-9);
    // 0.1 * 612 = 61.2 also shows that the refused call before left the width alone; had it scaled
    // the value already, this one would be 612 times larger.
    EXPECT_NEAR(sixOfFive.width, 61.2, 1e-9);
}

}  // namespace
