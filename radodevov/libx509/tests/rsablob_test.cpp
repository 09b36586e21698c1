/*
 * Checks reading and writing of RSA keys as little-endian key blobs, with OpenSSL as the
 * independent reference. A 1024-bit key is generated on first use and shared; its OpenSSL blob
 * goes through the readers, and the numbers found are compared with those OpenSSL reports for the
 * same key. Both sides are first reduced to big-endian bytes without leading zeros, so the vectors
 * compare directly. Further tests feed truncated, malformed and hand-built input to the readers
 * and altered keys to the writers.
 */
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libx509/rsablob.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Owns pkey and frees it on destruction, so tests borrow the shared instance by reference instead
// of copying it.
struct Key {
    EVP_PKEY *pkey = nullptr;
    explicit Key(unsigned bits) { pkey = EVP_RSA_gen(bits); }
    ~Key() { EVP_PKEY_free(pkey); }
    // Starting bn at nullptr makes OpenSSL allocate the number, which is why it is freed here.
    // BN_bn2bin writes big-endian with no leading zeros, the form magnitude() produces.
    Bytes number(const char *name) const {
        BIGNUM *bn = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(pkey, name, &bn), 1) << name;
        Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
        BN_bn2bin(bn, out.data());
        BN_free(bn);
        return out;
    }
    // OpenSSL's MS PRIVATEKEYBLOB or PUBLICKEYBLOB of the key.
    Bytes blob(bool priv) const {
        BIO *bio = BIO_new(BIO_s_mem());
        EXPECT_GT(priv ? i2b_PrivateKey_bio(bio, pkey) : i2b_PublicKey_bio(bio, pkey), 0);
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // data points into memory the BIO owns, so the bytes are copied out before BIO_free.
        Bytes out(data, data + n);
        BIO_free(bio);
        return out;
    }
};

Key &key1024() {
    // Built on the first call and reused afterwards, which saves generating an RSA key per test.
    static Key k(1024);
    return k;
}

Bytes magnitude(ASNinteger &v) {
    const int n = v.significantLength();
    // Skips the leading bytes that carry no value: with length 129 and n 128, p starts at the
    // second byte.
    const std::uint8_t *p = v.valueData() + (v.length - n);
    Bytes out(p, p + n);
    // Zero becomes the empty vector, matching number(), where BN_num_bytes gives 0 for zero.
    if (out.size() == 1 && out[0] == 0) out.clear();
    return out;
}

Bytes le32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }

}  // namespace

TEST(RsaBlob, ReadsOpenSslPrivateKeyBlobAndWritesItBackByteForByte) {
    const Key &k = key1024();
    const Bytes blob = k.blob(true);
    RSAPrivateKey key;
    ASSERT_EQ(readRsaPrivateKeyBlob(blob.data(), blob.size(), key), blob.size());
    EXPECT_EQ(magnitude(key.modulus), k.number(OSSL_PKEY_PARAM_RSA_N));
    EXPECT_EQ(magnitude(key.publicExponent), k.number(OSSL_PKEY_PARAM_RSA_E));
    EXPECT_EQ(magnitude(key.privateExponent), k.number(OSSL_PKEY_PARAM_RSA_D));
    EXPECT_EQ(magnitude(key.prime1), k.number(OSSL_PKEY_PARAM_RSA_FACTOR1));
    EXPECT_EQ(magnitude(key.prime2), k.number(OSSL_PKEY_PARAM_RSA_FACTOR2));
    EXPECT_EQ(magnitude(key.exponent1), k.number(OSSL_PKEY_PARAM_RSA_EXPONENT1));
    EXPECT_EQ(magnitude(key.exponent2), k.number(OSSL_PKEY_PARAM_RSA_EXPONENT2));
    EXPECT_EQ(magnitude(key.coefficient), k.number(OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
    EXPECT_EQ(integerBitLength(key.modulus), 1024u);

    // The algorithm id sits little-endian in bytes 4 to 7 of the blob. Passing on what OpenSSL
    // wrote there lets the final comparison cover the header too.
    const std::uint32_t alg = std::uint32_t(blob[4]) | std::uint32_t(blob[5]) << 8 | std::uint32_t(blob[6]) << 16 |
                              std::uint32_t(blob[7]) << 24;
    std::uint32_t length = 0;
    // A null buffer asks for the size: the call returns 1 and sets length.
    EXPECT_EQ(writeRsaPrivateKeyBlob(key, nullptr, length, alg), 1);
    ASSERT_EQ(length, blob.size());
    // The buffer really is one byte short, so writing the whole blob would overrun it. The call
    // must return 0 and report the length needed.
    Bytes out(length - 1);
    std::uint32_t shortLength = length - 1;
    EXPECT_EQ(writeRsaPrivateKeyBlob(key, out.data(), shortLength, alg), 0);
    EXPECT_EQ(shortLength, length);
    // The filler makes a byte the writer skips show up in the comparison.
    out.assign(length, 0xEE);
    EXPECT_EQ(writeRsaPrivateKeyBlob(key, out.data(), length, alg), static_cast<int>(blob.size()));
    EXPECT_EQ(out, blob);

    std::uint32_t bodyLength = 0;
    EXPECT_EQ(writeRsaPrivateKeyBody(key, nullptr, bodyLength), 1);
    // With a 128-byte modulus the body holds 12 bytes of RSAPUBKEY, modulus and private exponent
    // at 128 each, and five half-size numbers of 64: 12 + 576 = 588. The 8-byte blob header is not
    // counted.
    EXPECT_EQ(bodyLength, 9 * 128 / 2 + 12);
}

TEST(RsaBlob, ReadsPublicKeyBlobAndThePublicPartOfAPrivateOne) {
    const Key &k = key1024();
    for (bool priv : {false, true}) {
        const Bytes blob = k.blob(priv);
        RSAPublicKey key;
        // The result counts bytes consumed, not input size: 148 in both rounds, although the
        // private blob goes on for another 448 bytes.
        EXPECT_EQ(readRsaPublicKeyBlob(blob.data(), blob.size(), key), 8u + 12u + 128u) << priv;
        EXPECT_EQ(magnitude(key.modulus), k.number(OSSL_PKEY_PARAM_RSA_N));
        EXPECT_EQ(magnitude(key.publicExponent), k.number(OSSL_PKEY_PARAM_RSA_E));
    }
}

TEST(RsaBlob, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    const Key &k = key1024();
    const Bytes priv = k.blob(true), pub = k.blob(false);
    for (std::size_t n = 0; n < priv.size(); ++n) {
        // An exact-size heap copy: a read past it is caught by the address sanitizer.
        const Bytes cut(priv.begin(), priv.begin() + static_cast<std::ptrdiff_t>(n));
        RSAPrivateKey key;
        EXPECT_EQ(readRsaPrivateKeyBlob(cut.empty() ? nullptr : cut.data(), n, key), 0u) << n;
        // Below 8 the subtraction would wrap to a huge size and the pointer would pass the end of
        // cut.
        if (n >= 8) EXPECT_EQ(readRsaPrivateKeyBody(cut.data() + 8, n - 8, key), 0u) << n;
    }
    for (std::size_t n = 0; n < pub.size(); ++n) {
        const Bytes cut(pub.begin(), pub.begin() + static_cast<std::ptrdiff_t>(n));
        RSAPublicKey key;
        EXPECT_EQ(readRsaPublicKeyBlob(cut.empty() ? nullptr : cut.data(), n, key), 0u) << n;
        if (n >= 8) EXPECT_EQ(readRsaPublicKeyBody(cut.data() + 8, n - 8, key), 0u) << n;
    }
}

TEST(RsaBlob, MalformedHeadersAreRefused) {
    const Bytes rsa1 = le32(kRsa1Magic), rsa2 = le32(kRsa2Magic);
    struct Case {
        const char *what;
        Bytes header;  // RSAPUBKEY
        bool publicOk, privateOk;
    };
    auto header = [](const Bytes &magic, std::uint32_t bits) {
        Bytes h = magic;
        for (auto b : le32(bits)) h.push_back(b);
        for (auto b : le32(65537)) h.push_back(b);
        return h;
    };
    // In 32-bit arithmetic 0xFFFFFFFF + 7 wraps to 6, which would round down to a zero-byte
    // modulus; 0xFFFFFFF0 does not wrap there but asks for 536870910 bytes. 72 bits give a 9-byte
    // modulus that cannot be halved for the primes, so the public reader alone takes it.
    const Case cases[] = {
        {"bit length 0xFFFFFFFF", header(rsa2, 0xFFFFFFFFu), false, false},
        {"bit length 0xFFFFFFF0", header(rsa2, 0xFFFFFFF0u), false, false},
        {"bit length 0", header(rsa2, 0), false, false},
        {"wrong magic", header(le32(0x33415352), 64), false, false},
        {"RSA1 is public only", header(rsa1, 64), true, false},
        {"odd modulus length", header(rsa2, 72), true, false},
        {"64 bits", header(rsa2, 64), true, true},
    };
    for (const Case &c : cases) {
        Bytes body = c.header;
        body.resize(body.size() + 9 * 9 / 2 + 64, 0x5A);  // room for up to a 9-byte modulus
        RSAPublicKey pub;
        RSAPrivateKey prv;
        EXPECT_EQ(readRsaPublicKeyBody(body.data(), body.size(), pub) != 0, c.publicOk) << c.what;
        EXPECT_EQ(readRsaPrivateKeyBody(body.data(), body.size(), prv) != 0, c.privateOk) << c.what;
    }
    Bytes blob = {kPublicKeyBlob, 2, 0, 0, 0, 0xA4, 0, 0};
    for (auto b : header(rsa2, 64)) blob.push_back(b);
    // Adds the 36 bytes that a private key with an 8-byte modulus needs after RSAPUBKEY. From here
    // on just the type byte changes, so it alone accounts for the different results.
    blob.resize(blob.size() + 8 * 9 / 2, 1);
    RSAPublicKey pub;
    RSAPrivateKey prv;
    EXPECT_EQ(readRsaPublicKeyBlob(blob.data(), blob.size(), pub), 8u + 12u + 8u);
    EXPECT_EQ(readRsaPrivateKeyBlob(blob.data(), blob.size(), prv), 0u) << "bType 6 is no private key";
    blob[0] = kPrivateKeyBlob;
    EXPECT_EQ(readRsaPrivateKeyBlob(blob.data(), blob.size(), prv), 8u + 12u + 36u);
    blob[0] = 1;
    EXPECT_EQ(readRsaPublicKeyBlob(blob.data(), blob.size(), pub), 0u);
}

TEST(RsaBlob, WriterRefusesIncompleteKeysAndOddBitLengths) {
    const Key &k = key1024();
    const Bytes blob = k.blob(true);
    RSAPrivateKey key;
    ASSERT_NE(readRsaPrivateKeyBlob(blob.data(), blob.size(), key), 0u);
    std::uint32_t length = 0;
    RSAPrivateKey incomplete;
    // Each variant starts as a full copy of the valid key, so the one number changed is what gets
    // it refused.
    incomplete.assign(key);
    incomplete.coefficient.clear();
    EXPECT_EQ(writeRsaPrivateKeyBody(incomplete, nullptr, length), -1);
    RSAPrivateKey odd;
    odd.assign(key);
    const std::uint8_t small[] = {0x7F, 0xFF, 0xFF};  // 23 bits
    odd.modulus.setUnsigned(small, 3);
    EXPECT_EQ(writeRsaPrivateKeyBody(odd, nullptr, length), -1);
    // A number wider than its field (here d against a modulus cut to 16 bits) is
    // refused already when the blob is sized.
    RSAPrivateKey narrow;
    narrow.assign(key);
    const std::uint8_t sixteen[] = {0x80, 0x01};
    narrow.modulus.setUnsigned(sixteen, 2);
    EXPECT_EQ(writeRsaPrivateKeyBlob(narrow, nullptr, length, 0xA400), -1);
    RSAPrivateKey bigExponent;
    bigExponent.assign(key);
    // Five significant bytes, 2^32 + 1, do not fit the 32-bit exponent field.
    const std::uint8_t five[] = {1, 0, 0, 0, 1};
    bigExponent.publicExponent.setUnsigned(five, 5);
    EXPECT_EQ(writeRsaPrivateKeyBody(bigExponent, nullptr, length), -1);
}

TEST(RsaBlob, LittleEndianHelpers) {
    struct Case {
        Bytes value;  // big-endian magnitude
        std::size_t width;
        bool zeroFill;
        // Count of significant bytes in the value, even when it exceeds width; in that case
        // nothing is written.
        std::size_t result;
        Bytes written;  // the first `width` output bytes (0xEE untouched)
    };
    const Case cases[] = {
        {{0x01, 0x02, 0x03}, 4, true, 3, {0x03, 0x02, 0x01, 0x00}},
        {{0x01, 0x02, 0x03}, 4, false, 3, {0x03, 0x02, 0x01, 0xEE}},
        {{0x00, 0x00, 0x81}, 2, true, 1, {0x81, 0x00}},
        {{0x01, 0x02, 0x03}, 2, true, 3, {0xEE, 0xEE}},
        {{0x00}, 3, true, 0, {0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        ASNinteger v;
        v.setUnsigned(c.value.data(), static_cast<int>(c.value.size()));
        Bytes out(c.width, 0xEE);
        EXPECT_EQ(writeLittleEndianInteger(v, out.data(), c.width, c.zeroFill), c.result);
        EXPECT_EQ(out, c.written);
    }
    // Covers empty, single, even and odd lengths. For n = 5, 1 2 3 4 5 becomes 5 4 3 2 1, so r[i]
    // is n - i. The copy must come first, because reverseBytes changes b in place.
    for (std::size_t n : {0u, 1u, 2u, 5u}) {
        Bytes b(n), r(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i + 1);
        copyReversed(b.data(), r.data(), n);
        reverseBytes(b.data(), n);
        EXPECT_EQ(b, r);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(r[i], n - i);
    }
}
