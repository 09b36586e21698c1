// Session keys with key-file keys: recipients of `openssl cms -encrypt`
// (RSA key transport, ECDH with the X9.63 derivation and AES key wrap)
// opened by the key manager, the keys it encrypts opened by OpenSSL
// (pkeyutl -decrypt, pkeyutl -derive with the KDF and unwrap oracles), the
// Tirva key layout both ways, and the refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/encntinf.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/ecpubkey.h"
#include "src/base/api/orvmsgflags.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/cms_envelope.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/kdf_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// The SubjectPublicKeyInfo of a P-256 key before its BIT STRING.
constexpr const char *kP256InfoPrefix = "3059301306072a8648ce3d020106082a8648ce3d030107";

// Copies only the first sessionKeyLength bytes, so two results compared with each other fail on a
// different length as well as on different bytes.
Bytes sessionKeyOf(const MsgProcessCtx &mctx) {
    return Bytes(mctx.sessionKey, mctx.sessionKey + mctx.sessionKeyLength);
}

// A key pair and self-signed certificate from OpenSSL, with the private key
// as the key manager reads it (PKCS#1 or SEC 1 DER).
struct KeyPair {
    // The steps build on each other: the PEM key signs its own certificate, then OpenSSL converts
    // the same key to DER for the key manager. Only the first word of `algorithm` selects the
    // conversion: "RSA" goes through openssl rsa, anything else through openssl ec.
    KeyPair(const TempDir &dir, const std::string &name, const std::vector<std::string> &algorithm) {
        const auto pem = opensslGenKey(dir.path(), name, algorithm);
        cert = opensslSelfSigned(dir.path(), name, pem, {});
        rsa = algorithm.front() == "RSA";
        const auto der = dir.file(name + ".key.der");
        std::vector<std::string> argv{"openssl", rsa ? "rsa" : "ec", "-in", pem.string(), "-outform", "DER",
                                      "-out", der.string()};
        // Asks for the bare PKCS#1 structure instead of a PKCS#8 wrapper; openssl ec writes SEC 1
        // without such an option.
        if (rsa) argv.push_back("-traditional");
        runChecked(argv);
        privateDer = readFileBytes(der);
        certificate = std::make_shared<SignedCertificate>();
        // readFrom answers with a positive number on success. EXPECT is used because gtest's
        // ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_GT(certificate->readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    }
    OpensslCert cert;
    Bytes privateDer;
    bool rsa;
    std::shared_ptr<SignedCertificate> certificate;
};

// The key pairs are made once for the suite, while `ctx` belongs to the fixture object and so is
// new for each test. A test may therefore drop keys or change flags in the key manager without
// affecting the next one, but has to leave the shared key pairs as they are.
class SessionKeyTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        rsa = new KeyPair(*dir, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        ec = new KeyPair(*dir, "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        peer = new KeyPair(*dir, "peer", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    }
    static void TearDownTestSuite() {
        delete rsa;
        delete ec;
        delete peer;
        delete dir;
    }

    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works with
        // an unseeded key manager.
        ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
        km().setContext(&ctx);
        ASSERT_EQ(km().seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
    }
    KeyManager &km() { return ctx.keyManager; }

    // `keys` as the profile's one certificate for signing and decryption.
    void useDecryptionKey(const KeyPair &keys) {
        // One certificate fills both roles; an RSA key is read into rsaSignKey, an EC key into a
        // new ecDecryptKey. Flags and usage are only added, and a key of the other algorithm is
        // left in place, so a test that changes pairs calls clearKeys first. An ASSERT that fails
        // in here ends this helper, not the calling test.
        km().sgnCert = keys.certificate;
        km().encCert = keys.certificate;
        km().flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
        ctx.keyUsage |= MSG_DECRYPT;
        if (keys.rsa) {
            ASSERT_GT(km().rsaSignKey.readFrom(keys.privateDer.data(), static_cast<int>(keys.privateDer.size()), 0), 0);
        } else {
            km().ecDecryptKey = std::make_shared<ECPrivateKey>();
            ASSERT_GT(km().ecDecryptKey->readFrom(keys.privateDer.data(), static_cast<int>(keys.privateDer.size()), 0),
                      0);
        }
    }

    // A pass keyed for encryption with `algorithm`.
    void encryptingPass(MsgProcessCtx &mctx, const ASNobjectId &algorithm) {
        // The mode has to be set before the key is generated: on a new MsgProcessCtx
        // generateSesKey answers EKM_BAD_STATE.
        mctx.processMode = MSG_ENCRYPT;
        ASSERT_EQ(km().generateSesKey(&mctx, algorithm), EKM_OK);
    }

    static TempDir *dir;
    static KeyPair *rsa;
    static KeyPair *ec;
    static KeyPair *peer;
    ORVctx ctx;
};

TempDir *SessionKeyTest::dir = nullptr;
KeyPair *SessionKeyTest::rsa = nullptr;
KeyPair *SessionKeyTest::ec = nullptr;
KeyPair *SessionKeyTest::peer = nullptr;

TEST_F(SessionKeyTest, OpensslRecipientsOpenWithKeyFileKeys) {
    writeFile(dir->file("msg.txt"), std::string("Orvalis: zawartość koperty.\n"));
    // Both key types with two ciphers each. The last row sets the digest of the ECDH derivation to
    // SHA-256, which has to reach the key manager through the envelope's data; the other EC row
    // keeps OpenSSL's default digest.
    const struct {
        const KeyPair *keys;
        const char *cipher;
        std::vector<std::string> keyOptions;
    } rows[] = {
        {rsa, "-aes128", {}},
        {rsa, "-des3", {}},
        {ec, "-aes128", {}},
        {ec, "-aes256", {"-keyopt", "ecdh_kdf_md:sha256"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.cipher) + (row.keys->rsa ? " RSA" : " EC"));
        // -binary stops OpenSSL from turning the line end into CRLF; the test compares the opened
        // text byte for byte with one that ends in a lone newline.
        std::vector<std::string> argv{"openssl", "cms", "-encrypt", "-binary", "-in", dir->file("msg.txt").string(),
                                      "-outform", "DER", "-out", dir->file("env.der").string(), row.cipher,
                                      "-recip", row.keys->cert.certPem.string()};
        // Has to follow -recip, because -keyopt applies to the recipient named before it.
        argv.insert(argv.end(), row.keyOptions.begin(), row.keyOptions.end());
        runChecked(argv);
        OpenedEnvelope envelope;
        readEnvelope(readFileBytes(dir->file("env.der")), envelope);
        // useDecryptionKey only adds keys and flags, so without this the RSA key of the first rows
        // would still be loaded in the EC rows.
        ctx.keyManager.clearKeys();
        useDecryptionKey(*row.keys);
        // The agreement combines the own private key with the sender's public key, so this has to
        // be in place before decryptSesKey; without it the EC path ends in EKM_KEY_NOT_FOUND.
        km().peerEcPublicKey = envelope.originator;
        MsgProcessCtx mctx;
        // 0 selects RSA key transport and 1 the EC key agreement; encryptSesKey refuses a value
        // such as 7 with code 72.
        mctx.typeOfKey = row.keys->rsa ? 0 : 1;
        SignedCertificate &own = *row.keys->certificate;
        // Asked before decrypting, since decryptSesKey throws when no certificate matches. Mind
        // the argument order: serial number then issuer here, issuer then serial number in
        // decryptSesKey.
        ASSERT_TRUE(km().isDecryptionKeyAvailable(own.tbsCertificate.serialNumber, own.tbsCertificate.issuer, false));
        ASSERT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &mctx, envelope.data),
                  EKM_OK);
        EXPECT_EQ(mctx.sessionKeySet, 1);
        // The recovered key is proved by use: only the right one turns the envelope's content back
        // into the message.
        const Bytes plain = cipher(envelope.cipher.c_str(), sessionKeyOf(mctx), envelope.iv, envelope.content, false,
                                   true);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), "Orvalis: zawartość koperty.\n");
    }
}

TEST_F(SessionKeyTest, RsaRecipientKeyOpensWithOpenssl) {
    MsgProcessCtx mctx;
    encryptingPass(mctx, oids::id_aes256_CBC);
    EXPECT_EQ(mctx.sessionKeyLength, 32);
    mctx.typeOfKey = 0;
    mctx.rsaRecipientKey.assign(rsa->certificate->tbsCertificate.subjectPublicKeyInfo.rsaKey);
    SesKeyData data;
    // The buffer starts as zeros, and after the call it has to agree with the IV held in the pass,
    // all 16 bytes of it.
    std::uint8_t iv[16] = {};
    ASSERT_EQ(km().encryptSesKey(&mctx, iv, 16, false, data), EKM_OK);
    // RSA output is as long as the modulus: 2048 bits make 256 bytes, whatever the length of the
    // session key.
    EXPECT_EQ(data.encryptedKey.size(), 256u);
    EXPECT_EQ(Bytes(iv, iv + 16), Bytes(mctx.iv, mctx.iv + 16));
    writeFile(dir->file("key.enc"), data.encryptedKey);
    // pkeyutl removes PKCS#1 v1.5 padding by default, so this checks the padding as well as the
    // key: exactly the 32 key bytes must remain.
    runChecked({"openssl", "pkeyutl", "-decrypt", "-inkey", rsa->cert.keyPem.string(), "-in",
                dir->file("key.enc").string(), "-out", dir->file("key.dec").string()});
    EXPECT_EQ(readFileBytes(dir->file("key.dec")), sessionKeyOf(mctx));
}

TEST_F(SessionKeyTest, EcRecipientKeyOpensWithOpensslDerivation) {
    // The sender's own pair. The third row needs its private key for the agreement; the recipient
    // is `peer`, whose private key only OpenSSL uses.
    useDecryptionKey(*ec);
    // kdfKind 2 is checked against the X9.63 derivation and 3 against HKDF. With sameCurve the
    // agreement runs on a fresh key sent along in originatorKey; otherwise keyCurve names P-384
    // while the keys are P-256, and the own key is used with nothing sent.
    const struct {
        const char *name;
        std::int32_t kdfKind;
        bool sameCurve;
        const ASNobjectId *content;
        std::size_t kekLength;  // the wrap's own key size
    } rows[] = {{"KDF2, fresh originator key", 2, true, &oids::id_aes128_CBC, 16},
                {"HKDF, fresh originator key", 3, true, &oids::id_aes128_CBC, 16},
                {"KDF2, the own key", 2, false, &oids::id_aes128_CBC, 16},
                {"KDF2, triple DES under the AES-256 wrap", 2, true, &oids::des_ede3_cbc, 32}};
    Bytes firstOriginator;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MsgProcessCtx mctx;
        encryptingPass(mctx, *row.content);
        mctx.typeOfKey = 1;
        mctx.ecRecipientKey.copyFrom(peer->certificate->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
        SesKeyData data;
        // The content cipher decides the wrap: AES-128 content gets the 128-bit wrap, triple DES
        // the 256-bit one. The choice is read back from the shared information into bcAlgo, so
        // that the wrap and the derivation's input name the same algorithm.
        makeSharedInfoForContentAlgorithm(data.sharedInfo, *row.content, kSha256);
        data.bcAlgo = data.sharedInfo->keyInfo.algorithm;
        EXPECT_EQ(data.bcAlgo, row.kekLength == 16 ? oids::id_aes128_wrap : oids::id_aes256_wrap);
        data.hashAlgo = kSha256;
        data.kdfKind = row.kdfKind;
        data.keyCurve = row.sameCurve ? oids::prime256v1 : oids::secp384r1;
        ASSERT_EQ(km().encryptSesKey(&mctx, nullptr, 0, false, data), EKM_OK);
        // AES key wrap adds one 8-byte block: a 16-byte AES key becomes 24 bytes, a 24-byte triple
        // DES key 32.
        ASSERT_EQ(data.encryptedKey.size(), static_cast<std::size_t>(mctx.sessionKeyLength) + 8);

        // The originator's public key as OpenSSL takes it.
        Bytes originator;
        if (row.sameCurve) {
            ASSERT_FALSE(data.originatorKey.empty());
            // firstOriginator holds the latest fresh key, not just the first: the second row is
            // compared with the first row's key and the fourth with the second's. The first row
            // meets an empty value.
            EXPECT_NE(data.originatorKey, firstOriginator);
            firstOriginator = data.originatorKey;
            // originatorKey is appended as it stands, so it has to begin with its BIT STRING
            // header to complete the structure.
            originator = fromHex(kP256InfoPrefix);
            originator.insert(originator.end(), data.originatorKey.begin(), data.originatorKey.end());
        } else {
            EXPECT_TRUE(data.originatorKey.empty());
            originator = opensslPublicKeyInfo(ec->cert.keyPem);
        }
        writeFile(dir->file("originator.der"), originator);
        // OpenSSL works from the other side, with the recipient's private key and the originator's
        // public key. Both sides reach the same secret z, still without any derivation.
        runChecked({"openssl", "pkeyutl", "-derive", "-inkey", peer->cert.keyPem.string(), "-peerkey",
                    dir->file("originator.der").string(), "-peerform", "DER", "-out", dir->file("z").string()});
        const Bytes z = readFileBytes(dir->file("z"));
        Bytes sharedInfo;
        ASSERT_GT(data.sharedInfo->encode(sharedInfo), 0);
        // Only the X9.63 derivation takes the encoded shared information; HKDF is run with both
        // optional inputs empty. The digest has to be the one set in hashAlgo.
        const Bytes kek = row.kdfKind == 2 ? x963Kdf("SHA256", z, sharedInfo, row.kekLength)
                                           : hkdf("SHA256", z, {}, {}, row.kekLength);
        // The unwrap checks its own integrity value, so a wrong key-encryption key gives no result
        // at all rather than wrong bytes.
        const auto unwrapped = aesKeyUnwrap(kek, data.encryptedKey);
        ASSERT_TRUE(unwrapped.has_value());
        EXPECT_EQ(*unwrapped, sessionKeyOf(mctx));
    }
}

TEST_F(SessionKeyTest, EcRoundTripThroughTheKeyManager) {
    // The recipient's own key: what it encrypts it opens again.
    useDecryptionKey(*ec);
    for (const std::int32_t kdfKind : {2, 3}) {
        MsgProcessCtx sending;
        encryptingPass(sending, oids::id_aes256_CBC);
        sending.typeOfKey = 1;
        sending.ecRecipientKey.copyFrom(ec->certificate->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
        SesKeyData data;
        makeSharedInfoForContentAlgorithm(data.sharedInfo, oids::id_aes256_CBC, kSha1);
        data.bcAlgo = oids::id_aes256_wrap;
        data.hashAlgo = kSha1;
        data.kdfKind = kdfKind;
        // The curve matches the own key, so a fresh originator key is made; the receiving half
        // reads it from data.originatorKey below.
        data.keyCurve = oids::prime256v1;
        ASSERT_EQ(km().encryptSesKey(&sending, nullptr, 0, false, data), EKM_OK);
        km().peerEcPublicKey = std::make_shared<ECPublicKey>();
        ASSERT_GT(km().peerEcPublicKey->readFrom(data.originatorKey, 0), 0);
        MsgProcessCtx receiving;
        receiving.typeOfKey = 1;
        SignedCertificate &own = *ec->certificate;
        // The receiving side gets the sender's SesKeyData unchanged, because it must derive with
        // the same shared information, digest and kdfKind.
        ASSERT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data),
                  EKM_OK);
        EXPECT_EQ(sessionKeyOf(receiving), sessionKeyOf(sending)) << kdfKind;
        // A wrapped key altered in transit does not unwrap.
        data.encryptedKey[3] ^= 1;
        // A new pass, so that sessionKeySet can only tell of this failed call and not of the
        // successful one before it.
        MsgProcessCtx altered;
        altered.typeOfKey = 1;
        EXPECT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &altered, data),
                  EKM_CRYPTO);
        EXPECT_EQ(altered.sessionKeySet, 0);
    }
}

TEST_F(SessionKeyTest, TirvaVariantKeyTravelsReversedAndComesBack) {
    useDecryptionKey(*rsa);
    MsgProcessCtx sending;
    encryptingPass(sending, oids::des_ede3_cbc);
    // The session key is generated as ordinary triple DES; this mark and the `true` passed to
    // encryptSesKey select the other layout.
    sending.bcAlgo = oids::orvalisDesEde;
    sending.typeOfKey = 0;
    sending.rsaRecipientKey.assign(rsa->certificate->tbsCertificate.subjectPublicKeyInfo.rsaKey);
    SesKeyData data;
    ASSERT_EQ(km().encryptSesKey(&sending, nullptr, 0, true, data), EKM_OK);
    writeFile(dir->file("des.enc"), data.encryptedKey);
    runChecked({"openssl", "pkeyutl", "-decrypt", "-inkey", rsa->cert.keyPem.string(), "-in",
                dir->file("des.enc").string(), "-out", dir->file("des.dec").string()});
    const Bytes key = sessionKeyOf(sending);
    // The three 8-byte DES keys change places while the bytes inside each keep their order: bytes
    // 16-23 come first, then 8-15, then 0-7. The sending pass itself still holds the key in its
    // original order.
    Bytes reversed(key.begin() + 16, key.end());
    reversed.insert(reversed.end(), key.begin() + 8, key.begin() + 16);
    reversed.insert(reversed.end(), key.begin(), key.begin() + 8);
    EXPECT_EQ(readFileBytes(dir->file("des.dec")), reversed);
    // Every DES key byte has odd parity.
    for (std::uint8_t b : key) EXPECT_EQ(__builtin_popcount(b) % 2, 1);

    // Tells decryptSesKey which layout arrived. The receiving pass is given only typeOfKey, so the
    // restored order and the algorithm checked below both come from that call.
    data.bcAlgo = oids::orvalisDesEde;
    MsgProcessCtx receiving;
    receiving.typeOfKey = 0;
    SignedCertificate &own = *rsa->certificate;
    ASSERT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data), EKM_OK);
    EXPECT_EQ(sessionKeyOf(receiving), key);
    EXPECT_EQ(receiving.bcAlgo, oids::orvalisDesEde);
}

TEST_F(SessionKeyTest, RawDecryptionOfTheTlsKeyExchange) {
    useDecryptionKey(*rsa);
    // 48 bytes is the length of the premaster secret in the TLS RSA key exchange.
    const Bytes secret(48, 0x03);
    writeFile(dir->file("pm"), secret);
    runChecked({"openssl", "pkeyutl", "-encrypt", "-certin", "-inkey", rsa->cert.certPem.string(), "-in",
                dir->file("pm").string(), "-out", dir->file("pm.enc").string()});
    Bytes encrypted = readFileBytes(dir->file("pm.enc"));
    std::uint8_t out[256];
    // Carries the room on the way in and the plaintext length on the way out: 256 becomes 48 here.
    // It has to be set again before another call.
    std::int32_t outLen = sizeof out;
    ASSERT_EQ(km().decryptRaw(encrypted.data(), 256, out, &outLen), EKM_OK);
    EXPECT_EQ(Bytes(out, out + outLen), secret);

    // The data must be exactly as long as the 256-byte modulus, and the room at least that,
    // although the plaintext is shorter. The 257-byte row claims one byte more than the buffer
    // holds, so the length has to be refused before the data is read.
    const struct {
        const char *name;
        const std::uint8_t *data;
        std::int32_t length;
        std::int32_t room;
        int expected;
    } rows[] = {
        {"no data", nullptr, 256, 256, EKM_BAD_PARAM},
        {"above the key length", encrypted.data(), 257, 512, EKM_BAD_PARAM},
        {"below the key length", encrypted.data() + 1, 255, 256, EKM_BAD_PARAM},
        {"room below the key length", encrypted.data(), 256, 255, EKM_BAD_PARAM},
    };
    for (const auto &row : rows) {
        outLen = row.room;
        EXPECT_EQ(km().decryptRaw(row.data, row.length, out, &outLen), row.expected) << row.name;
    }
    encrypted[100] ^= 0x40;
    outLen = sizeof out;
    EXPECT_EQ(km().decryptRaw(encrypted.data(), 256, out, &outLen), EKM_CRYPTO);
    // The ciphertext is still the damaged one, so this result also shows that the missing
    // certificate is noticed before decryption is tried.
    km().encCert.reset();
    EXPECT_EQ(km().decryptRaw(encrypted.data(), 256, out, &outLen), EKM_CRT_NOT_FOUND);
}

// The steps depend on their order: each supplies what the one before lacked, so that the next
// check is the one to refuse.
TEST_F(SessionKeyTest, Refusals) {
    MsgProcessCtx mctx;
    SesKeyData data;
    // Generation needs an encrypting pass and a known cipher.
    EXPECT_EQ(km().generateSesKey(&mctx, oids::id_aes128_CBC), EKM_BAD_STATE);
    mctx.processMode = MSG_ENCRYPT;
    EXPECT_EQ(km().generateSesKey(&mctx, ASNobjectId("1.2.3.4")), EKM_BAD_PARAM);
    // No key has been generated in this pass yet, so there is nothing to encrypt.
    EXPECT_EQ(km().encryptSesKey(&mctx, nullptr, 0, false, data), EKM_BAD_STATE);
    ASSERT_EQ(km().generateSesKey(&mctx, oids::id_aes128_CBC), EKM_OK);
    mctx.typeOfKey = 7;
    EXPECT_EQ(km().encryptSesKey(&mctx, nullptr, 0, false, data), 72);
    mctx.typeOfKey = 1;
    EXPECT_EQ(km().encryptSesKey(&mctx, nullptr, 0, false, data), 68);  // no shared information
    MsgProcessCtx forged;
    // One changed bit in the tag is enough. This pass has no encrypting mode either, and
    // EKM_BAD_PARAM instead of EKM_BAD_STATE shows that the tag is checked first.
    forged.tag[0] ^= 1;
    EXPECT_EQ(km().generateSesKey(&forged, oids::id_aes128_CBC), EKM_BAD_PARAM);

    // Decryption: an empty key, and the key agreement's preconditions.
    useDecryptionKey(*ec);
    SignedCertificate &own = *ec->certificate;
    MsgProcessCtx receiving;
    receiving.typeOfKey = 1;
    EXPECT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data),
              EKM_BAD_PARAM);
    // 24 bytes is the length of a wrapped 16-byte key, so the size gives no cause for refusal; the
    // call stops before the made-up content matters.
    data.encryptedKey.assign(24, 1);
    makeSharedInfoForContentAlgorithm(data.sharedInfo, oids::id_aes128_CBC, kSha1);
    data.bcAlgo = oids::id_aes128_wrap;
    data.hashAlgo = kSha1;
    data.kdfKind = 2;
    EXPECT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data),
              EKM_KEY_NOT_FOUND);  // no originator key
    // Replaces the usage that useDecryptionKey set. The originator key is still missing, so code
    // 70 shows that usage is checked before it, as code 71 does for the key flag.
    ctx.keyUsage = 5;
    EXPECT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data), 70);
    ctx.keyUsage |= MSG_DECRYPT;
    km().flags &= ~KeyManager::FLAG_DECRYPT_KEY;
    EXPECT_EQ(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data), 71);
    km().sgnCert.reset();
    km().encCert.reset();
    EXPECT_THROW(km().decryptSesKey(own.tbsCertificate.issuer, own.tbsCertificate.serialNumber, &receiving, data),
                 VididException);  // no recipient of that name: the caller asks first
    EXPECT_FALSE(km().isDecryptionKeyAvailable(own.tbsCertificate.serialNumber, own.tbsCertificate.issuer, false));

    // An unknown digest makes no shared information.
    std::shared_ptr<SharedInfo> shared;
    // Reported by an exception, unlike the key manager's refusals, which are mostly return codes.
    EXPECT_THROW(makeSharedInfoForContentAlgorithm(shared, oids::id_aes128_CBC, 99), std::invalid_argument);
}

}  // namespace
