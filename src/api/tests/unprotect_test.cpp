// Unprotecting files that openssl signed, enveloped, signed and then
// enveloped, in DER, Base64 and S/MIME: the content comes back byte for
// byte; decrypt-only, the refusals before any output, the no-results flag
// and the file frame; the frame of detached verification; the verification
// time.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/tests/resultlist.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/msg_fixture.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

constexpr int kNoResults = 31;
constexpr int kDecryptOnly = 19;

std::string str(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// The engine's own key pair (the recipient) and two openssl signers, with
// the content they protect.
class Peers {
public:
    static Peers &get() {
        static Peers *peers = new Peers;
        return *peers;
    }

    fs::path file(const std::string &name) const { return dir.file(name); }

    // `openssl <tool>` with `arguments` over `in`, then the `recipient`
    // certificate; the bytes written.
    Bytes run(const std::string &tool, const std::vector<std::string> &arguments, const fs::path &in,
              const fs::path &recipient = {}) {
        std::vector<std::string> argv{"openssl", tool};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const fs::path out = file("made" + std::to_string(++count_));
        argv.insert(argv.end(), {"-in", in.string(), "-out", out.string()});
        if (!recipient.empty()) argv.push_back(recipient.string());
        runChecked(argv);
        return readFileBytes(out);
    }
    fs::path keep(const Bytes &bytes) {
        const fs::path path = file("kept" + std::to_string(++count_));
        writeFile(path, bytes);
        return path;
    }

    // Signed by the first signer (and the second with `both`), content
    // attached, DER.
    Bytes signedDer(const fs::path &in, bool both = false, const std::vector<std::string> &extra = {}) {
        std::vector<std::string> a{"-sign", "-binary", "-nodetach", "-md", "sha256", "-signer", first.certPem.string(),
                                   "-inkey", first.keyPem.string(), "-outform", "DER"};
        if (both) a.insert(a.end(), {"-signer", second.certPem.string(), "-inkey", second.keyPem.string()});
        a.insert(a.end(), extra.begin(), extra.end());
        return run("cms", a, in);
    }
    Bytes detachedDer(const fs::path &in) {
        return run("cms", {"-sign", "-binary", "-md", "sha256", "-signer", first.certPem.string(), "-inkey",
                           first.keyPem.string(), "-outform", "DER"},
                   in);
    }
    // Enveloped for the engine's certificate (or `recipient`), DER.
    Bytes envelopedDer(const fs::path &in, const OpensslCert *recipient = nullptr) {
        return run("cms", {"-encrypt", "-binary", "-aes256", "-outform", "DER"}, in,
                   (recipient ? *recipient : ours).certPem);
    }
    Bytes smimeSigned(const fs::path &in, bool opaque) {
        std::vector<std::string> a{"-sign", "-binary", "-crlfeol", "-md", "sha256", "-signer", first.certPem.string(),
                                   "-inkey", first.keyPem.string()};
        if (opaque) a.push_back("-nodetach");
        return run("smime", a, in);
    }
    Bytes smimeEnveloped(const fs::path &in) {
        return run("smime", {"-encrypt", "-aes256", "-binary", "-crlfeol"}, in, ours.certPem);
    }

    TempDir dir;
    OpensslCert first, second, ours;
    Bytes ourKeyDer;
    // A recipient of 2047 bits: c + n of any cipher text c still has k octets.
    OpensslCert narrow;
    Bytes narrowKeyDer;
    // A MIME entity: the S/MIME messages give its body back.
    std::string entityBody;
    fs::path entity = file("entity.txt");
    // Raw bytes (every octet value) for the plain CMS messages.
    fs::path binary = file("binary.bin");

private:
    Peers() {
        const fs::path d = dir.path();
        first = opensslSelfSigned(d, "first", opensslGenKey(d, "first", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                                  {"-subj", "/CN=Pierwszy podpisujacy"});
        second = opensslSelfSigned(d, "second", opensslGenKey(d, "second", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
                                   {"-subj", "/CN=Drugi podpisujacy"});
        ours = opensslSelfSigned(d, "ours", opensslGenKey(d, "ours", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                                 {"-subj", "/CN=Odbiorca"});
        ourKeyDer = opensslPrivateKeyDer(ours.keyPem, "rsa", file("ours.der"));
        narrow = opensslSelfSigned(d, "narrow", opensslGenKey(d, "narrow", {"RSA", "-pkeyopt", "rsa_keygen_bits:2047"}),
                                   {"-subj", "/CN=Odbiorca 2047"});
        narrowKeyDer = opensslPrivateKeyDer(narrow.keyPem, "rsa", file("narrow.der"));
        for (int i = 0; entityBody.size() < 70000; ++i) entityBody += "Wiersz " + std::to_string(i) + " tre\xc5\x9b" "ci\r\n";
        writeFile(entity, "Content-Type: text/plain; charset=utf-8\r\n\r\n" + entityBody);
        Bytes raw;
        for (int i = 0; i < 100000; ++i) raw.push_back(static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF));
        writeFile(binary, raw);
    }

    int count_ = 0;
};

// A context whose key file holds the engine's key and certificate (or
// `recipient`'s, whose key is `keyDer`).
struct Engine {
    Engine() : Engine(Peers::get().ours, Peers::get().ourKeyDer) {}
    Engine(const OpensslCert &recipient, const Bytes &keyDer) {
        bindKeyFileContext(ctx);
        holdRsaSigningKey(ctx.keyManager, engineCertificate(recipient.der), keyDer);
        ctx.keyManager.flags |= KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT |
                                KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT |
                                KeyManager::FLAG_CONFIGURATION;
        // Initialised and allowed to verify, sign, encrypt and decrypt.
        ctx.initialised = 1;
        ctx.keyUsage = 1 | 2 | 4 | 8;
    }
    std::string report() { return reportText(ctx); }

    ORVctx ctx;
};


struct Unprotected {
    int result = -1;
    Bytes output;
    bool outputExists = false;
};

// orvUnprotectMessageFile of `message` into a fresh output file.
Unprotected unprotectFile(Engine &engine, const Bytes &message, ResultList &list) {
    Peers &peers = Peers::get();
    const fs::path in = peers.keep(message);
    const fs::path out = peers.file(in.filename().string() + ".out");
    Unprotected u;
    u.result = orvUnprotectMessageFile(&engine.ctx, in.c_str(), out.c_str(), &list.info);
    u.outputExists = fs::exists(out);
    if (u.outputExists) u.output = readFileBytes(out);
    return u;
}

TEST(Unprotect, OpensslMessagesGiveTheContentBackWithTheNoResultsFlag) {
    Peers &peers = Peers::get();
    const Bytes raw = readFileBytes(peers.binary);
    const Bytes body = bytesOf(peers.entityBody);
    const Bytes signedDer = peers.signedDer(peers.binary);
    const Bytes signedSmime = peers.smimeSigned(peers.entity, false);
    const struct {
        const char *name;
        Bytes message;
        Bytes content;
    } rows[] = {
        {"signed DER", signedDer, raw},
        {"signed DER, indefinite lengths", peers.signedDer(peers.binary, false, {"-stream"}), raw},
        {"two signers", peers.signedDer(peers.binary, true), raw},
        {"signed, Base64", bytesOf(runChecked({"openssl", "base64", "-e"}, str(signedDer))), raw},
        {"enveloped DER", peers.envelopedDer(peers.binary), raw},
        // Too short to tell signed data from other content before the end.
        {"enveloped, 5 bytes", peers.envelopedDer(peers.keep(bytesOf("abcde"))), bytesOf("abcde")},
        {"enveloped, empty", peers.envelopedDer(peers.keep({})), {}},
        {"signed then enveloped", peers.envelopedDer(peers.keep(signedDer)), raw},
        {"S/MIME clear-signed", signedSmime, body},
        {"S/MIME opaque-signed", peers.smimeSigned(peers.entity, true), body},
        {"S/MIME enveloped", peers.smimeEnveloped(peers.entity), body},
        {"S/MIME signed then enveloped", peers.smimeEnveloped(peers.keep(signedSmime)), body},
    };
    for (const auto &row : rows) {
        Engine engine;
        ASSERT_EQ(orvSetOption(&engine.ctx, kNoResults, 1), 0);
        ResultList list;
        const Unprotected u = unprotectFile(engine, row.message, list);
        std::string lastError;
        LastErrorText::instance().get(lastError);
        EXPECT_EQ(u.result, 0) << row.name << "\n" << engine.report() << "\n" << lastError;
        EXPECT_EQ(list.info, nullptr) << row.name;
        EXPECT_TRUE(u.output == row.content) << row.name << ": " << u.output.size() << " bytes";
        EXPECT_NE(engine.report().find("<RaportOdbezpieczaniaWiadomosci>"), std::string::npos) << row.name;
        EXPECT_NE(engine.report().find("</RaportOdbezpieczaniaWiadomosci>"), std::string::npos) << row.name;
    }
}

TEST(Unprotect, DecryptOnly) {
    Peers &peers = Peers::get();
    const Bytes signedDer = peers.signedDer(peers.binary);
    const Bytes signedSmime = peers.smimeSigned(peers.entity, true);
    // A signed message is no encrypted one: refused, nothing left behind.
    for (const Bytes *message : {&signedDer, &signedSmime}) {
        Engine engine;
        ASSERT_EQ(orvSetOption(&engine.ctx, kDecryptOnly, 1), 0);
        ResultList list;
        const Unprotected u = unprotectFile(engine, *message, list);
        EXPECT_EQ(u.result, EORV_INV_WRK_MODE);
        EXPECT_EQ(list.info, nullptr);
        EXPECT_FALSE(u.outputExists);
        EXPECT_NE(engine.report().find(
                      "<E>Aktywna jest opcja 'TYLKO DESZYFRUJ' podczas gdy wiadomość nie jest zaszyfrowana</E>"),
                  std::string::npos)
            << engine.report();
    }
    // An enveloped one is decrypted: the signed message inside comes out as
    // it stands, and the list has no signers.
    const struct {
        const char *name;
        Bytes message;
        Bytes content;
        int format;
    } rows[] = {
        {"CMS", peers.envelopedDer(peers.keep(signedDer)), signedDer, SIG_PKCS7_ENVELOPED_DATA},
        {"S/MIME", peers.smimeEnveloped(peers.keep(signedSmime)), signedSmime, SIG_SMIME},
    };
    for (const auto &row : rows) {
        Engine engine;
        ASSERT_EQ(orvSetOption(&engine.ctx, kDecryptOnly, 1), 0);
        ResultList list;
        const Unprotected u = unprotectFile(engine, row.message, list);
        ASSERT_EQ(u.result, 0) << row.name << "\n" << engine.report();
        EXPECT_TRUE(u.output == row.content) << row.name;
        ASSERT_NE(list.info, nullptr) << row.name;
        EXPECT_EQ(list.count(), 0) << row.name;
        EXPECT_EQ(list.status(), 4) << row.name;
        EXPECT_EQ(list.info->format, row.format) << row.name;
        int type = -1;
        EXPECT_EQ(orvMsgType(list.info, &type), 0);
        EXPECT_EQ(type, MSG_DECRYPT) << row.name;
    }
}

// An enveloped message whose encrypted key is c + n, k octets and the same
// residue as openssl's c, is refused as `openssl cms -decrypt` refuses it;
// the untouched message decrypts on both sides.
TEST(Unprotect, EncryptedKeyNotBelowTheModulusIsRefused) {
    Peers &peers = Peers::get();
    const Bytes content = bytesOf("tre\xc5\x9b\xc4\x87 poufna");
    const Bytes message = peers.envelopedDer(peers.keep(content), &peers.narrow);
    // The encrypted key is the message's one OCTET STRING of k = 256 octets.
    const Bytes keyHeader{0x04, 0x82, 0x01, 0x00};
    const auto header = std::search(message.begin(), message.end(), keyHeader.begin(), keyHeader.end());
    ASSERT_NE(header, message.end());
    ASSERT_EQ(std::search(header + 1, message.end(), keyHeader.begin(), keyHeader.end()), message.end());
    const auto keyAt = header + 4;
    const Bn n(RsaPeer::fromPem(peers.narrow.keyPem).parts().n);
    const Bytes unreduced = (Bn(Bytes(keyAt, keyAt + 256)) + n).bytes(256);
    Bytes tampered = message;
    std::copy(unreduced.begin(), unreduced.end(), tampered.begin() + (keyAt - message.begin()));

    const struct {
        const char *name;
        Bytes message;
        bool opens;
    } rows[] = {{"untouched", message, true}, {"encrypted key c + n", tampered, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without the random key openssl puts in place of a failed decryption.
        const CommandResult oracle =
            runCommand({"openssl", "cms", "-decrypt", "-debug_decrypt", "-inform", "DER", "-in",
                        peers.keep(row.message).string(), "-inkey", peers.narrow.keyPem.string(), "-recip",
                        peers.narrow.certPem.string()});
        EXPECT_EQ(oracle.ok(), row.opens) << oracle.err;
        Engine engine(peers.narrow, peers.narrowKeyDer);
        ResultList list;
        const Unprotected u = unprotectFile(engine, row.message, list);
        if (row.opens) {
            EXPECT_EQ(oracle.out, str(content));
            EXPECT_EQ(u.result, 0) << engine.report();
            EXPECT_TRUE(u.output == content);
            EXPECT_EQ(list.status(), 4);
        } else {
            EXPECT_EQ(u.result, EORV_DEKKEY) << engine.report();
            EXPECT_FALSE(u.outputExists);
            EXPECT_EQ(list.info, nullptr);
        }
    }
}

TEST(Unprotect, RefusalsComeBeforeAnyOutput) {
    Peers &peers = Peers::get();
    const Bytes signedDer = peers.signedDer(peers.binary);
    const Bytes enveloped = peers.envelopedDer(peers.keep(signedDer));
    const Bytes smimeEnveloped = peers.smimeEnveloped(peers.entity);
    const struct {
        const char *name;
        Bytes message;
        std::uint32_t flagsRemoved;
        int result;
    } rows[] = {
        {"no decryption certificate", enveloped, KeyManager::FLAG_DECRYPT_CERT, EORV_EKEYS_NOT_PRES},
        {"no decryption key", enveloped, KeyManager::FLAG_DECRYPT_KEY, EORV_EKEYS_NOT_PRES},
        {"S/MIME, no decryption key", smimeEnveloped, KeyManager::FLAG_DECRYPT_KEY, EORV_EKEYS_NOT_PRES},
        {"key manager not configured", signedDer, KeyManager::FLAG_CONFIGURATION, EORV_CONF_NOT_PRES},
    };
    for (const auto &row : rows) {
        Engine engine;
        engine.ctx.keyManager.flags &= ~row.flagsRemoved;
        // The core writes nothing into its output ...
        MemFile in(const_cast<std::uint8_t *>(row.message.data()), static_cast<std::int32_t>(row.message.size()), false);
        MemFile out;
        MsgInfo *info = reinterpret_cast<MsgInfo *>(&out);
        EXPECT_EQ(orvUnprotectMessageGF(&engine.ctx, in, out, &info, 0), row.result) << row.name;
        EXPECT_EQ(info, nullptr) << row.name;
        EXPECT_EQ(out.GetSize(), 0) << row.name;
        // ... and the file operation leaves no file.
        ResultList list;
        const Unprotected u = unprotectFile(engine, row.message, list);
        EXPECT_EQ(u.result, row.result) << row.name;
        EXPECT_FALSE(u.outputExists) << row.name;
        EXPECT_EQ(list.info, nullptr) << row.name;
    }
}

TEST(Unprotect, FileFrameAndFormats) {
    Peers &peers = Peers::get();
    Engine engine;
    ResultList list;
    const fs::path signedFile = peers.keep(peers.signedDer(peers.binary));
    const fs::path out = peers.file("frame.out");
    EXPECT_EQ(orvUnprotectMessageFile(nullptr, signedFile.c_str(), out.c_str(), &list.info), EORV_API_INV_PAR);
    EXPECT_EQ(orvUnprotectMessageFile(&engine.ctx, nullptr, out.c_str(), &list.info), EORV_API_INV_PAR);
    EXPECT_EQ(orvUnprotectMessageFile(&engine.ctx, signedFile.c_str(), out.c_str(), nullptr), EORV_API_INV_PAR);
    const fs::path missing = peers.file("missing.p7");
    EXPECT_EQ(orvUnprotectMessageFile(&engine.ctx, missing.c_str(), out.c_str(), &list.info), EORV_OP_INFILE);
    EXPECT_NE(engine.report().find("Nie można otworzyć pliku do odczytu: " + missing.string()), std::string::npos);
    const fs::path unwritable = peers.file("no-such-folder/out.bin");
    EXPECT_EQ(orvUnprotectMessageFile(&engine.ctx, signedFile.c_str(), unwritable.c_str(), &list.info),
              EORV_OP_OUTFILE);
    EXPECT_NE(engine.report().find("Nie można otworzyć pliku do zapisu; " + unwritable.string()), std::string::npos);
    EXPECT_EQ(list.info, nullptr);

    // Formats this build does not read, and what is no message at all.
    const struct {
        const char *name;
        Bytes message;
        int result;
    } rows[] = {
        {"empty", {}, EORV_INV_ORV_MSG},
        {"PK that is no ZIP", bytesOf("PK\x03\x04 not really a container"), EORV_INV_ORV_MSG},
        {"id-data ContentInfo", peers.run("cms", {"-data_create", "-outform", "DER"}, peers.binary), EORV_INV_ORV_MSG},
    };
    for (const auto &row : rows) {
        const Unprotected u = unprotectFile(engine, row.message, list);
        EXPECT_EQ(u.result, row.result) << row.name;
        EXPECT_FALSE(u.outputExists) << row.name;
        EXPECT_EQ(list.info, nullptr) << row.name;
    }
}

TEST(VerifyDetached, FrameErrors) {
    Peers &peers = Peers::get();
    const fs::path signature = peers.keep(peers.detachedDer(peers.binary));
    const fs::path missing = peers.file("missing.sig");
    Engine engine;
    ResultList list;
    EXPECT_EQ(orvVerifyDetachedSignatureFile(&engine.ctx, nullptr, signature.c_str(), &list.info), EORV_API_INV_PAR);
    EXPECT_EQ(orvVerifyDetachedSignatureFile(&engine.ctx, peers.binary.c_str(), nullptr, &list.info),
              EORV_API_INV_PAR);
    // Each input that cannot be opened is named.
    EXPECT_EQ(orvVerifyDetachedSignatureFile(&engine.ctx, missing.c_str(), signature.c_str(), &list.info),
              EORV_OP_INFILE);
    EXPECT_NE(engine.report().find("Nie można otworzyć pliku do odczytu: " + missing.string()), std::string::npos);
    EXPECT_EQ(orvVerifyDetachedSignatureFile(&engine.ctx, peers.binary.c_str(), missing.c_str(), &list.info),
              EORV_OP_INFILE);
    EXPECT_NE(engine.report().find("Nie można otworzyć pliku do odczytu: " + missing.string()), std::string::npos);
    // A signature that is no message.
    const fs::path garbage = peers.keep(bytesOf("no signature here"));
    EXPECT_EQ(orvVerifyDetachedSignatureFile(&engine.ctx, peers.binary.c_str(), garbage.c_str(), &list.info),
              EORV_INV_ORV_MSG);
    EXPECT_EQ(list.info, nullptr);
    MemFile data;
    EXPECT_EQ(orvVerifyDetachedSignatureGF(&engine.ctx, &data, nullptr, &list.info), EORV_API_INV_PAR);
}

struct Time {
    int year, month, day, hour, minute, second;
};

Time getTime(ORVctx &ctx, Time start) {
    EXPECT_EQ(orvGetVerifyTime(&ctx, &start.year, &start.month, &start.day, &start.hour, &start.minute, &start.second),
              0);
    return start;
}

bool same(const Time &a, const Time &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

TEST(VerifyTime, SetAndGet) {
    ORVctx ctx;
    const Time untouched{-7, -7, -7, -7, -7, -7};
    // None set: the caller's variables stay as they were.
    EXPECT_TRUE(same(getTime(ctx, untouched), untouched));
    EXPECT_EQ(ctx.verifyTime, nullptr);

    const Time valid{2024, 3, 7, 9, 5, 1};
    ASSERT_EQ(orvSetVerifyTime(&ctx, 2024, 3, 7, 9, 5, 1), 0);
    const struct {
        Time set;
        int result;
        Time read;  // what get gives afterwards
    } rows[] = {
        {{2024, 2, 30, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2023, 2, 29, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 4, 31, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 0, 1, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 0, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 13, 1, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 32, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 1, 24, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 1, 0, 60, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 1, 0, 0, 60}, EORV_API_INV_PAR, valid},
        {{-1, 1, 1, 0, 0, 0}, EORV_API_INV_PAR, valid},
        // Negative fields are large unsigned values.
        {{2024, -1, 1, 0, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 1, -1, 0, 0}, EORV_API_INV_PAR, valid},
        {{2024, 1, 1, 0, 0, -1}, EORV_API_INV_PAR, valid},
        {{2024, 2, 29, 0, 0, 0}, 0, {2024, 2, 29, 0, 0, 0}},
        {{2000, 2, 29, 23, 59, 59}, 0, {2000, 2, 29, 23, 59, 59}},
        {{24, 6, 1, 12, 0, 0}, 0, {2024, 6, 1, 12, 0, 0}},
        {{49, 12, 31, 0, 0, 0}, 0, {2049, 12, 31, 0, 0, 0}},
        {{50, 1, 1, 0, 0, 0}, 0, {1950, 1, 1, 0, 0, 0}},
        {{0, 2, 29, 0, 0, 0}, 0, {2000, 2, 29, 0, 0, 0}},
    };
    for (const auto &row : rows) {
        const Time &s = row.set;
        ASSERT_EQ(orvSetVerifyTime(&ctx, 2024, 3, 7, 9, 5, 1), 0);
        EXPECT_EQ(orvSetVerifyTime(&ctx, s.year, s.month, s.day, s.hour, s.minute, s.second), row.result)
            << s.year << "-" << s.month << "-" << s.day << " " << s.hour << ":" << s.minute << ":" << s.second;
        EXPECT_TRUE(same(getTime(ctx, untouched), row.read)) << s.year << "-" << s.month << "-" << s.day;
    }
    EXPECT_NE(reportText(ctx).find("<RaportPrzetwarzaniaWiadomosci>"), std::string::npos) << reportText(ctx);
    EXPECT_NE(reportText(ctx).find("</RaportPrzetwarzaniaWiadomosci>"), std::string::npos);

    // All zeros remove the time; get leaves the variables alone again.
    ASSERT_EQ(orvSetVerifyTime(&ctx, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ctx.verifyTime, nullptr);
    EXPECT_TRUE(same(getTime(ctx, untouched), untouched));

    int v = 0;
    EXPECT_EQ(orvGetVerifyTime(&ctx, &v, &v, &v, &v, &v, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetVerifyTime(nullptr, &v, &v, &v, &v, &v, &v), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetVerifyTime(nullptr, 2024, 1, 1, 0, 0, 0), EORV_API_INV_PAR);
}

TEST(VerifyCert, Arguments) {
    ORVctx ctx;
    CertInfo *info = reinterpret_cast<CertInfo *>(&ctx);
    SignedCertificate certificate;
    EXPECT_EQ(orvVerifyCert(nullptr, &certificate, &info), EORV_API_INV_PAR);
    EXPECT_EQ(orvVerifyCert(&ctx, nullptr, &info), EORV_API_INV_PAR);
    EXPECT_EQ(orvVerifyCert(&ctx, &certificate, nullptr), EORV_API_INV_PAR);
}

}  // namespace
