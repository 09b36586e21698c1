#include "cryptoapi/cryptoapi.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

#include "registry/registry.h"
#include "testcsp_setup.h"

using namespace orvalis::platform;

namespace {

class CryptoApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        setup->addContainer("plain", "", true);
        setup->addContainer("needs-ui", "ui=1\n", false);
    }
    static void TearDownTestSuite() {
        delete setup;
        setup = nullptr;
    }
    static TestCspSetup *setup;
};
TestCspSetup *CryptoApiTest::setup = nullptr;

TEST_F(CryptoApiTest, VerificationContextWithoutProviderGivesSystemRandomBytes) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    BYTE first[32] = {};
    BYTE second[32] = {};
    ASSERT_TRUE(CryptGenRandom(prov, sizeof first, first));
    ASSERT_TRUE(CryptGenRandom(prov, sizeof second, second));
    EXPECT_FALSE(std::equal(first, first + 32, second));
    HCRYPTKEY key = 0;
    EXPECT_FALSE(CryptGetUserKey(prov, AT_SIGNATURE, &key));
    EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    EXPECT_EQ(testCspCalls("CPAcquireContext"), 0u);
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    EXPECT_FALSE(CryptReleaseContext(prov, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(CryptoApiTest, AcquisitionFailuresGiveTheirCodes) {
    setup->registerProvider("Wrong Image", setup->folder() + "/missing.so", PROV_RSA_FULL);
    struct Case {
        const char *container;
        const char *provider;
        DWORD type;
        DWORD flags;
        DWORD code;
    } cases[] = {
        {"plain", "No Such Provider", PROV_RSA_FULL, 0, NTE_KEYSET_NOT_DEF},
        {"plain", kTestCspName, PROV_RSA_AES, 0, NTE_PROV_TYPE_NO_MATCH},
        {"plain", "Wrong Image", PROV_RSA_FULL, 0, NTE_PROVIDER_DLL_FAIL},
        {"plain", nullptr, PROV_RSA_AES, 0, NTE_PROV_TYPE_NOT_DEF},
        {"absent", kTestCspName, PROV_RSA_FULL, 0, NTE_BAD_KEYSET},
        {"needs-ui", kTestCspName, PROV_RSA_FULL, CRYPT_SILENT, NTE_SILENT_CONTEXT},
    };
    for (const Case &c : cases) {
        HCRYPTPROV prov = 7;
        SetLastError(0);
        EXPECT_FALSE(CryptAcquireContextA(&prov, c.container, c.provider, c.type, c.flags)) << c.container;
        EXPECT_EQ(GetLastError(), c.code) << c.container << " " << (c.provider ? c.provider : "<default>");
        EXPECT_EQ(prov, 0u);
    }
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "needs-ui", kTestCspName, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

TEST_F(CryptoApiTest, DefaultProviderOfTheUsersType) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Microsoft\\Cryptography\\Provider Type 001",
                                  key),
              0);
    ASSERT_EQ(key.setValue("Name", registryString(kTestCspName)), 0);
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", nullptr, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    ASSERT_EQ(key.deleteValue("Name"), 0);
}

// The provider's signature, reversed, verifies with OpenSSL; the exported
// public key info is the key's SubjectPublicKeyInfo.
TEST_F(CryptoApiTest, SignatureAndPublicKeyInfoMatchOpenSsl) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", kTestCspName, PROV_RSA_FULL, 0));
    BYTE digest[32];
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<BYTE>(i * 7);
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
    ASSERT_TRUE(CryptSetHashParam(hash, HP_HASHVAL, digest, 0));
    DWORD length = 0;
    ASSERT_TRUE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, nullptr, &length));
    ASSERT_EQ(length, 256u);
    std::vector<BYTE> signature(length);
    DWORD small = length - 1;
    EXPECT_FALSE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature.data(), &small));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    ASSERT_TRUE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature.data(), &length));
    EXPECT_TRUE(CryptDestroyHash(hash));
    std::reverse(signature.begin(), signature.end());

    DWORD infoLength = 0;
    ASSERT_TRUE(CryptExportPublicKeyInfo(prov, AT_SIGNATURE, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, nullptr,
                                         &infoLength));
    std::vector<BYTE> info(infoLength);
    ASSERT_TRUE(CryptExportPublicKeyInfo(prov, AT_SIGNATURE, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, info.data(),
                                         &infoLength));
    ASSERT_EQ(runCommand("openssl pkey -in " + setup->keyFile() + " -pubout -outform DER -out " + setup->folder() +
                         "/pub.der"),
              0);
    EXPECT_EQ(info, readBytes(setup->folder() + "/pub.der"));

    const BYTE *p = info.data();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pub(d2i_PUBKEY(nullptr, &p, static_cast<long>(info.size())),
                                                            EVP_PKEY_free);
    ASSERT_TRUE(pub);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(pub.get(), nullptr),
                                                                    EVP_PKEY_CTX_free);
    ASSERT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()), 1);
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest, sizeof digest), 1);
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

TEST_F(CryptoApiTest, HandlesDieWithTheirContext) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", kTestCspName, PROV_RSA_FULL, 0));
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    ASSERT_TRUE(CryptGetUserKey(prov, AT_SIGNATURE, &key));
    ASSERT_TRUE(CryptReleaseContext(prov, 0));
    const BYTE value[20] = {};
    EXPECT_FALSE(CryptSetHashParam(hash, HP_HASHVAL, value, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CryptDestroyKey(key));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CryptDestroyHash(0));
}

}  // namespace
