/*
 * Builds PKCS#1 v1.5 blocks of both types and has OpenSSL take them apart again, which must give
 * back the same data. A block is 00, the type, the padding, 00 and the data; with at least eight
 * bytes of padding, the data can be at most the block length minus 11. Type 2 gets its random
 * bytes from the caller, so the tests can choose them.
 */
#include "libutils/src/pkcs1pad.h"

// The PKCS#1 v1.5 padding checks of OpenSSL serve as the oracle.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/rsa.h>

#include <vector>

#include <gtest/gtest.h>

#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;

// The data OpenSSL recovers from a block (without the leading zero), or -1.
int opensslCheck(int type, const Bytes &block, Bytes &data) {
    data.assign(block.size(), 0);
    // OpenSSL is given the block from its second byte on, but the full block length as the last
    // argument.
    const int n = type == 1 ? RSA_padding_check_PKCS1_type_1(data.data(), static_cast<int>(data.size()), block.data() + 1,
                                                              static_cast<int>(block.size() - 1), static_cast<int>(block.size()))
                            : RSA_padding_check_PKCS1_type_2(data.data(), static_cast<int>(data.size()), block.data() + 1,
                                                              static_cast<int>(block.size() - 1), static_cast<int>(block.size()));
    // After a failure data keeps the size of the block, so the returned count has to be looked at
    // first.
    if (n >= 0) data.resize(static_cast<std::size_t>(n));
    return n;
}

TEST(Pkcs1Pad, TypeOneLayout) {
    // The block starts as 0xEE, so a byte left unwritten would show. The padding takes 128 - 20 -
    // 3 = 105 bytes, indexes 2 to 106, which puts the separator at 107.
    Bytes data(20, 0x5A), block(128, 0xEE);
    ASSERT_EQ(pkcs1PadType1(block.data(), 128, data.data(), 20), 1);
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x01);
    for (int i = 2; i < 107; ++i) EXPECT_EQ(block[i], 0xFF) << i;
    EXPECT_EQ(block[107], 0x00);
    EXPECT_EQ(Bytes(block.begin() + 108, block.end()), data);
    Bytes recovered;
    EXPECT_EQ(opensslCheck(1, block, recovered), 20);
    EXPECT_EQ(recovered, data);
}

TEST(Pkcs1Pad, PaddingOfAtLeastEightBytesIsRequired) {
    Bytes data(128, 0x11), block(128);
    const Bytes random(128, 0x00);  // zero bytes become 01
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        auto pad = [&](std::int32_t len) {
            return type == 1 ? pkcs1PadType1(block.data(), 128, data.data(), len)
                             : pkcs1PadType2(block.data(), 128, random.data(), data.data(), len);
        };
        EXPECT_EQ(pad(117), 1);  // eight bytes of padding
        Bytes recovered;
        EXPECT_EQ(opensslCheck(type, block, recovered), 117);
        EXPECT_EQ(pad(118), 0);  // seven
        EXPECT_EQ(pad(124), 0);  // one: what a check against blockLen - 4 would admit
        EXPECT_EQ(pad(125), 0);
        // Empty data is refused too, although it would leave plenty of room for padding.
        EXPECT_EQ(pad(0), 0);
        EXPECT_EQ(pad(-1), 0);
    }
    // A block of 10 is shorter than the 11 bytes of overhead, so not even one byte fits.
    EXPECT_EQ(pkcs1PadType1(block.data(), 10, data.data(), 1), 0);
}

TEST(Pkcs1Pad, TypeTwoUsesNonzeroRandomBytes) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int round = 0; round < 20; ++round) {
        // 53 is the most a block of 64 can take, 64 - 11.
        const Bytes data = rng.bytes(rng.uniform(1, 53));
        Bytes random = rng.bytes(64);
        // Index 3 lies within the first eight padding bytes, so this zero is used in every round
        // and must be replaced, as a zero would end the padding early.
        random[3] = 0;
        Bytes block(64);
        ASSERT_EQ(pkcs1PadType2(block.data(), 64, random.data(), data.data(), static_cast<std::int32_t>(data.size())), 1);
        EXPECT_EQ(block[1], 0x02);
        const std::size_t padding = 64 - data.size() - 3;
        for (std::size_t i = 0; i < padding; ++i) EXPECT_EQ(block[2 + i], random[i] ? random[i] : 0x01);
        Bytes recovered;
        EXPECT_EQ(opensslCheck(2, block, recovered), static_cast<int>(data.size()));
        EXPECT_EQ(recovered, data);
    }
}

}  // namespace

#pragma GCC diagnostic pop
