// Message and raw signatures on a PKCS#11 token (softhsm2 through the shim
// module), checked by OpenSSL, and the fresh login some tokens need before
// they sign a timestamp request.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/p11token.h"
#include "src/engine/tests/shim_context.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Each test gets its own engine context with an open session on the token, and is skipped when the
// token could not be prepared. `useKey` then picks the token key that signs.
class TokenSignatureTest : public testing::Test {
protected:
    void SetUp() override {
        if (!token().ready) GTEST_SKIP() << token().why;
        ASSERT_NO_FATAL_FAILURE(openShimContext(ctx));
        // The session is opened by this identity, so the identity and the PIN have to be in place
        // before the call below.
        std::memcpy(keys().tokenIdentities[KeyManager::TOKEN_SIGNING], "orv", 3);
        keys().sgnPIN = kPin;
        ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[KeyManager::TOKEN_SIGNING], -1, false), EKM_OK);
    }
    KeyManager &keys() { return ctx->keyManager; }
    // The token key `id` with its certificate as the signing key.
    void useKey(std::uint8_t id, const OpensslCert &cert) {
        keys().sgnCert = std::make_shared<SignedCertificate>();
        ASSERT_GT(keys().sgnCert->readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
        // Replaces the key id and empties the cache with it; a cached id of the previous key would
        // otherwise go with the new certificate when a test changes from RSA to EC.
        keys().signingKeyIds = {{id}};
        keys().signingKeyIdCache.clear();
        keys().flags = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT;
    }
    bool verifies(const OpensslCert &cert, const Bytes &input, const std::uint8_t *signature, std::int32_t length,
                  bool withDigest = true) {
        writeFile(work.file("in"), input);
        writeFile(work.file("sig"), Bytes(signature, signature + length));
        std::vector<std::string> argv{"openssl", "pkeyutl", "-verify", "-certin", "-inkey", cert.certPem.string(),
                                      "-in", work.file("in").string(), "-sigfile", work.file("sig").string()};
        // With a digest option pkeyutl expects the signature to cover that digest in its wrapping.
        // Prepared data is signed without one, so the option is left out and the bytes are
        // compared as they are.
        if (withDigest) argv.insert(argv.end(), {"-pkeyopt", "digest:sha256"});
        return runCommand(argv).ok();
    }

    Shim shim;
    TempDir work;
    // Declared after `shim`, so the context and its session are gone before the shim is destroyed.
    std::unique_ptr<ORVctx> ctx;
    const Bytes digest = Bytes(32, 0x6b);
};

TEST_F(TokenSignatureTest, MessageRawAndEcdsaSignaturesVerify) {
    useKey(0x01, token().rsa);
    MsgProcessCtx mctx;
    mctx.processMode = MSG_SIGN;
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    ASSERT_EQ(keys().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), EKM_OK);
    EXPECT_EQ(outLen, 256);
    EXPECT_TRUE(verifies(token().rsa, digest, out, outLen));
    // The call before left the signature's length here, so the full room is set again before each
    // signature.
    outLen = sizeof out;
    ASSERT_EQ(keys().createRawSignature(MSG_SIGN_SIG_ONLY, digest.data(), 32, out, &outLen, 3), EKM_OK);
    EXPECT_TRUE(verifies(token().rsa, digest, out, outLen));
    // 36 bytes fit no digest of algorithm 1, whose digests have 20. In raw mode the data is signed
    // as given and the length is not held against the algorithm.
    const Bytes prepared(36, 0x11);
    outLen = sizeof out;
    ASSERT_EQ(keys().createRawSignature(MSG_SIGN_RAW, prepared.data(), 36, out, &outLen, 1), EKM_OK);
    EXPECT_TRUE(verifies(token().rsa, prepared, out, outLen, false));

    useKey(0x02, token().ec);
    outLen = sizeof out;
    ASSERT_EQ(keys().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), EKM_OK);
    EXPECT_TRUE(verifies(token().ec, digest, out, outLen));
    outLen = sizeof out;
    ASSERT_EQ(keys().createECDSARawSignature(MSG_SIGN_RAW, digest.data(), 32, out, &outLen, 3), EKM_OK);
    EXPECT_TRUE(verifies(token().ec, digest, out, outLen));

    // A wrong PIN is the login's result.
    keys().device.logout();
    // The logout above is needed for this PIN to matter: a session still logged in would sign
    // without asking for it.
    keys().sgnPIN = "0000";
    outLen = sizeof out;
    EXPECT_EQ(keys().createECDSARawSignature(MSG_SIGN_RAW, digest.data(), 32, out, &outLen, 3), 13);
}

TEST_F(TokenSignatureTest, TimestampRequestLogsOutFirstOnVevezoTokens) {
    useKey(0x01, token().rsa);
    MsgProcessCtx mctx;
    std::uint8_t out[512];
    std::int32_t outLen = sizeof out;
    // One logout is expected only when three things meet: the `VeVeZo` identity, a timestamp
    // request and no PIN for each operation. Each of the first three rows leaves one of them out
    // and expects none.
    const struct {
        const char *identity;
        std::uint32_t mode;
        std::uint8_t perOperationPin;
        unsigned long logouts;
    } rows[] = {
        {"orv", MSG_SIGN | MSG_TIME_STAMP_REQ, 0, 0},
        {"VeVeZo", MSG_SIGN, 0, 0},
        {"VeVeZo", MSG_SIGN | MSG_TIME_STAMP_REQ, 1, 0},
        {"VeVeZo", MSG_SIGN | MSG_TIME_STAMP_REQ, 0, 1},
    };
    for (const auto &row : rows) {
        // Cleared first because the copy below writes no terminating zero, and the end of a longer
        // name would stay behind a shorter one.
        std::memset(keys().tokenIdentities[KeyManager::TOKEN_SIGNING], 0, KeyManager::kTokenIdentityLength);
        std::memcpy(keys().tokenIdentities[KeyManager::TOKEN_SIGNING], row.identity, std::strlen(row.identity));
        keys().perOperationPin = row.perOperationPin;
        // A key that asks for its PIN at each operation takes it from the context, so it is stored
        // again for this row.
        if (row.perOperationPin) ctx->storePin(ORV_PIN_SIGN_KEY, kPin.data(), kPin.size());
        mctx.processMode = row.mode;
        // The shim's counter runs on through the test, so only the difference across the signature
        // counts.
        const unsigned long before = shim.count("C_Logout");
        outLen = sizeof out;
        ASSERT_EQ(keys().createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), EKM_OK)
            << row.identity << row.mode;
        EXPECT_EQ(shim.count("C_Logout") - before, row.logouts) << row.identity << row.mode;
        EXPECT_TRUE(verifies(token().rsa, digest, out, outLen));
    }
}

}  // namespace
