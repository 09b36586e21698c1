/*
 * Checks the digest routines against published vectors, against OpenSSL and against themselves,
 * then the DER DigestInfo built around a digest. An integer id from 1 to 10 selects the algorithm
 * throughout; the same id gives the digest length, creates a context, or is passed to a one-shot
 * call. Contexts go from creation through updates, optionally a clone, to the final call, and must
 * agree with the one-shot result. Unknown ids and null contexts must yield zero or null instead of
 * failing harder.
 */
#include "libutils/src/digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "testsupport/hex.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// The returned length decides how many bytes become hex, so a digest of the wrong length fails the
// comparison as surely as wrong bytes do. The 64-byte buffer fits SHA-512, the longest digest
// here.
std::string digestHex(int id, const std::string &text) {
    std::uint8_t out[64];
    int n = hashBuffer(id, text.data(), text.size(), out);
    return toHex(out, static_cast<std::size_t>(n));
}

TEST(Digest, KnownVectorsOfEveryId) {
    struct Case {
        int id;
        const char *text;
        const char *hex;
    };
    // The 80-character text forces a second 64-byte block in MD4 and fills exactly five 16-byte
    // blocks in MD2, which then has to add a whole block of padding. The empty text leaves nothing
    // but padding to hash.
    const Case cases[] = {
        {1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {2, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {3, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {4, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {5, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f"},
        {6, "abc", "c14a12199c66e4ba84636b0f69144c77"},
        {7, "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {8, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {9, "", "8350e5a3e24c153df2275c9f80692773"},
        {9, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {9, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "d5976f79d83d3a0dc9806c3c66f3efd8"},
        {10, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {10, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {10, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(digestHex(c.id, c.text), c.hex);
        // Two hex characters stand for one byte: the 40 characters of id 1 require a length of 20.
        EXPECT_EQ(hashAlgoDigestLength(c.id), static_cast<int>(std::string(c.hex).size() / 2));
    }
}

TEST(Digest, UnknownIdsGiveNothing) {
    std::uint8_t out[64] = {};
    // Takes ids from both sides of the valid range 1 to 10, including the ones right next to it, 0
    // and 11.
    for (int id : {0, -1, 11, 15}) {
        EXPECT_EQ(hashCreate(id), nullptr);
        EXPECT_EQ(hashBuffer(id, "abc", 3, out), 0);
        EXPECT_EQ(hashAlgoDigestLength(id), 0);
    }
    // A null context, which is what creation returns for an unknown id, has to pass through the
    // whole set of context calls without a crash.
    hashUpdate(nullptr, "abc", 3);
    EXPECT_EQ(hashFinal(nullptr, out, true), 0);
    EXPECT_EQ(hashAlgoOf(nullptr), 0);
    EXPECT_EQ(hashDigestLength(nullptr), 0);
    EXPECT_EQ(hashClone(nullptr), nullptr);
    hashFree(nullptr);
}

// Pieces across block boundaries and a clone taken mid-stream give the
// one-shot digest.
TEST(Digest, IncrementalAndClonedMatchOneShot) {
    orvalis::test::TestRandom random(7);
    Bytes message = random.bytes(1000);
    // The sizes lie around the block sizes 16, 64 and 128 and around 56, where the padding of a
    // 64-byte block no longer fits. They add up to 793, so the list starts over and the last piece
    // is cut to 47 bytes to end at 1000.
    const std::size_t cuts[] = {1, 15, 16, 17, 55, 56, 57, 63, 64, 65, 127, 128, 129};
    for (int id = 1; id <= 10; ++id) {
        SCOPED_TRACE(id);
        std::uint8_t whole[64], pieces[64], cloned[64];
        int length = hashBuffer(id, message.data(), message.size(), whole);
        ASSERT_EQ(length, hashAlgoDigestLength(id));
        HashContext *ctx = hashCreate(id);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(hashAlgoOf(ctx), id);
        EXPECT_EQ(hashDigestLength(ctx), length);
        std::size_t done = 0;
        HashContext *copy = nullptr;
        for (std::size_t i = 0; done < message.size(); ++i) {
            std::size_t take = std::min(cuts[i % std::size(cuts)], message.size() - done);
            hashUpdate(ctx, message.data() + done, take);
            done += take;
            // The clone is taken once, after the ninth piece, at byte 344. That is inside a block
            // for block sizes of 16, 64 and 128, so the partly filled block has to be copied too.
            // The copy then gets the remaining 656 bytes in one call while the original goes on in
            // pieces, so state shared by the two would spoil both digests.
            if (!copy && done > 300) {
                copy = hashClone(ctx);
                ASSERT_NE(copy, nullptr);
                hashUpdate(copy, message.data() + done, message.size() - done);
            }
        }
        EXPECT_EQ(hashFinal(ctx, pieces, true), length);
        EXPECT_EQ(hashFinal(copy, cloned, true), length);
        EXPECT_EQ(toHex(pieces, length), toHex(whole, length));
        EXPECT_EQ(toHex(cloned, length), toHex(whole, length));
    }
}

TEST(Digest, LibraryHashesMatchOpenSsl) {
    orvalis::test::TestRandom random(11);
    const std::pair<int, const EVP_MD *> algos[] = {{1, EVP_sha1()},   {2, EVP_sha224()}, {3, EVP_sha256()},
                                                    {4, EVP_sha384()}, {5, EVP_sha512()}, {8, EVP_md5()}};
    // With SHA-384 and SHA-512, 111 bytes plus one padding byte and the 16-byte length fill a
    // 128-byte block exactly, while 112 bytes need another block. 1025 is eight such blocks and
    // one byte.
    for (std::size_t len : {0u, 111u, 112u, 1025u}) {
        Bytes message = random.bytes(len);
        for (auto [id, md] : algos) {
            std::uint8_t ours[64], theirs[EVP_MAX_MD_SIZE];
            unsigned int theirLen = 0;
            ASSERT_EQ(EVP_Digest(message.data(), message.size(), theirs, &theirLen, md, nullptr), 1);
            ASSERT_EQ(hashBuffer(id, message.data(), message.size(), ours), static_cast<int>(theirLen));
            EXPECT_EQ(toHex(ours, theirLen), toHex(theirs, theirLen)) << id << " " << len;
        }
    }
}

TEST(Digest, Sha1DigestStoresAtMostTheRoomGiven) {
    std::uint8_t out[24];
    std::fill(std::begin(out), std::end(out), 0xEE);
    sha1Digest("abc", 3, out, 5);
    // Five digest bytes followed by the 0xEE filler show that the digest was cut at the room
    // given.
    EXPECT_EQ(toHex(out, 6), "a9993e3647ee");
    sha1Digest("abc", 3, out, sizeof out);
    EXPECT_EQ(toHex(out, 21), "a9993e364706816aba3e25717850c26c9cd0d89dee");
}

// Every DigestInfo parses as one and names the algorithm of its id.
TEST(DigestInfo, EncodingsParseWithTheRightAlgorithm) {
    // Indexed by id - 1. SHA-224 is id 2 and so comes before SHA-256, although its last number, 4,
    // is the higher one.
    const char *oids[] = {"1.3.14.3.2.26",          "2.16.840.1.101.3.4.2.4", "2.16.840.1.101.3.4.2.1",
                          "2.16.840.1.101.3.4.2.2", "2.16.840.1.101.3.4.2.3", "1.0.10118.3.0.50",
                          "1.0.10118.3.0.49",       "1.2.840.113549.2.5",     "1.2.840.113549.2.2",
                          "1.2.840.113549.2.4"};
    for (int id = 1; id <= 10; ++id) {
        SCOPED_TRACE(id);
        int length = hashAlgoDigestLength(id);
        Bytes digest(static_cast<std::size_t>(length), 0x5A);
        // A null buffer with no room asks for the size alone; the second call must then fill
        // exactly that many bytes.
        int total = encodeDigestInfo(id, digest.data(), length, nullptr, 0);
        ASSERT_GT(total, length);
        Bytes out(static_cast<std::size_t>(total));
        ASSERT_EQ(encodeDigestInfo(id, digest.data(), length, out.data(), total), total);
        const unsigned char *p = out.data();
        X509_SIG *sig = d2i_X509_SIG(nullptr, &p, total);
        ASSERT_NE(sig, nullptr);
        // The parser moves p past what it consumed, so reaching the end proves that no stray bytes
        // follow the structure.
        EXPECT_EQ(p, out.data() + total);
        const X509_ALGOR *alg = nullptr;
        const ASN1_OCTET_STRING *value = nullptr;
        // The pointers obtained here belong to sig, which therefore is freed only after the last
        // comparison.
        X509_SIG_get0(sig, &alg, &value);
        const ASN1_OBJECT *obj = nullptr;
        int paramType = 0;
        X509_ALGOR_get0(&obj, &paramType, nullptr, alg);
        char text[64];
        // The final 1 asks for the dotted number even where OpenSSL knows a name for the
        // algorithm.
        OBJ_obj2txt(text, sizeof text, obj, 1);
        EXPECT_STREQ(text, oids[id - 1]);
        EXPECT_EQ(paramType, V_ASN1_NULL);
        EXPECT_EQ(toHex(ASN1_STRING_get0_data(value), static_cast<std::size_t>(ASN1_STRING_length(value))),
                  toHex(digest));
        X509_SIG_free(sig);
    }
}

TEST(DigestInfo, LengthsAndRoom) {
    std::uint8_t digest[32] = {1, 2, 3};
    std::uint8_t out[60];
    std::fill(std::begin(out), std::end(out), 0xEE);
    // Id 3 needs 32 bytes, so a digest of 20 is refused, not padded.
    EXPECT_EQ(encodeDigestInfo(3, digest, 20, out, sizeof out), 0);
    EXPECT_EQ(encodeDigestInfo(11, digest, 32, out, sizeof out), 0);
    EXPECT_EQ(encodeDigestInfo(3, digest, 32, nullptr, 0), 51);
    // One byte short still returns the size needed, so a caller must compare the result with its
    // room to learn whether anything was written.
    EXPECT_EQ(encodeDigestInfo(3, digest, 32, out, 50), 51);
    EXPECT_EQ(out[0], 0xEE);  // too small: nothing written
    EXPECT_EQ(encodeDigestInfo(3, digest, 32, out, 51), 51);
    // The outer length 0x31 is 49: 17 bytes of header and 32 of digest. With its own two bytes the
    // total is 51, and the digest starts at 51 - 32 = 19.
    EXPECT_EQ(toHex(out, 3), "303130");
    EXPECT_EQ(toHex(out + 19, 3), "010203");
    EXPECT_EQ(out[51], 0xEE);
}

}  // namespace
