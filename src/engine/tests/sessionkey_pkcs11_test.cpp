// Session keys with a PKCS#11 token (softhsm2 through the shim module): an
// `openssl cms -encrypt` RSA recipient opened on the token, the raw RSA
// decryption of the TLS key exchange, the ECDH derivations on the token
// against `openssl pkeyutl -derive`, and the decryption certificate found
// among the token's user certificates.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "libasn/asnoids.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/cms_envelope.h"
#include "src/engine/tests/p11token.h"
#include "src/engine/tests/shim_context.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

constexpr const char *kMessage = "Orvalis: koperta dla tokenu.\n";

class TokenSessionKeyTest : public testing::Test {
protected:
    void SetUp() override {
        if (!token().ready) GTEST_SKIP() << token().why;
        ASSERT_NO_FATAL_FAILURE(openShimContext(ctx));
        std::memcpy(keys().tokenIdentities[KeyManager::TOKEN_DECRYPTION], "orv", 3);
        ASSERT_EQ(keys().seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
        ctx->storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
        ctx->storePin(ORV_PIN_DECRYPT, kPin.data(), kPin.size());
        keys().flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
    }
    KeyManager &keys() { return ctx->keyManager; }
    // The token key `id` with `cert` as the decryption certificate.
    void useKey(std::uint8_t id, const OpensslCert &cert) {
        keys().encCert = std::make_shared<SignedCertificate>();
        ASSERT_GT(keys().encCert->readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
        keys().decryptionKeyIds = {{id}};
        keys().decryptionKeyIdCache.clear();
    }
    // The last `length` bytes (softhsm2 keeps those) of the ECDH secret of the peer's key and the token's pair 03.
    Bytes opensslSecret(std::size_t length) {
        runChecked({"openssl", "pkeyutl", "-derive", "-inkey", peerKey.string(), "-peerkey",
                    token().dir.file("ecdh.pub.der").string(), "-peerform", "DER", "-out", work.file("z").string()});
        const Bytes z = readFileBytes(work.file("z"));
        return Bytes(z.end() - static_cast<std::ptrdiff_t>(length), z.end());
    }
    // The peer's public point (a BIT STRING) as `key`.
    void peerPoint(ECPublicKey &key) {
        SignedCertificate certificate;
        ASSERT_GT(certificate.readFrom(peerCert.der.data(), static_cast<int>(peerCert.der.size()), 0), 0);
        key.copyFrom(certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
    }

    Shim shim;
    TempDir work;
    std::filesystem::path peerKey = opensslGenKey(work.path(), "peer", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    OpensslCert peerCert = opensslSelfSigned(work.path(), "peer", peerKey, {});
    std::unique_ptr<ORVctx> ctx;
};

TEST_F(TokenSessionKeyTest, OpensslRsaRecipientOpensOnTheToken) {
    writeFile(work.file("msg.txt"), std::string(kMessage));
    runChecked({"openssl", "cms", "-encrypt", "-binary", "-in", work.file("msg.txt").string(), "-outform", "DER",
                "-out", work.file("env.der").string(), "-aes256", "-recip", token().rsa.certPem.string()});
    OpenedEnvelope envelope;
    readEnvelope(readFileBytes(work.file("env.der")), envelope);
    // The decryption certificate is the token's user certificate of the recipient.
    auto *held = new SignedCertificate();
    ASSERT_GT(held->readFrom(token().rsa.der.data(), static_cast<int>(token().rsa.der.size()), 0), 0);
    keys().userCerts.AddTail(held);
    keys().decryptionKeyIds = {{0x01}};
    TBSCertificate &tbs = held->tbsCertificate;
    ASSERT_TRUE(keys().isDecryptionKeyAvailable(tbs.serialNumber, tbs.issuer, false));
    ASSERT_TRUE(keys().encCert);
    EXPECT_EQ(keys().decryptionKeyIdCache.size(), 20u);
    MsgProcessCtx mctx;
    mctx.typeOfKey = 0;
    ASSERT_EQ(keys().decryptSesKey(tbs.issuer, tbs.serialNumber, &mctx, envelope.data), EKM_OK);
    EXPECT_EQ(keys().encPIN, kPin);
    const Bytes plain = cipher(envelope.cipher.c_str(), Bytes(mctx.sessionKey, mctx.sessionKey + mctx.sessionKeyLength),
                               envelope.iv, envelope.content, false, true);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), kMessage);
}

TEST_F(TokenSessionKeyTest, RawDecryptionOnTheToken) {
    useKey(0x01, token().rsa);
    const Bytes secret(48, 0x03);
    writeFile(work.file("pm"), secret);
    runChecked({"openssl", "pkeyutl", "-encrypt", "-certin", "-inkey", token().rsa.certPem.string(), "-in",
                work.file("pm").string(), "-out", work.file("pm.enc").string()});
    Bytes encrypted = readFileBytes(work.file("pm.enc"));
    keys().encPIN = kPin;
    ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[KeyManager::TOKEN_DECRYPTION], -1, false), EKM_OK);
    std::uint8_t out[256];
    std::int32_t outLen = sizeof out;
    ASSERT_EQ(keys().decryptRaw(encrypted.data(), 256, out, &outLen), EKM_OK);
    EXPECT_EQ(Bytes(out, out + outLen), secret);
    // Data the token refuses.
    encrypted[7] ^= 0x10;
    outLen = sizeof out;
    EXPECT_NE(keys().decryptRaw(encrypted.data(), 256, out, &outLen), EKM_OK);
    // A wrong PIN is the login's result.
    keys().device.logout();
    keys().encPIN = "0000";
    outLen = sizeof out;
    EXPECT_EQ(keys().decryptRaw(encrypted.data(), 256, out, &outLen), 13);
}

TEST_F(TokenSessionKeyTest, EcdhOnTheTokenBothWays) {
    // The certificate only names the recipient; the key is the token's pair 03.
    useKey(0x03, token().ec);
    const Bytes expected = opensslSecret(16);

    MsgProcessCtx receiving;
    receiving.typeOfKey = 1;
    keys().peerEcPublicKey = std::make_shared<ECPublicKey>();
    peerPoint(*keys().peerEcPublicKey);
    SesKeyData data;
    data.encryptedKey.assign(1, 0);
    data.bcAlgo = oids::id_aes128_CBC;
    TBSCertificate &tbs = keys().encCert->tbsCertificate;
    ASSERT_EQ(keys().decryptSesKey(tbs.issuer, tbs.serialNumber, &receiving, data), EKM_OK);
    EXPECT_EQ(Bytes(receiving.sessionKey, receiving.sessionKey + receiving.sessionKeyLength), expected);

    MsgProcessCtx sending;
    sending.processMode = MSG_ENCRYPT;
    ASSERT_EQ(keys().generateSesKey(&sending, oids::id_aes128_CBC), EKM_OK);
    sending.typeOfKey = 1;
    peerPoint(sending.ecRecipientKey);
    SesKeyData out;
    makeSharedInfoForContentAlgorithm(out.sharedInfo, oids::id_aes128_CBC, kSha256);
    out.hashAlgo = kSha256;
    ASSERT_EQ(keys().encryptSesKey(&sending, nullptr, 0, false, out), EKM_OK);
    EXPECT_EQ(out.encryptedKey, expected);
    // Without a digest for the derivation.
    out.hashAlgo = 0;
    EXPECT_EQ(keys().encryptSesKey(&sending, nullptr, 0, false, out), EKM_BAD_PARAM);
}

}  // namespace
