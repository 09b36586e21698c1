// The processing stage of CMS messages: openssl-made SignedData and
// EnvelopedData read in chunks of every size (digests against `openssl
// dgst`, decryption against the content), the digest lists a SignedData
// asks for, and the messages the create family writes (checked by `openssl
// cms -verify`, `openssl enc -d` and python3-asn1crypto), also through the
// base64 stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnocstr.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/ecprvkey.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/protmsgpipe.h"
#include "src/messages/protmsgpipe_support.h"
#include "src/messages/smimectx.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// These are the engine's own hash numbers, as digests.algorithms() returns them and
// finishedDigest() takes them. The table of names in DigestListsFollowTheSignedData pairs the same
// numbers with openssl's digest names: 1 is sha1, 3 is sha256.
constexpr int kSha1 = 1;
constexpr int kSha256 = 3;

// Fills the buffer from a xorshift generator with a fixed seed, keeping the low byte of each
// state. The result is the same on each run, and a shorter pattern is a prefix of a longer one.
// The seed must stay nonzero, since a zero state would yield nothing but zeros.
Bytes pattern(std::size_t length) {
    Bytes data(length);
    std::uint32_t x = 0x2545F491u;
    for (auto &b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return data;
}

Bytes concat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keys and certificates of the tests and the openssl messages over them, made once.
class Peers {
public:
    // The function-local static is built on the first call, so key generation runs once per
    // process and the temporary directory lives until exit. The helpers below write to fixed file
    // names inside it and overwrite them on the next call, so a result has to be read back before
    // the helper runs again.
    static Peers &get() {
        static Peers peers;
        return peers;
    }
    fs::path file(const std::string &name) const { return dir.file(name); }

    // `openssl cms -sign` of `content`, DER output (indefinite with -stream).
    // The test certificates share issuer and serial: a message to which the
    // engine adds a signer is signed by openssl with the engine's key.
    Bytes sign(const Bytes &content, const std::vector<std::string> &options = {},
               const OpensslKeyPair *signer = nullptr) const {
        const OpensslKeyPair &by = signer ? *signer : rsa;
        writeFile(file("sign.in"), content);
        std::vector<std::string> argv{"openssl", "cms",  "-sign", "-binary", "-nodetach", "-md", "sha256",
                                      "-in",     file("sign.in").string(), "-signer", by.cert.certPem.string(),
                                      "-inkey",  by.cert.keyPem.string(), "-outform", "DER",
                                      "-out",    file("sign.p7").string()};
        // The extra options go last on purpose. A second "-md" replaces the sha256 given above,
        // which is how the RSASSA-PSS test gets sha384, and "-keyopt" applies to the signer named
        // before it, so it would not work ahead of "-signer".
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(file("sign.p7"));
    }
    // `openssl cms -encrypt` of `content` for `recipient`, DER output.
    // EC recipients with a SHA-256 key derivation.
    Bytes encrypt(const Bytes &content, const OpensslKeyPair &recipient, const std::string &cipher) const {
        writeFile(file("enc.in"), content);
        std::vector<std::string> argv{"openssl",  "cms", "-encrypt", "-binary", "-" + cipher, "-in",
                                      file("enc.in").string(), "-outform", "DER", "-out", file("enc.p7").string(),
                                      "-recip", recipient.cert.certPem.string()};
        // The EC recipient is recognised by address, not by key type: a caller must pass Peers::ec
        // itself, since a copy of it would be encrypted for without the option. As with signing,
        // "-keyopt" has to follow the "-recip" it belongs to.
        if (&recipient == &ec) argv.insert(argv.end(), {"-keyopt", "ecdh_kdf_md:sha256"});
        runChecked(argv);
        return readFileBytes(file("enc.p7"));
    }

    TempDir dir;
    // pss: an RSASSA-PSS key whose parameters name SHA-384.
    OpensslKeyPair rsa, ec, pss;

private:
    Peers() {
        rsa = opensslKeyPair(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa");
        ec = opensslKeyPair(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec");
        // The restrictions are part of the key, so its certificate carries them and a signer must
        // follow them: SHA-384 for the content and for MGF1, and a salt of 48 bytes, the length of
        // a SHA-384 digest.
        pss = opensslKeyPair(dir.path(), "pss",
                             {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_pss_keygen_md:sha384",
                              "-pkeyopt", "rsa_pss_keygen_mgf1_md:sha384", "-pkeyopt", "rsa_pss_keygen_saltlen:48"},
                             "rsa");
    }
};

// An engine context on a key file: signing with the RSA key, decrypting
// with the RSA or the EC key.
struct Engine {
    // ecDecryption chooses the key that opens EnvelopedData and has to match the recipient a test
    // encrypts for. A null signer means the shared RSA key. The checks are EXPECTs because gtest's
    // ASSERT macros return from the function and cannot be used in a constructor.
    explicit Engine(bool ecDecryption = false, const OpensslKeyPair *signer = nullptr) {
        bindKeyFileContext(ctx);
        // The finish of a form mode verifies the existing signers.
        ctx.certManager.attachContext(&ctx);
        KeyManager &km = ctx.keyManager;
        const Peers &peers = Peers::get();
        // Authenticated for signing and decryption, the decryption key held.
        ctx.keyUsage = 1 | 2 | 4 | 8;
        km.flags |= KeyManager::FLAG_DECRYPT_KEY;
        const OpensslKeyPair &signing = signer ? *signer : peers.rsa;
        km.sgnCert = engineCertificate(signing.cert.der);
        EXPECT_GT(km.rsaSignKey.readFrom(signing.keyDer.data(), static_cast<int>(signing.keyDer.size()), 0), 0);
        if (ecDecryption) {
            km.encCert = engineCertificate(peers.ec.cert.der);
            km.ecDecryptKey = std::make_shared<ECPrivateKey>();
            EXPECT_GT(km.ecDecryptKey->readFrom(peers.ec.keyDer.data(), static_cast<int>(peers.ec.keyDer.size()), 0),
                      0);
        } else {
            km.encCert = km.sgnCert;
            EXPECT_GT(km.rsaDecryptKey.readFrom(peers.rsa.keyDer.data(), static_cast<int>(peers.rsa.keyDer.size()), 0),
                      0);
        }
    }
    // A message context writing or reading CMS itself.
    std::unique_ptr<SMIMEctx> message() {
        // The message keeps pointers to this engine's context and report, so the Engine must
        // outlive it. The tests declare the Engine first, which makes the message the first of the
        // two to be destroyed.
        auto m = std::make_unique<SMIMEctx>(false, &ctx.report);
        m->orvCtx = &ctx;
        m->cmsMode = true;
        m->rawCms = true;
        m->innerMimeHeader = false;
        // The stages carry their own cmsMode beside the message's. Changing one does not change
        // the other, so tests that want the road without CMS clear both the message's flag and
        // that of the stage they drive.
        m->stage1.cmsMode = true;
        m->stage2.cmsMode = true;
        return m;
    }
    ORVctx ctx;
};

struct ReadRun {
    int step = 0;  // the first failing step's result, or 0
    // Stays -1 when a step failed and the finish was never called, so a test cannot mistake an
    // aborted run for a finish that returned 0.
    int finish = -1;
    Bytes output;
};

// `message` through the read family of `stage` in chunks of `chunk` bytes,
// the last marked; the finish runs when every step succeeded.
ReadRun readInChunks(SMIMEctx &owner, ProtMsgPipe &stage, int mode, ASNobject &reader, const Bytes &message,
                     std::size_t chunk) {
    ReadRun run;
    MemFile out;
    EXPECT_EQ(stage.initRead(&owner, mode, &reader), 0);
    // An empty message makes no step at all and goes straight to the finish. Otherwise 9000 bytes
    // in chunks of 4096 arrive as 4096, 4096 and 808, and just the last of them satisfies at + n
    // == message.size() and is marked as the end.
    for (std::size_t at = 0; at < message.size(); at += chunk) {
        const std::size_t n = std::min(chunk, message.size() - at);
        MemFile in(const_cast<std::uint8_t *>(message.data()) + at, static_cast<std::int32_t>(n), false);
        run.step = stage.stepRead(&in, &out, at + n == message.size());
        if (run.step != 0) return run;
    }
    run.finish = stage.finishRead(&out);
    // The output is collected whatever the finish returned, so a test can also check that a
    // failing finish wrote nothing. After a failing step it stays empty, because the function has
    // already returned.
    run.output = contents(out);
    return run;
}

// A SignedData of openssl's with other digest algorithms listed.
Bytes withDigestAlgorithms(const Bytes &message, const std::vector<const char *> &oids) {
    // Decodes the message, replaces the digestAlgorithms set and encodes it again. Signer infos,
    // signature and content stay as openssl made them, so the listed algorithms may disagree with
    // the digest the signer used. The tests use this to show which of the two the stage follows.
    ContentInfo<SignedData> info;
    EXPECT_GT(info.readFrom(message.data(), static_cast<int>(message.size()), 0), 0);
    ASNsetList<AlgorithmIdentifier> &list = info.content.inner.digestAlgorithms;
    list.Clear();
    for (const char *oid : oids) {
        auto id = std::make_unique<AlgorithmIdentifier>(TAG_SEQUENCE);
        EXPECT_TRUE(id->set(ASNobjectId(oid), nullptr));
        EXPECT_EQ(list.addItem(id.get()), 1);
        // The list owns the item once it is added, so the unique_ptr has to let go of it;
        // otherwise the same object would be freed twice.
        id.release();
    }
    Bytes out;
    // The set comes out in DER order, not in the order of oids. SHA3-256 given before SHA-512 is
    // read back as 5, 11: the two entries have equal length and differ in the last OID byte, 8
    // against 3, and the smaller encoding goes first.
    EXPECT_GT(info.encode(out), 0);
    return out;
}

// One byte at a time splits the input inside tags, lengths and cipher blocks; the last three sizes
// lie just below, on and just above 64 KiB. The tests that use this table have 70000 bytes of
// content, so even the largest chunk needs more than one step.
const std::size_t kChunks[] = {1, 4096, 65535, 65536, 65537};

// `openssl cms -verify` of a DER message: the content it recovers, or
// nothing when it refuses.
bool opensslVerifies(const fs::path &dir, const Bytes &message, Bytes &content) {
    writeFile(dir / "verify.p7", message);
    // "-noverify" leaves out the check of the signer's certificate chain, which self-made test
    // certificates could not pass. The signatures and the content digest are still checked, so a
    // wrong digest or signature makes the command fail.
    const CommandResult r = runCommand({"openssl", "cms", "-verify", "-binary", "-noverify", "-inform", "DER", "-in",
                                        (dir / "verify.p7").string(), "-out", (dir / "verify.out").string()});
    if (!r.ok()) {
        ADD_FAILURE() << r.err;
        return false;
    }
    content = readFileBytes(dir / "verify.out");
    return true;
}

// The lines of base64 output: 64 characters each but the last, CR LF ended;
// the decoded bytes, or nothing when the text breaks those rules.
bool base64Lines(const Bytes &text, const fs::path &dir, Bytes &decoded) {
    std::size_t at = 0, lines = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\r') ++end;
        // A carriage return has to be followed by a line feed. Text that ends without the pair is
        // refused here as well, because end then reaches the end of the text.
        if (end + 1 >= text.size() || text[end + 1] != '\n') return false;
        const std::size_t length = end - at;
        const bool lastLine = end + 2 == text.size();
        // An empty line is refused anywhere, and a short one is accepted just at the end. 100
        // bytes encode to 136 characters, which must come as lines of 64, 64 and 8.
        if (length == 0 || length > 64 || (!lastLine && length != 64)) return false;
        at = end + 2;
        ++lines;
    }
    writeFile(dir / "b64.in", text);
    runChecked({"openssl", "base64", "-d", "-in", (dir / "b64.in").string(), "-out", (dir / "b64.out").string()});
    decoded = readFileBytes(dir / "b64.out");
    // Empty text passes through the loop without breaking a rule, so the line count is what turns
    // it down.
    return lines > 0;
}

// Processes `content` (given to processStep in `pieces` parts) through
// processInit/Step/Finish of `msg`; 0 or the first failure.
int protect(SMIMEctx &msg, int mode, const Bytes &content, int pieces, MemFile &out) {
    if (const int r = msg.processInit(mode, &out)) return r;
    // Adding one rounds the part up, so no small remainder is left over as an extra piece: 30000
    // bytes in 3 pieces give 10001, 10001 and 9998. pieces must be at least 1. Empty content makes
    // no processStep call, whatever the number of pieces.
    const std::size_t part = content.size() / static_cast<std::size_t>(pieces) + 1;
    for (std::size_t at = 0; at < content.size(); at += part) {
        const std::size_t n = std::min(part, content.size() - at);
        MemFile in(const_cast<std::uint8_t *>(content.data()) + at, static_cast<std::int32_t>(n), false);
        if (const int r = msg.processStep(&in, &out)) return r;
    }
    return msg.processFinish(&out);
}

}  // namespace

// ---------------------------------------------------------------- read family

TEST(PipeRead, VerifiedContentAndDigestsAgreeInEveryChunking) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(70000);
    const Bytes sha256 = digest("sha256", content);
    const Bytes sha1 = digest("sha1", content);
    const struct {
        const char *name;
        Bytes message;
    } messages[] = {{"definite DER", peers.sign(content)},
                    {"indefinite BER", peers.sign(content, {"-stream"})},
                    // Whatever follows the structure is ignored.
                    {"trailing bytes", concat(peers.sign(content), Bytes(5000, 0x41))}};
    for (const auto &m : messages) {
        for (std::size_t chunk : kChunks) {
            SCOPED_TRACE(std::string(m.name) + ", chunks of " + std::to_string(chunk));
            Engine engine;
            auto msg = engine.message();
            const ReadRun run = readInChunks(*msg, msg->stage1, MSG_VER_SIGN, msg->existingMsg, m.message, chunk);
            // In the case with trailing bytes and one-byte chunks, the loop goes on calling
            // stepRead thousands of times after the SignedData has ended. Those calls must also
            // return 0, and the bytes they bring must not reach the output or the digests.
            ASSERT_EQ(run.step, 0);
            ASSERT_EQ(run.finish, 0);
            EXPECT_TRUE(run.output == content);
            // openssl signed with SHA-256 alone, so that is the one algorithm the message lists.
            // The verifying read puts SHA-1 after it, and the comparison fixes this order too.
            EXPECT_EQ(msg->stage1.msgCtx.digests.algorithms(), (std::vector<std::int32_t>{kSha256, kSha1}));
            EXPECT_EQ(toHex(finishedDigest(msg->stage1.msgCtx.digests, kSha256)), toHex(sha256));
            EXPECT_EQ(toHex(finishedDigest(msg->stage1.msgCtx.digests, kSha1)), toHex(sha1));
        }
    }
}

TEST(PipeRead, IncompleteAndMalformedInput) {
    const Peers &peers = Peers::get();
    const Bytes message = peers.sign(pattern(9000));
    // The 40 bytes cut off lie within the 256-byte RSA signature that ends the message. The
    // content is therefore complete in the truncated input, and what is missing belongs to the
    // signer info after it.
    const Bytes truncated(message.begin(), message.begin() + static_cast<long>(message.size() - 40));
    {
        // A chunk ending inside the structure waits for more input.
        Engine engine;
        auto msg = engine.message();
        ASSERT_EQ(msg->stage1.initRead(msg.get(), MSG_VER_SIGN, &msg->existingMsg), 0);
        MemFile out;
        MemFile first(const_cast<std::uint8_t *>(truncated.data()), static_cast<std::int32_t>(truncated.size()), false);
        // The last-chunk flag decides the outcome: the same bytes with the flag set are the first
        // of the bad cases below and give EORV_INV_ORV_MSG. Here the stage keeps its state, and
        // the 40 bytes that follow complete the structure.
        EXPECT_EQ(msg->stage1.stepRead(&first, &out, false), 0);
        EXPECT_FALSE(msg->stage1.ended);
        MemFile rest(const_cast<std::uint8_t *>(message.data()) + truncated.size(), 40, false);
        EXPECT_EQ(msg->stage1.stepRead(&rest, &out, true), 0);
        EXPECT_TRUE(msg->stage1.ended);
        EXPECT_EQ(msg->stage1.finishRead(&out), 0);
    }
    const struct {
        const char *name;
        Bytes input;
    } bad[] = {{"truncated, last chunk", truncated}, {"not DER", Bytes(300, 'x')},
               {"enveloped data read as signed data", peers.encrypt(pattern(100), peers.rsa, "aes256")}};
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t(1), std::size_t(4096)}) {
            Engine engine;
            auto msg = engine.message();
            // The error has to come from a step, not from the finish. With one-byte chunks it may
            // take many successful steps before the failing one, and readInChunks stops there, so
            // the result is the same for both chunk sizes.
            EXPECT_EQ(readInChunks(*msg, msg->stage1, MSG_VER_SIGN, msg->existingMsg, c.input, chunk).step,
                      EORV_INV_ORV_MSG);
        }
    }
}

TEST(PipeRead, DigestListsFollowTheSignedData) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(5000);
    const Bytes message = peers.sign(content);
    const struct {
        const char *name;
        std::vector<const char *> oids;
        // The expected lists show the rules. SHA-1 is appended when the message does not name it,
        // as in {5, 11, 1}, but is not repeated when it does, as in {1}. An unknown OID is passed
        // over, and if no known one remains the full default list is used in its fixed order.
        std::vector<std::int32_t> digests;
    } cases[] = {
        {"sha1WithRSAEncryption counts as SHA-1", {"1.2.840.113549.1.1.5"}, {1}},
        {"only unknown algorithms: the default list", {"1.2.3.4", "1.3.14.3.2.99"}, {8, 1, 2, 3, 4, 5, 7}},
        {"none listed: the default list", {}, {8, 1, 2, 3, 4, 5, 7}},
        // In the order of the DER set.
        {"SHA3-256 and SHA-512, unknown skipped", {"2.16.840.1.101.3.4.2.8", "1.2.3.4", "2.16.840.1.101.3.4.2.3"},
         {5, 11, 1}},
    };
    const struct {
        int number;
        const char *openssl;
    } names[] = {{1, "sha1"},   {2, "sha224"}, {3, "sha256"},     {4, "sha384"},
                 {5, "sha512"}, {7, "rmd160"}, {8, "md5"},        {11, "sha3-256"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        auto msg = engine.message();
        const ReadRun run =
            readInChunks(*msg, msg->stage1, MSG_VER_SIGN, msg->existingMsg, withDigestAlgorithms(message, c.oids), 777);
        ASSERT_EQ(run.step, 0);
        ASSERT_EQ(run.finish, 0);
        EXPECT_TRUE(run.output == content);
        MessageDigestCtxList &digests = msg->stage1.msgCtx.digests;
        EXPECT_EQ(digests.algorithms(), c.digests);
        for (const auto &n : names) {
            // The table covers all hash numbers that occur in the cases, and a case uses some of
            // them. Skipping the others cannot hide a missing digest, because the exact list was
            // compared just above.
            if (!digests.find(n.number)) continue;
            EXPECT_EQ(toHex(finishedDigest(digests, n.number)), toHex(digest(n.openssl, content)))
                << n.openssl;
        }
    }
}

// Empty content still has its digests: those of no octets.
TEST(PipeRead, EmptyContentIsDigested) {
    const Peers &peers = Peers::get();
    Engine engine;
    auto msg = engine.message();
    const ReadRun run = readInChunks(*msg, msg->stage1, MSG_VER_SIGN, msg->existingMsg, peers.sign({}), 4096);
    ASSERT_EQ(run.step, 0);
    ASSERT_EQ(run.finish, 0);
    EXPECT_TRUE(run.output.empty());
    EXPECT_EQ(toHex(finishedDigest(msg->stage1.msgCtx.digests, kSha256)),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(PipeRead, OpensslEnvelopedDataDecryptsInEveryChunking) {
    const Peers &peers = Peers::get();
    // 70000 is a multiple of both block sizes in use, 16 for AES and 8 for 3DES. The padding is
    // then a whole extra block, 70016 bytes of ciphertext with AES, and it has to be dropped
    // entirely without losing a byte of content.
    const Bytes content = pattern(70000);
    const struct {
        const char *name;
        bool ec;
        const char *cipher;
    } cases[] = {{"RSA recipient, AES-256", false, "aes256"},
                 {"RSA recipient, 3DES", false, "des3"},
                 {"EC P-256 recipient, AES-128", true, "aes128"}};
    for (const auto &c : cases) {
        const Bytes message = peers.encrypt(content, c.ec ? peers.ec : peers.rsa, c.cipher);
        for (std::size_t chunk : kChunks) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            // The engine gets the private key that matches the recipient chosen above; the two
            // must change together, or the content key could not be recovered.
            Engine engine(c.ec);
            auto msg = engine.message();
            const ReadRun run = readInChunks(*msg, msg->stage1, MSG_DECRYPT, msg->envelopedMsg, message, chunk);
            ASSERT_EQ(run.step, 0) << reportText(engine.ctx);
            ASSERT_EQ(run.finish, 0);
            EXPECT_TRUE(run.output == content);
            // Set once the content key has been recovered and the cipher was used. The next test
            // shows the opposite case, where there is no encrypted content and the flag stays
            // false.
            EXPECT_TRUE(msg->stage1.decryptReady);
        }
    }
}

TEST(PipeRead, EnvelopedDataWithoutEncryptedContentFailsAtTheFinish) {
    const Peers &peers = Peers::get();
    ContentInfo<EnvelopedData> info;
    const Bytes message = peers.encrypt(pattern(1000), peers.rsa, "aes256");
    ASSERT_GT(info.readFrom(message.data(), static_cast<int>(message.size()), 0), 0);
    // The encrypted content is an optional field, so the message remains well-formed when it is
    // encoded without it. The steps therefore have nothing to object to, and it takes the finish
    // to notice that no content ever came.
    info.content.inner.encryptedContentInfo.encryptedContentPresent = false;
    Bytes detached;
    ASSERT_GT(info.encode(detached), 0);

    Engine engine;
    auto msg = engine.message();
    const ReadRun run = readInChunks(*msg, msg->stage1, MSG_DECRYPT, msg->envelopedMsg, detached, 100);
    EXPECT_EQ(run.step, 0);
    EXPECT_EQ(run.finish, EORV_INV_ORV_MSG);
    EXPECT_FALSE(msg->stage1.decryptReady);
    EXPECT_TRUE(run.output.empty());
}

TEST(PipeRead, WithoutCmsModeTheReadIsAnAssertion) {
    Engine engine;
    auto msg = engine.message();
    // The message's own cmsMode stays true here, so the refusal depends on the stage's flag alone.
    msg->stage1.cmsMode = false;
    try {
        msg->stage1.initRead(msg.get(), MSG_VER_SIGN, &msg->existingMsg);
        ADD_FAILURE();
    } catch (const VididException &e) {
        // rfind with position 0 tests for a prefix. The text after the colon is a source line
        // number and is left out of the comparison, so the test does not break when code moves in
        // the file.
        EXPECT_EQ(std::string(e.what()).rfind("Assertion false failed in src/mime/protmsgpipe:", 0), 0u) << e.what();
    }
}

// ---------------------------------------------------------------- create family

TEST(PipeCreate, SignedMessagesVerifyWithOpenssl) {
    const Peers &peers = Peers::get();
    const struct {
        const char *name;
        std::size_t length;
        int pieces;
        bool base64;
    } cases[] = {{"one step", 30000, 1, false},
                 {"three steps", 30000, 3, false},
                 {"empty content", 0, 1, false},
                 {"base64, lines across steps", 30000, 3, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes content = pattern(c.length);
        Engine engine;
        auto msg = engine.message();
        // With three steps the pieces are 10001, 10001 and 9998 bytes, while a line of 64
        // characters encodes 48 bytes. The base64 stage has to keep an unfinished line from one
        // step to the next instead of closing it at the end of a piece.
        msg->base64Output = c.base64;
        MemFile out;
        ASSERT_EQ(protect(*msg, MSG_SIGN, content, c.pieces, out), 0) << reportText(engine.ctx);
        Bytes der = contents(out);
        EXPECT_EQ(msg->stage1.startPos, 0);
        // The end position counts what was really written. At this point der still holds the raw
        // output, so in the base64 case the number includes the encoded characters and their line
        // ends, not the length of the DER underneath.
        EXPECT_EQ(msg->stage1.endPos, static_cast<std::int64_t>(der.size()));
        if (c.base64) {
            // The text is copied because der is also the destination of the decoded bytes. From
            // here on the checks are the same for both kinds of output.
            const Bytes text = der;
            ASSERT_TRUE(base64Lines(text, peers.dir.path(), der));
        }
        // Written with indefinite lengths, as it streamed.
        ASSERT_GT(der.size(), 2u);
        // The second byte is the length octet of the outermost structure, and 0x80 is the BER mark
        // for an indefinite length. A definite length could not be written there before the size
        // of the streamed content is known.
        EXPECT_EQ(der[1], 0x80);
        Bytes verified;
        ASSERT_TRUE(opensslVerifies(peers.dir.path(), der, verified));
        EXPECT_TRUE(verified == content);
    }
}

// The content cipher keyed with a known key: the EnvelopedData written as
// DER and through the base64 stage are the same bytes, and `openssl enc -d`
// recovers the content from the encrypted content python3-asn1crypto finds.
TEST(PipeCreate, EncryptedContentStreamsIntoTheEnvelopedData) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(20000);
    const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes iv = fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    const char kAes256Cbc[] = "2.16.840.1.101.3.4.1.42";
    Bytes outputs[2];
    for (int base64 = 0; base64 < 2; ++base64) {
        SCOPED_TRACE(base64 ? "base64" : "DER");
        Engine engine;
        auto msg = engine.message();
        msg->base64Output = base64 != 0;
        MsgProcessCtx &state = msg->stage1.msgCtx;
        ASSERT_EQ(state.bcAlgo.set(kAes256Cbc), 1);
        std::copy(key.begin(), key.end(), state.sessionKey);
        std::copy(iv.begin(), iv.end(), state.iv);
        state.sessionKeyLength = 32;
        state.sessionKeySet = 1;
        // keyCipher is told nothing about the key, so it has to come after the algorithm, the
        // session key, the IV and the length are in place in the state.
        state.keyCipher(0);
        EnvelopedData &enveloped = msg->envelopedMsg.content.inner;
        enveloped.version.setUint64(0);
        EncryptedContentInfo &info = enveloped.encryptedContentInfo;
        info.contentType.set("1.2.840.113549.1.7.1");
        ASNoctstr ivParameter;
        ivParameter.setValue(iv.data(), static_cast<int>(iv.size()));
        // The envelope's header is filled in by hand, with the same OID and IV that the cipher
        // state was given above. A reader takes both from here, so the two places have to agree.
        ASSERT_TRUE(info.contentEncryptionAlgorithm.set(ASNobjectId(kAes256Cbc), &ivParameter));
        MemFile out;
        ASSERT_EQ(protect(*msg, MSG_ENCRYPT, content, 2, out), 0) << reportText(engine.ctx);
        outputs[base64] = contents(out);
        EXPECT_EQ(msg->stage1.endPos, static_cast<std::int64_t>(outputs[base64].size()));
    }
    Bytes decoded;
    ASSERT_TRUE(base64Lines(outputs[1], peers.dir.path(), decoded));
    // Byte equality is possible because key and IV are fixed. If either run drew a random one, the
    // ciphertexts would differ although both messages were right.
    EXPECT_EQ(toHex(decoded), toHex(outputs[0]));

    const fs::path message = peers.file("enveloped.der");
    writeFile(message, outputs[0]);
    // asn1crypto joins the pieces of the streamed octet string into one value, which is printed as
    // hex because it passes through text output. For 20000 bytes of content the ciphertext is
    // 20016 bytes, since a multiple of 16 gets a full block of padding.
    const std::string ciphertext = runChecked(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom asn1crypto import cms\nci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())\n"
         "e = ci['content']['encrypted_content_info']\n"
         "assert e['content_encryption_algorithm']['algorithm'].native == 'aes256_cbc'\n"
         "sys.stdout.write(e['encrypted_content'].native.hex())",
         message.string()});
    writeFile(peers.file("cipher.bin"), fromHex(ciphertext));
    // "-K" and "-iv" hand over the raw key and IV, so no password derivation takes place, and
    // openssl removes the padding itself. The result can be compared with the content directly.
    runChecked({"openssl", "enc", "-d", "-aes-256-cbc", "-K", toHex(key), "-iv", toHex(iv), "-in",
                peers.file("cipher.bin").string(), "-out", peers.file("plain.bin").string()});
    EXPECT_TRUE(readFileBytes(peers.file("plain.bin")) == content);
}

// The message API's road: no CMS written, the key manager only digests.
TEST(PipeCreate, WithoutCmsModeOnlyTheDigestsRun) {
    const Bytes content = pattern(10000);
    Engine engine;
    auto msg = engine.message();
    msg->cmsMode = false;
    msg->stage1.cmsMode = false;
    // No pass is started (a verifying one without digests would be refused).
    ASSERT_EQ(msg->stage1.initCreate(msg.get(), MSG_VER_SIGN | MSG_NO_PROCESS_INIT, nullptr, nullptr), 0);
    EXPECT_EQ(msg->stage1.msgCtx.processMode, 0u);
    // The digest has to be in the list before the second initCreate, which starts the verifying
    // pass. The same call with an empty list throws, as the next test shows.
    msg->stage1.msgCtx.digests.add(kSha256);
    ASSERT_EQ(msg->stage1.initCreate(msg.get(), MSG_VER_SIGN, nullptr, nullptr), 0);
    MemFile in(const_cast<std::uint8_t *>(content.data()), static_cast<std::int32_t>(content.size()), false);
    MemFile out;
    ASSERT_EQ(msg->stage1.stepCreate(&in, &out), 0);
    ASSERT_EQ(msg->stage1.finishCreate(&out), 0);
    // Without CMS the stage passes the content through unchanged and adds nothing around it, while
    // the digest is computed on the way.
    EXPECT_TRUE(contents(out) == content);
    EXPECT_EQ(toHex(finishedDigest(msg->stage1.msgCtx.digests, kSha256)),
              toHex(digest("sha256", content)));
}

// Key-manager answers outside the table are assertions naming the stage.
TEST(PipeCreate, UnexpectedKeyManagerResultIsAnAssertion) {
    Engine engine;
    auto msg = engine.message();
    msg->cmsMode = false;
    msg->stage1.cmsMode = false;
    // A verifying run with no digest list: the key manager refuses it (1).
    try {
        msg->stage1.initCreate(msg.get(), MSG_VER_SIGN, nullptr, nullptr);
        ADD_FAILURE();
    } catch (const VididException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion 0 failed in src/mime/protmsgpipe:", 0), 0u) << e.what();
    }
}

// ---------------------------------------------------------------- update family

namespace {

// The new SignedData of an update set up as the context's update does.
void prepareNewSignedData(SMIMEctx &msg, int mode) {
    msg.mode = mode;
    msg.signedMsg.contentType.set("1.2.840.113549.1.7.2");
    msg.signedMsg.contentPresent = true;
    // The indefinite form is set on all levels that enclose the content, from the ContentInfo down
    // to the encapsulated content info. A definite length on one of them would have to be known
    // before the content has passed through.
    msg.signedMsg.flags |= ASN_FLAG_INDEFINITE;
    msg.signedMsg.content.flags |= ASN_FLAG_INDEFINITE;
    SignedData &signedData = msg.signedMsg.content.inner;
    signedData.flags |= ASN_FLAG_INDEFINITE;
    signedData.encapContentInfo.flags |= ASN_FLAG_INDEFINITE;
    msg.prepareEncapContent(signedData);
    for (int hash : msg.signingHashes()) msg.addDigestAlgorithm(signedData, hash);
    msg.signedMsgReady = true;
}

struct UpdateRun {
    int step = 0;
    int finish = -1;
    Bytes output;
};

UpdateRun updateInChunks(SMIMEctx &msg, int mode, const Bytes &existing, std::size_t chunk) {
    UpdateRun run;
    // The new SignedData has to be ready first, because initUpdate is handed both messages: the
    // existing one to read and the new one to write.
    prepareNewSignedData(msg, mode);
    MemFile out;
    EXPECT_EQ(msg.stage1.initUpdate(&msg, mode, &msg.existingMsg, &msg.signedMsg), 0);
    for (std::size_t at = 0; at < existing.size(); at += chunk) {
        const std::size_t n = std::min(chunk, existing.size() - at);
        MemFile in(const_cast<std::uint8_t *>(existing.data()) + at, static_cast<std::int32_t>(n), false);
        // The flag marks the first chunk here, not the last as in stepRead. The steps are never
        // told that the input is complete, so a message that breaks off is not an error until
        // finishUpdate.
        run.step = msg.stage1.stepUpdate(&in, &out, at == 0);
        if (run.step != 0) return run;
    }
    run.finish = msg.stage1.finishUpdate(&out);
    run.output = contents(out);
    return run;
}

// Counts the signer infos with a parser independent of the engine. Verification alone would not
// show whether the new signer was added, since a message with just the original signature verifies
// too.
int signerCount(const fs::path &dir, const Bytes &message) {
    writeFile(dir / "signers.p7", message);
    return std::stoi(runChecked({"/usr/bin/python3", "-c",
                                 "import sys\nfrom asn1crypto import cms\n"
                                 "ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())\n"
                                 "print(len(ci['content']['signer_infos']))",
                                 (dir / "signers.p7").string()}));
}

}  // namespace

TEST(PipeUpdate, SignerAddedToOpensslSignatureInEveryChunking) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(70000);
    const struct {
        const char *name;
        Bytes message;
    } messages[] = {{"definite DER", peers.sign(content)},
                    {"indefinite BER", peers.sign(content, {"-stream"})},
                    {"empty content", peers.sign({})}};
    for (const auto &m : messages) {
        for (std::size_t chunk : {std::size_t(1), std::size_t(4096), std::size_t(65537)}) {
            SCOPED_TRACE(std::string(m.name) + ", chunks of " + std::to_string(chunk));
            Engine engine;
            auto msg = engine.message();
            const UpdateRun run = updateInChunks(*msg, MSG_SIGN, m.message, chunk);
            ASSERT_EQ(run.step, 0);
            ASSERT_EQ(run.finish, 0) << reportText(engine.ctx);
            // One signer info is openssl's, which must survive the rewrite, and the other is the
            // engine's.
            EXPECT_EQ(signerCount(peers.dir.path(), run.output), 2);
            Bytes verified;
            ASSERT_TRUE(opensslVerifies(peers.dir.path(), run.output, verified));
            // The case is told apart by size: a signature over 70000 bytes that embeds its content
            // is always longer than 10000 bytes, while the message with empty content holds little
            // more than a certificate and a signature.
            EXPECT_TRUE(verified == (m.message.size() < 10000 ? Bytes() : content));
        }
    }
}

// A truncated existing message is no message: the finish writes nothing.
TEST(PipeUpdate, TruncatedExistingMessageFailsAtTheFinish) {
    const Peers &peers = Peers::get();
    const Bytes message = peers.sign(pattern(5000));
    // The cut falls inside the signature value at the very end, so the content has passed through
    // completely before the input breaks off. That is why the steps succeed and the error comes
    // from the finish.
    const Bytes truncated(message.begin(), message.end() - 30);
    Engine engine;
    auto msg = engine.message();
    const UpdateRun run = updateInChunks(*msg, MSG_SIGN, truncated, 4096);
    EXPECT_EQ(run.step, 0);
    EXPECT_EQ(run.finish, EORV_INV_ORV_MSG);
    // The signing pass was really started and the failing finish leaves its mode in place, so the
    // error is not that of a stage that never began.
    EXPECT_EQ(msg->stage1.msgCtx.processMode, static_cast<std::uint32_t>(MSG_SIGN));

    Engine other;
    auto garbage = other.message();
    // Input that is not a message at all is already refused by a step, unlike the truncated one,
    // which could still have been continued.
    EXPECT_EQ(updateInChunks(*garbage, MSG_SIGN, Bytes(100, 'x'), 10).step, EORV_INV_ORV_MSG);
}

// Adding a form digests the content with the profile's hash and those the
// existing SignedData names.
TEST(PipeUpdate, FormDigestsFollowTheExistingSignedData) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(9000);
    const Bytes message = peers.sign(content);
    const struct {
        const char *name;
        std::vector<const char *> oids;
        // The profile's hash, 3, comes first and is not repeated when the existing message names
        // it too. Unlike the verifying read, no SHA-1 is appended: the last case gives {3, 5}.
        std::vector<std::int32_t> digests;
    } cases[] = {{"SHA-256 as the profile's", {"2.16.840.1.101.3.4.2.1"}, {3}},
                 {"sha1WithRSAEncryption", {"1.2.840.113549.1.1.5"}, {3, 1}},
                 {"unknown skipped", {"1.2.3.4", "2.16.840.1.101.3.4.2.3"}, {3, 5}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        auto msg = engine.message();
        const UpdateRun run = updateInChunks(*msg, MSG_ADD_LONG, withDigestAlgorithms(message, c.oids), 1000);
        ASSERT_EQ(run.step, 0);
        EXPECT_TRUE(msg->stage1.digestsReady);
        MessageDigestCtxList &digests = msg->stage1.msgCtx.digests;
        EXPECT_EQ(digests.algorithms(), c.digests);
        EXPECT_EQ(toHex(finishedDigest(digests, kSha256)), toHex(digest("sha256", content)));
        // The existing message's digest algorithms are merged into the new one.
        std::vector<std::int32_t> merged, expected = c.digests;
        EXPECT_TRUE(protmsgpipe::appendDigestHashes(msg->signedMsg.content.inner, merged));
        // Both lists are sorted because the order in the written set need not be the order of
        // digesting. {3, 1} against a set read as {1, 3} still counts as equal.
        std::sort(merged.begin(), merged.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(merged, expected);
    }
}

// A signing certificate whose RSASSA-PSS parameters name SHA-384: the
// content is digested with it, both when created and when added.
TEST(PipeSigner, RsaPssParametersNameTheDigest) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(8000);
    {
        Engine engine(false, &peers.pss);
        auto msg = engine.message();
        MemFile out;
        ASSERT_EQ(protect(*msg, MSG_SIGN, content, 2, out), 0) << reportText(engine.ctx);
        // Hash 4 is SHA-384, and it stands alone: the certificate's parameters replace the
        // profile's SHA-256 instead of adding to it.
        EXPECT_EQ(msg->stage1.msgCtx.digests.algorithms(), (std::vector<std::int32_t>{4}));
        Bytes verified;
        ASSERT_TRUE(opensslVerifies(peers.dir.path(), contents(out), verified));
        EXPECT_TRUE(verified == content);
    }
    {
        Engine engine(false, &peers.pss);
        auto msg = engine.message();
        // openssl signs with the same key (the test certificates share issuer and serial).
        const Bytes existing = peers.sign(content, {"-md", "sha384", "-keyopt", "rsa_padding_mode:pss"}, &peers.pss);
        const UpdateRun run = updateInChunks(*msg, MSG_SIGN, existing, 4096);
        ASSERT_EQ(run.step, 0);
        ASSERT_EQ(run.finish, 0) << reportText(engine.ctx);
        EXPECT_EQ(msg->stage1.msgCtx.digests.algorithms(), (std::vector<std::int32_t>{4}));
        EXPECT_EQ(signerCount(peers.dir.path(), run.output), 2);
        Bytes verified;
        ASSERT_TRUE(opensslVerifies(peers.dir.path(), run.output, verified));
        EXPECT_TRUE(verified == content);
    }
}

// ---------------------------------------------------------------- chaining and mappings

// Decrypt and verify chained: the primary stage's plaintext, an openssl
// SignedData, fed to the second stage in the pieces it comes out in.
TEST(PipeChain, DecryptedSignedDataIsVerifiedByTheSecondStage) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(50000);
    // The signed message becomes the content of the encrypted one, so the plaintext of the first
    // stage is exactly what the second stage reads. Each stage has its own reader object,
    // envelopedMsg and existingMsg.
    const Bytes message = peers.encrypt(peers.sign(content), peers.rsa, "aes256");
    for (std::size_t chunk : {std::size_t(1000), std::size_t(65537)}) {
        SCOPED_TRACE(chunk);
        Engine engine;
        auto msg = engine.message();
        ASSERT_EQ(msg->stage1.initRead(msg.get(), MSG_DECRYPT, &msg->envelopedMsg), 0);
        ASSERT_EQ(msg->stage2.initRead(msg.get(), MSG_VER_SIGN, &msg->existingMsg), 0);
        MemFile out;
        for (std::size_t at = 0; at < message.size(); at += chunk) {
            const std::size_t n = std::min(chunk, message.size() - at);
            MemFile in(const_cast<std::uint8_t *>(message.data()) + at, static_cast<std::int32_t>(n), false);
            MemFile decrypted;
            ASSERT_EQ(msg->stage1.stepRead(&in, &decrypted, at + n == message.size()), 0);
            // Writing leaves the position at the end of the file, so it has to go back to the
            // start before the second stage reads; without this the stage would find nothing.
            decrypted.Seek(0);
            // Never marked as the last piece, not even for the last chunk of input: the first
            // stage can still release plaintext in its finish, because the final cipher block can
            // be stripped of its padding only when the end is known.
            ASSERT_EQ(msg->stage2.stepRead(&decrypted, &out, false), 0);
        }
        MemFile tail;
        ASSERT_EQ(msg->stage1.finishRead(&tail), 0);
        tail.Seek(0);
        // The end is announced to the second stage here, after the first one has finished. Setting
        // the flag earlier would have the SignedData judged while its last bytes were still to
        // come.
        ASSERT_EQ(msg->stage2.stepRead(&tail, &out, true), 0);
        ASSERT_EQ(msg->stage2.finishRead(&out), 0);
        EXPECT_TRUE(msg->stage2.ended);
        EXPECT_TRUE(contents(out) == content);
        EXPECT_EQ(toHex(finishedDigest(msg->stage2.msgCtx.digests, kSha256)),
                  toHex(digest("sha256", content)));
    }
}

TEST(PipeMappings, KeyManagerDerAndBase64Results) {
    const struct {
        int keyManager, engine;
    } table[] = {{0, 0}, {2, EORV_INV_WRK_MODE}, {9, EORV_RD_INFILE}, {10, EORV_DESPAD},
                 {11, EORV_WR_OUTFILE}, {18, EORV_DEKKEY}, {20, EORV_TRV}};
    // The second argument is the source line that an assertion would name. It plays no part in
    // these results; the loop below shows 321 reappearing at the end of the message.
    for (const auto &row : table) EXPECT_EQ(protmsgpipe::keyManagerResult(row.keyManager, 1), row.engine);
    // Codes without an entry in the table throw instead of being passed on as an engine result.
    // Among them is 1, the key manager's refusal of a verifying run without digests.
    for (int unexpected : {1, 4, 14, 46, -1}) {
        try {
            protmsgpipe::keyManagerResult(unexpected, 321);
            ADD_FAILURE() << unexpected;
        } catch (const VididException &e) {
            EXPECT_STREQ(e.what(), "Assertion 0 failed in src/mime/protmsgpipe:321");
        }
    }
    // A piece before the last may be incomplete; the last one not.
    EXPECT_EQ(protmsgpipe::derWriteResult(17, true, 1), 0);
    EXPECT_EQ(protmsgpipe::derWriteResult(EASN_INCOMPLETE, false, 1), 0);
    EXPECT_EQ(protmsgpipe::derWriteResult(EASN_FILE, false, 1), EORV_MEM);
    EXPECT_EQ(protmsgpipe::derWriteResult(EASN_MEM, true, 1), EORV_MEM);
    EXPECT_THROW(protmsgpipe::derWriteResult(EASN_INCOMPLETE, true, 1), VididException);
    EXPECT_THROW(protmsgpipe::derWriteResult(0, false, 1), VididException);
    const struct {
        int base64, engine;
    } codec[] = {{0, 0}, {4, 0}, {103, EORV_WR_OUTFILE}, {102, EORV_MEM}, {107, EORV_MEM}};
    // Two codec results, 0 and 4, count as success, and 102 and 107 fall together as EORV_MEM.
    for (const auto &row : codec) EXPECT_EQ(protmsgpipe::base64Result(row.base64), row.engine) << row.base64;
}

// Plain CMS with the clear-signed switch: the content goes out as it is and
// the SignedData after it carries no content, a detached signature of it.
TEST(PipeCreate, DetachedSignedDataTakesNoContentPieces) {
    const Peers &peers = Peers::get();
    const Bytes content = pattern(12000);
    Engine engine;
    auto msg = engine.message();
    msg->multipartSigned = true;
    MemFile out;
    ASSERT_EQ(protect(*msg, MSG_SIGN, content, 3, out), 0) << reportText(engine.ctx);
    const Bytes written = contents(out);
    // This has to be an ASSERT: the lines below form iterators at content.size(), which would lie
    // beyond the end of a shorter output.
    ASSERT_GT(written.size(), content.size());
    EXPECT_TRUE(Bytes(written.begin(), written.begin() + static_cast<long>(content.size())) == content);
    // The output is split at the length of the content, 12000 bytes, because nothing marks the
    // border between the two parts. What follows has to be a complete SignedData from its first
    // byte.
    writeFile(peers.file("detached.p7"), Bytes(written.begin() + static_cast<long>(content.size()), written.end()));
    writeFile(peers.file("detached.in"), content);
    // "-content" supplies the content that the SignedData does not carry. openssl digests that
    // file, so the check fails if the signature was made over anything other than the bytes
    // written in front of it.
    const CommandResult r =
        runCommand({"openssl", "cms", "-verify", "-binary", "-noverify", "-inform", "DER", "-in",
                    peers.file("detached.p7").string(), "-content", peers.file("detached.in").string()});
    EXPECT_TRUE(r.ok()) << r.err;
}
