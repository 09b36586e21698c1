// Message passes and signatures of the key manager on the Tirva device, over
// our simulator library: the device sequence of encryption and decryption,
// abandoned passes and the message signature's failures.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/tirva_simulator.h"
#include "src/keydevices/trvlib.h"
#include "testsupport/hex.h"

using namespace orvalis::test;

namespace {

struct TirvaContext {
    TirvaContext() {
        EXPECT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_TIRVA23)), 0);
        ctx.keyManager.setContext(&ctx);
        // Any certificate stands for the device's signing and decryption ones.
        ctx.keyManager.sgnCert = std::make_shared<SignedCertificate>();
        ctx.keyManager.encCert = ctx.keyManager.sgnCert;
    }
    KeyManager &km() { return ctx.keyManager; }
    std::string report() { return reportText(ctx); }
    ORVctx ctx;
};

Bytes pattern(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 5 + 1);
    return data;
}

// One pass of `mode` over `data` through the device.
int devicePass(KeyManager &km, MsgProcessCtx &mctx, std::uint32_t mode, const Bytes &data, Bytes &output) {
    if (const int init = km.processMsgInit(&mctx, mode, nullptr)) return init;
    MemFile in;
    if (!data.empty()) in.Write(static_cast<std::int32_t>(data.size()), data.data());
    in.Seek(0);
    MemFile out;
    if (const int step = km.processMsgStep(&mctx, &in, &out)) return step;
    const int finish = km.processMsgFinish(&mctx, &out);
    output = contents(out);
    return finish;
}

TEST(TirvaMessagePass, EncryptionKeepsTheSequenceDecryptionEndsIt) {
    TirvaSimulator sim;
    TirvaContext c;
    const Bytes plain = pattern(5000);
    MsgProcessCtx encrypt;
    Bytes sealed;
    ASSERT_EQ(devicePass(c.km(), encrypt, MSG_ENCRYPT, plain, sealed), EKM_OK) << c.report();
    EXPECT_EQ(sealed.size(), 5008u);
    // The session key still needs the sequence.
    EXPECT_NE(encrypt.tirvaSeqId, 0u);
    EXPECT_EQ(sim.count("TvEndSeq"), 0);
    EXPECT_EQ(c.km().endTrvSequence(&encrypt.tirvaSeqId), EKM_OK);
    EXPECT_EQ(encrypt.tirvaSeqId, 0u);
    EXPECT_EQ(sim.count("TvEndSeq"), 1);
    EXPECT_EQ(c.km().endTrvSequence(&encrypt.tirvaSeqId), EKM_OK);
    EXPECT_EQ(sim.count("TvEndSeq"), 1);

    // Decryption under the same sequence number reads the content back and
    // ends its sequence itself.
    MsgProcessCtx decrypt;
    decrypt.sessionKeySet = 1;
    decrypt.tirvaSeqId = 1;
    Bytes opened;
    ASSERT_EQ(devicePass(c.km(), decrypt, MSG_DECRYPT, sealed, opened), EKM_OK) << c.report();
    EXPECT_EQ(opened, plain);
    EXPECT_EQ(decrypt.tirvaSeqId, 0u);
    EXPECT_EQ(sim.count("TvEndSeq"), 2);
}

TEST(TirvaMessagePass, ModesAndDeviceFailures) {
    TirvaSimulator sim;
    TirvaContext c;
    MsgProcessCtx mctx;
    EXPECT_EQ(c.km().processMsgInit(&mctx, MSG_ENCRYPT | MSG_SIGN, nullptr), EKM_BAD_PARAM);
    EXPECT_EQ(c.km().processMsgInit(&mctx, MSG_DECRYPT | MSG_VER_SIGN, nullptr), EKM_BAD_PARAM);
    // Signing passes digest with SHA-1 whatever the list says.
    const std::vector<std::int32_t> sha256{3};
    ASSERT_EQ(c.km().processMsgInit(&mctx, MSG_SIGN, &sha256), EKM_OK);
    EXPECT_NE(mctx.digests.find(1), nullptr);
    EXPECT_EQ(mctx.digests.find(3), nullptr);

    sim.set("fail.TvBeginSeq", 0x1234);
    MsgProcessCtx refused;
    EXPECT_EQ(c.km().processMsgInit(&refused, MSG_ENCRYPT, nullptr), EKM_DEVICE);
    EXPECT_EQ(c.ctx.trvErrorCode, 0x1234);
    EXPECT_NE(c.report().find("KeyManager::beginTrvSequenceIfNeededForMsgProcess: TvBeginSeq nie powiodlo sie"),
              std::string::npos);
    sim.set("fail.TvBeginSeq", 0);

    sim.set("fail.TvEndSeq", 0x4321);
    std::uint32_t sequence = 7;
    EXPECT_EQ(c.km().endTrvSequence(&sequence), EKM_DEVICE);
    EXPECT_EQ(sequence, 7u);
    EXPECT_NE(c.report().find("KeyManager::endTrvSequence: TvEndSeq nie powiodlo sie"), std::string::npos);
    EXPECT_EQ(c.km().endTrvSequence(nullptr), EKM_BAD_PARAM);
    sim.set("fail.TvEndSeq", 0);
}

// A pass given up after its first block: the processing thread ends on its
// own and the sequence is closed with the context.
TEST(TirvaMessagePass, AbandonedPass) {
    TirvaSimulator sim;
    TirvaContext c;
    {
        MsgProcessCtx mctx;
        ASSERT_EQ(c.km().processMsgInit(&mctx, MSG_ENCRYPT, nullptr), EKM_OK);
        const Bytes data = pattern(9000);
        MemFile in;
        in.Write(static_cast<std::int32_t>(data.size()), data.data());
        in.Seek(0);
        mctx.remaining = 4096;
        MemFile out;
        ASSERT_EQ(c.km().processMsgStep(&mctx, &in, &out), EKM_OK);
    }
    EXPECT_TRUE(sim.countReaches("returned.TvEncryptSignMsg", 1));
    EXPECT_EQ(sim.count("TvEndSeq"), 1);
}

TEST(TirvaSignature, MessageSignatureAndItsFailures) {
    TirvaSimulator sim;
    TirvaContext c;
    const Bytes attributes = pattern(6000);
    const auto fresh = [&](MsgProcessCtx &mctx) {
        mctx.isAttributesToSign = 1;
        mctx.signedAttributes.Write(static_cast<std::int32_t>(attributes.size()), attributes.data());
    };
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    {
        MsgProcessCtx mctx;
        fresh(mctx);
        ASSERT_EQ(c.km().createMsgSignature(&mctx, attributes.data(), 20, out, &outLen, 1, nullptr), EKM_OK);
        // The simulator's signature is the SHA-1 of what it read.
        EXPECT_EQ(outLen, 20);
        outLen = 19;
        EXPECT_EQ(c.km().createMsgSignature(&mctx, attributes.data(), 20, out, &outLen, 1, nullptr), EKM_BAD_PARAM);
    }
    const struct {
        std::int32_t code;
        int result;
    } rows[] = {
        // Ended by the callback (522): what the device signed is used.
        {522, EKM_OK},
        {0x10000 | 522, EKM_OK},
        {0x301, EKM_DEVICE},
    };
    for (const auto &row : rows) {
        MsgProcessCtx mctx;
        fresh(mctx);
        sim.set("fail.after_blocks", 1);
        sim.set("fail.code", row.code);
        outLen = sizeof out;
        EXPECT_EQ(c.km().createMsgSignature(&mctx, attributes.data(), 20, out, &outLen, 1, nullptr), row.result)
            << row.code;
        EXPECT_EQ(c.ctx.trvErrorCode, row.code);
        EXPECT_NE(c.report().find("KeyManager::createMsgSignature: TvSignMsg nie powiodlo sie"), std::string::npos);
    }
    sim.set("fail.after_blocks", -1);
    // Ended at once (522) with nothing signed: no signature.
    sim.set("fail.TvSignMsg", 522);
    MsgProcessCtx empty;
    fresh(empty);
    outLen = sizeof out;
    EXPECT_EQ(c.km().createMsgSignature(&empty, attributes.data(), 20, out, &outLen, 1, nullptr), EKM_DEVICE);
    sim.set("fail.TvSignMsg", 0);
    // Signed attributes are required.
    MsgProcessCtx none;
    EXPECT_THROW(c.km().createMsgSignature(&none, attributes.data(), 20, out, &outLen, 1, nullptr), VididException);
}

TEST(TirvaSignature, RawSignatureFailure) {
    TirvaSimulator sim;
    TirvaContext c;
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    const Bytes digest = pattern(20);
    // The simulator refuses every data signature.
    EXPECT_EQ(c.km().createRawSignature(MSG_SIGN_SIG_ONLY, digest.data(), 20, out, &outLen, 1), EKM_DEVICE);
    EXPECT_EQ(c.ctx.trvErrorCode, 0x307);
    EXPECT_NE(c.report().find("KeyManager::createRawSignature: TvSignData nie powiodlo sie"), std::string::npos);
    EXPECT_EQ(c.km().createRawSignature(KeyManager::kRawFlagPss, digest.data(), 20, out, &outLen, 1), EKM_BAD_PARAM);
}

}  // namespace
