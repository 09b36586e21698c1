/*
 * Checks the OpenSSL wrappers against published vectors and Wycheproof files. The tables hold
 * bytes as hexadecimal, which fromHex and toHex convert on the way in and out. Two kinds of
 * failure are kept apart: data that fails authentication gives std::nullopt, while unusable
 * parameters or broken padding throw std::runtime_error.
 */
#include "testsupport/openssl_oracle.h"

#include <gtest/gtest.h>

#include "testsupport/wycheproof.h"

namespace orvalis::test {
namespace {

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(OpensslOracle, DigestsKnownAnswers) {
    const struct {
        const char *name;
        std::string msg;
        // Zero asks for the digest's own length; an extendable-output function such as SHAKE128
        // needs a length, here 32 bytes or 64 hexadecimal digits.
        std::size_t xofLength;
        const char *expected;
    } cases[] = {
        {"SHA256", "abc", 0, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA3-256", "abc", 0, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {"SHAKE128", "", 32, "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26"},
        {"MD5", "abc", 0, "900150983cd24fb0d6963f7d28e17f72"},
        {"RIPEMD160", "abc", 0, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    };
    for (const auto &c : cases) {
        if (!opensslHas(c.name)) {
            // A missing algorithm fails the test instead of skipping it, and the loop still checks
            // the other rows.
            ADD_FAILURE() << c.name << " is not available in this OpenSSL";
            continue;
        }
        EXPECT_EQ(toHex(digest(c.name, text(c.msg), c.xofLength)), c.expected) << c.name;
    }
    EXPECT_THROW(digest("SHAKE128", {}), std::runtime_error);      // XOF without a length
    EXPECT_THROW(digest("SHA256", {}, 16), std::runtime_error);    // fixed-length digest with one
    EXPECT_THROW(digest("NO-SUCH-DIGEST", {}), std::runtime_error);
    EXPECT_FALSE(opensslHas("NO-SUCH-DIGEST"));
}

TEST(OpensslOracle, CiphersKnownAnswers) {
    const struct {
        const char *name;
        const char *key, *iv, *pt, *ct;
        // Effective key bits for RC2, which are independent of the key length: the last row uses
        // 64 of them with a one-byte key. The other ciphers pass 0.
        int rc2KeyBits;
    } cases[] = {
        // SP 800-38A F.2.1 and F.1.5
        {"AES-128-CBC", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172a", "7649abac8119b246cee98e9b12e9197d", 0},
        {"AES-256-ECB", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "",
         "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8", 0},
        // SP 800-67 example
        {"DES-EDE3-ECB", "0123456789abcdef23456789abcdef01456789abcdef0123", "",
         "54686520717566636b2062726f776e20666f78206a756d70", "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900", 0},
        // RFC 2268 section 5: a short key and fewer effective bits than the key has
        {"RC2-ECB", "0000000000000000", "", "0000000000000000", "ebb773f993278eff", 63},
        {"RC2-ECB", "88", "", "0000000000000000", "61a8a244adacccf0", 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " key " + c.key);
        if (!opensslHas(c.name)) {
            ADD_FAILURE() << c.name << " is not available in this OpenSSL";
            continue;
        }
        const Bytes key = fromHex(c.key), iv = fromHex(c.iv);
        // The first flag selects encryption and the second padding. With padding off the text must
        // fill whole blocks, so both directions can be compared with the table at equal length.
        EXPECT_EQ(toHex(cipher(c.name, key, iv, fromHex(c.pt), true, false, c.rc2KeyBits)), c.ct);
        EXPECT_EQ(toHex(cipher(c.name, key, iv, fromHex(c.ct), false, false, c.rc2KeyBits)), c.pt);
    }
}

TEST(OpensslOracle, CipherPaddingAndErrors) {
    const Bytes key(16, 0x11), iv(16, 0x22);
    // The lengths sit around the 16-byte block edge. Padding adds at least one byte, so 0, 1 and
    // 15 bytes give 16, while 16 and 17 give 32.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u}) {
        const Bytes pt(length, 0x33);
        const Bytes ct = cipher("AES-128-CBC", key, iv, pt, true, true);
        EXPECT_EQ(ct.size(), (length / 16 + 1) * 16);
        EXPECT_EQ(cipher("AES-128-CBC", key, iv, ct, false, true), pt);
    }
    // ECB decrypts each block on its own, so changing the last of the two ciphertext blocks spoils
    // only the block that holds the padding.
    Bytes ct = cipher("AES-128-ECB", key, {}, Bytes(16, 0), true, true);
    ct.back() ^= 0x80;  // the padding block no longer decrypts to valid padding
    EXPECT_THROW(cipher("AES-128-ECB", key, {}, ct, false, true), std::runtime_error);
    EXPECT_THROW(cipher("AES-128-CBC", key, Bytes(8), Bytes(16), true, false), std::runtime_error);  // IV
    EXPECT_THROW(cipher("AES-128-CBC", key, iv, Bytes(15), true, false), std::runtime_error);  // partial block
}

TEST(OpensslOracle, GcmKnownAnswersAndTagCheck) {
    // The GCM paper's test cases 1 and 2.
    const Bytes key(16, 0), iv(12, 0);
    EXPECT_EQ(toHex(gcmEncrypt(key, iv, {}, {}).tag), "58e2fccefa7e3061367f1d57a4e7455a");
    const GcmResult r = gcmEncrypt(key, iv, {}, Bytes(16, 0));
    EXPECT_EQ(toHex(r.ct), "0388dace60b6a392f328c2b971b2fe78");
    EXPECT_EQ(toHex(r.tag), "ab6e47d42cec13bdf53a67b21257bddf");
    EXPECT_EQ(gcmDecrypt(key, iv, {}, r.ct, r.tag), Bytes(16, 0));
    // A shorter tag is the front of the full one: the first 12 of the 16 bytes above.
    EXPECT_EQ(toHex(gcmEncrypt(key, iv, {}, Bytes(16, 0), 12).tag), "ab6e47d42cec13bdf53a67b2");

    // One flipped tag bit must be enough for a refusal, and so must one added byte of associated
    // data, although the ciphertext is unchanged.
    Bytes badTag = r.tag;
    badTag[15] ^= 1;
    EXPECT_EQ(gcmDecrypt(key, iv, {}, r.ct, badTag), std::nullopt);
    EXPECT_EQ(gcmDecrypt(key, iv, Bytes{1}, r.ct, r.tag), std::nullopt);
    // No AES key has 15 bytes, and GCM needs a non-empty IV; both are errors of the caller and
    // throw instead of giving std::nullopt.
    EXPECT_THROW(gcmEncrypt(Bytes(15), iv, {}, {}), std::runtime_error);
    EXPECT_THROW(gcmEncrypt(key, {}, {}, {}), std::runtime_error);
}

TEST(OpensslOracle, GcmAgreesWithWycheproof) {
    const WycheproofFile file = loadWycheproof(testDataFile(TEST_DATA_DIR, "wycheproof/aes_gcm_test.json"));
    for (const auto &group : file.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(describe(t));
            const Bytes key = t.hex("key"), iv = t.hex("iv"), aad = t.hex("aad"), msg = t.hex("msg");
            const Bytes ct = t.hex("ct"), tag = t.hex("tag");
            if (iv.empty() || iv.size() > 128) {  // outside what OpenSSL takes
                EXPECT_THROW(gcmDecrypt(key, iv, aad, ct, tag), std::runtime_error);
                continue;
            }
            const std::optional<Bytes> pt = gcmDecrypt(key, iv, aad, ct, tag);
            if (t.result == "valid") {
                EXPECT_EQ(pt, msg);
                // Encryption is asked for a tag as long as the vector's, since the comparison
                // below would otherwise fail for shortened tags.
                const GcmResult enc = gcmEncrypt(key, iv, aad, msg, tag.size());
                EXPECT_EQ(enc.ct, ct);
                EXPECT_EQ(enc.tag, tag);
            } else {
                EXPECT_EQ(pt, std::nullopt);
            }
        }
    }
}

TEST(OpensslOracle, MacsAndKdfsKnownAnswers) {
    // RFC 4231 case 1
    EXPECT_EQ(toHex(hmac("SHA256", Bytes(20, 0x0b), text("Hi There"))),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    // RFC 4493 examples 1 and 2
    const Bytes cmacKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    // The cipher name carries the CBC mode, which CMAC is built on. The empty message takes the
    // padded last block path of CMAC, the 16-byte one the full block path.
    EXPECT_EQ(toHex(cmac("AES-128-CBC", cmacKey, {})), "bb1d6929e95937287fa37d129b756746");
    EXPECT_EQ(toHex(cmac("AES-128-CBC", cmacKey, fromHex("6bc1bee22e409f96e93d7e117393172a"))),
              "070a16b46b4d4144f79bdd9dd04a287c");
    // RFC 6070 case 1 and RFC 7914 section 11
    EXPECT_EQ(toHex(pbkdf2("SHA1", text("password"), text("salt"), 1, 20)), "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6");
    // 64 bytes span two SHA-256 outputs, so this also covers the second PBKDF2 block, which the
    // 20-byte SHA-1 case does not reach.
    EXPECT_EQ(toHex(pbkdf2("SHA256", text("passwd"), text("salt"), 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_THROW(hmac("NO-SUCH-DIGEST", {}, {}), std::runtime_error);
}

TEST(OpensslOracle, HkdfAgreesWithWycheproof) {
    const WycheproofFile file = loadWycheproof(testDataFile(TEST_DATA_DIR, "wycheproof/hkdf_sha256_test.json"));
    for (const auto &group : file.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(describe(t));
            const auto derive = [&] {
                return hkdf("SHA256", t.hex("ikm"), t.hex("salt"), t.hex("info"),
                            static_cast<std::size_t>(t.integer("size")));
            };
            // HKDF can give at most 255 digest lengths, for SHA-256 255 * 32 = 8160 bytes; a
            // larger size must throw.
            if (t.result == "valid") EXPECT_EQ(derive(), t.hex("okm"));
            else EXPECT_THROW(derive(), std::runtime_error);  // longer than 255 blocks
        }
    }
}

TEST(OpensslOracle, KeyWrapKnownAnswerAndWycheproof) {
    // RFC 3394 section 4.1
    const Bytes kek = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes key = fromHex("00112233445566778899aabbccddeeff");
    // Wrapping adds an 8-byte integrity block, so 16 bytes become 24.
    EXPECT_EQ(toHex(aesKeyWrap(kek, key)), "1f49430099d8e838b6cce62ddb0936cce24d29109ccd2773");
    EXPECT_EQ(aesKeyUnwrap(kek, fromHex("1f49430099d8e838b6cce62ddb0936cce24d29109ccd2773")), key);
    // The key data has to be a multiple of 8 bytes, which 12 is not.
    EXPECT_THROW(aesKeyWrap(kek, Bytes(12)), std::runtime_error);

    const WycheproofFile file = loadWycheproof(testDataFile(TEST_DATA_DIR, "wycheproof/aes_wrap_test.json"));
    for (const auto &group : file.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(describe(t));
            const Bytes kek = t.hex("key"), msg = t.hex("msg"), ct = t.hex("ct");
            // Only "valid" and "invalid" are judged; a vector with another result passes
            // unchecked. A failed integrity check gives std::nullopt, not an exception.
            if (t.result == "valid") {
                EXPECT_EQ(aesKeyWrap(kek, msg), ct);
                EXPECT_EQ(aesKeyUnwrap(kek, ct), msg);
            } else if (t.result == "invalid") {
                EXPECT_EQ(aesKeyUnwrap(kek, ct), std::nullopt);
            }
        }
    }
}

}  // namespace
}  // namespace orvalis::test
