// SHA-1 beyond the known answers: the bare compression with a caller's
// chaining state, the X9.62 seed expansion, and the two compression routines.

#include <gtest/gtest.h>

#include <cstring>

#include "lahash/lasha1.h"
#include "lahash/sha1_compress.h"
#include "lahash/tests/compress_routines.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// The standard SHA-1 initial value, needed because setChainingState() takes the starting state
// from the caller.
const std::uint32_t kInitial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

Bytes sha1(const Bytes &m) { return orvalis::test::digest("SHA1", m); }

// Adds one to the seed as a big-endian number; the carry moves left only while an octet wraps to
// zero, so 01 ff becomes 02 00. The parameter is a copy, so the caller's seed stays unchanged.
Bytes plusOne(Bytes z) {
    for (std::size_t i = z.size(); i-- > 0;)
        if (++z[i] != 0) break;
    return z;
}

Bytes cat(const Bytes &a, const Bytes &b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

// The padded block of "abc" compressed from the initial value is SHA-1("abc").
TEST(Sha1Compress, ChainingStateInAndOut) {
    Bytes block(64, 0);
    std::memcpy(block.data(), "abc", 3);
    // compress() gets a bare block, so the padding is laid out by hand: the end marker bit, zeros,
    // then the length in bits, 3 * 8 = 24, which fits in the last octet.
    block[3] = 0x80;
    block[63] = 24;
    LaSha1 h;
    h.setChainingState(kInitial);
    h.compress(block.data());
    LaOctet out[20];
    laStoreBE32(out, h.getChainingState(), 20);
    EXPECT_EQ(toHex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // A length that is not a multiple of four stores the first word whole and only the top two
    // octets of the second.
    laStoreBE32(out, h.getChainingState(), 6);
    EXPECT_EQ(toHex(out, 6), "a9993e364706");
}

// setChainingState also restarts the message count of an open session.
TEST(Sha1Compress, SetChainingStateResetsTheCount) {
    // One whole block leaves no partial input behind. If its 64 octets were still counted,
    // finish() would pad for 67 octets, 536 bits instead of 24, and the digest would differ.
    const Bytes filler(64, 0x5a);
    LaSha1 h;
    h.init();
    h.step(filler.data(), 64);
    h.setChainingState(kInitial);
    h.step(reinterpret_cast<const LaOctet *>("abc"), 3);
    h.finish();
    EXPECT_EQ(toHex(h.getHashPtr(), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Each further 160 bits take the hash of the seed plus one, plus two and so on; the bits left over
// come first, from the low end of the seed's own hash, with their leftmost bit cleared.
TEST(Sha1SeedExpand, PrimeFieldClearsTheLeftmostBit) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes seed = rng.bytes(20);
    const Bytes seedCopy = seed;
    const Bytes h0 = sha1(seed);
    const Bytes h1 = sha1(plusOne(seed));
    const Bytes h2 = sha1(plusOne(plusOne(seed)));
    // The 0xee filling shows whether the 160-bit call writes past its 20 octets.
    Bytes out(41, 0xee);

    laSha1SeedExpandGFp(out.data(), 160, seed.data(), 20);
    Bytes expected = h0;
    expected[0] &= 0x7f;
    EXPECT_EQ(toHex(out.data(), 20), toHex(expected));
    EXPECT_EQ(out[20], 0xee);

    // 161 = 1 + 160: the single leading bit is the one cleared, so the first octet is zero
    // whatever the seed.
    laSha1SeedExpandGFp(out.data(), 161, seed.data(), 20);
    EXPECT_EQ(toHex(out.data(), 21), toHex(cat({0x00}, h1)));

    // 192 = 32 + 160: the last four octets of h0 lead, and 0x7f clears the top one of those 32
    // bits.
    laSha1SeedExpandGFp(out.data(), 192, seed.data(), 20);
    expected = Bytes(h0.end() - 4, h0.end());
    expected[0] &= 0x7f;
    EXPECT_EQ(toHex(out.data(), 24), toHex(cat(expected, h1)));

    // 321 = 1 + 2 * 160, which needs a second increment of the seed.
    laSha1SeedExpandGFp(out.data(), 321, seed.data(), 20);
    EXPECT_EQ(toHex(out.data(), 41), toHex(cat(cat({0x00}, h1), h2)));

    laSha1SeedExpandGFp(out.data(), 1, seed.data(), 20);
    EXPECT_EQ(out[0], 0x00);

    EXPECT_EQ(seed, seedCopy);
}

TEST(Sha1SeedExpand, BinaryFieldKeepsTheTopBits) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes seed = rng.bytes(20);
    const Bytes h0 = sha1(seed);
    const Bytes h1 = sha1(plusOne(seed));
    Bytes out(24, 0xee);

    // 163 = 3 + 160: the mask 0x07 keeps the three lowest bits of h0, none of them cleared as in
    // the prime field case.
    laSha1SeedExpandGF2n(out.data(), 163, seed.data(), 20);
    EXPECT_EQ(toHex(out.data(), 21), toHex(cat({LaOctet(h0[19] & 0x07)}, h1)));

    laSha1SeedExpandGF2n(out.data(), 160, seed.data(), 20);
    EXPECT_EQ(toHex(out.data(), 20), toHex(h0));

    laSha1SeedExpandGF2n(out.data(), 192, seed.data(), 20);
    EXPECT_EQ(toHex(out.data(), 24), toHex(cat(Bytes(h0.end() - 4, h0.end()), h1)));
}

// The big-endian increment wraps: all 0xff becomes all zero.
TEST(Sha1SeedExpand, IncrementWrapsAroundTheSeed) {
    const Bytes seed(20, 0xff);
    Bytes out(21);
    // 168 = 8 + 160, so out[0] is the last octet of the unincremented seed's hash and the other 20
    // come from the wrapped seed.
    laSha1SeedExpandGF2n(out.data(), 168, seed.data(), 20);
    EXPECT_EQ(toHex(out.data() + 1, 20), toHex(sha1(Bytes(20, 0x00))));
    EXPECT_EQ(out[0], sha1(seed)[19]);
}

// The skip has to come before the call, since a processor without these instructions cannot
// execute the routine.
TEST(Sha1Routines, ShaExtensionAgreesWithPortable) {
    if (!laShaExtSupported()) GTEST_SKIP() << "no SHA extensions on this processor";
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    expectSameAsPortable<std::uint32_t, 5>(laSha1CompressPortable, laSha1CompressShaExt, 64, 300, rng,
                                           [&rng](int i) { return i < 100 ? 1 : rng.uniform(2, 40); });
}
