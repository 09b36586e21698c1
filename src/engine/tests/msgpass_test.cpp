// Message passes and signatures of the key manager with software keys:
// digests against `openssl dgst`, the content cipher against `openssl enc`,
// signatures checked by `openssl pkeyutl -verify`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/base64.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/dsapukey.h"
#include "libx509/ecpubkey.h"
#include "src/base/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/cycling_rbg.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using netmgrtest::LogCapture;
using netmgrtest::levelOf;
namespace fs = std::filesystem;

namespace {

// The key manager's numbers for the digest algorithms. The digests passed with them must have the
// matching length: 20 bytes for SHA-1, 32 for SHA-256 and 48 for SHA-384.
constexpr std::int32_t kSha1 = 1;
constexpr std::int32_t kSha256 = 3;
constexpr std::int32_t kSha384 = 4;

// Repeatable test data: byte `i` is `i * 7 + 3` modulo 256, so it starts 3, 10, 17 and byte 37 is
// 262 - 256 = 6. A shorter pattern is always the beginning of a longer one.
Bytes pattern(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

// `openssl enc` of `data` with the cipher, key and IV (hex), either way.
Bytes opensslEnc(const fs::path &dir, const std::string &cipher, const Bytes &key, const Bytes &iv, const Bytes &data,
                 bool decrypt) {
    // Given `-K` and `-iv`, openssl uses the key as it is, with no password, derivation or salt
    // header, so its output can be compared directly with the engine's. Each call overwrites the
    // two files in `dir`.
    writeFile(dir / "enc.in", data);
    std::vector<std::string> argv{"openssl", "enc", "-" + cipher, "-K", toHex(key), "-iv", toHex(iv),
                                  "-in", (dir / "enc.in").string(), "-out", (dir / "enc.out").string()};
    if (decrypt) argv.push_back("-d");
    runChecked(argv);
    return readFileBytes(dir / "enc.out");
}

// An input stream that counts its reads and can fail them.
class CountingInput : public MemFile {
public:
    explicit CountingInput(const Bytes &data, bool fail = false) : fail_(fail) {
        if (!data.empty()) Write(static_cast<std::int32_t>(data.size()), data.data());
        // Writing leaves the position at the end, so the stream is rewound for the pass to read it
        // from the start.
        Seek(0);
    }
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        ++reads;
        // Records the length asked for, not the length delivered, and does so before a scripted
        // failure, so failed reads are counted too.
        asked.push_back(len);
        if (fail_) return -1;
        return MemFile::Read(len, buf, got);
    }
    int reads = 0;
    std::vector<std::int32_t> asked;

private:
    bool fail_;
};

// Refuses each write, to show how a pass reports an output it cannot use.
class FailingOutput : public MemFile {
public:
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
};

struct Keys {
    fs::path pem;
    std::shared_ptr<SignedCertificate> certificate;
    Bytes privateDer;
};

// The pieces of the key tests, made once: RSA, RSA-PSS (SHA-384 and salt
// 20 with SHA-256), P-256 and DSA keys with their self-signed certificates.
class KeyFiles {
public:
    // The keys are generated on the first call and shared by all tests of the process, because
    // making RSA and DSA keys is slow. The reference is not const, and
    // `PrimitivesOnOpensslSignatures` sets the curve on the shared EC certificate.
    static KeyFiles &get() {
        static KeyFiles files;
        return files;
    }
    TempDir dir;
    Keys rsa, pss384, pss256salt20, ec, dsa;

private:
    KeyFiles() {
        // The names matter beyond the file names: `KeyFileContext::use` tells the kind of a key
        // from the start of its PEM file name, `ec`, `dsa` or anything else for RSA.
        rsa = make("rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa");
        pss384 = make("pss384",
                      {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_pss_keygen_md:sha384", "-pkeyopt",
                       "rsa_pss_keygen_mgf1_md:sha384", "-pkeyopt", "rsa_pss_keygen_saltlen:48"},
                      "rsa");
        // The certificate demands a salt of at least 20 bytes, less than the 32 of a SHA-256
        // digest, so the tests can see which of the two lengths the signature takes.
        pss256salt20 = make("pss256",
                            {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_pss_keygen_md:sha256",
                             "-pkeyopt", "rsa_pss_keygen_mgf1_md:sha256", "-pkeyopt", "rsa_pss_keygen_saltlen:20"},
                            "rsa");
        ec = make("ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec");
        // A DSA key needs its domain parameters first, so it is made in two steps and skips
        // `make`, joining the others at `finish`. The 256-bit q takes a whole SHA-256 digest.
        const fs::path params = dir.path() / "dsa.params";
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", params.string()});
        dsa.pem = dir.path() / "dsa.pem";
        runChecked({"openssl", "genpkey", "-paramfile", params.string(), "-out", dsa.pem.string()});
        finish(dsa, "dsa", "dsa");
    }
    Keys make(const std::string &name, const std::vector<std::string> &algorithm, const std::string &tool) {
        Keys keys;
        keys.pem = opensslGenKey(dir.path(), name, algorithm);
        finish(keys, name, tool);
        return keys;
    }
    void finish(Keys &keys, const std::string &name, const std::string &tool) {
        const OpensslCert cert = opensslSelfSigned(dir.path(), name + "-cert", keys.pem, {});
        keys.certificate = engineCertificate(cert.der);
        // The PSS keys come here with the tool `rsa` too. Their private keys are read like any RSA
        // key, and only the certificate tells that they are for PSS.
        keys.privateDer = opensslPrivateKeyDer(keys.pem, tool, dir.path() / (name + ".der"));
    }
};

// A key-file context whose signing key and certificate are `keys`.
struct KeyFileContext {
    // The usual context: a key-file profile with the random generators seeded, which software
    // signatures rely on.
    KeyFileContext() { bindKeyFileContext(ctx); }
    // For the profiles of the remote services. The generators are not seeded here, since the
    // signature is made by the service.
    explicit KeyFileContext(std::int32_t profileKind) {
        EXPECT_EQ(ctx.cfgManager.setProfile(createProfile(profileKind)), 0);
        ctx.keyManager.setContext(&ctx);
    }
    KeyManager &km() { return ctx.keyManager; }
    void use(const Keys &keys) {
        // The certificate serves both signing and encryption, because a signing pass and a
        // decryption pass each refuse to start without certificates.
        km().sgnCert = keys.certificate;
        km().encCert = keys.certificate;
        // The three kinds live in separate members of the key manager and only one is filled, so a
        // context should be given one key only.
        const std::string algorithm = keys.pem.filename().string();
        if (algorithm.rfind("ec", 0) == 0) {
            km().ecSignKey = std::make_shared<ECPrivateKey>();
            ASSERT_GT(km().ecSignKey->readFrom(keys.privateDer.data(), static_cast<int>(keys.privateDer.size()), 0), 0);
        } else if (algorithm.rfind("dsa", 0) == 0) {
            ASSERT_GT(km().dsaSignKey.readFrom(keys.privateDer.data(), static_cast<int>(keys.privateDer.size()), 0), 0);
        } else {
            ASSERT_GT(km().rsaSignKey.readFrom(keys.privateDer.data(), static_cast<int>(keys.privateDer.size()), 0), 0);
        }
    }
    std::string report() { return reportText(ctx); }
    ORVctx ctx;
};

// `openssl pkeyutl -verify` of `signature` over `input` with the key and options.
bool opensslVerifies(const fs::path &dir, const fs::path &keyPem, const Bytes &input, const Bytes &signature,
                     const std::vector<std::string> &options) {
    // `input` is what pkeyutl verifies, so for a digest it is the digest and not the message. Any
    // failure of openssl, a malformed signature included, gives false.
    writeFile(dir / "verify.in", input);
    writeFile(dir / "verify.sig", signature);
    std::vector<std::string> argv{"openssl", "pkeyutl", "-verify", "-inkey", keyPem.string(), "-in",
                                  (dir / "verify.in").string(), "-sigfile", (dir / "verify.sig").string()};
    for (const std::string &option : options) {
        argv.push_back("-pkeyopt");
        argv.push_back(option);
    }
    return runCommand(argv).ok();
}

// The data `openssl pkeyutl -verifyrecover` finds in a PKCS#1 type 1 block.
Bytes opensslRecovers(const fs::path &dir, const fs::path &keyPem, const Bytes &signature) {
    // openssl takes the padding off and returns the data as it was signed. This shows whether the
    // data was wrapped on the way, which a yes or no from a verification would not tell.
    writeFile(dir / "recover.sig", signature);
    runChecked({"openssl", "pkeyutl", "-verifyrecover", "-inkey", keyPem.string(), "-in", (dir / "recover.sig").string(),
                "-out", (dir / "recover.out").string()});
    return readFileBytes(dir / "recover.out");
}

// One pass of `mode` over `data`; the digests of `algorithms` and the output.
struct Pass {
    // A stage that was never reached keeps -1, so it cannot be mistaken for a success.
    int init = -1, step = -1, finish = -1;
    int reads = 0;
    Bytes output;
};

// Runs the three stages in the order the key manager needs and stops at the first that fails,
// leaving the later results at -1. The caller keeps `mctx` and reads the digests from it
// afterwards.
Pass runPass(KeyManager &km, MsgProcessCtx &mctx, std::uint32_t mode, const std::vector<std::int32_t> *algorithms,
             const Bytes &data, bool keyForEncryption = false) {
    Pass pass;
    pass.init = km.processMsgInit(&mctx, mode, algorithms);
    if (pass.init != EKM_OK) return pass;
    // Encryption is keyed between the start of the pass and its first step; without this the step
    // ends with `EKM_BAD_STATE`, as `CipherFailures` shows.
    if (keyForEncryption) mctx.keyCipher(0);
    CountingInput in(data);
    MemFile out;
    pass.step = km.processMsgStep(&mctx, &in, &out);
    pass.reads = in.reads;
    if (pass.step != EKM_OK) return pass;
    pass.finish = km.processMsgFinish(&mctx, &out);
    // Taken after the finish, because the last cipher block with its padding is written only
    // there.
    pass.output = contents(out);
    return pass;
}

TEST(MessagePass, DigestsAndBlocksAgainstOpenssl) {
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    const std::vector<std::int32_t> algorithms{kSha256, kSha1, kSha256};
    // Size, reads of a pass that only digests: blocks of 256 KiB, the pass
    // ending on an empty read.
    constexpr std::size_t kDigestBlock = 256 * 1024;
    // The count is the number of started blocks plus the empty read at the end. 4095 bytes take
    // one short read and the empty one, 262144 a full one and the empty one, and one byte more
    // adds a third read.
    const struct {
        std::size_t size;
        int reads;
    } rows[] = {{0, 1}, {4095, 2}, {kDigestBlock, 2}, {kDigestBlock + 1, 3}, {3 * kDigestBlock, 4}};
    for (const auto &row : rows) {
        const Bytes data = pattern(row.size);
        MsgProcessCtx mctx;
        const Pass pass = runPass(c.km(), mctx, MSG_SIGN, &algorithms, data);
        ASSERT_EQ(pass.init, EKM_OK);
        EXPECT_EQ(pass.step, EKM_OK) << row.size;
        EXPECT_EQ(pass.finish, EKM_OK) << row.size;
        EXPECT_EQ(pass.reads, row.reads) << row.size;
        // Content passes through unchanged; both lists hold each digest once.
        EXPECT_EQ(pass.output, data) << row.size;
        EXPECT_EQ(finishedDigest(mctx.digests, kSha256), digest("sha256", data)) << row.size;
        EXPECT_EQ(finishedDigest(mctx.digests, kSha1), digest("sha1", data)) << row.size;
        // The second list gets its digest objects when the pass starts, but no content: its count
        // of bytes stays at 0.
        EXPECT_NE(mctx.digests2.find(kSha256), nullptr);
        EXPECT_EQ(mctx.digests2.find(kSha256)->byteCount(), 0u);
    }
    // MD5-only mode ignores the list.
    MsgProcessCtx md5;
    const Bytes data = pattern(5000);
    // The null list is accepted only because of the 0x0800 flag; `MSG_SIGN` alone with a null list
    // is refused in `ModesAndStates`.
    ASSERT_EQ(runPass(c.km(), md5, MSG_SIGN | 0x0800, nullptr, data).finish, EKM_OK);
    EXPECT_EQ(finishedDigest(md5.digests, 8), digest("md5", data));
    EXPECT_EQ(md5.digests.find(kSha256), nullptr);
}

TEST(MessagePass, RemainingLimitsTheRead) {
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    const std::vector<std::int32_t> algorithms{kSha256};
    const Bytes data = pattern(9000);
    {
        MsgProcessCtx mctx;
        ASSERT_EQ(c.km().processMsgInit(&mctx, MSG_SIGN, &algorithms), EKM_OK);
        // Set after the start of the pass and before its step. The step asks for exactly these
        // 5000 of the 9000 bytes, counts the value down to 0 and then stops without the empty read
        // that ends an unlimited pass.
        mctx.remaining = 5000;
        CountingInput in(data);
        // The output may be null when only the digests are wanted.
        ASSERT_EQ(c.km().processMsgStep(&mctx, &in, nullptr), EKM_OK);
        EXPECT_EQ(in.asked, (std::vector<std::int32_t>{5000}));
        EXPECT_EQ(mctx.remaining, 0);
        EXPECT_EQ(finishedDigest(mctx.digests, kSha256), digest("sha256", Bytes(data.begin(), data.begin() + 5000)));
    }
    {
        // Nothing left: one read of 0 bytes.
        MsgProcessCtx mctx;
        ASSERT_EQ(c.km().processMsgInit(&mctx, MSG_SIGN, &algorithms), EKM_OK);
        mctx.remaining = 0;
        CountingInput in(data);
        EXPECT_EQ(c.km().processMsgStep(&mctx, &in, nullptr), EKM_OK);
        EXPECT_EQ(in.asked, (std::vector<std::int32_t>{0}));
        // The pass still succeeds, and the digest has seen no bytes although the stream holds
        // 9000.
        EXPECT_EQ(mctx.digests.find(kSha256)->byteCount(), 0u);
    }
}

// A stream that gives fewer bytes than asked is read to its end; a plain
// memory stream is digested where its bytes lie, across blocks.
TEST(MessagePass, ShortReadsAndMemoryStreams) {
    // Gives at most 1000 bytes at a time, so the 600001 bytes arrive in 600 full reads and one of
    // a single byte. A pass that took a short read for the end would stop after the first 1000.
    class Trickling : public MemFile {
    public:
        std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
            return MemFile::Read(std::min(len, 1000), buf, got);
        }
    };
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    const std::vector<std::int32_t> algorithms{kSha256};
    const Bytes data = pattern(600001);
    Trickling trickling;
    trickling.Write(static_cast<std::int32_t>(data.size()), data.data());
    trickling.Seek(0);
    // Laid over the bytes of `data` itself. The size spans three blocks of 256 KiB, two full ones
    // and a last one of 75713 bytes.
    MemFile plain(const_cast<std::uint8_t *>(data.data()), static_cast<std::int32_t>(data.size()), false);
    for (GenericFile *in : {static_cast<GenericFile *>(&trickling), static_cast<GenericFile *>(&plain)}) {
        MsgProcessCtx mctx;
        ASSERT_EQ(c.km().processMsgInit(&mctx, MSG_SIGN, &algorithms), EKM_OK);
        MemFile out;
        ASSERT_EQ(c.km().processMsgStep(&mctx, in, &out), EKM_OK);
        EXPECT_EQ(contents(out), data);
        EXPECT_EQ(finishedDigest(mctx.digests, kSha256), digest("sha256", data));
        // The position must end behind the content for both streams, also when the bytes were
        // digested in place.
        EXPECT_EQ(in->Tell(), static_cast<std::int32_t>(data.size()));
    }
}

TEST(MessagePass, ModesAndStates) {
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    const std::vector<std::int32_t> algorithms{kSha256};
    // Two kinds of refusal are kept apart: `EKM_BAD_PARAM` for a mode that is never valid and
    // `EKM_BAD_STATE` for a valid one whose key is not there yet. 31232 is 0x7A00, just above the
    // range; 0x79FF lies within it but sets the forbidden pairs. A timestamp request is valid only
    // together with signing.
    const struct {
        std::uint32_t mode;
        int result;
    } rows[] = {
        // Every flag up to 0x79FF but the forbidden pairs; 0x8000 is above the range.
        {0x7902, EKM_OK},
        {0x79FF, EKM_BAD_PARAM},
        {31232, EKM_BAD_PARAM},
        {MSG_SIGN | MSG_COUNTER_SIGN, EKM_BAD_PARAM},
        {0, EKM_BAD_PARAM},
        {MSG_SIGN | MSG_TIME_STAMP_REQ, EKM_OK},
        {MSG_TIME_STAMP_REQ, EKM_BAD_PARAM},
        {MSG_ENCRYPT | MSG_DECRYPT, EKM_BAD_PARAM},
        {MSG_SIGN | MSG_VER_SIGN, EKM_BAD_PARAM},
        {MSG_ENCRYPT | MSG_VER_SIGN, EKM_BAD_PARAM},
        {MSG_SIGN | MSG_DECRYPT, EKM_BAD_PARAM},
        {MSG_SIGN | MSG_IS_TIME_STAMP | MSG_ADD_TIME_STAMP, EKM_BAD_PARAM},
        {MSG_ENCRYPT | MSG_SIGN, EKM_OK},
        // Decryption before the session key is set.
        {MSG_DECRYPT, EKM_BAD_STATE},
    };
    for (const auto &row : rows) {
        // A new context for each row, so that no state of an earlier start affects the result.
        MsgProcessCtx mctx;
        EXPECT_EQ(c.km().processMsgInit(&mctx, row.mode, &algorithms), row.result) << std::hex << row.mode;
    }
    MsgProcessCtx mctx;
    EXPECT_EQ(c.km().processMsgInit(&mctx, MSG_SIGN, nullptr), EKM_BAD_PARAM);
    EXPECT_EQ(c.km().processMsgInit(nullptr, MSG_SIGN, &algorithms), EKM_BAD_PARAM);
    // A damaged tag is refused by every operation.
    MsgProcessCtx damaged;
    ASSERT_EQ(c.km().processMsgInit(&damaged, MSG_SIGN, &algorithms), EKM_OK);
    // The operations look at the tag before anything else they are given, so one changed byte is
    // enough for a step, a finish and a signature to be refused.
    damaged.tag[16] = 'x';
    CountingInput in(pattern(10));
    EXPECT_EQ(c.km().processMsgStep(&damaged, &in, nullptr), EKM_BAD_PARAM);
    EXPECT_EQ(c.km().processMsgFinish(&damaged, nullptr), EKM_BAD_PARAM);
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    const Bytes digest(32, 1);
    EXPECT_EQ(c.km().createMsgSignature(&damaged, digest.data(), 32, out, &outLen, kSha256, nullptr), EKM_BAD_PARAM);

    // Without certificates signing and decryption passes cannot start.
    KeyFileContext empty;
    MsgProcessCtx none;
    EXPECT_EQ(empty.km().processMsgInit(&none, MSG_SIGN, &algorithms), EKM_BAD_STATE);
    // Checking signatures needs no certificate of one's own, so this pass starts in the same empty
    // context.
    EXPECT_EQ(empty.km().processMsgInit(&none, MSG_VER_SIGN, &algorithms), EKM_OK);
    // With the session key marked as set, only the missing certificate is left as the reason.
    // Without this line the same code would come back because of the key.
    none.sessionKeySet = 1;
    EXPECT_EQ(empty.km().processMsgInit(&none, MSG_DECRYPT, &algorithms), EKM_BAD_STATE);
}

TEST(MessagePass, StreamErrors) {
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    const std::vector<std::int32_t> algorithms{kSha256};
    MsgProcessCtx mctx;
    ASSERT_EQ(c.km().processMsgInit(&mctx, MSG_SIGN, &algorithms), EKM_OK);
    // A failed read is reported as 9 and a failed write as 11. The second step runs on the same
    // context: the failed read consumed nothing, and the pass can still be stepped with another
    // stream.
    CountingInput broken(pattern(10), true);
    EXPECT_EQ(c.km().processMsgStep(&mctx, &broken, nullptr), 9);
    CountingInput in(pattern(10));
    FailingOutput out;
    EXPECT_EQ(c.km().processMsgStep(&mctx, &in, &out), 11);
}

// The content cipher against openssl: decryption of its output (with the
// digests over the plain text), encryption read back by it.
TEST(MessagePass, CipherAgainstOpenssl) {
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    TempDir dir;
    const std::vector<std::int32_t> algorithms{kSha256};
    const struct {
        const char *oid;
        const char *name;
        std::size_t keyLength;
        std::size_t ivLength;
    } ciphers[] = {{"1.2.840.113549.3.7", "des-ede3-cbc", 24, 8}, {"2.16.840.1.101.3.4.1.42", "aes-256-cbc", 32, 16}};
    for (const auto &cipher : ciphers) {
        // Five bytes of the pattern are skipped for the key and one for the IV, so key, IV and
        // plain text start differently: at 38, 10 and 3. A mix-up between them would show.
        const Bytes key = pattern(cipher.keyLength + 5);
        const Bytes keyBytes(key.begin() + 5, key.end());
        const Bytes ivSource = pattern(cipher.ivLength + 1);
        const Bytes iv(ivSource.begin() + 1, ivSource.end());
        // Sizes around a multiple of both block lengths. 4096 bytes of plain text get a whole
        // block of padding, giving 4112 bytes with AES and 4104 with triple DES, while 4095 fill
        // up to 4096. Empty content becomes a single block of padding.
        for (std::size_t size : {0, 4095, 4096, 4097}) {
            const Bytes plain = pattern(size);
            // Must run before the pass starts: decryption sets up its cipher from these fields at
            // the start, and encryption reads them when it is keyed.
            const auto prepare = [&](MsgProcessCtx &mctx) {
                mctx.bcAlgo = ASNobjectId(cipher.oid);
                std::memcpy(mctx.sessionKey, keyBytes.data(), keyBytes.size());
                mctx.sessionKeyLength = static_cast<std::int32_t>(keyBytes.size());
                std::memcpy(mctx.iv, iv.data(), iv.size());
            };
            MsgProcessCtx encrypt;
            prepare(encrypt);
            const Pass sealed = runPass(c.km(), encrypt, MSG_ENCRYPT | MSG_SIGN, &algorithms, plain, true);
            ASSERT_EQ(sealed.finish, EKM_OK) << cipher.name << " " << size;
            EXPECT_EQ(opensslEnc(dir.path(), cipher.name, keyBytes, iv, sealed.output, true), plain)
                << cipher.name << " " << size;
            // The digest covers the plain text and not what was written to the output.
            EXPECT_EQ(finishedDigest(encrypt.digests, kSha256), digest("sha256", plain));

            MsgProcessCtx decrypt;
            prepare(decrypt);
            // Tells the start of the pass that the key above may be used; decryption is refused
            // with `EKM_BAD_STATE` without it.
            decrypt.sessionKeySet = 1;
            const Bytes cipherText = opensslEnc(dir.path(), cipher.name, keyBytes, iv, plain, false);
            const Pass opened = runPass(c.km(), decrypt, MSG_DECRYPT | MSG_VER_SIGN, &algorithms, cipherText);
            ASSERT_EQ(opened.finish, EKM_OK) << cipher.name << " " << size;
            EXPECT_EQ(opened.output, plain) << cipher.name << " " << size;
            EXPECT_EQ(finishedDigest(decrypt.digests, kSha256), digest("sha256", plain));
        }
    }
}

TEST(MessagePass, CipherFailures) {
    KeyFileContext c;
    c.use(KeyFiles::get().rsa);
    // A session key the cipher refuses when the pass starts is a programming error.
    MsgProcessCtx shortKey;
    shortKey.sessionKeyLength = 5;
    shortKey.sessionKeySet = 1;
    // Unlike the other failures this one is an exception and not a result code, so a caller has to
    // put a key of the right length in place first.
    EXPECT_THROW(c.km().processMsgInit(&shortKey, MSG_DECRYPT, nullptr), VididException);
    // Cipher text whose padding is wrong: 10 at the end of the pass.
    MsgProcessCtx badPadding;
    const Bytes key = pattern(24);
    std::memcpy(badPadding.sessionKey, key.data(), key.size());
    badPadding.sessionKeyLength = 24;
    badPadding.sessionKeySet = 1;
    ASSERT_EQ(c.km().processMsgInit(&badPadding, MSG_DECRYPT, nullptr), EKM_OK);
    // Two whole cipher blocks that were never encrypted. The step cannot tell, because the padding
    // is looked at only when the pass ends, so it succeeds and the finish reports 10.
    CountingInput in(pattern(16));
    MemFile out;
    ASSERT_EQ(c.km().processMsgStep(&badPadding, &in, &out), EKM_OK);
    EXPECT_EQ(c.km().processMsgFinish(&badPadding, &out), 10);
    EXPECT_EQ(c.km().processMsgFinish(&badPadding, nullptr), EKM_BAD_PARAM);
    // Encryption that was never keyed.
    MsgProcessCtx unkeyed;
    ASSERT_EQ(c.km().processMsgInit(&unkeyed, MSG_ENCRYPT, nullptr), EKM_OK);
    CountingInput plain(pattern(16));
    // The start accepts the missing key, as encryption is keyed after it. The step is where it
    // comes out.
    EXPECT_EQ(c.km().processMsgStep(&unkeyed, &plain, &out), EKM_BAD_STATE);
}

// Signatures of a pass over a SHA-256 digest, by key and mode.
TEST(MessageSignature, SoftwareKeysVerifiedByOpenssl) {
    KeyFiles &files = KeyFiles::get();
    TempDir dir;
    const Bytes digest = orvalis::test::digest("sha256", pattern(100));
    // The flag 0x0400 selects PSS only without `MSG_SIGN`; together with it the signature stays
    // PKCS#1. With the certificate that asks for a salt of 20 bytes, the signature takes 32, the
    // length of the digest, which satisfies the lower limit.
    const struct {
        const char *name;
        const Keys *keys;
        std::uint32_t mode;
        std::vector<std::string> verify;
    } rows[] = {
        {"RSA PKCS#1", &files.rsa, MSG_SIGN, {"digest:sha256"}},
        {"RSA 0x0402 stays PKCS#1", &files.rsa, MSG_SIGN | 0x0400, {"digest:sha256"}},
        {"RSA 0x0400 is PSS", &files.rsa, 0x0400, {"rsa_padding_mode:pss", "rsa_pss_saltlen:32", "digest:sha256"}},
        {"RSA-PSS salt 20 below the digest", &files.pss256salt20, MSG_SIGN,
         {"rsa_padding_mode:pss", "rsa_pss_saltlen:32", "digest:sha256"}},
        {"ECDSA P-256", &files.ec, MSG_SIGN, {"digest:sha256"}},
        {"DSA", &files.dsa, MSG_SIGN, {"digest:sha256"}},
    };
    for (const auto &row : rows) {
        // A fresh context for each row, so no key of the row before is left in the key manager.
        KeyFileContext c;
        c.use(*row.keys);
        MsgProcessCtx mctx;
        mctx.processMode = row.mode;
        std::uint8_t out[512];
        std::int32_t outLen = sizeof out;
        // The algorithm of the certificate's key, with the PSS parameters where there are any.
        // This is where the key manager learns about the demanded hash and salt.
        const AlgorithmIdentifier *certKeyAlg = &row.keys->certificate->tbsCertificate.subjectPublicKeyInfo.algorithm;
        ASSERT_EQ(c.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, certKeyAlg), EKM_OK)
            << row.name;
        EXPECT_TRUE(opensslVerifies(dir.path(), row.keys->pem, digest, Bytes(out, out + outLen), row.verify))
            << row.name;
    }
}

TEST(MessageSignature, RsaPssCertificateAndLengths) {
    KeyFiles &files = KeyFiles::get();
    TempDir dir;
    KeyFileContext c;
    c.use(files.pss384);
    const AlgorithmIdentifier *certKeyAlg = &files.pss384.certificate->tbsCertificate.subjectPublicKeyInfo.algorithm;
    MsgProcessCtx mctx;
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    // The certificate enforces SHA-384.
    const Bytes sha256 = digest("sha256", pattern(10));
    // The digest is well formed, but the certificate allows only SHA-384. The result is 59, and
    // the report explains it to the user.
    EXPECT_EQ(c.km().createMsgSignature(&mctx, sha256.data(), 32, out, &outLen, kSha256, certKeyAlg), 59);
    EXPECT_NE(c.report().find("Algorytm skrótu niezgodny z algorytmem wymuszonym w certyfikacie użytkownika"),
              std::string::npos);
    const Bytes sha384 = digest("sha384", pattern(10));
    ASSERT_EQ(c.km().createMsgSignature(&mctx, sha384.data(), 48, out, &outLen, kSha384, certKeyAlg), EKM_OK);
    EXPECT_TRUE(opensslVerifies(dir.path(), files.pss384.pem, sha384, Bytes(out, out + outLen),
                                {"rsa_padding_mode:pss", "rsa_pss_saltlen:48", "digest:sha384"}));
    // Room below the key length.
    outLen = 255;
    EXPECT_EQ(c.km().createMsgSignature(&mctx, sha384.data(), 48, out, &outLen, kSha384, certKeyAlg), EKM_BAD_PARAM);
    // No certificate: 38.
    KeyFileContext empty;
    outLen = sizeof out;
    EXPECT_EQ(empty.km().createMsgSignature(&mctx, sha384.data(), 48, out, &outLen, kSha384, nullptr),
              EKM_CRT_NOT_FOUND);
}

TEST(RawSignature, RsaAndEcdsaVerifiedByOpenssl) {
    KeyFiles &files = KeyFiles::get();
    TempDir dir;
    KeyFileContext c;
    c.use(files.rsa);
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    const Bytes sha1 = digest("sha1", pattern(50));
    // A SHA-1 digest wrapped in its DigestInfo.
    ASSERT_EQ(c.km().createRawSignature(MSG_SIGN_SIG_ONLY, sha1.data(), 20, out, &outLen, kSha1), EKM_OK);
    EXPECT_EQ(outLen, 256);
    EXPECT_TRUE(opensslVerifies(dir.path(), files.rsa.pem, sha1, Bytes(out, out + outLen), {"digest:sha1"}));
    outLen = sizeof out;
    // 19 bytes are no SHA-1 digest. The two calls after it pass a good digest, but a mode that
    // names no kind of signature: 0, and the PSS flag alone.
    EXPECT_EQ(c.km().createRawSignature(MSG_SIGN_SIG_ONLY, sha1.data(), 19, out, &outLen, kSha1), EKM_BAD_PARAM);
    EXPECT_EQ(c.km().createRawSignature(0, sha1.data(), 20, out, &outLen, kSha1), EKM_BAD_PARAM);
    EXPECT_EQ(c.km().createRawSignature(KeyManager::kRawFlagPss, sha1.data(), 20, out, &outLen, kSha1),
              EKM_BAD_PARAM);
    // Prepared data signed as it is, up to the key length less 11 bytes.
    for (std::size_t length : {36, 245}) {
        // PKCS#1 padding takes at least 11 bytes, so a key of 256 bytes signs up to 245. The data
        // comes back unchanged from openssl, so no DigestInfo was put around it although an
        // algorithm is passed.
        const Bytes data = pattern(length);
        outLen = sizeof out;
        ASSERT_EQ(c.km().createRawSignature(MSG_SIGN_RAW, data.data(), static_cast<std::int32_t>(length), out,
                                            &outLen, kSha1),
                  EKM_OK)
            << length;
        EXPECT_EQ(opensslRecovers(dir.path(), files.rsa.pem, Bytes(out, out + outLen)), data) << length;
    }
    // One byte above the limit. The refusal comes from the RSA operation, hence `EKM_CRYPTO` and
    // not `EKM_BAD_PARAM`.
    const Bytes tooLong = pattern(246);
    outLen = sizeof out;
    EXPECT_EQ(c.km().createRawSignature(MSG_SIGN_RAW, tooLong.data(), 246, out, &outLen, kSha1), EKM_CRYPTO);
    outLen = 100;
    // Only 36 bytes are passed, a length that was signed above, so the room of 100 bytes is the
    // one reason left.
    EXPECT_EQ(c.km().createRawSignature(MSG_SIGN_RAW, tooLong.data(), 36, out, &outLen, kSha1), EKM_BAD_PARAM);

    KeyFileContext ec;
    ec.use(files.ec);
    const Bytes sha256 = digest("sha256", pattern(50));
    outLen = sizeof out;
    ASSERT_EQ(ec.km().createECDSARawSignature(MSG_SIGN_RAW, sha256.data(), 32, out, &outLen, kSha256), EKM_OK);
    EXPECT_TRUE(opensslVerifies(dir.path(), files.ec.pem, sha256, Bytes(out, out + outLen), {"digest:sha256"}));
    outLen = 8;
    EXPECT_EQ(ec.km().createECDSARawSignature(MSG_SIGN_RAW, sha256.data(), 32, out, &outLen, kSha256), EKM_BAD_PARAM);

    // The remote accounts sign digests only.
    KeyFileContext remote(ORVPROFILE_ZVERA);
    outLen = sizeof out;
    EXPECT_EQ(remote.km().createRawSignature(MSG_SIGN_SIG_ONLY, sha1.data(), 20, out, &outLen, kSha1),
              EKM_NOT_SUPPORTED);
    // A refused call leaves the caller's length as it was.
    EXPECT_EQ(outLen, static_cast<std::int32_t>(sizeof out));
}

TEST(SignatureCheck, PrimitivesOnOpensslSignatures) {
    KeyFiles &files = KeyFiles::get();
    const Bytes message = pattern(300);
    const Bytes digest = orvalis::test::digest("sha256", message);

    SubPubKeyInfo &rsaKey = files.rsa.certificate->tbsCertificate.subjectPublicKeyInfo;
    // openssl signs the message and hashes it itself, while the functions under test take the
    // finished digest, which is computed above from the same message.
    Bytes rsaSig = opensslSign(files.rsa.pem, "SHA256", message);
    EXPECT_EQ(KeyManager::verifyRsaSignature(&rsaKey.rsaKey, rsaSig.data(), 256, digest.data(), 32, kSha256), EKM_OK);
    const Bytes pssSig = opensslSign(files.rsa.pem, "SHA256", message, true, 32);
    EXPECT_EQ(KeyManager::verifyRsaPssSignature(&rsaKey.rsaKey, pssSig.data(), 256, digest.data(), 32, kSha256,
                                                kSha256, 32, 1),
              EKM_OK);
    // Differs from the accepted call only in the last argument, 2 in place of 1, so the signature
    // itself is not the reason for the refusal.
    EXPECT_EQ(KeyManager::verifyRsaPssSignature(&rsaKey.rsaKey, pssSig.data(), 256, digest.data(), 32, kSha256,
                                                kSha256, 32, 2),
              EKM_BAD_SIGNATURE);
    // A value of the modulus' length that does not match; a longer or a
    // shorter one is malformed.
    EXPECT_EQ(KeyManager::verifyRsaSignature(&rsaKey.rsaKey, rsaSig.data(), 255, digest.data(), 32, kSha256),
              EKM_BAD_SIGNATURE);
    // Copied before the signature is altered below, so that only the added byte is wrong here.
    Bytes longerRsa = rsaSig;
    longerRsa.push_back(0);
    EXPECT_EQ(KeyManager::verifyRsaSignature(&rsaKey.rsaKey, longerRsa.data(), 257, digest.data(), 32, kSha256),
              EKM_BAD_SIGNATURE);
    // One bit is changed in place, so each later use of `rsaSig` sees the altered value. The
    // length still fits, which is why the result is `EKM_CRYPTO` and not the one for a malformed
    // signature.
    rsaSig[100] ^= 1;
    EXPECT_EQ(KeyManager::verifyRsaSignature(&rsaKey.rsaKey, rsaSig.data(), 256, digest.data(), 32, kSha256),
              EKM_CRYPTO);
    EXPECT_EQ(KeyManager::verifyRsaSignature(&rsaKey.rsaKey, rsaSig.data(), 0, digest.data(), 32, kSha256),
              EKM_BAD_PARAM);
    EXPECT_EQ(KeyManager::verifyRsaSignature(nullptr, rsaSig.data(), 256, digest.data(), 32, kSha256), EKM_BAD_PARAM);

    SubPubKeyInfo &ecKey = files.ec.certificate->tbsCertificate.subjectPublicKeyInfo;
    ECPublicKey &point = ecKey.ecKey;
    // The public key itself is only a point; its curve is in the parameters of the certificate's
    // key algorithm and has to be set before the point can verify anything.
    ASSERT_TRUE(point.setDomain(ecKey.ecParameters));
    Bytes ecSig = opensslSign(files.ec.pem, "SHA256", message);
    EXPECT_EQ(KeyManager::verifyEcdsaSignature(&point, ecSig.data(), static_cast<std::int32_t>(ecSig.size()),
                                               digest.data(), 32, kSha256),
              EKM_OK);
    // Trailing bytes or a cut DER do not decode.
    Bytes longer = ecSig;
    // A signature that does not decode gives `EKM_MEM`, while one that decodes and does not match
    // gives `EKM_BAD_SIGNATURE`. Both ends are tried: one byte too many and one too few.
    longer.push_back(0);
    EXPECT_EQ(KeyManager::verifyEcdsaSignature(&point, longer.data(), static_cast<std::int32_t>(longer.size()),
                                               digest.data(), 32, kSha256),
              EKM_MEM);
    EXPECT_EQ(KeyManager::verifyEcdsaSignature(&point, ecSig.data(), static_cast<std::int32_t>(ecSig.size()) - 1,
                                               digest.data(), 32, kSha256),
              EKM_MEM);
    const Bytes otherDigest = orvalis::test::digest("sha256", pattern(301));
    EXPECT_EQ(KeyManager::verifyEcdsaSignature(&point, ecSig.data(), static_cast<std::int32_t>(ecSig.size()),
                                               otherDigest.data(), 32, kSha256),
              EKM_BAD_SIGNATURE);

    SubPubKeyInfo &dsaKey = files.dsa.certificate->tbsCertificate.subjectPublicKeyInfo;
    const Bytes dsaSig = opensslSign(files.dsa.pem, "SHA256", message);
    // A DSA key needs its domain parameters beside the public value, and they are passed
    // separately from the same certificate.
    EXPECT_EQ(KeyManager::verifyDsaSignature(&dsaKey.dsaKey, &dsaKey.dsaParameters, dsaSig.data(),
                                             static_cast<std::int32_t>(dsaSig.size()), digest.data(), 32, kSha256),
              EKM_OK);
    EXPECT_EQ(KeyManager::verifyDsaSignature(&dsaKey.dsaKey, &dsaKey.dsaParameters, dsaSig.data(),
                                             static_cast<std::int32_t>(dsaSig.size()), otherDigest.data(), 32,
                                             kSha256),
              EKM_BAD_SIGNATURE);
}

}  // namespace

namespace {

// Records what the key manager sends and answers as scripted.
class RecordingZVera : public ZVeraClient {
public:
    // Returns the scripted code and signature without any network. Code 0 stands for success, and
    // `answer` is the signature as base64 text, the form the service uses.
    ZVeraResult sign(const std::string &data, const std::string &sessionHsmId) override {
        sent = data;
        session = sessionHsmId;
        ZVeraResult result;
        result.code = code;
        result.signature.signData = answer;
        return result;
    }
    std::string sent, session, answer;
    int code = 0;
};

class RecordingJPelt : public JPeltServiceConnector {
public:
    int sign(std::string &out, const std::string &session, const std::string &password, const std::uint8_t *der,
             int length) override {
        sentSession = session;
        sentPassword = password;
        // Copied, because the pointer belongs to the caller and the test looks at the data after
        // the call. Unlike the other service, this one gets raw DER and answers with raw bytes.
        sent.assign(der, der + length);
        out = answer;
        return code;
    }
    void setProxy(const std::string &host, std::int32_t port, const std::string &user,
                  const std::string &password) override {
        // Counted and then passed on, so the connector still keeps its proxy settings as usual.
        ++proxyCalls;
        JPeltServiceConnector::setProxy(host, port, user, password);
    }
    std::string sentSession, sentPassword, answer;
    Bytes sent;
    int code = 0;
    int proxyCalls = 0;
};

// The DER DigestInfo of a SHA-256 digest.
Bytes sha256DigestInfo(const Bytes &digest) {
    Bytes der = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    // The fixed prefix of 19 bytes and the digest of 32 give 51 bytes. The prefix states the
    // digest's length, so only digests of 32 bytes may be given.
    der.insert(der.end(), digest.begin(), digest.end());
    return der;
}

TEST(RemoteSignature, DigestInfoToTheServicesAndTheirAnswers) {
    const Bytes digest = pattern(32);
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    MsgProcessCtx mctx;

    KeyFileContext zvera(ORVPROFILE_ZVERA);
    // The certificate lets the signature start at all. The local key is not used: the result below
    // is what the service answered.
    zvera.use(KeyFiles::get().ec);
    // The product's client without a service address: a malformed URL.
    EXPECT_EQ(zvera.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), 96);
    auto *client = new RecordingZVera;
    // The key manager takes the client over, so it is not deleted here; the plain pointer stays
    // good while `zvera` lives.
    zvera.km().zVeraClient.reset(client);
    zvera.km().zVeraSession = "hsm-17";
    client->answer = "AQIDBA==";
    ASSERT_EQ(zvera.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), EKM_OK);
    EXPECT_EQ(Bytes(out, out + outLen), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(client->session, "hsm-17");
    const Bytes info = sha256DigestInfo(digest);
    // Called without a buffer the encoder only returns the length needed, so it runs twice: once
    // to size the string and once to fill it. The 51 bytes come to 68 characters.
    std::string expected(static_cast<std::size_t>(base64Encode(info.data(), static_cast<std::int32_t>(info.size()), nullptr)), '\0');
    base64Encode(info.data(), static_cast<std::int32_t>(info.size()), expected.data());
    EXPECT_EQ(client->sent, expected);
    // The client's failure unchanged; an empty or unreadable signature is
    // the service's failure.
    client->code = 83;
    // The success before left 4 here, so the full room is set again; otherwise a refusal could
    // come from the room and not from the service.
    outLen = sizeof out;
    EXPECT_EQ(zvera.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), 83);
    client->code = 0;
    // The service reports success in both cases, but gives nothing or text that is not base64. The
    // caller gets 93, and the length stays as it was.
    for (const char *answer : {"", "!!!!"}) {
        client->answer = answer;
        EXPECT_EQ(zvera.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), 93)
            << answer;
        EXPECT_EQ(outLen, static_cast<std::int32_t>(sizeof out));
    }

    KeyFileContext jpelt(ORVPROFILE_JPELT);
    jpelt.use(KeyFiles::get().ec);
    // Nor the product's seal connector before its init: a transport failure.
    EXPECT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), 82);
    auto *seal = new RecordingJPelt;
    jpelt.km().jPeltConnector.reset(seal);
    jpelt.km().jPeltSession = "seal-session";
    // The password comes from the PIN cache of the context under its own kind, while the session
    // is a plain member of the key manager.
    jpelt.ctx.storePin(ORV_PIN_JPELT, "sealpw", 6);
    seal->answer = "\x05\x06";
    ASSERT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), EKM_OK);
    EXPECT_EQ(Bytes(out, out + outLen), (Bytes{5, 6}));
    EXPECT_EQ(seal->sent, info);
    EXPECT_EQ(seal->sentSession, "seal-session");
    EXPECT_EQ(seal->sentPassword, "sealpw");
    // The connector's results as the key manager's: service code plus one,
    // 20 a transport failure, anything else 82; no signature is 102.
    const struct {
        int code;
        const char *answer;
        int result;
    } rows[] = {{0, "", 102},  {1, "x", 102}, {2, "x", 84},  {3, "x", 86},  {4, "x", 85},  {5, "x", 86},
                {6, "x", 13},  {7, "x", 82},  {8, "x", 87},  {9, "x", 88},  {10, "x", 88}, {11, "x", 88},
                {12, "x", 84}, {13, "x", 88}, {14, "x", 72}, {15, "x", 91}, {16, "", 102}, {17, "x", 84},
                {18, "x", 90}, {19, "x", 90}, {20, "x", 82}, {21, "x", 82}, {-1, "x", 82}, {255, "x", 82}};
    for (const auto &row : rows) {
        seal->code = row.code;
        seal->answer = row.answer;
        // Set for each row, so a length left by an earlier call cannot change the result.
        outLen = sizeof out;
        EXPECT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), row.result)
            << row.code;
    }
    // No password at hand: an empty one is sent.
    seal->code = 0;
    seal->answer = "x";
    // Signing goes on without a cached password and leaves it to the service to refuse an empty
    // one.
    jpelt.ctx.clearPinCache();
    ASSERT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), EKM_OK);
    EXPECT_EQ(seal->sentPassword, "");
    // An unknown digest is refused before anything is sent.
    EXPECT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 99, nullptr), EKM_BAD_PARAM);
}

// The module build's seal sends no password and no proxy and leaves the
// PIN cache alone; in both builds a signature longer than the room gives 1
// and writes nothing, and a success without a signature gives 102.
TEST(RemoteSignature, SealPinProxyAndAnswerLengthInEachBuild) {
    ORV_IN_EACH_BUILD();
    using buildchild::pick;
    const Bytes digest = pattern(32);
    KeyFileContext jpelt(ORVPROFILE_JPELT);
    jpelt.use(KeyFiles::get().ec);
    auto *seal = new RecordingJPelt;
    jpelt.km().jPeltConnector.reset(seal);
    jpelt.km().jPeltSession = "seal-session";
    OrvProfile &profile = *jpelt.ctx.cfgManager.currentProfile();
    // A proxy is configured in both builds, so the number of calls shows which build hands it to
    // the connector: one call in the application build and none in the module build.
    profile.proxyAddress = "proxy.example";
    profile.proxyPort = 3128;
    // A PIN is handed out once.
    jpelt.ctx.cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, 0, true);
    jpelt.ctx.storePin(ORV_PIN_JPELT, "sealpw", 6);
    MsgProcessCtx mctx;
    std::uint8_t out[64];
    std::int32_t outLen = sizeof out;
    seal->answer = "\x05\x06";
    ASSERT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), EKM_OK);
    EXPECT_EQ(Bytes(out, out + outLen), (Bytes{5, 6}));
    EXPECT_EQ(seal->sentSession, "seal-session");
    // `pick` takes the value for the application build first and the one for the module build
    // second.
    EXPECT_EQ(seal->sentPassword, pick<std::string>("sealpw", ""));
    EXPECT_EQ(seal->proxyCalls, pick(1, 0));
    std::string pin;
    // The application build has used up the PIN that is handed out once, so asking again fails
    // there. The module build never took it, so it is still there.
    EXPECT_EQ(jpelt.ctx.getPIN(ORV_PIN_JPELT, pin, nullptr, true) == 0, pick(false, true)) << "PIN still cached";

    // 65 bytes do not fit into 64, while exactly 64 do, so the limit is the room itself. The row
    // with 600 bytes and a room of 8 would run far over the buffer if the length were checked
    // after the copy.
    const struct {
        const char *name;
        std::string answer;
        std::int32_t room;
        int result;
    } rows[] = {
        {"one byte too long", std::string(65, 'x'), 64, EKM_BAD_PARAM},
        {"far too long", std::string(600, 'x'), 8, EKM_BAD_PARAM},
        {"exactly the room", std::string(64, 'y'), 64, EKM_OK},
        {"success without a signature", "", 64, 102},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        seal->answer = row.answer;
        // A known filling, so that a refused call can be shown to have left all 64 bytes untouched
        // and not only those within the room.
        std::memset(out, 0xAA, sizeof out);
        outLen = row.room;
        EXPECT_EQ(jpelt.km().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, kSha256, nullptr), row.result);
        if (row.result == EKM_OK) {
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(out), static_cast<std::size_t>(outLen)), row.answer);
            continue;
        }
        EXPECT_EQ(outLen, row.room);
        EXPECT_EQ(Bytes(out, out + sizeof out), Bytes(sizeof out, 0xAA)) << "nothing written";
    }
}

// Software signatures of every key kind verified by openssl, in each build.
TEST(MessageSignature, SoftwareKeysVerifiedByOpensslInEachBuild) {
    ORV_IN_EACH_BUILD();
    KeyFiles &files = KeyFiles::get();
    TempDir dir;
    const Bytes sha256 = orvalis::test::digest("sha256", pattern(100));
    const Bytes sha384 = orvalis::test::digest("sha384", pattern(100));
    const struct {
        const char *name;
        const Keys *keys;
        std::uint32_t mode;
        std::int32_t hash;
        std::vector<std::string> verify;
    } rows[] = {
        {"RSA PKCS#1", &files.rsa, MSG_SIGN, kSha256, {"digest:sha256"}},
        {"RSA forced to PSS", &files.rsa, 0x0400, kSha256,
         {"rsa_padding_mode:pss", "rsa_pss_saltlen:32", "digest:sha256"}},
        {"RSA-PSS certificate, SHA-384", &files.pss384, MSG_SIGN, kSha384,
         {"rsa_padding_mode:pss", "rsa_pss_saltlen:48", "digest:sha384"}},
        {"ECDSA P-256", &files.ec, MSG_SIGN, kSha256, {"digest:sha256"}},
        {"DSA", &files.dsa, MSG_SIGN, kSha256, {"digest:sha256"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(buildchild::buildName()) + ": " + row.name);
        KeyFileContext c;
        c.use(*row.keys);
        MsgProcessCtx mctx;
        mctx.processMode = row.mode;
        // The digest has to match the row's algorithm, as the PSS certificate with SHA-384 refuses
        // any other.
        const Bytes &digest = row.hash == kSha384 ? sha384 : sha256;
        const auto length = static_cast<std::int32_t>(digest.size());
        std::uint8_t out[512];
        std::int32_t outLen = sizeof out;
        const AlgorithmIdentifier *certKeyAlg = &row.keys->certificate->tbsCertificate.subjectPublicKeyInfo.algorithm;
        ASSERT_EQ(c.km().createMsgSignature(&mctx, digest.data(), length, out, &outLen, row.hash, certKeyAlg), EKM_OK);
        EXPECT_TRUE(opensslVerifies(dir.path(), row.keys->pem, digest, Bytes(out, out + outLen), row.verify));
    }
}

// The failures of the software keys: the module build's handler turns every
// exception of its key objects into 17 with one ERROR line.
TEST(MessageSignature, SoftwareKeyFailuresInEachBuild) {
    ORV_IN_EACH_BUILD();
    using buildchild::pick;
    KeyFiles &files = KeyFiles::get();
    const Bytes sha256 = orvalis::test::digest("sha256", pattern(100));
    const std::string prefix = "KeyManager::createMsgSignature error: ";
    MsgProcessCtx mctx;
    std::uint8_t out[512];
    {
        // A DSA signature of some 70 bytes into 8: nothing written, the length kept.
        KeyFileContext c;
        c.use(files.dsa);
        // Filled with a known value to show that not even the 8 bytes that would fit are written.
        std::memset(out, 0xAA, sizeof out);
        std::int32_t outLen = 8;
        EXPECT_EQ(c.km().createMsgSignature(&mctx, sha256.data(), 32, out, &outLen, kSha256, nullptr), EKM_BAD_PARAM);
        EXPECT_EQ(outLen, 8);
        EXPECT_EQ(Bytes(out, out + 8), Bytes(8, 0xAA));
    }
    // The same failure has a different code in each build: the application build reports the
    // failed operation, and the module build's handler turns its exception into
    // `EKM_BAD_SIGNATURE`. `moduleLine` is the text of that exception as it appears in the log.
    const struct {
        const char *name;
        const Keys *keys;
        std::int32_t digestLength;
        int application, module;
        const char *moduleLine;
    } rows[] = {
        // A SHA-256 digest of 20 bytes.
        {"DSA digest of the wrong length", &files.dsa, 20, EKM_CRYPTO, EKM_BAD_SIGNATURE, "keymgr3"},
        {"EC digest of the wrong length", &files.ec, 20, EKM_CRYPTO, EKM_BAD_SIGNATURE,
         "SoftECDSAPrivateKey::sign Nie udalo sie wykonac podpisu "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(buildchild::buildName()) + ": " + row.name);
        KeyFileContext c;
        c.use(*row.keys);
        std::int32_t outLen = sizeof out;
        // Must exist before the signature, as only what is logged from here on is captured.
        LogCapture log;
        EXPECT_EQ(c.km().createMsgSignature(&mctx, sha256.data(), row.digestLength, out, &outLen, kSha256, nullptr),
                  pick(row.application, row.module));
        const std::string lines = log.text();
        // An empty level means there is no such line: the application build returns its code
        // without logging under this prefix.
        EXPECT_EQ(levelOf(lines, prefix), pick<std::string>("", "[ERROR]"));
        if (isModuleBuild()) EXPECT_NE(lines.find(row.moduleLine), std::string::npos) << lines;
    }
    // A key of no known kind: the application build's assertion leaves the
    // key manager, the module build's handler gives 17.
    TempDir dir;
    const OpensslCert ed = opensslSelfSigned(dir.path(), "ed", opensslGenKey(dir.path(), "ed", {"ED25519"}), {});
    KeyFileContext c;
    // Only the certificate is set. The key manager chooses the kind of signature by it, so it
    // finds the unknown kind before it could miss a private key.
    c.km().sgnCert = engineCertificate(ed.der);
    std::int32_t outLen = sizeof out;
    if (!isModuleBuild()) {
        EXPECT_THROW(c.km().createMsgSignature(&mctx, sha256.data(), 32, out, &outLen, kSha256, nullptr),
                     std::runtime_error);
        // The rest describes the module build alone, so the application build stops here.
        return;
    }
    LogCapture log;
    EXPECT_EQ(c.km().createMsgSignature(&mctx, sha256.data(), 32, out, &outLen, kSha256, nullptr), EKM_BAD_SIGNATURE);
    EXPECT_NE(log.text().find(prefix + "Invalid signAlgo"), std::string::npos);
}

// The EC key meets the generator's reseed cycle: the application build
// reseeds and signs again, the module build's key object fails once, as 17
// from a message signature and as an exception from a raw one.
TEST(MessageSignature, EcReseedInEachBuild) {
    ORV_IN_EACH_BUILD();
    using buildchild::pick;
    KeyFiles &files = KeyFiles::get();
    TempDir dir;
    const Bytes sha256 = orvalis::test::digest("sha256", pattern(100));
    const char *failure = "SoftECDSAPrivateKey::sign Nie udalo sie wykonac podpisu ";
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(std::string(buildchild::buildName()) + (raw ? ": raw" : ": message"));
        // Declared before the context, so it outlives the key manager that uses it. A new one for
        // each round, because it meets the cycle only once.
        CyclingOnceRbg rbg;
        KeyFileContext c;
        c.use(files.ec);
        // The generator is replaced inside the wrapper the key manager signs with, and the
        // original pointer is kept to be put back at the end of the round.
        LaRbg *const own = c.km().signingRbg.inner;
        c.km().signingRbg.inner = &rbg;
        std::uint8_t out[128];
        std::int32_t outLen = sizeof out;
        MsgProcessCtx mctx;
        LogCapture log;
        const auto sign = [&] {
            return raw ? c.km().createECDSARawSignature(MSG_SIGN_RAW, sha256.data(), 32, out, &outLen, kSha256)
                       : c.km().createMsgSignature(&mctx, sha256.data(), 32, out, &outLen, kSha256, nullptr);
        };
        // Only here does the exception reach the caller. The message signature has a handler that
        // turns it into a result; the raw one has none.
        if (isModuleBuild() && raw) {
            try {
                sign();
                // Reached only if the signature returned normally, which must not pass unnoticed
                // as a success.
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error &e) {
                EXPECT_EQ(std::string(e.what()), failure);
            }
        } else {
            const int result = sign();
            // The application build reseeds and tries again within the same call, so its caller
            // sees only a success, and the signature must verify. The module build gives up at the
            // first failure and logs it.
            EXPECT_EQ(result, pick(EKM_OK, EKM_BAD_SIGNATURE));
            if (result == EKM_OK)
                EXPECT_TRUE(opensslVerifies(dir.path(), files.ec.pem, sha256, Bytes(out, out + outLen),
                                            {"digest:sha256"}));
            else
                EXPECT_NE(log.text().find(std::string("KeyManager::createMsgSignature error: ") + failure),
                          std::string::npos);
        }
        // The module build does not sign again after the cycle.
        EXPECT_EQ(rbg.requests == 1, isModuleBuild()) << rbg.requests;
        // `rbg` ends with this round, so the key manager must not keep a pointer to it.
        c.km().signingRbg.inner = own;
    }
    // A raw signature without a digest or an output buffer: 1 before the device.
    KeyFileContext c;
    // No key or certificate is set in this context, so `EKM_BAD_PARAM` shows that the arguments
    // are checked before either is needed.
    std::uint8_t out[8];
    std::int32_t outLen = sizeof out;
    EXPECT_EQ(c.km().createECDSARawSignature(MSG_SIGN_RAW, sha256.data(), 0, out, &outLen, kSha256), EKM_BAD_PARAM);
    EXPECT_EQ(c.km().createECDSARawSignature(MSG_SIGN_RAW, sha256.data(), 32, nullptr, &outLen, kSha256),
              EKM_BAD_PARAM);
}

}  // namespace
