#include <gtest/gtest.h>

#include <string>

#include "lahash/lagenerichash.h"
#include "libasn/tests/asntest.h"
#include "libx509/rsapukey.h"
#include "testsupport/openssl_oracle.h"

using asntest::Bytes;
using asntest::encoded;
using asntest::readBytes;
using orvalis::test::runChecked;

namespace {

// An RSA key made by OpenSSL, its PKCS#1 public key and signatures over one digest.
class RsaKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    dir->file("key.pem")});
        runChecked({"openssl", "pkey", "-in", dir->file("key.pem"), "-pubout", "-outform", "DER", "-out",
                    dir->file("spki.der")});
        runChecked({"openssl", "rsa", "-pubin", "-inform", "DER", "-in", dir->file("spki.der"),
                    "-RSAPublicKey_out", "-outform", "DER", "-out", dir->file("pub.der")});
        digest = Bytes(32);
        for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 7 + 1);
        asntest::writeFile(dir->file("digest.bin"), digest);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static Bytes sign(const std::string &name, const std::vector<std::string> &options) {
        std::vector<std::string> argv{"openssl", "pkeyutl", "-sign", "-inkey", dir->file("key.pem"), "-in",
                                      dir->file("digest.bin"), "-out", dir->file(name)};
        for (const std::string &o : options) {
            argv.push_back("-pkeyopt");
            argv.push_back(o);
        }
        runChecked(argv);
        return asntest::readFile(dir->file(name));
    }

    void SetUp() override {
        pubDer = asntest::readFile(dir->file("pub.der"));
        ASSERT_EQ(readBytes(key, pubDer), static_cast<int>(pubDer.size()));
    }

    static orvalis::test::TempDir *dir;
    static Bytes digest;
    Bytes pubDer;
    RSAPublicKey key;
};

orvalis::test::TempDir *RsaKeyTest::dir = nullptr;
Bytes RsaKeyTest::digest;

TEST_F(RsaKeyTest, ReadsAndWritesBackOpenSslKey) {
    EXPECT_EQ(encoded(key), pubDer);
    RSAPublicKey copy;
    copy.assign(key);
    EXPECT_EQ(encoded(copy), pubDer);
}

TEST_F(RsaKeyTest, VerifiesPkcs1Signatures) {
    Bytes sig = sign("v15.sig", {"digest:sha256"});
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size())), 0);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA384, sig.data(), int(sig.size())), 3);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 31, LA_HASH_SHA256, sig.data(), int(sig.size())), 3);
    Bytes longer = sig;
    longer.push_back(0);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, longer.data(), int(longer.size())), 1);
    sig[100] ^= 0x10;
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size())), 1);
    EXPECT_THROW(key.verifyPkcs1(nullptr, 32, LA_HASH_SHA256, sig.data(), int(sig.size())), VididException);
}

TEST_F(RsaKeyTest, VerifiesPssSignatures) {
    const Bytes sig = sign("pss.sig", {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:32"});
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, -1), 0);
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, 20), 1);
    EXPECT_EQ(key.verifyPss(digest.data(), 31, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, -1), 3);
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()) - 1, 1, 0, -1), 1);
    Bytes longer = sig;
    longer.push_back(0);
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, longer.data(), int(longer.size()), 1, 0, -1), 1);
    const Bytes sha1Mask =
        sign("pss1.sig", {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:10", "rsa_mgf1_md:sha1"});
    EXPECT_EQ(
        key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sha1Mask.data(), int(sha1Mask.size()), 1, LA_HASH_SHA1, 10),
        0);

    RSAPublicKey empty;
    EXPECT_EQ(empty.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, -1), 2);
}

TEST_F(RsaKeyTest, VerifiesRawSignatures) {
    Bytes message(256, 0);
    message[255] = 0x42;
    message[1] = 0x17;
    asntest::writeFile(dir->file("raw.bin"), message);
    runChecked({"openssl", "rsautl", "-sign", "-raw", "-inkey", dir->file("key.pem"), "-in", dir->file("raw.bin"),
                "-out", dir->file("raw.sig")});
    const Bytes sig = asntest::readFile(dir->file("raw.sig"));
    EXPECT_EQ(key.verifyRaw(message.data(), int(message.size()), sig.data(), int(sig.size())), 0);
    EXPECT_EQ(key.verifyRaw(message.data(), int(message.size()), sig.data(), int(sig.size()) - 1), 3);
    message[200] ^= 1;
    EXPECT_EQ(key.verifyRaw(message.data(), int(message.size()), sig.data(), int(sig.size())), 1);
}

TEST(RSAPublicKey, RefusesMalformedEncodings) {
    RSAPublicKey key;
    for (const char *hex : {"3000", "3003020101", "300602010102", "30080201010201010500", "3006020101040101"})
        EXPECT_LE(readBytes(key, asntest::fromHex(hex)), 0) << hex;
    // Without a key every check reports so instead of touching the crypto library.
    const Bytes digest(32, 1), sig(256, 2);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), 256), 1);
    EXPECT_EQ(key.verifyRaw(digest.data(), 32, sig.data(), 256), 1);
}

}  // namespace
