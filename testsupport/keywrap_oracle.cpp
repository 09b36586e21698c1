/*
 * Makes random octets, sets DES key parity and wraps or unwraps keys with libcrypto, giving tests
 * their reference values.
 */
#include "testsupport/keywrap_oracle.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <memory>

namespace orvalis::test {

Bytes libcryptoRandom(std::size_t length) {
    Bytes out(length);
    EXPECT_EQ(RAND_bytes(out.data(), static_cast<int>(length)), 1);
    return out;
}

Bytes withOddParity(Bytes key) {
    // The low bit is set when the upper seven hold an even number of ones: 0x00 becomes 0x01, 0xFF
    // becomes 0xFE.
    for (auto &b : key) b = static_cast<std::uint8_t>((b & 0xFE) | (__builtin_popcount(b & 0xFE) % 2 == 0));
    return key;
}

Bytes libcryptoWrap(const EVP_CIPHER *cipher, bool wrap, const Bytes &kek, const Bytes &in) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, kek.data(), nullptr, wrap ? 1 : 0) != 1) return {};
    // A wrap lengthens its input, by 8 octets for AES and 16 for triple DES, so 16 spare octets
    // cover both.
    Bytes out(in.size() + 16);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        return {};
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace orvalis::test
