// The provider's key wrap through the operating system's providers: our
// base provider (registered by its DllRegisterServer) as the default of
// types 24 and 1, the test provider standing in for named providers.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeywrap.h"
#include "lasterror/lasterror.h"
#include "testcsp_setup.h"
#include "testsupport/keywrap_oracle.h"

namespace {

using namespace orvalis::platform;
using csp::CSPkey;
using Bytes = std::vector<std::uint8_t>;
using orvalis::test::libcryptoRandom;
using orvalis::test::libcryptoWrap;
using orvalis::test::withOddParity;

std::unique_ptr<CSPkey> sessionKey(ALG_ID alg, const Bytes &bytes) {
    auto key = std::make_unique<CSPkey>(nullptr, alg);
    EXPECT_TRUE(key->setKeyValue(bytes.data(), bytes.size())) << std::hex << alg;
    return key;
}

Bytes contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + size) : Bytes{};
}

class KeyWrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        void *module = dlopen(BASECSP_MODULE, RTLD_NOW);
        ASSERT_NE(module, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<std::uint32_t (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), 0u);
    }
    TestCspSetup setup;
};

// The wrapped bytes are the base provider's: libcrypto's AES wrap, or
// unwrapped by libcrypto's des-ede3 wrap; they unwrap back into a new key.
TEST_F(KeyWrapTest, WrapsThroughTheDefaultProviderBothWays) {
    struct Case {
        ALG_ID kekAlg;
        std::size_t kekOctets;
        ALG_ID keyAlg;
        std::size_t keyOctets;
    } cases[] = {
        {csp::kCalgAes128, 16, csp::kCalgAes128, 16}, {csp::kCalgAes256, 32, csp::kCalgAes192, 24},
        {csp::kCalgAes192, 24, csp::kCalg3Des, 24},   {csp::kCalg3Des, 24, csp::kCalg3Des, 24},
        {csp::kCalg3Des, 24, csp::kCalgDes, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kekAlg << " over " << c.keyAlg);
        const Bytes kekBytes = libcryptoRandom(c.kekOctets);
        const bool des = c.keyAlg == csp::kCalgDes || c.keyAlg == csp::kCalg3Des;
        const Bytes keyBytes = des ? withOddParity(libcryptoRandom(c.keyOctets)) : libcryptoRandom(c.keyOctets);
        const auto kek = sessionKey(c.kekAlg, kekBytes);
        const auto key = sessionKey(c.keyAlg, keyBytes);

        const int length = csp::exportWrappedKey(*kek, *key, nullptr);
        ASSERT_GT(length, 0) << std::hex << GetLastError();
        MemFile out;
        ASSERT_EQ(csp::exportWrappedKey(*kek, *key, &out), length);
        const Bytes wrapped = contents(out);
        ASSERT_EQ(wrapped.size(), static_cast<std::size_t>(length));
        if (c.kekAlg == csp::kCalg3Des) {
            EXPECT_EQ(libcryptoWrap(EVP_des_ede3_wrap(), false, kekBytes, wrapped), keyBytes);
        } else {
            const EVP_CIPHER *cipher = c.kekOctets == 16 ? EVP_aes_128_wrap()
                                       : c.kekOctets == 24 ? EVP_aes_192_wrap()
                                                           : EVP_aes_256_wrap();
            EXPECT_EQ(wrapped, libcryptoWrap(cipher, true, kekBytes, keyBytes));
        }

        CSPkey unwrapped(nullptr, c.keyAlg);
        ASSERT_EQ(csp::importWrappedKey(*kek, unwrapped, wrapped.data(), wrapped.size()), csp::kKeyOk);
        EXPECT_EQ(Bytes(unwrapped.getKeyValue(), unwrapped.getKeyValue() + unwrapped.getKeyValueLength()), keyBytes);
    }
}

TEST_F(KeyWrapTest, RefusalsAndTheProvidersTried) {
    // The test provider under two of the named type-1 providers: tried, it
    // cannot wrap, so the wrap goes on to the default of type 1.
    setup.registerProvider("Microsoft Strong Cryptographic Provider", testCspModule(), PROV_RSA_FULL);
    setup.registerProvider("Microsoft Base Cryptographic Provider v1.0", testCspModule(), PROV_RSA_FULL);
    const auto kek = sessionKey(csp::kCalg3Des, libcryptoRandom(24));
    const auto aesKek = sessionKey(csp::kCalgAes128, libcryptoRandom(16));
    const auto rc4 = sessionKey(csp::kCalgRc4, libcryptoRandom(16));
    const auto aes = sessionKey(csp::kCalgAes128, libcryptoRandom(16));

    // Wrapped at the default of type 24: no later provider opened.
    unsigned long before = testCspCalls("CPAcquireContext");
    EXPECT_EQ(csp::exportWrappedKey(*kek, *aes, nullptr), 40);
    EXPECT_EQ(testCspCalls("CPAcquireContext"), before);

    // RC4 has no wrapped form under triple DES: every provider tried, each
    // attempt's context released, the last provider's error left.
    before = testCspCalls("CPAcquireContext");
    const unsigned long releases = testCspCalls("CPReleaseContext");
    SetLastError(0);
    EXPECT_EQ(csp::exportWrappedKey(*kek, *rc4, nullptr), csp::kKeyFailed);
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    EXPECT_EQ(testCspCalls("CPAcquireContext"), before + 2);
    EXPECT_EQ(testCspCalls("CPReleaseContext"), releases + 2);

    // A fixed output one byte short: ERROR_MORE_DATA, no further provider.
    Bytes buffer(40 - 1);
    MemFile fixed(buffer.data(), static_cast<std::int32_t>(buffer.size()), false);
    before = testCspCalls("CPAcquireContext");
    EXPECT_EQ(csp::exportWrappedKey(*kek, *aes, &fixed), csp::kKeyFailed);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(testCspCalls("CPAcquireContext"), before);
    Bytes room(40);
    MemFile exact(room.data(), static_cast<std::int32_t>(room.size()), false);
    EXPECT_EQ(csp::exportWrappedKey(*kek, *aes, &exact), 40);

    // Key kinds and bytes.
    const auto rsa = std::make_unique<CSPkey>(nullptr, csp::kCalgRsaKeyx);
    const auto empty = std::make_unique<CSPkey>(nullptr, csp::kCalgAes128);
    EXPECT_EQ(csp::exportWrappedKey(*rsa, *aes, nullptr), csp::kKeyWrongType);
    EXPECT_EQ(csp::exportWrappedKey(*kek, *rsa, nullptr), csp::kKeyWrongType);
    EXPECT_EQ(csp::exportWrappedKey(*empty, *aes, nullptr), csp::kKeyRejected);
    EXPECT_EQ(csp::exportWrappedKey(*kek, *empty, nullptr), csp::kKeyRejected);
    CSPkey target(nullptr, csp::kCalgAes128);
    EXPECT_EQ(csp::importWrappedKey(*empty, target, room.data(), room.size()), csp::kKeyRejected);
    EXPECT_EQ(csp::importWrappedKey(*rsa, target, room.data(), room.size()), csp::kKeyWrongType);

    // A changed wrapped byte: refused by every provider with its code, the key left empty.
    room[17] ^= 0x40;
    SetLastError(0);
    EXPECT_EQ(csp::importWrappedKey(*kek, target, room.data(), room.size()), csp::kKeyFailed);
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    EXPECT_EQ(target.getKeyValueLength(), 0u);
    // The unwrapping key must be the one the bytes were wrapped under.
    room[17] ^= 0x40;
    EXPECT_EQ(csp::importWrappedKey(*aesKek, target, room.data(), room.size()), csp::kKeyFailed);
    EXPECT_EQ(csp::importWrappedKey(*kek, target, room.data(), room.size()), csp::kKeyOk);
    EXPECT_EQ(Bytes(target.getKeyValue(), target.getKeyValue() + 16),
              Bytes(aes->getKeyValue(), aes->getKeyValue() + 16));
}

// With no provider that opens, nothing is wrapped.
TEST(KeyWrapWithoutProviders, FailsWithoutAnyProvider) {
    TestCspSetup setup;
    const auto kek = sessionKey(csp::kCalgAes128, libcryptoRandom(16));
    const auto key = sessionKey(csp::kCalgAes128, libcryptoRandom(16));
    EXPECT_EQ(csp::exportWrappedKey(*kek, *key, nullptr), csp::kKeyFailed);
    CSPkey target(nullptr, csp::kCalgAes128);
    const Bytes wrapped(24);
    EXPECT_EQ(csp::importWrappedKey(*kek, target, wrapped.data(), wrapped.size()), csp::kKeyFailed);
}

}  // namespace
