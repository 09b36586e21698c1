/*
 * Generates RSA key pairs with the library and lets OpenSSL judge the result. The components of a
 * generated key are read through its getters as octet strings, rebuilt as an OpenSSL key and put
 * through EVP_PKEY_check. The tests cover moduli of 512 to 2048 bits, the public exponents 65537
 * and 3, and requests that have to end in an exception.
 */
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <vector>

#include "laasym/larsakeygen.h"
#include "rsa_testing.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One helper reads whichever component the member pointer names. The buffer starts 8 octets larger
// than the modulus, 264 for 2048 bits, and shrinks to the count the getter returns, so e = 65537
// comes back as 3 octets.
Bytes octets(unsigned int (LaRsaPrivateKey::*get)(LaOctet *, unsigned int) const, const LaRsaPrivateKey &key) {
    Bytes out(key.getKeyBits() / 8 + 8);
    out.resize((key.*get)(out.data(), static_cast<unsigned int>(out.size())));
    return out;
}

// OpenSSL's full check (primes, exponents, CRT values, pair-wise consistency) of the key.
bool opensslAccepts(const LaRsaPrivateKey &key) {
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    std::vector<BIGNUM *> numbers;
    const std::pair<const char *, unsigned int (LaRsaPrivateKey::*)(LaOctet *, unsigned int) const> parts[] = {
        {OSSL_PKEY_PARAM_RSA_N, &LaRsaPrivateKey::getN},
        {OSSL_PKEY_PARAM_RSA_E, &LaRsaPrivateKey::getE},
        {OSSL_PKEY_PARAM_RSA_D, &LaRsaPrivateKey::getD},
        {OSSL_PKEY_PARAM_RSA_FACTOR1, &LaRsaPrivateKey::getP},
        {OSSL_PKEY_PARAM_RSA_FACTOR2, &LaRsaPrivateKey::getQ},
        {OSSL_PKEY_PARAM_RSA_EXPONENT1, &LaRsaPrivateKey::getDP},
        {OSSL_PKEY_PARAM_RSA_EXPONENT2, &LaRsaPrivateKey::getDQ},
        {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &LaRsaPrivateKey::getQInv}};
    for (const auto &p : parts) {
        const Bytes b = octets(p.second, key);
        BIGNUM *bn = BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr);
        // The builder keeps a reference to the BIGNUM until OSSL_PARAM_BLD_to_param has run, so
        // the pointer is collected here and freed at the end of the function. Freeing it inside
        // the loop would leave the builder with a dangling pointer.
        numbers.push_back(bn);
        OSSL_PARAM_BLD_push_BN(bld, p.first, bn);
    }
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *pkey = nullptr;
    bool ok = EVP_PKEY_fromdata_init(ctx) == 1 && EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_KEYPAIR, params) == 1;
    if (ok) {
        EVP_PKEY_CTX *check = EVP_PKEY_CTX_new(pkey, nullptr);
        ok = EVP_PKEY_check(check) == 1;
        EVP_PKEY_CTX_free(check);
    }
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    for (BIGNUM *bn : numbers) BN_free(bn);
    return ok;
}

}  // namespace

TEST(RsaKeyGeneration, KeysOfTheAskedSizeAcceptedByOpenSsl) {
    for (unsigned int bits : {512u, 1024u, 1032u, 2048u}) {
        rsatest::TestRbg rbg(bits);
        LaRsaPrivateKey key;
        laRsaGenerateKeyPair(bits, LaN(65537u, 1), rbg, key);
        EXPECT_EQ(key.getKeyBits(), bits);
        EXPECT_EQ(octets(&LaRsaPrivateKey::getE, key), (Bytes{0x01, 0x00, 0x01}));
        EXPECT_TRUE(opensslAccepts(key)) << bits;
        // Vectors compare lexicographically, which agrees with numeric order as long as p and q
        // have the same number of octets.
        EXPECT_GT(octets(&LaRsaPrivateKey::getP, key), octets(&LaRsaPrivateKey::getQ, key));
    }
}

TEST(RsaKeyGeneration, RefusesSmallModuliAndEvenExponents) {
    rsatest::TestRbg rbg;
    LaRsaPrivateKey key;
    EXPECT_THROW(laRsaGenerateKeyPair(384, LaN(65537u, 1), rbg, key), LaLibNotImplementedException);
    EXPECT_THROW(laRsaGenerateKeyPair(1024, LaN(65536u, 1), rbg, key), LaArgumentRangeException);
    // Exponent 1 is odd, yet it is refused with the same exception as the even 65536.
    EXPECT_THROW(laRsaGenerateKeyPair(1024, LaN(1u, 1), rbg, key), LaArgumentRangeException);
}

TEST(RsaKeyGeneration, ExponentThreeKeepsItsPrimesCoprime) {
    rsatest::TestRbg rbg(7);
    LaRsaPrivateKey key;
    // With e = 3 a private exponent exists only if neither p - 1 nor q - 1 is a multiple of 3. A
    // prime like 7 fails (6 = 2 * 3) and 11 passes, so about half of the prime candidates are
    // unusable.
    laRsaGenerateKeyPair(768, LaN(3u, 1), rbg, key);
    EXPECT_TRUE(opensslAccepts(key));
}
