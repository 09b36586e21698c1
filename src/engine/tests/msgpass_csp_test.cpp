// Message and raw signatures with the key of our CryptoAPI test provider:
// the provider's little-endian signatures come out big-endian and verify
// with `openssl pkeyutl`.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testcsp_setup.h"
#include "testsupport/run_command.h"

using namespace orvalis::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The test provider with its key containers is set up once for the suite, while each test gets a
// fresh engine context. A test calls `open` first, which gives the key manager a provider handle
// and the matching certificate.
class CspSignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        setup->addContainer("all", "", true);
        // This container offers only the hashes listed, and SHA-512 is not among them.
        setup->addContainer("no-sha512", "hashes=0x8003,0x8004,0x800C\n", false);
    }
    static void TearDownTestSuite() { delete setup; }

    // The profile is set before the key manager is bound to the context, and the provider handle
    // and certificate are put in directly, without the engine's own login.
    void open(const char *container) {
        auto profile = createProfile(ORVPROFILE_CSP);
        const std::int32_t keySpec = AT_SIGNATURE;
        ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_CSP_KEY_SPEC, &keySpec, 4), 0);
        ASSERT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        ctx.keyManager.setContext(&ctx);
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(CryptAcquireContextA(&prov, container, kTestCspName, PROV_RSA_FULL, 0));
        // Stored only after the provider has been acquired, so `TearDown` releases a handle only
        // when there is one.
        ctx.keyManager.cspProv = prov;
        const Bytes der = readBytes(setup->certificateFile());
        ctx.keyManager.sgnCert = std::make_shared<SignedCertificate>();
        ASSERT_GT(ctx.keyManager.sgnCert->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    }
    void TearDown() override {
        if (ctx.keyManager.cspProv) CryptReleaseContext(ctx.keyManager.cspProv, 0);
        // Cleared because `ctx` is destroyed after `TearDown` and must not be left with a released
        // handle.
        ctx.keyManager.cspProv = 0;
    }
    std::string report() {
        const std::int32_t size = ctx.reportBuffer.GetSize();
        return size > 0 ? std::string(reinterpret_cast<char *>(ctx.reportBuffer.GetPointer(0)), size) : "";
    }
    // `openssl pkeyutl -verify` with the provider's key over `digest`.
    static bool verifies(const Bytes &digest, const std::uint8_t *signature, std::int32_t length,
                         const std::string &md) {
        // pkeyutl reads both values from files and takes the digest itself, not the message. It
        // expects the signature big-endian, so bytes left in the provider's order would not
        // verify.
        const std::string in = setup->folder() + "/verify.in", sig = setup->folder() + "/verify.sig";
        writeBytes(in, digest);
        writeBytes(sig, Bytes(signature, signature + length));
        return orvalis::test::runCommand({"openssl", "pkeyutl", "-verify", "-inkey", setup->keyFile(), "-in", in,
                                          "-sigfile", sig, "-pkeyopt", "digest:" + md})
            .ok();
    }
    static void writeBytes(const std::string &path, const Bytes &bytes) {
        FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Shared by all tests of the suite; created in `SetUpTestSuite` and deleted in
    // `TearDownTestSuite`.
    static TestCspSetup *setup;
    ORVctx ctx;
};

TestCspSetup *CspSignatureTest::setup = nullptr;

TEST_F(CspSignatureTest, MessageSignatureIsReversedAndVerifies) {
    open("all");
    // Any 32 bytes serve as a SHA-256 digest here, since signing and checking never see a message.
    const Bytes digest(32, 0x5A);
    MsgProcessCtx mctx;
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    ASSERT_EQ(ctx.keyManager.createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), EKM_OK)
        << report();
    EXPECT_EQ(outLen, 256);
    EXPECT_TRUE(verifies(digest, out, outLen, "sha256"));
    // The signature takes 256 bytes, so a room of 255 is one byte short and is refused.
    outLen = 255;
    EXPECT_EQ(ctx.keyManager.createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), EKM_BAD_PARAM);
    // A digest shorter than its algorithm's.
    outLen = sizeof out;
    EXPECT_EQ(ctx.keyManager.createMsgSignature(&mctx, digest.data(), 20, out, &outLen, 3, nullptr), EKM_BAD_PARAM);
}

TEST_F(CspSignatureTest, UnsupportedDigestIsReported) {
    open("no-sha512");
    // 64 bytes is the right length for SHA-512, so the refusal comes from the missing hash and not
    // from the length check of the test above. The report must say something about it.
    const Bytes digest(64, 1);
    MsgProcessCtx mctx;
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    EXPECT_EQ(ctx.keyManager.createMsgSignature(&mctx, digest.data(), 64, out, &outLen, 5, nullptr), EKM_BAD_PARAM);
    EXPECT_FALSE(report().empty());
}

TEST_F(CspSignatureTest, RawSignatureOfADigestVerifies) {
    open("all");
    const Bytes digest(20, 0x33);
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    // `outLen` is the room on entry and the signature's length on return. Algorithm 1 goes with
    // the 20 bytes of a SHA-1 digest.
    ASSERT_EQ(ctx.keyManager.createRawSignature(MSG_SIGN_SIG_ONLY, digest.data(), 20, out, &outLen, 1), EKM_OK);
    EXPECT_TRUE(verifies(digest, out, outLen, "sha1"));
    // The provider signs digests only.
    EXPECT_EQ(ctx.keyManager.createRawSignature(MSG_SIGN_RAW, digest.data(), 20, out, &outLen, 1), EKM_BAD_PARAM);
}

}  // namespace
