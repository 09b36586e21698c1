// The renewal program's engine calls: raw signatures with a softhsm2 key
// checked against libcrypto's, the user keys dropped from a context, a PDF
// signed and read back in memory, a certificate's validity fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "lahash/lahash.h"
#include "radodevov/libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/messages/timestamptokenlist.h"
#include "src/api/tests/softhsmsigner.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

constexpr const char *kTokenPin = "1234";
constexpr const char *kLabel = "orv-recert";

// Built on the first call and shared by the tests, then deliberately left undeleted so that no
// destructor runs at exit. A non-empty `why` means the token can't be used, so each test looks at
// it before anything else.
apitest::SoftHsmSigner &token() {
    static auto *shared = new apitest::SoftHsmSigner(kLabel, kTokenPin, "Jan Odnowiony", "4242", "01");
    return *shared;
}

// An authenticated context over the token.
struct TokenContext : apitest::SoftHsmContext {
    TokenContext() : apitest::SoftHsmContext(token(), "Testowy", "recert-api") {}
};

// With -r, openssl prints the hex digest first and the input's name after it, so the first 64
// characters are the 32 bytes. Each pair is parsed in base 16: "1f" becomes 31.
Bytes sha256(const std::string &text) {
    const std::string hex =
        runChecked({"openssl", "dgst", "-sha256", "-r"}, std::string_view(text.data(), text.size())).substr(0, 64);
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Puts 19 fixed bytes in front of the digest without checking its length. The prefix suits a
// 32-byte digest only, which makes 19 + 32 = 51 bytes, the length the refusal test passes by hand.
Bytes digestInfo(const Bytes &digest) {
    Bytes info = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                  0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    info.insert(info.end(), digest.begin(), digest.end());
    return info;
}

struct Signature {
    int result = -1;
    Bytes bytes;
};

// Copies the engine's buffer into the result and gives the buffer back at once, so callers have
// nothing to release. When the call leaves `out` null, `bytes` stays empty and only `result` tells
// what happened.
Signature signRaw(ORVctx *ctx, int mode, int hash, const Bytes &data) {
    std::uint8_t *out = nullptr;
    int length = 0;
    Signature s;
    s.result = orvSignRawMem(ctx, mode, hash, data.data(), static_cast<int>(data.size()), &out, &length);
    // Tests the pointer and not the result code, so a buffer handed out together with an error
    // would be released too.
    if (out) {
        s.bytes.assign(out, out + length);
        EXPECT_EQ(orvDeleteBuffer(out, length), 0);
    }
    return s;
}

// PKCS#1 v1.5 is deterministic: every mode that ends in a signature of the
// same DigestInfo gives libcrypto's bytes.
TEST(RecertEngineApi, RawSignaturesMatchLibcrypto) {
    // The skip returns from the test body, so it has to come before the context is built over a
    // token that may not be there.
    if (!token().why.empty()) GTEST_SKIP() << token().why;
    TokenContext context;
    const std::string text = "Wniosek o wydanie certyfikatu";
    const Bytes expected = orvalis::test::opensslSign(token().key, "SHA256", Bytes(text.begin(), text.end()));
    const Bytes digest = sha256(text);
    // The rows enter the signing at different stages: the full text, its 32-byte digest or the
    // finished 51-byte DigestInfo. Mode 3 appears twice because the hash argument decides what the
    // data must be: 0 goes with a DigestInfo, LA_HASH_SHA256 with the text itself.
    const struct {
        const char *name;
        int mode;
        int hash;
        Bytes data;
    } rows[] = {
        {"mode 3, CKM_RSA_PKCS over a DigestInfo", 3, 0, digestInfo(digest)},
        {"mode 0, the DigestInfo as given", 0, 0, digestInfo(digest)},
        {"mode 1, the digest wrapped first", 1, LA_HASH_SHA256, digest},
        {"mode 3, the token hashes", 3, LA_HASH_SHA256, Bytes(text.begin(), text.end())},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Signature s = signRaw(context.ctx, row.mode, row.hash, row.data);
        ASSERT_EQ(s.result, ORV_OK);
        EXPECT_EQ(s.bytes, expected);
    }
}

TEST(RecertEngineApi, RawSignatureRefusals) {
    if (!token().why.empty()) GTEST_SKIP() << token().why;
    TokenContext context;
    // The content of the digest is irrelevant here, since this test compares result codes and
    // never the signature bytes.
    const Bytes data = digestInfo(Bytes(32, 1));
    std::uint8_t *out = nullptr;
    int length = 0;
    // An unsupported mode has its own code, EORV_INTERNAL_ERROR; the calls after it, each with one
    // bad argument, expect EORV_API_INV_PAR.
    EXPECT_EQ(orvSignRawMem(context.ctx, 2, 0, data.data(), 51, &out, &length), EORV_INTERNAL_ERROR);
    EXPECT_EQ(orvSignRawMem(context.ctx, 3, 0, nullptr, 51, &out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvSignRawMem(context.ctx, 3, 0, data.data(), 51, nullptr, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvSignRawMem(context.ctx, 3, 99, data.data(), 51, &out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvSignRawMem(nullptr, 3, 0, data.data(), 51, &out, &length), EORV_API_INV_PAR);
    // All five calls share `out`, so a null here shows that no refusal left a buffer behind.
    EXPECT_EQ(out, nullptr);

    // Without the user keys the context has nothing to sign with, until it
    // is authenticated again.
    EXPECT_EQ(orvClearSetUserCrtAndKeys(context.ctx, 2), EORV_API_INV_PAR);
    // Signing still works after the refused selector 2, which shows that the refusal left the keys
    // in place. Only then does selector 1 drop them.
    EXPECT_EQ(signRaw(context.ctx, 3, 0, data).result, ORV_OK);
    ASSERT_EQ(orvClearSetUserCrtAndKeys(context.ctx, 1), ORV_OK);
    EXPECT_EQ(signRaw(context.ctx, 3, 0, data).result, EORV_KEYS_NOT_PRES);
    std::uint8_t *der = nullptr;
    int derLength = 0;
    EXPECT_NE(orvGetUserCrt(context.ctx, 0, &der, &derLength), ORV_OK);
    // The PIN is stored before authenticating, and the signature that follows proves the keys are
    // back in the same context.
    ASSERT_EQ(orvStorePINUtf8(context.ctx, ORV_PIN_SIGN, kTokenPin), ORV_OK);
    ASSERT_EQ(orvAuthenticateEx(context.ctx, 0), ORV_OK);
    EXPECT_EQ(signRaw(context.ctx, 3, 0, data).result, ORV_OK);
}

// A PDF signed in memory passes qpdf and pdfsig's structure checks and reads
// back as a verified signed message with one signature by the token's certificate.
TEST(RecertEngineApi, PdfSignedAndReadBackInMemory) {
    if (!token().why.empty()) GTEST_SKIP() << token().why;
    TokenContext context;
    const std::string document = pdftest::pagesDocument(1);
    const auto *input = reinterpret_cast<const std::uint8_t *>(document.data());
    const int inputLength = static_cast<int>(document.size());
    std::uint8_t *output = nullptr;
    int outputLength = 0;
    ASSERT_EQ(orvProtectPdfMem(context.ctx, nullptr, input, inputLength, &output, &outputLength, MSG_SIGN, nullptr),
              ORV_OK)
        << orvReportText(context.ctx);
    // The signed file is copied before the engine's buffer is released; the file on disk, the
    // read-back and the changed version all work from this copy.
    const std::string signedPdf(reinterpret_cast<const char *>(output), static_cast<std::size_t>(outputLength));
    EXPECT_EQ(orvDeleteBuffer(output, outputLength), 0);
    const fs::path file = token().dir.file("signed.pdf");
    writeFile(file, signedPdf);
    runChecked({"qpdf", "--check", file.string()});
    // -nocert leaves out certificate validation, so pdfsig reports on the signature without
    // needing to trust the test authority.
    EXPECT_NE(runChecked({"pdfsig", "-nocert", file.string()}).find("Signature #1"), std::string::npos);

    // Path checks off: the test authority is not trusted here.
    ASSERT_EQ(orvSetOption(context.ctx, 37, 1), ORV_OK);
    std::uint8_t *content = nullptr;
    int contentLength = 0;
    MsgInfo *info = nullptr;
    const int read = orvUnprotectMessageMem(context.ctx, reinterpret_cast<const std::uint8_t *>(signedPdf.data()),
                                            static_cast<int>(signedPdf.size()), &content, &contentLength, &info);
    ASSERT_LE(read, 3) << orvReportText(context.ctx);
    ASSERT_NE(info, nullptr);
    if (content) EXPECT_EQ(orvDeleteBuffer(content, contentLength), 0);
    int type = 0;
    int count = 0;
    EXPECT_EQ(orvMsgType(info, &type), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(orvGetMessageSignatureCount(info, &count), 0);
    EXPECT_EQ(count, 1);
    // `signature` and `signer` are reached through `info` and not released on their own. Both are
    // used only before `info` is deleted, so the certificate is encoded and compared first.
    SigInfo *signature = nullptr;
    ASSERT_EQ(orvGetMessageSignature(info, 0, &signature), 0);
    int status = 0, qualified = 0, reason = 0;
    EXPECT_EQ(orvSignatureStatus(signature, &status, &qualified, &reason), 0);
    // The same value, 4, is what counts as verified for the changed copy further down.
    EXPECT_EQ(status, 4);
    SignedCertificate *signer = nullptr;
    ASSERT_EQ(orvGetSenderCertificate(signature, &signer), 0);
    std::vector<std::uint8_t> der;
    signer->encode(der);
    EXPECT_EQ(Bytes(der.begin(), der.end()), token().cert.der);
    orvDeleteObject(info);

    // A changed byte inside the signed range is no verified message.
    std::string changed = signedPdf;
    // The position comes from the unsigned document's size, so a 1000-byte input has byte 500
    // changed. XOR with 1 always alters the byte and keeps the length, so every offset in the PDF
    // stays where it was.
    changed[document.size() / 2] ^= 0x01;
    // Both pointers still hold addresses already released. Without the reset, a call that fails
    // before writing them would lead to a second release below.
    info = nullptr;
    content = nullptr;
    const int broken = orvUnprotectMessageMem(context.ctx, reinterpret_cast<const std::uint8_t *>(changed.data()),
                                              static_cast<int>(changed.size()), &content, &contentLength, &info);
    if (content) orvDeleteBuffer(content, contentLength);
    // Several outcomes are acceptable: a refused read, no message, no signature, or a status other
    // than 4. Only a message whose first signature still has status 4 sets this to true.
    bool verified = false;
    if (broken <= 3 && info) {
        MsgInfo *list = info;
        SigInfo *first = nullptr;
        if (orvGetMessageSignature(list, 0, &first) == 0 && orvSignatureStatus(first, &status, &qualified, &reason) == 0)
            verified = status == 4;
        orvDeleteObject(info);
    }
    EXPECT_FALSE(verified);
}

TEST(RecertEngineApi, MemoryFormsRefuseBadArguments) {
    if (!token().why.empty()) GTEST_SKIP() << token().why;
    TokenContext context;
    const std::string document = pdftest::pagesDocument(1);
    const auto *in = reinterpret_cast<const std::uint8_t *>(document.data());
    const int n = static_cast<int>(document.size());
    std::uint8_t *out = nullptr;
    int length = 0;
    // Each row is refused with the same code, so the name in the trace tells which one failed.
    // `outputs` set to false passes null for both the buffer and its length. The encryption row
    // names a recipient, so a missing one can't be the cause of its refusal.
    const struct {
        const char *name;
        const std::uint8_t *data;
        int length;
        bool outputs;
        const char *recipients;
        int mode;
    } rows[] = {
        {"no data", nullptr, n, true, nullptr, MSG_SIGN},
        {"negative length", in, -1, true, nullptr, MSG_SIGN},
        {"no outputs", in, n, false, nullptr, MSG_SIGN},
        {"encryption", in, n, true, "a@b.pl", MSG_SIGN | MSG_ENCRYPT},
        {"neither sign nor encrypt", in, n, true, "a@b.pl", MSG_VER_SIGN},
        {"timestamp without signing", in, n, true, "a@b.pl", MSG_ADD_TIME_STAMP},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(orvProtectPdfMem(context.ctx, row.recipients, row.data, row.length, row.outputs ? &out : nullptr,
                                   row.outputs ? &length : nullptr, row.mode, nullptr),
                  EORV_API_INV_PAR);
    }
    MsgInfo *info = nullptr;
    // The length is 1 and not 0, so the null pointer can't pass as empty input.
    EXPECT_EQ(orvUnprotectMessageMem(context.ctx, nullptr, 1, &out, &length, &info), EORV_API_INV_PAR);
    EXPECT_EQ(orvUnprotectMessageMem(context.ctx, in, -1, &out, &length, &info), EORV_API_INV_PAR);
    EXPECT_EQ(orvUnprotectMessageMem(context.ctx, in, n, &out, &length, nullptr), EORV_API_INV_PAR);
    // An unsigned document reads as a message without signatures.
    out = nullptr;
    ASSERT_LE(orvUnprotectMessageMem(context.ctx, in, n, &out, &length, &info), WORV_GENERIC_WARNING);
    ASSERT_NE(info, nullptr);
    // Starts at -1 so that the expected 0 must have been written by the call.
    int count = -1;
    EXPECT_EQ(orvGetMessageSignatureCount(info, &count), 0);
    EXPECT_EQ(count, 0);
    if (out) orvDeleteBuffer(out, length);
    orvDeleteObject(info);
}

// The fields as the certificate's own text gives them (openssl's dates, GMT).
TEST(RecertEngineApi, CertificateValidityFields) {
    if (!token().why.empty()) GTEST_SKIP() << token().why;
    SignedCertificate certificate;
    ASSERT_GT(certificate.readFrom(token().cert.der.data(), static_cast<int>(token().cert.der.size()), 0), 0);
    // Selector 0 is compared with the start date, 1 and 7 with the end date: a value other than 0
    // and 1 is expected to behave like 1.
    for (int selector : {0, 1, 7}) {
        SCOPED_TRACE(selector);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        ASSERT_EQ(orvGetCertValidityTime(&certificate, selector, &y, &mo, &d, &h, &mi, &s), ORV_OK);
        const std::string field = selector == 0 ? "-startdate" : "-enddate";
        const std::string openssl = runChecked({"openssl", "x509", "-noout", field, "-dateopt", "iso_8601", "-in",
                                                token().cert.certPem.string()});
        char expected[32];
        // Zero padding gives the form openssl prints, for example "2031-04-09 07:05:00Z", 20
        // characters that fit the buffer. openssl puts a field name in front of the date, so the
        // text is searched and not compared whole.
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02dZ", y, mo, d, h, mi, s);
        EXPECT_NE(openssl.find(expected), std::string::npos) << openssl;
    }
    // One variable serves as every output, so a refused call that wrote any field before checking
    // its arguments would probably disturb the 7. In the second call only the hour pointer is
    // null.
    int y = 7;
    EXPECT_EQ(orvGetCertValidityTime(nullptr, 0, &y, &y, &y, &y, &y, &y), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetCertValidityTime(&certificate, 0, &y, &y, &y, nullptr, &y, &y), EORV_API_INV_PAR);
    EXPECT_EQ(y, 7);
}

}  // namespace
