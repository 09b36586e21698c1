/*
 * Compares the TLS key derivation functions with results obtained independently: OpenSSL for
 * random inputs, the values of RFC 8448 for the start of the TLS 1.3 key schedule, and a label
 * encoding built by hand. Random secrets, seeds and contexts go through both implementations and
 * the outputs must match byte for byte. The lengths are chosen around halves, hash blocks and
 * digests, where such code tends to differ. The last test covers the hash lookup and the failures
 * that arrive as exceptions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "libutils/src/vidid.h"
#include "src/tls/tls_tables.h"
#include "src/tls/tls_keyderivation.h"
#include "src/tls/tests/tls_kdf_oracle.h"
#include "testsupport/random_data.h"

using namespace TLSAPI;
using orvalis::test::TestRandom;

using namespace tlstest;

TEST(TlsKeyDerivation, Tls10PrfMatchesOpenSsl) {
    TestRandom rng;
    // The seed is attached to each failure in this scope, so that the random input can be traced.
    SCOPED_TRACE(rng.seedText());
    // Odd secrets split into halves that share the middle byte.
    for (std::size_t secretLen : {1u, 2u, 47u, 48u, 64u, 65u, 200u}) {
        SCOPED_TRACE(secretLen);
        // With 47 bytes each half has 24: bytes 0 to 23 and bytes 23 to 46. With a single byte
        // both halves are that byte.
        const Bytes secret = rng.bytes(secretLen);
        const Bytes seed = rng.bytes(64);
        // MD5 yields 16 bytes a round and SHA-1 20, so the two streams are cut at different
        // places. 12 ends inside the first round of both, and 150 is a multiple of neither.
        for (std::size_t n : {12u, 36u, 48u, 104u, 150u}) {
            Bytes ours(n);
            TLSKeyDerivation::prfTLS10(secret.data(), secret.size(), "key expansion", seed.data(), seed.size(),
                                       ours.data(), n);
            EXPECT_EQ(ours, opensslPrf(0, secret, "key expansion", seed, n)) << n;
        }
    }
}

TEST(TlsKeyDerivation, Tls12PrfMatchesOpenSslAndSha1MeansSha256) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The two columns differ only for type 1: the TLS 1.2 PRF then has to give the SHA-256 result,
    // so the oracle is asked for 3.
    struct Row {
        int ours;
        int oracle;
    };
    for (const Row row : {Row{1, 3}, Row{3, 3}, Row{4, 4}, Row{5, 5}}) {
        SCOPED_TRACE(row.ours);
        // A secret longer than the HMAC block is hashed down first.
        for (std::size_t secretLen : {48u, 200u}) {
            // The HMAC block is 64 bytes for SHA-256 and 128 for SHA-384 and SHA-512, so 48 stays
            // below both and 200 exceeds both.
            const Bytes secret = rng.bytes(secretLen);
            const Bytes seed = rng.bytes(64);
            // 137 is no multiple of 32, 48 or 64, so the last block is cut short with each hash.
            Bytes ours(137);
            TLSKeyDerivation::prfTLS12(row.ours, secret.data(), secret.size(), "master secret", seed.data(),
                                       seed.size(), ours.data(), ours.size());
            EXPECT_EQ(ours, opensslPrf(row.oracle, secret, "master secret", seed, ours.size()));
        }
    }
}

TEST(TlsKeyDerivation, ExpandLabelMatchesOpenSsl) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int hashType : {3, 4}) {
        const std::size_t L = tlsDigestLength(hashType);
        const Bytes secret = rng.bytes(L);
        for (const char *label : {"derived", "c hs traffic", "key", "iv", "finished", "traffic upd", "resumption"}) {
            // The context is either empty or as long as a digest, as a transcript hash would be.
            for (std::size_t contextLen : {std::size_t{0}, L}) {
                const Bytes context = rng.bytes(contextLen);
                // 100 bytes need four rounds with a 32-byte digest and three with a 48-byte one,
                // so the chaining between rounds is covered too.
                for (std::size_t n : {std::size_t{12}, std::size_t{16}, L, std::size_t{100}}) {
                    Bytes ours(n);
                    TLSKeyDerivation::hkdfExpandLabel(hashType, secret.data(), secret.size(), label, context.data(),
                                                      context.size(), ours.data(), n);
                    EXPECT_EQ(ours, opensslExpandLabel(hashType, secret, label, context, n))
                        << hashType << " " << label << " " << contextLen << " " << n;
                }
            }
        }
        const Bytes salt = rng.bytes(L), ikm = rng.bytes(L);
        Bytes prk(L);
        TLSKeyDerivation::hkdfExtract(hashType, salt.data(), salt.size(), ikm.data(), ikm.size(), prk.data(), L);
        EXPECT_EQ(prk, opensslExtract(hashType, salt, ikm));
    }
}

// RFC 8448, simple 1-RTT handshake: the early secret without a PSK and the
// "derived" secret that salts the handshake secret.
TEST(TlsKeyDerivation, Rfc8448EarlyAndDerivedSecrets) {
    const Bytes zeros(32, 0);
    const std::uint8_t zeroSalt = 0;
    Bytes early(32);
    TLSKeyDerivation::hkdfExtract(3, &zeroSalt, 1, zeros.data(), zeros.size(), early.data(), early.size());
    EXPECT_EQ(early, hex("33ad0a1c607ec03b09e6cd9893680ce210adf300aa1f2660e1b22e10f170f92a"));
    // No handshake message has been hashed at this point, but the context is still a full 32-byte
    // hash, that of empty input, and not an empty context.
    const Bytes emptyHash = hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Bytes derived(32);
    TLSKeyDerivation::hkdfExpandLabel(3, early.data(), early.size(), "derived", emptyHash.data(), emptyHash.size(),
                                      derived.data(), derived.size());
    EXPECT_EQ(derived, hex("6f2615a108c702c5678f54fc9dbab69716c076189c48250cebeac3576c3611ba"));
}

TEST(TlsKeyDerivation, HkdfLabelEncoding) {
    const Bytes context(32, 0xC7);
    const Bytes encoded = HkdfLabel(32, "c hs traffic", context.data(), context.size()).encode();
    // The output length comes first as two bytes, 0x0020 = 32. Then comes the label length, 0x12 =
    // 18: six bytes for the "tls13 " prefix, which encode() adds itself, and twelve for "c hs
    // traffic".
    Bytes expected = {0x00, 0x20, 0x12};
    const std::string label = "tls13 c hs traffic";
    expected.insert(expected.end(), label.begin(), label.end());
    // The context has a length byte of its own, 0x20 for 32 bytes.
    expected.push_back(0x20);
    expected.insert(expected.end(), context.begin(), context.end());
    EXPECT_EQ(encoded, expected);
}

TEST(TlsKeyDerivation, HashTablesAndErrors) {
    struct Row {
        int type;
        std::size_t length;
    };
    for (const Row row : {Row{1, 20}, Row{3, 32}, Row{4, 48}, Row{5, 64}}) {
        EXPECT_EQ(TLSKeyDerivation::makeHashAlgorithm(row.type)->getHashOctets(), row.length);
    }
    EXPECT_EQ(TLSKeyDerivation::makeHashAlgorithm(8)->getHashOctets(), 16u);
    // The message text is checked as well as the type, hence the catch block; FAIL() leaves the
    // test if type 2 is accepted.
    try {
        TLSKeyDerivation::makeHashAlgorithm(2);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "makeHashAlgorithm. nieznany algorytm hashujacy");
    }
    // HKDF refuses more than 255 digests; the library failure arrives as VididException.
    const Bytes prk(32, 1);
    // HKDF numbers its blocks with a single byte, so SHA-256 can give at most 255 * 32 = 8160
    // bytes. One byte more would need block 256.
    Bytes big(255 * 32 + 1);
    EXPECT_THROW(TLSKeyDerivation::hkdfExpand(3, prk.data(), prk.size(), nullptr, 0, big.data(), big.size()),
                 VididException);
}
