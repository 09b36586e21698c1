// Unprotecting and verifying on the verification PKI: every signer of an
// openssl-made message gets its verdict in order (also inside an envelope
// and in S/MIME), a null output path verifies without writing, the
// verification time reaches the verifier, detached signatures over a data
// file, the CMS path on its own answering as the whole, and the verdict of
// a lone certificate.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/api/tests/resultlist.h"
#include "src/api/tests/verifypki.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/messages/cmsunprotect.h"
#include "testsupport/run_command.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;
using verifypki::Issued;

// The tests alter single bytes of this text: 'U' becomes 'W' or 'T' at the front, and the closing
// '7' becomes '8'. A change that keeps the length leaves the DER lengths around attached content
// valid, so the message still parses and only its digest stops matching.
const Bytes kData = {'U', 'm', 'o', 'w', 'a', ' ', 'n', 'a', ' ', 'd', 'o', 's', 't', 'a', 'w', 'y', ' ', 'n', 'r',
                     ' ', '2', '0', '2', '6', '/', '1', '2', '/', '0', '0', '7'};

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }
std::string str(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }


// What a row expects of one signer or certificate. In these tables status 4 goes with reason 0,
// and status 2 goes with a reason that tells why: 5 for content that does not match, 6 for
// revoked, 7 for expired.
struct Verdict {
    int status;
    int reason;
};

// orvSetVerifyTime of `at` (UTC) on `ctx`; its report text.
std::string setVerifyTime(ORVctx &ctx, std::time_t at) {
    std::tm parts{};
    gmtime_r(&at, &parts);
    // A std::tm counts years from 1900 and months from 0, while orvSetVerifyTime is given calendar
    // values: tm_year 126 and tm_mon 0 go in as 2026 and 1.
    EXPECT_EQ(orvSetVerifyTime(&ctx, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                               parts.tm_min, parts.tm_sec),
              0);
    // The format gives 19 characters for a four-digit year, so 32 bytes hold it with its
    // terminator. The text must keep the layout the report uses, because
    // VerificationTimeReachesTheVerifier searches the report for it.
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &parts);
    return text;
}

// Helpers are static and share the suite's PKI and three pieces of state: the file counter, the
// CRLs last issued and their time. The CRLs outlive the test that issued them, so a later test's
// context() may install CRLs older than its own signatures unless it calls issueFreshCrls() after
// signing. The order is therefore sign, issueFreshCrls(), context(), verify.
class UnprotectOnPki : public verifypki::VerifyPkiSuite<> {
protected:
    // A context of the PKI on a key file that may verify and decrypt, its
    // key and certificate those of the RSA signer.
    static crlpeers::ContextPtr context() {
        // The CRLs issued after the signatures only, when there are such.
        crlpeers::ContextPtr ctx = pki->context({.installCrls = fresh.empty(), .profileKind = ORVPROFILE_PKCS12});
        // The context is set up by hand: the fields below are filled directly with the RSA
        // signer's certificate and key instead of being read from a key file.
        ctx->keyUsage = 0xF;
        ctx->initialised = 1;
        KeyManager &km = ctx->keyManager;
        km.sgnCert = verifypki::decoded(pki->rsa);
        // One certificate serves both roles. It has to be the RSA signer's, because enveloped()
        // encrypts for that certificate and the key loaded below is its private half.
        km.encCert = km.sgnCert;
        // With -traditional openssl writes a bare PKCS#1 RSAPrivateKey and not the PKCS#8
        // wrapping; that DER is what readFrom gets. The file is written anew under the same name
        // by each context() call.
        runChecked({"openssl", "rsa", "-in", pki->rsa.keyPem.string(), "-traditional", "-outform", "DER", "-out",
                    pki->file("rsa.key.der")});
        const Bytes key = readFileBytes(pki->file("rsa.key.der"));
        EXPECT_GT(km.rsaSignKey.readFrom(key.data(), static_cast<int>(key.size()), 0), 0);
        // These bits make the key manager count as configured and as holding a decryption key and
        // certificate. CmsStreamAnswersAsTheMessageApi clears FLAG_DECRYPT_KEY again to get a
        // context that cannot open an envelope.
        km.flags |= KeyManager::FLAG_CONFIGURATION | KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
        // A CA's CRL need not be newer than the signature.
        EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_NEW_ARL_NEEDED, 0), ORV_OK);
        for (const Bytes &crl : fresh) EXPECT_EQ(pki->installCrl(*ctx, crl), ORV_OK);
        // Without fresh CRLs no time is set here. A test that wants another time must set it after
        // context(), since this call would overwrite an earlier one.
        if (!fresh.empty()) setVerifyTime(*ctx, freshAt);
        return ctx;
    }
    // CRLs of both CAs issued after the signatures made so far, so that
    // their verdicts are complete; the contexts made from now on hold them.
    // The signatures are verified at the time the CRLs were issued, which
    // they cover.
    static void issueFreshCrls() {
        // CRL and signing times are whole seconds, so the wait must be longer than one. A
        // signature at 10.95 s is recorded as 10, and after 1.1 s the clock reads 12.05, recorded
        // as 12; one at 10.00 s gives 11 at the least. The CRLs are thus dated strictly later than
        // the signatures before them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        freshAt = std::time(nullptr);
        // The root's CRL covers the CA's certificate and the CA's CRL covers the signers, so a
        // complete verdict needs both. The publish calls below rely on this order: index 0 is the
        // root's, index 1 the CA's.
        fresh = {pki->crl(pki->root, 0), pki->crl(pki->ca, 0)};
        pki->publish(pki->root, fresh[0]);
        pki->publish(pki->ca, fresh[1]);
    }
    // The serial numbers (as the CA's index writes them) of the signers of
    // the CMS `der`, in the order of its SignerInfos.
    static std::vector<std::string> signerSerials(const Bytes &der) {
        const fs::path in = keep(der);
        // A separate parser reads the order, so the engine is not checked against itself. %04X
        // pads to four upper-case digits, as in 10 to 000A, to match serialHex. The script expects
        // signers named by issuer and serial number; one named by key identifier has no
        // serial_number field and the script would fail.
        std::istringstream lines(runChecked(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom asn1crypto import cms\n"
             "info = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())\n"
             "for s in info['content']['signer_infos']: print('%04X' % s['sid'].chosen['serial_number'].native)",
             in.string()}));
        std::vector<std::string> serials;
        for (std::string line; std::getline(lines, line);) serials.push_back(line);
        return serials;
    }
    // The result refers to the PKI's own object, not to a copy, because verdictOf() recognises the
    // revoked signer by address.
    static const Issued &issuedWithSerial(const std::string &serial) {
        for (const Issued *cert : {&pki->rsa, &pki->ec, &pki->revoked})
            if (cert->serialHex == serial) return *cert;
        // ADD_FAILURE marks the test as failed but does not leave the function, so a valid
        // reference must still be returned.
        ADD_FAILURE() << "no signer with serial " << serial;
        return pki->rsa;
    }
    static inline std::vector<Bytes> fresh;
    static inline std::time_t freshAt = 0;
    static fs::path keep(const Bytes &bytes) {
        // The counter also numbers the output files of the other helpers, so a name is not used
        // twice within the suite: with kept at 4, enveloped() reads kept5 and writes enveloped6.
        const fs::path path = pki->file("kept" + std::to_string(++kept));
        writeFile(path, bytes);
        return path;
    }
    // `openssl cms -encrypt` of `content` for the RSA signer, DER, or
    // `openssl smime -encrypt` in S/MIME.
    static Bytes enveloped(const Bytes &content, bool smime = false) {
        const fs::path in = keep(content), out = pki->file("enveloped" + std::to_string(++kept));
        // The -binary switch stops openssl from translating line ends. The content may be a signed
        // DER message, which has to come out of the envelope byte for byte.
        std::vector<std::string> argv{"openssl", smime ? "smime" : "cms", "-encrypt", "-binary", "-aes256"};
        const std::vector<std::string> form = smime ? std::vector<std::string>{"-crlfeol"}
                                                    : std::vector<std::string>{"-outform", "DER"};
        argv.insert(argv.end(), form.begin(), form.end());
        // The recipient's certificate is a positional argument and so must follow the options.
        argv.insert(argv.end(), {"-in", in.string(), "-out", out.string(), pki->rsa.certPem.string()});
        runChecked(argv);
        return readFileBytes(out);
    }
    // `openssl smime -sign` of a MIME entity whose body is kData, clear-signed.
    static Bytes smimeSigned(const Issued &signer) {
        // The blank line ends the MIME header and kData is the body. The header is signed along
        // with the body, yet the tests expect kData alone as the output, so unprotecting has to
        // strip it.
        const fs::path in = keep(bytesOf("Content-Type: text/plain\r\n\r\n" + str(kData)));
        const fs::path out = pki->file("smime" + std::to_string(++kept));
        // The -certfile argument puts the CA's certificate into the signature beside the signer's,
        // so the path can be built from the message itself.
        runChecked({"openssl", "smime", "-sign", "-binary", "-crlfeol", "-md", "sha256", "-signer",
                    signer.certPem.string(), "-inkey", signer.keyPem.string(), "-certfile", pki->ca.certPem.string(),
                    "-in", in.string(), "-out", out.string()});
        return readFileBytes(out);
    }
    static inline int kept = 0;
};

// The verdict of a signature by `signer` over unchanged content.
Verdict verdictOf(const Issued &signer, const Issued &revoked) {
    // Identity is tested by address, so `signer` must be a reference obtained from the PKI, as
    // issuedWithSerial() returns it. A copy of the revoked certificate would be expected to verify
    // with status 4.
    return &signer == &revoked ? Verdict{2, 6} : Verdict{4, 0};
}

TEST_F(UnprotectOnPki, EverySignerGetsItsVerdictInOrder) {
    // All messages of the table are made before issueFreshCrls(). One signed after it would be
    // newer than the CRLs, and its verdict would no longer be complete.
    const Bytes rsaSigned = pki->sign(pki->rsa, kData, verifypki::kAttached);
    const Bytes twoSigners = pki->sign({&pki->rsa, &pki->ec}, kData, verifypki::kAttached);
    const Bytes withRevoked = pki->sign({&pki->rsa, &pki->revoked}, kData, verifypki::kAttached);
    Bytes tampered = rsaSigned;
    const auto at = std::search(tampered.begin(), tampered.end(), kData.begin(), kData.end());
    // The content lies in the DER as one unbroken run. Were it not found, the copy below would
    // write past the end of the vector, hence an assertion that stops the test.
    ASSERT_NE(at, tampered.end());
    Bytes changed = kData;
    changed[0] = 'W';
    std::copy(changed.begin(), changed.end(), at);
    const Bytes smime = smimeSigned(pki->rsa);
    // The envelope holds the message with two signers, one of them revoked, so the row shows that
    // both inner verdicts come through decryption.
    const Bytes envelopedSigned = enveloped(withRevoked);
    const Bytes smimeEnveloped = enveloped(smime, true);
    issueFreshCrls();
    const struct {
        const char *name;
        // An envelope's SignerInfos are encrypted and an S/MIME message is no bare DER, so those
        // rows name a plain DER message with the same signers. The DER encoding sorts the
        // SignerInfos as a set, so the order of signers given to openssl cannot be relied on.
        Bytes message;
        // The signed data whose SignerInfos give the order of the records.
        Bytes signedDer;
        // The format is that of the outer layer: a signed message inside an envelope is expected
        // as enveloped data, and inside S/MIME as SIG_SMIME. The mode, by contrast, gathers the
        // operations of both layers as bits.
        int format;
        int mode;
        Bytes content;
        bool contentChanged;
    } rows[] = {
        {"one signer", rsaSigned, rsaSigned, SIG_PKCS7_SIGNED_DATA, MSG_VER_SIGN, kData, false},
        {"RSA and EC signers", twoSigners, twoSigners, SIG_PKCS7_SIGNED_DATA, MSG_VER_SIGN, kData, false},
        {"one signer revoked", withRevoked, withRevoked, SIG_PKCS7_SIGNED_DATA, MSG_VER_SIGN, kData, false},
        {"content changed", tampered, rsaSigned, SIG_PKCS7_SIGNED_DATA, MSG_VER_SIGN, changed, true},
        {"signed then enveloped", envelopedSigned, withRevoked, SIG_PKCS7_ENVELOPED_DATA, MSG_DECRYPT | MSG_VER_SIGN,
         kData, false},
        {"S/MIME signed then enveloped", smimeEnveloped, rsaSigned, SIG_SMIME, MSG_DECRYPT | MSG_VER_SIGN, kData,
         false},
        {"S/MIME clear-signed", smime, rsaSigned, SIG_SMIME, MSG_VER_SIGN, kData, false},
    };
    for (const auto &row : rows) {
        crlpeers::ContextPtr ctx = context();
        const fs::path in = keep(row.message), out = pki->file("out" + std::to_string(++kept));
        ResultList list;
        // The last decimal digit of the result decides: 0 or 10 passes, 11 does not, and a
        // negative result such as -7 leaves a negative remainder and fails too. A negative verdict
        // alone does not make the call fail, as the revoked and changed rows show.
        ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), in.c_str(), out.c_str(), &list.info) % 10, 0)
            << row.name << "\n" << crlpeers::reportText(ctx->reportBuffer);
        // The row with changed content expects the altered bytes here: the output is written
        // although the signature over it does not hold.
        EXPECT_TRUE(readFileBytes(out) == row.content) << row.name;
        ASSERT_NE(list.info, nullptr) << row.name;
        EXPECT_EQ(list.info->format, row.format) << row.name;
        EXPECT_EQ(list.type(), row.mode) << row.name;
        const std::vector<std::string> serials = signerSerials(row.signedDer);
        // The count is asserted, not just expected, because the loop below uses the serials'
        // indices on the list.
        ASSERT_EQ(list.count(), static_cast<int>(serials.size())) << row.name;
        // The status of the whole list must be the lowest of its signers'. It starts at 4, the
        // highest expected: signers with 4 and 2 must give 2.
        int lowest = 4;
        const std::string report = crlpeers::reportText(ctx->reportBuffer);
        for (std::size_t i = 0; i < serials.size(); ++i) {
            const Issued &signer = issuedWithSerial(serials[i]);
            // Changed content overrides who signed it: the digest mismatch is the verdict for
            // whichever signer stands at this place.
            const Verdict expected = row.contentChanged ? Verdict{2, 5} : verdictOf(signer, pki->revoked);
            const auto [status, reason] = list.verdict(static_cast<int>(i));
            EXPECT_EQ(status, expected.status) << row.name << ", signer " << i + 1 << " " << signer.name << "\n"
                                               << report;
            EXPECT_EQ(reason, expected.reason) << row.name << ", signer " << i + 1 << " " << signer.name;
            lowest = std::min(lowest, status);
            // List indices start at 0 and the report's elements at 1, so verdict 0 belongs to
            // PodpisNr1.
            const std::string element = "<PodpisNr" + std::to_string(i + 1) + ">";
            EXPECT_NE(report.find(element), std::string::npos) << row.name << " " << element;
        }
        EXPECT_EQ(list.status(), lowest) << row.name;
    }
}

TEST_F(UnprotectOnPki, NullOutputPathVerifiesWithoutWriting) {
    const fs::path in = keep(pki->sign(pki->rsa, kData, verifypki::kAttached));
    issueFreshCrls();
    const auto files = [] { return std::distance(fs::directory_iterator(pki->dir.path()), fs::directory_iterator()); };
    crlpeers::ContextPtr ctx = context();
    // The count is taken after keep(), issueFreshCrls() and context(), all of which write into the
    // same directory. Taken earlier, it would count their files as output of the call.
    const auto before = files();
    ResultList list;
    ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), in.c_str(), nullptr, &list.info) % 10, 0)
        << crlpeers::reportText(ctx->reportBuffer);
    ASSERT_NE(list.info, nullptr);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.verdict(0).first, 4) << crlpeers::reportText(ctx->reportBuffer);
    EXPECT_EQ(files(), before);
}

TEST_F(UnprotectOnPki, VerificationTimeReachesTheVerifier) {
    const fs::path in = keep(pki->sign(pki->rsa, kData, verifypki::kAttached));
    crlpeers::ContextPtr ctx = context();
    // Two hours back differs clearly from both the present and the time context() may have set, so
    // finding this text in the report proves the value came from this call. The verdict itself is
    // not checked, as the installed CRLs need not suit that time.
    const std::string text = setVerifyTime(*ctx, std::time(nullptr) - 2 * 3600);
    ResultList list;
    ASSERT_EQ(orvUnprotectMessageFile(ctx.get(), in.c_str(), nullptr, &list.info) % 10, 0);
    const std::string report = crlpeers::reportText(ctx->reportBuffer);
    EXPECT_NE(report.find(std::string("<PodanyCzasWeryfikacjiUTC>") + text + "</PodanyCzasWeryfikacjiUTC>"),
              std::string::npos)
        << report;
}

TEST_F(UnprotectOnPki, DetachedSignatureOverTheDataFile) {
    const fs::path data = keep(kData);
    Bytes other = kData;
    // Only the last digit of the number changes, so both data files have the same length and the
    // digest alone tells them apart.
    other.back() = '8';
    const fs::path changed = keep(other);
    const Bytes signature = pki->sign(pki->rsa, kData);
    issueFreshCrls();
    const fs::path der = keep(signature);
    // The encoder breaks its output into lines, so this row also covers line ends inside the
    // Base64 text.
    const fs::path base64 = keep(bytesOf(runChecked({"openssl", "base64", "-e"}, str(signature))));
    const struct {
        const char *name;
        // The rows hold references, so the paths above must be declared outside the table and
        // outlive it.
        const fs::path &data;
        const fs::path &signature;
        Verdict verdict;
    } rows[] = {
        {"DER", data, der, {4, 0}},
        {"Base64", data, base64, {4, 0}},
        {"other data", changed, der, {2, 5}},
    };
    for (const auto &row : rows) {
        crlpeers::ContextPtr ctx = context();
        ResultList list;
        ASSERT_EQ(orvVerifyDetachedSignatureFile(ctx.get(), row.data.c_str(), row.signature.c_str(), &list.info) % 10,
                  0)
            << row.name << "\n" << crlpeers::reportText(ctx->reportBuffer);
        ASSERT_NE(list.info, nullptr) << row.name;
        ASSERT_EQ(list.count(), 1) << row.name;
        const auto [status, reason] = list.verdict(0);
        EXPECT_EQ(status, row.verdict.status) << row.name;
        EXPECT_EQ(reason, row.verdict.reason) << row.name;
        EXPECT_NE(crlpeers::reportText(ctx->reportBuffer).find("<RaportOdbezpieczaniaWiadomosci>"), std::string::npos);
    }
}

// What one unprotect call of a message gave, on a fresh context.
struct Outcome {
    // The values of -1 stay in place when the call returns no list. Two calls without a list then
    // compare equal, while one with and one without differ in `listed` as well.
    int result = -1;
    Bytes output;
    bool listed = false;
    int format = -1, type = -1, status = -1;
    std::vector<std::pair<int, int>> verdicts;
    std::string report, lastError;
};

using UnprotectCall = int (*)(ORVctx *, GenericFile &, GenericFile &, MsgInfo **, int);

// Each message goes through both entry points on contexts made alike, and everything observable is
// compared: result, output, list, report and last error text.
TEST_F(UnprotectOnPki, CmsStreamAnswersAsTheMessageApi) {
    const Bytes rsaSigned = pki->sign(pki->rsa, kData, verifypki::kAttached);
    const Bytes withRevoked = pki->sign({&pki->rsa, &pki->revoked}, kData, verifypki::kAttached);
    Bytes tampered = rsaSigned;
    // Flipping the lowest bit turns 'U' (0x55) into 'T' (0x54), so the length is kept and only the
    // digest check can fail.
    tampered[static_cast<std::size_t>(std::search(tampered.begin(), tampered.end(), kData.begin(), kData.end()) -
                                      tampered.begin())] ^= 0x01;
    const Bytes envelopedSigned = enveloped(withRevoked);
    const Bytes smime = smimeSigned(pki->ec);
    issueFreshCrls();
    const auto outcomeOf = [](UnprotectCall unprotect, const Bytes &message, bool decryptOnly,
                              std::uint32_t flagsRemoved) {
        crlpeers::ContextPtr ctx = context();
        // The flags are cleared after context() has set them; a mask of 0 changes nothing.
        ctx->keyManager.flags &= ~flagsRemoved;
        if (decryptOnly) {
            EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_DECRYPT_ONLY, 1), ORV_OK);
        }
        // The text lives in one shared instance and not in the context. Left uncleared, the first
        // call's message could show up in the second outcome and hide a difference.
        LastErrorText::instance().set("");
        // The MemFile is laid over the bytes of `message`, which belong to the row and so outlive
        // the call.
        MemFile in(const_cast<std::uint8_t *>(message.data()), static_cast<std::int32_t>(message.size()), false);
        MemFile out;
        ResultList list;
        Outcome o;
        o.result = unprotect(ctx.get(), in, out, &list.info, 0);
        if (out.GetSize() > 0) o.output.assign(out.GetPointer(0), out.GetPointer(0) + out.GetSize());
        // The assignment inside the condition is intended: it records whether there is a list and
        // guards the reads from it.
        if ((o.listed = list.info != nullptr)) {
            o.format = list.info->format;
            o.type = list.type();
            o.status = list.status();
            for (int i = 0, n = list.count(); i < n; ++i) o.verdicts.push_back(list.verdict(i));
        }
        o.report = crlpeers::reportText(ctx->reportBuffer);
        LastErrorText::instance().get(o.lastError);
        return o;
    };
    const struct {
        const char *name;
        Bytes message;
        bool decryptOnly;
        std::uint32_t flagsRemoved;
        // The verdicts the row is chosen for (in any order: openssl sorts
        // the SignerInfos), lest two empty answers agree.
        std::vector<std::pair<int, int>> verdicts;
    } rows[] = {
        {"one signer", rsaSigned, false, 0, {{4, 0}}},
        {"one signer revoked", withRevoked, false, 0, {{2, 6}, {4, 0}}},
        {"content changed", tampered, false, 0, {{2, 5}}},
        {"Base64", bytesOf(runChecked({"openssl", "base64", "-e"}, str(rsaSigned))), false, 0, {{4, 0}}},
        {"signed then enveloped", envelopedSigned, false, 0, {{2, 6}, {4, 0}}},
        {"enveloped, decrypt only", envelopedSigned, true, 0, {}},
        {"signed, decrypt only", rsaSigned, true, 0, {}},
        {"enveloped, no decryption key", envelopedSigned, false, KeyManager::FLAG_DECRYPT_KEY, {}},
        {"S/MIME clear-signed", smime, false, 0, {{4, 0}}},
        {"not CMS", bytesOf("no message here"), false, 0, {}},
    };
    for (const auto &row : rows) {
        const Outcome api = outcomeOf(orvUnprotectMessageGF, row.message, row.decryptOnly, row.flagsRemoved);
        const Outcome cms = outcomeOf(unprotectCmsStream, row.message, row.decryptOnly, row.flagsRemoved);
        std::vector<std::pair<int, int>> sorted = api.verdicts;
        std::sort(sorted.begin(), sorted.end());
        // The expected pairs must be written in ascending order, {2, 6} before {4, 0}, because
        // they are compared with a sorted copy. The two calls are compared unsorted further down,
        // so their signer order must agree too.
        EXPECT_EQ(sorted, row.verdicts) << row.name;
        EXPECT_EQ(cms.result, api.result) << row.name;
        EXPECT_TRUE(cms.output == api.output) << row.name;
        EXPECT_EQ(cms.listed, api.listed) << row.name;
        EXPECT_EQ(cms.format, api.format) << row.name;
        EXPECT_EQ(cms.type, api.type) << row.name;
        EXPECT_EQ(cms.status, api.status) << row.name;
        EXPECT_EQ(cms.verdicts, api.verdicts) << row.name;
        // The reports can be compared as whole texts because both contexts were given the same
        // verification time, freshAt, which the report repeats.
        EXPECT_EQ(cms.report, api.report) << row.name;
        EXPECT_EQ(cms.lastError, api.lastError) << row.name;
    }

    // Messages of other formats are no CMS: refused before any output.
    const Bytes others[] = {bytesOf("<?xml version=\"1.0\"?><dokument/>"), bytesOf("%PDF-1.7\n%%EOF\n")};
    for (const Bytes &other : others) {
        const Outcome cms = outcomeOf(unprotectCmsStream, other, false, 0);
        EXPECT_EQ(cms.result, EORV_INV_ORV_MSG) << str(other);
        EXPECT_TRUE(cms.output.empty()) << str(other);
        EXPECT_FALSE(cms.listed) << str(other);
    }
    crlpeers::ContextPtr ctx = context();
    MemFile in, out;
    // The pointer starts with a non-null value that is never dereferenced, so the check two lines
    // down shows that the function itself sets it to null even when it refuses its arguments.
    MsgInfo *info = reinterpret_cast<MsgInfo *>(&out);
    EXPECT_EQ(unprotectCmsStream(nullptr, in, out, &info, 0), EORV_API_INV_PAR);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(unprotectCmsStream(ctx.get(), in, out, nullptr, 0), EORV_API_INV_PAR);
}

TEST_F(UnprotectOnPki, VerifyCertificate) {
    // No signature is made here, but the new CRLs also set the time the contexts verify at, which
    // makes the answer for the valid certificate complete.
    issueFreshCrls();
    const struct {
        const Issued &cert;
        Verdict verdict;
    } rows[] = {
        {pki->rsa, {4, 0}},
        {pki->revoked, {2, 6}},
        {pki->expired, {2, 7}},
    };
    for (const auto &row : rows) {
        crlpeers::ContextPtr ctx = context();
        SignedCertificate certificate(*verifypki::decoded(row.cert));
        CertInfo *info = nullptr;
        // A revoked or expired certificate is still a successful call: the finding is in CertInfo,
        // and only the result's last digit is tested here.
        ASSERT_EQ(orvVerifyCert(ctx.get(), &certificate, &info) % 10, 0)
            << row.cert.name << "\n" << crlpeers::reportText(ctx->reportBuffer);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, row.verdict.status) << row.cert.name;
        EXPECT_EQ(info->reason, row.verdict.reason) << row.cert.name;
        // The path is expected for the bad certificates as well, so they are rejected for their
        // own state and not for want of a chain.
        EXPECT_FALSE(info->path.IsEmpty()) << row.cert.name;
        // The closing tag is looked for, which shows that the report was finished and not just
        // begun.
        EXPECT_NE(crlpeers::reportText(ctx->reportBuffer).find("</RaportOdbezpieczaniaWiadomosci>"), std::string::npos);
        orvDeleteObject(info);
    }
}

}  // namespace
