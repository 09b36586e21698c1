// The Tirva device over our simulator library: random samples, certificate
// checks, the message-signature callback, and message passes through the
// processing thread, including failed and abandoned ones.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libutils/src/vidid.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/tirva_simulator.h"
#include "src/engine/trvstepclbck.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

struct TirvaContext {
    TirvaContext() {
        EXPECT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_TIRVA23)), 0);
        ctx.keyManager.setContext(&ctx);
    }
    std::string report() {
        const std::int32_t size = ctx.reportBuffer.GetSize();
        return size > 0 ? std::string(reinterpret_cast<char *>(ctx.reportBuffer.GetPointer(0)), size) : "";
    }
    ORVctx ctx;
    KeyManager &keys() { return ctx.keyManager; }
};

Bytes patterned(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return out;
}

Bytes contentOf(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + size) : Bytes();
}

TEST(TirvaCodes, CipherAndDigestCodes) {
    const struct {
        const char *oid;
        std::int32_t code;
    } rows[] = {{"1.3.14.3.2.7", 1},          {"1.2.840.113549.3.6", 2},     {"1.2.840.113549.3.40", 3},
                {"1.3.6.1.4.1.32473.4.6", 3}, {"1.2.840.113549.3.7", 4},     {"1.3.6.1.4.1.32473.4.5", 4},
                {"1.2.840.113549.3.41", 5},   {"1.3.6.1.4.1.32473.4.7", 5},  {"1.2.840.113549.3.2", 11},
                {"1.3.6.1.4.1.32473.4.3", 12}, {"2.16.840.1.101.3.4.1.2", 0}};
    for (const auto &row : rows) EXPECT_EQ(tirvaCipherCode(ASNobjectId(row.oid)), row.code) << row.oid;
    EXPECT_EQ(tirvaDigestCode(1), 2);
    EXPECT_EQ(tirvaDigestCode(8), 1);
    EXPECT_EQ(tirvaDigestCode(4), 0);
}

TEST(TirvaRandom, SamplesFillTheBufferFrontToBack) {
    TirvaSimulator sim;
    const struct {
        std::int32_t length, chunk, own, extra;
    } cases[] = {{10000, 1000, 0, 0}, {10000, 333, 1, 500}, {4097, 4096, 0, 0}, {5, 4096, 1, 100}, {0, 1000, 1, 0}};
    for (const auto &c : cases) {
        TirvaContext t;
        std::memcpy(t.keys().tirvaInfo + 24, "0123456789abcdef", 16);
        Bytes buffer(static_cast<std::size_t>(c.length) + 16, 0xEE);
        EXPECT_EQ(t.keys().rbgFill(buffer.data(), static_cast<std::uint32_t>(c.length)), EKM_RBG_NOT_INITED);
        ASSERT_EQ(t.keys().initRBGFromTheSeed(), EKM_OK);
        sim.set("rbg.chunk", c.chunk);
        sim.set("rbg.own", c.own);
        sim.set("rbg.extra", c.extra);
        ASSERT_EQ(t.keys().rbgFill(buffer.data(), static_cast<std::uint32_t>(c.length)), EKM_OK) << c.length;
        for (std::int32_t i = 0; i < c.length; ++i)
            ASSERT_EQ(buffer[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i * 31 + 7))
                << c.length << " at " << i;
        // Samples beyond the request are dropped.
        EXPECT_EQ(Bytes(buffer.end() - 16, buffer.end()), Bytes(16, 0xEE)) << c.length;
        EXPECT_EQ(sim.kept("rbg.device"), Bytes(t.keys().tirvaInfo + 24, t.keys().tirvaInfo + 40));
    }
}

TEST(TirvaRandom, DeviceFailuresGive20WithTheDeviceError) {
    TirvaSimulator sim;
    TirvaContext t;
    ASSERT_EQ(t.keys().initRBGFromTheSeed(), EKM_OK);
    std::uint8_t buffer[64];
    sim.set("fail.TvGetRBGSamples", 0x1234);
    EXPECT_EQ(t.keys().rbgFill(buffer, sizeof buffer), EKM_TRV_COM);
    EXPECT_EQ(t.ctx.trvErrorCode, 0x1234);
    EXPECT_NE(t.report().find("KeyManager::rbgFill: TvGetRBGSamples nie powiodlo sie"), std::string::npos);
    // A device that reports success with fewer bytes than asked has failed.
    sim.set("fail.TvGetRBGSamples", 0);
    sim.set("rbg.missing", 10);
    EXPECT_EQ(t.keys().rbgFill(buffer, sizeof buffer), EKM_TRV_COM);
}

TEST(TirvaCertificates, ChecksByKindAndTheirFailures) {
    TirvaSimulator sim;
    TempDir dir;
    const OpensslCert ca = opensslSelfSigned(dir.path(), "ca", opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt",
                                                                             "ec_paramgen_curve:P-256"}), {});
    SignedCertificate certificate;
    ASSERT_GT(certificate.readFrom(ca.der.data(), static_cast<int>(ca.der.size()), 0), 0);
    const char *names[] = {"TvCheckCertPubCANv", "TvCheckCertPubCARam", "TvCheckCAAutoCert"};
    for (int kind = 1; kind <= 3; ++kind) {
        TirvaContext t;
        const std::string name = names[kind - 1];
        EXPECT_EQ(t.keys().verifyCrtOnTirva(7, certificate, kind), EKM_OK) << name;
        EXPECT_EQ(sim.kept(("checked." + name).c_str()), ca.der) << name;
        EXPECT_EQ(sim.count(name.c_str()), 1) << name;
        sim.set(("fail." + name).c_str(), 0x4300 + kind);
        EXPECT_EQ(t.keys().verifyCrtOnTirva(7, certificate, kind), EKM_TRV_COM) << name;
        EXPECT_EQ(t.ctx.trvErrorCode, 0x4300 + kind);
        EXPECT_NE(t.report().find("KeyManager::verifyCrtOnTirva: " + name + " nie powiodlo sie"), std::string::npos);
    }
    TirvaContext t;
    EXPECT_THROW(t.keys().verifyCrtOnTirva(0, certificate, 1), VididException);
    EXPECT_THROW(t.keys().verifyCrtOnTirva(7, certificate, 4), VididException);
}

// A stream whose reads or writes fail.
class FailingFile : public MemFile {
public:
    explicit FailingFile(bool failReads) : failReads_(failReads) {}
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        return failReads_ ? -1 : MemFile::Read(len, buf, got);
    }
    std::int16_t Write(std::int32_t len, const void *buf) override {
        return failReads_ ? MemFile::Write(len, buf) : -1;
    }

private:
    bool failReads_;
};

struct SignatureRun {
    std::int32_t called = 0;
    Bytes signature;
    std::int32_t error = 0;
    std::int32_t progress = 0;
};

SignatureRun signThrough(GenericFile &in, GenericFile &out, std::int32_t digestCode) {
    SignatureRun run;
    TirvaMsgSignatureContext ctx(&in, &out);
    ctx.progress = [](void *count) { ++*static_cast<std::int32_t *>(count); };
    ctx.progressData = &run.progress;
    std::uint8_t signature[TV_SIGNATURE_SIZE];
    std::int32_t length = 0;
    const std::uint8_t card[16] = {};
    run.called = tirvaFunctions().TvSignMsg(0, card, digestCode, 1, signature, sizeof signature, &length,
                                            tirvaMsgSignatureCallback, &ctx);
    run.signature.assign(signature, signature + length);
    run.error = ctx.error;
    return run;
}

TEST(TirvaMessageSignature, InputInBlocksOf4096EndingWithTheLast) {
    TirvaSimulator sim;
    sim.set("sign.echo", 1);
    const struct {
        std::size_t size;
        std::int32_t blocks;
    } cases[] = {{0, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {8192, 2}, {9000, 3}};
    for (const auto &c : cases) {
        const Bytes data = patterned(c.size);
        MemFile in;
        if (c.size) in.Write(static_cast<std::int32_t>(c.size), data.data());
        in.Seek(0);
        MemFile out;
        const std::int32_t before = sim.count("input");
        const SignatureRun run = signThrough(in, out, 2);
        EXPECT_EQ(run.called, 1) << c.size;
        EXPECT_EQ(run.signature, digest("SHA1", data)) << c.size;
        EXPECT_EQ(sim.count("input") - before, c.blocks) << c.size;
        EXPECT_EQ(run.progress, c.blocks) << c.size;
        EXPECT_EQ(contentOf(out), data) << c.size;
    }
    // The input is read from where the stream stands; MD5 has its own code.
    const Bytes data = patterned(5000);
    MemFile in;
    in.Write(5000, data.data());
    in.Seek(100);
    MemFile out;
    EXPECT_EQ(signThrough(in, out, 1).signature, digest("MD5", Bytes(data.begin() + 100, data.end())));
}

TEST(TirvaMessageSignature, ReadAndWriteFailuresAbortWithTheirCodes) {
    TirvaSimulator sim;
    sim.set("sign.echo", 1);
    const Bytes data = patterned(100);
    FailingFile badInput(true);
    MemFile out;
    SignatureRun run = signThrough(badInput, out, 2);
    EXPECT_EQ(run.called, 0);
    EXPECT_EQ(tirvaFunctions().TvGetLastError(), TV_ERR_CALLBACK_ABORT);
    EXPECT_EQ(run.error, EKM_READ);

    MemFile in;
    in.Write(100, data.data());
    in.Seek(0);
    FailingFile badOutput(false);
    run = signThrough(in, badOutput, 2);
    EXPECT_EQ(run.called, 0);
    EXPECT_EQ(tirvaFunctions().TvGetLastError(), TV_ERR_CALLBACK_ABORT);
    EXPECT_EQ(run.error, EKM_WRITE);
}

constexpr std::uint32_t kEncrypt = 1;
constexpr std::uint32_t kDecrypt = 8;
constexpr const char *kDesEde3 = "1.2.840.113549.3.7";

struct PassRun {
    int result = 0;
    Bytes out;
    Bytes signature;
    Bytes decrypted;
};

// A pass over `in` in blocks of `block` bytes; the last block carries data
// unless `emptyLast`.
PassRun runPass(TirvaContext &t, std::uint32_t mode, const Bytes &in, std::size_t block, bool emptyLast) {
    PassRun run;
    TirvaSynchronizedBuffer buffer(&t.ctx, mode);
    buffer.pass().sequence = 5;
    buffer.pass().contentAlgorithm.set(kDesEde3);
    buffer.pass().digest = 1;
    buffer.pass().decryptInput = {1, 2, 3};
    EXPECT_EQ(buffer.start(), 0);
    MemFile out;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(block, in.size() - at);
        const bool last = !emptyLast && at + n == in.size();
        run.result = buffer.processByTirva(n ? in.data() + at : nullptr, static_cast<std::int32_t>(n), out, last,
                                           t.ctx.report);
        at += n;
        if (run.result != 0) return run;
    } while (at < in.size());
    if (emptyLast) run.result = buffer.processByTirva(nullptr, 0, out, true, t.ctx.report);
    run.out = contentOf(out);
    const TirvaPassState &result = buffer.result();
    run.signature.assign(result.signature, result.signature + result.signatureLength);
    run.decrypted.assign(result.decrypted, result.decrypted + result.decryptedLength);
    return run;
}

TEST(TirvaPass, EncryptThenDecryptThroughTheThread) {
    TirvaSimulator sim;
    TirvaContext t;
    const struct {
        std::size_t size, block;
        bool emptyLast;
    } cases[] = {{0, 4096, false}, {4095, 4096, false}, {4096, 4096, true}, {4097, 4096, false},
                 {10000, 1000, true}, {10000, 999, false}};
    for (const auto &c : cases) {
        const Bytes data = patterned(c.size);
        const PassRun encrypted = runPass(t, kEncrypt, data, c.block, c.emptyLast);
        ASSERT_EQ(encrypted.result, 0) << c.size;
        // Eight-byte padding: all of it arrives, also after an empty last block.
        EXPECT_EQ(encrypted.out.size(), (c.size / 8 + 1) * 8) << c.size;
        EXPECT_EQ(encrypted.signature, digest("SHA1", data)) << c.size;
        const PassRun decrypted = runPass(t, kDecrypt, encrypted.out, c.block, !c.emptyLast);
        ASSERT_EQ(decrypted.result, 0) << c.size;
        EXPECT_EQ(decrypted.out, data) << c.size;
        EXPECT_EQ(decrypted.decrypted, digest("SHA1", data)) << c.size;
    }
    const Bytes cipher = sim.kept("encrypt.cipher");
    ASSERT_EQ(cipher.size(), 4u);
    EXPECT_EQ(cipher[0], 4);
    EXPECT_EQ(sim.kept("encrypt.iv").size(), 8u);
    EXPECT_EQ(sim.kept("decrypt.input"), (Bytes{1, 2, 3}));
}

TEST(TirvaPass, DeviceFailureReachesTheEngineThread) {
    TirvaSimulator sim;
    const Bytes data = patterned(10000);
    // The library fails at once, or after taking one block.
    const struct {
        const char *setting;
        std::int32_t value;
    } cases[] = {{"fail.TvEncryptSignMsg", 0x555}, {"fail.after_blocks", 1}};
    for (const auto &c : cases) {
        TirvaContext t;
        sim.set(c.setting, c.value);
        sim.set("fail.code", 0x777);
        EXPECT_EQ(runPass(t, kEncrypt, data, 1000, false).result, EKM_TRV_COM) << c.setting;
        EXPECT_EQ(t.ctx.trvErrorCode, std::string(c.setting) == "fail.after_blocks" ? 0x777 : c.value);
        EXPECT_NE(t.report().find("err != EKM_OK, set by Tirva callback"), std::string::npos);
        sim.set(c.setting, c.setting == std::string("fail.after_blocks") ? -1 : 0);
    }
}

TEST(TirvaPass, OutputThatCannotBeWrittenFailsThePass) {
    TirvaSimulator sim;
    TirvaContext t;
    const Bytes data = patterned(5000);
    TirvaSynchronizedBuffer buffer(&t.ctx, kEncrypt);
    buffer.pass().contentAlgorithm.set(kDesEde3);
    ASSERT_EQ(buffer.start(), 0);
    FailingFile out(false);
    EXPECT_EQ(buffer.processByTirva(data.data(), static_cast<std::int32_t>(data.size()), out, true, t.ctx.report),
              EKM_WRITE);
}

TEST(TirvaPass, AbandonedPassEndsTheLibraryCall) {
    TirvaSimulator sim;
    TirvaContext t;
    const Bytes data = patterned(3000);
    {
        // Given up after one block: the library waits for the next one.
        TirvaSynchronizedBuffer buffer(&t.ctx, kEncrypt);
        buffer.pass().contentAlgorithm.set(kDesEde3);
        ASSERT_EQ(buffer.start(), 0);
        MemFile out;
        ASSERT_EQ(buffer.processByTirva(data.data(), 1000, out, false, t.ctx.report), 0);
    }
    EXPECT_TRUE(sim.countReaches("returned.TvEncryptSignMsg", 1));
    {
        // Given up before any block.
        TirvaSynchronizedBuffer buffer(&t.ctx, kEncrypt);
        buffer.pass().contentAlgorithm.set(kDesEde3);
        ASSERT_EQ(buffer.start(), 0);
    }
    EXPECT_TRUE(sim.countReaches("returned.TvEncryptSignMsg", 2));
    EXPECT_EQ(t.ctx.trvErrorCode, 0);

    TirvaSynchronizedBuffer unknown(&t.ctx, kEncrypt);
    unknown.pass().contentAlgorithm.set("1.2.3.4");
    EXPECT_EQ(unknown.start(), EKM_BAD_PARAM);
}

}  // namespace
