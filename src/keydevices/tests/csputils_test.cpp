#include "src/keydevices/csputils.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

#include "libutils/src/logger.h"
#include "testcsp_setup.h"

using namespace orvalis::platform;

namespace {

// The test provider's containers; the process log (DEBUG) goes to the
// console, where the tests read it.
class CspUtilsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        setup->addContainer("all", "", true);
        setup->addContainer("no-sha512", "hashes=0x8003,0x8004,0x800C\n", false);
        setup->addContainer("wide-entries", "enumsize=64\n", false);
        Logger *logger = getLogger();
        logger->enabled = logger->console = true;
        logger->severity = kLogDebug;
    }
    static void TearDownTestSuite() {
        getLogger()->enabled = getLogger()->console = false;
        delete setup;
    }

    static HCRYPTPROV acquire(const char *container) {
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(CryptAcquireContextA(&prov, container, kTestCspName, PROV_RSA_FULL, 0));
        return prov;
    }
    // The signature, reversed to big-endian, verified with the certificate's key.
    static bool verifies(const std::vector<BYTE> &reversed, const EVP_MD *md, const std::vector<BYTE> &digest) {
        const std::vector<unsigned char> der = readBytes(setup->certificateFile());
        const unsigned char *p = der.data();
        std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())),
                                                         X509_free);
        EVP_PKEY *key = X509_get0_pubkey(cert.get());
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr),
                                                                        EVP_PKEY_CTX_free);
        std::vector<BYTE> signature(reversed.rbegin(), reversed.rend());
        return EVP_PKEY_verify_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1 &&
               EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
    }

    static TestCspSetup *setup;
};
TestCspSetup *CspUtilsTest::setup = nullptr;

TEST_F(CspUtilsTest, EveryTableDigestIsSignedAsTheProviderGivesIt) {
    const HCRYPTPROV prov = acquire("all");
    const struct {
        int id;
        const EVP_MD *md;
    } digests[] = {{8, EVP_md5()}, {1, EVP_sha1()}, {3, EVP_sha256()}, {4, EVP_sha384()}, {5, EVP_sha512()}};
    for (const auto &d : digests) {
        std::vector<BYTE> digest(static_cast<std::size_t>(EVP_MD_get_size(d.md)), static_cast<BYTE>(d.id));
        std::vector<BYTE> signature(300);
        std::uint32_t length = static_cast<std::uint32_t>(signature.size());
        ASSERT_EQ(CspUtils::rsaRawSign(prov, AT_SIGNATURE, d.id, digest.data(), static_cast<std::uint32_t>(digest.size()),
                                       signature.data(), &length),
                  0)
            << d.id;
        ASSERT_EQ(length, 256u);
        signature.resize(length);
        EXPECT_TRUE(verifies(signature, d.md, digest)) << d.id;
    }
    CryptReleaseContext(prov, 0);
}

TEST_F(CspUtilsTest, FailuresGiveTheirResultAndLogTextAndReleaseTheHash) {
    const HCRYPTPROV all = acquire("all");
    const HCRYPTPROV noSha512 = acquire("no-sha512");
    struct Case {
        HCRYPTPROV prov;
        int digest;
        std::uint32_t digestLength;
        std::uint32_t bufferLength;
        int result;
        const char *logged;
        bool providerAsked;
    } cases[] = {
        {all, 3, 20, 256, 1,
         "CspUtils::rsaRawSign - Podany skrót nie odpowiada zadanemu algorytmowi skrótu. Podana długość: 20, "
         "oczekiwana: 32",
         true},
        {all, 2, 32, 256, 1, "CspUtils::rsaRawSign - Microsoft CSP nie wspiera wybranego algorytmu skrótu: ", false},
        {noSha512, 5, 64, 256, 1,
         "CspUtils::rsaRawSign - Wybrany Microsoft CSP provider nie wspiera wybranego algorytmu skrótu: ", true},
        {all, 3, 32, 255, 14,
         "CspUtils::rsaRawSign - Podano za mały bufor na podpis. Podana długość: 255, oczekiwana: 256", true},
    };
    for (const Case &c : cases) {
        const unsigned long enumerations = testCspCalls("CPGetProvParam");
        const unsigned long created = testCspCalls("CPCreateHash");
        const unsigned long destroyed = testCspCalls("CPDestroyHash");
        std::vector<BYTE> digest(64, 0x5A);
        std::vector<BYTE> signature(256, 0xEE);
        std::uint32_t length = c.bufferLength;
        testing::internal::CaptureStderr();
        EXPECT_EQ(CspUtils::rsaRawSign(c.prov, AT_SIGNATURE, c.digest, digest.data(), c.digestLength,
                                       signature.data(), &length),
                  c.result)
            << c.logged;
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        EXPECT_EQ(testCspCalls("CPGetProvParam") != enumerations, c.providerAsked) << c.logged;
        EXPECT_EQ(testCspCalls("CPCreateHash") - created, testCspCalls("CPDestroyHash") - destroyed) << c.logged;
    }
    CryptReleaseContext(all, 0);
    CryptReleaseContext(noSha512, 0);
}

TEST_F(CspUtilsTest, HashAlgorithmsOfTheProviderAreItsHashClassOnly) {
    const std::set<ALG_ID> all = {CALG_MD5, CALG_SHA1, CALG_SHA_256, CALG_SHA_384, CALG_SHA_512};
    for (const char *container : {"all", "wide-entries"}) {
        const HCRYPTPROV prov = acquire(container);
        EXPECT_EQ(CspUtils::providerHashAlgorithms(prov), all) << container;
        CryptReleaseContext(prov, 0);
    }
    try {
        CspUtils::providerHashAlgorithms(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Microsoft CSP - wystąpił błąd odczytywania dostępnych algorytmów skrótu (error code: 6): "
                  "The handle is invalid.");
    }
    EXPECT_EQ(cryptoApiFailureText("CryptAcquireContext: ", NTE_BAD_KEYSET),
              "CryptAcquireContext: Keyset does not exist. Kod błędu: 2148073494");
}

}  // namespace
