/*
 * Tests DER encoding and decoding of RSA-OAEP parameters: a hash, a mask function with its own
 * hash, and a label. The encoder is held against bytes assembled by hand and the decoder reads
 * those same bytes, so a mistake shared by both directions cannot cancel itself out. Other tests
 * cover members left at their defaults and members that are unrecognised or in the wrong order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libx509/rsaoaepparams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kSha256 = {0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// SHA-256, MGF1 with SHA-256, label "abc", written by hand from RFC 8017 A.2.1.
Bytes fullParams() {
    const Bytes hash = cat({{0xa0, 0x0f}, kSha256});
    const Bytes mgf = cat({{0xa1, 0x1c, 0x30, 0x1a, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x08},
                           kSha256});
    const Bytes source = {0xa2, 0x12, 0x30, 0x10, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7,
                          0x0d, 0x01, 0x01, 0x09, 0x04, 0x03, 'a', 'b', 'c'};
    // The outer length 0x43 is 67: 17 bytes of hash, 30 of mask function and 20 of label source.
    // It has to follow a change in the size of any of them.
    return cat({{0x30, 0x43}, hash, mgf, source});
}

}  // namespace

TEST(RsaOaepParams, WritesAndReadsEveryMember) {
    RsaOaepParams params;
    ASSERT_TRUE(params.setHashes(3, 3));
    const std::uint8_t label[] = {'a', 'b', 'c'};
    ASSERT_TRUE(params.setLabel(label, 3));
    Bytes der;
    ASSERT_GT(params.encode(der), 0);
    EXPECT_EQ(der, fullParams());

    RsaOaepParams read;
    // The input is a temporary that is gone after this statement, so the label fetched below must
    // not point into it.
    ASSERT_EQ(read.readFrom(fullParams(), 0), static_cast<int>(fullParams().size()));
    EXPECT_EQ(read.getHashId(), 3);
    EXPECT_EQ(read.getMgfHashId(), 3);
    const std::uint8_t *got = nullptr;
    int length = -1;
    ASSERT_TRUE(read.getLabel(got, length));
    ASSERT_EQ(length, 3);
    EXPECT_EQ(Bytes(got, got + 3), Bytes(label, label + 3));
}

TEST(RsaOaepParams, DefaultsAreLeftOutAndReportedWhenAbsent) {
    RsaOaepParams params;
    ASSERT_TRUE(params.setHashes(1, 1));
    ASSERT_TRUE(params.setLabel(nullptr, 0));
    Bytes der;
    ASSERT_GT(params.encode(der), 0);
    // Id 1 for both hashes and an empty label are the defaults, and DER omits default values, so
    // an empty SEQUENCE remains.
    EXPECT_EQ(der, (Bytes{0x30, 0x00}));
    EXPECT_EQ(params.getHashId(), 1);
    EXPECT_EQ(params.getMgfHashId(), 1);
    // Starting from a non-null pointer and -1 shows that getLabel overwrites both outputs when
    // there is no label.
    const std::uint8_t *label = reinterpret_cast<const std::uint8_t *>("x");
    int length = -1;
    EXPECT_TRUE(params.getLabel(label, length));
    EXPECT_EQ(label, nullptr);
    EXPECT_EQ(length, 0);
    // Removing a label set before.
    const std::uint8_t l[] = {1};
    ASSERT_TRUE(params.setLabel(l, 1));
    // A length of 0 removes the label even though the pointer is not null.
    ASSERT_TRUE(params.setLabel(l, 0));
    ASSERT_GT(params.encode(der), 0);
    EXPECT_EQ(der, (Bytes{0x30, 0x00}));
    EXPECT_FALSE(params.setHashes(9999, 1));
}

TEST(RsaOaepParams, UnknownOrMalformedMembers) {
    struct Case {
        const char *what;
        Bytes der;
        int read;  // expected result of readFrom (> 0: the length)
        // 0 means the member is present but not recognised, while an absent one reports the
        // default, 1.
        int hash, mgfHash;
        bool label;
    };
    // MGF "1.2.840.113549.1.1.99" (not MGF1), a hash OID nobody knows, a label
    // source other than id-pSpecified, members out of order.
    const Bytes otherMgf = {0x30, 0x0f, 0xa1, 0x0d, 0x30, 0x0b, 0x06, 0x09, 0x2a, 0x86, 0x48,
                            0x86, 0xf7, 0x0d, 0x01, 0x01, 0x63};
    const Bytes unknownHash = {0x30, 0x0f, 0xa0, 0x0d, 0x30, 0x0b, 0x06, 0x09, 0x2a, 0x86, 0x48,
                               0x86, 0xf7, 0x0d, 0x01, 0x01, 0x63};
    const Bytes otherSource = {0x30, 0x0f, 0xa2, 0x0d, 0x30, 0x0b, 0x06, 0x09, 0x2a, 0x86, 0x48,
                               0x86, 0xf7, 0x0d, 0x01, 0x01, 0x63};
    // The members match those of fullParams() and the length is right (0x2f is 30 + 17), which
    // leaves their swapped order as the reason for refusal.
    const Bytes outOfOrder = cat({{0x30, 0x2f, 0xa1, 0x1c, 0x30, 0x1a, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                   0x01, 0x01, 0x08},
                                  kSha256, {0xa0, 0x0f}, kSha256});
    const Case cases[] = {
        {"other mask function", otherMgf, static_cast<int>(otherMgf.size()), 1, 0, true},
        {"unknown hash", unknownHash, static_cast<int>(unknownHash.size()), 0, 1, true},
        {"other label source", otherSource, static_cast<int>(otherSource.size()), 1, 1, false},
    };
    for (const Case &c : cases) {
        RsaOaepParams params;
        // An unrecognised member does not fail the parse: readFrom still returns all 17 bytes, and
        // the getter for that member reports the problem.
        EXPECT_EQ(params.readFrom(c.der, 0), c.read) << c.what;
        EXPECT_EQ(params.getHashId(), c.hash) << c.what;
        EXPECT_EQ(params.getMgfHashId(), c.mgfHash) << c.what;
        const std::uint8_t *label = nullptr;
        int length = 0;
        EXPECT_EQ(params.getLabel(label, length), c.label) << c.what;
    }
    RsaOaepParams params;
    EXPECT_LE(params.readFrom(outOfOrder, 0), 0);
}
