#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "larbg/larbgdss.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"
#include "testsupport/sha1_compress_oracle.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::sha1Compress;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

constexpr char kFile[] = "libalispp/larbg/larbgdss.cpp";

constexpr std::uint32_t kT31[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
constexpr std::uint32_t kT32[5] = {0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0, 0x67452301};

// FIPS 186-2 (change notice 1), appendix 3.1 example: b = 160, XSEED = 0.
const Bytes kXkey = fromHex("bd029bbe7f51960bcf9edb2b61f06f0feb5a38b6");
const Bytes kPublishedW0 = fromHex("2070b3223dba372fde1c0ffc7b2e3b498b260614");
const Bytes kPublishedW1 = fromHex("3c6c18bacb0f6c55babb13788e20d737a3275116");
// FIPS 186-2 appendix 5: k from appendix 3.2, k = G(t, KKEY) mod q.
const Bytes kKkey = fromHex("687a66d90648f993867e121f4ddf9ddb01205584");
const Bytes kPublishedK = fromHex("358dad571462710f50e254cf1a376b2bdeaadfbf");
const Bytes kPublishedQ = fromHex("c773218c737ec8ee993b4f2ded30f48edace915f");

// a + b for big-endian numbers of equal length, modulo 2^(8 length).
Bytes addBigEndian(const Bytes &a, const Bytes &b) {
    Bytes sum(a.size());
    unsigned int carry = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        const unsigned int s = a[i] + b[i] + carry;
        sum[i] = std::uint8_t(s);
        carry = s >> 8;
    }
    return sum;
}

// x = (x + y + carry) mod 2^(8 |x|), little-endian, y no longer than x.
void addLittleEndian(Bytes &x, const Bytes &y, unsigned int carry) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const unsigned int s = x[i] + (i < y.size() ? y[i] : 0u) + carry;
        x[i] = std::uint8_t(s);
        carry = s >> 8;
    }
}

// G(t, c) through OpenSSL's SHA-1 compression: c padded with zeros to 64 octets.
Bytes g(const std::uint32_t *t, const Bytes &c) {
    Bytes block(64, 0);
    std::copy(c.begin(), c.end(), block.begin());
    return sha1Compress(t, block);
}

// Independent model of the generator: w = G(t, XKEY), XKEY = XKEY + 1 + w
// with little-endian additions.
struct Reference {
    const std::uint32_t *t;
    Bytes xkey;

    Bytes block() {
        Bytes w = g(t, xkey);
        addLittleEndian(xkey, w, 1);
        return w;
    }
    Bytes octets(std::size_t n) {
        Bytes out;
        while (out.size() < n) {
            const Bytes w = block();
            out.insert(out.end(), w.begin(), w.end());
        }
        out.resize(n);
        return out;
    }
};

Bytes fill(LaRbg &rbg, std::size_t n) {
    Bytes out(n);
    rbg.fillOctets(out.data(), static_cast<unsigned int>(n));
    return out;
}

Bytes seeded(LaRbg &rbg, const Bytes &seed, std::size_t n) {
    rbg.init(seed.data(), static_cast<unsigned int>(seed.size()));
    return fill(rbg, n);
}

TEST(RbgDss, FirstBlockIsThePublishedAppendix31Example) {
    LaRbgDss31 rbg;
    EXPECT_EQ(toHex(seeded(rbg, kXkey, 20)), toHex(kPublishedW0));
}

TEST(RbgDss, FirstBlockIsThePublishedAppendix32ExampleBeforeReductionModQ) {
    // The generator gives G itself; the published k is G mod q, and this G
    // exceeds q, so G = k + q.
    LaRbgDss32 rbg;
    EXPECT_EQ(toHex(seeded(rbg, kKkey, 20)), toHex(addBigEndian(kPublishedK, kPublishedQ)));
}

TEST(RbgDss, LaterBlocksFollowTheLittleEndianUpdate) {
    // The model's G reproduces both published blocks when XKEY is updated
    // big-endian as in FIPS 186-2 ...
    Bytes xkey = kXkey;
    const Bytes w0 = g(kT31, xkey);
    ASSERT_EQ(toHex(w0), toHex(kPublishedW0));
    xkey = addBigEndian(addBigEndian(xkey, w0), fromHex("0000000000000000000000000000000000000001"));
    ASSERT_EQ(toHex(g(kT31, xkey)), toHex(kPublishedW1));

    // ... while the generator adds little-endian, so its second block is another one.
    LaRbgDss31 rbg;
    const Bytes out = seeded(rbg, kXkey, 40);
    const Bytes second(out.begin() + 20, out.end());
    Reference model{kT31, kXkey};
    EXPECT_EQ(toHex(out), toHex(model.octets(40)));
    EXPECT_NE(toHex(second), toHex(kPublishedW1));
}

TEST(RbgDss, MatchesTheModelForEverySeedLength) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const unsigned int seedLen : {20u, 21u, 33u, 63u, 64u, 100u}) {
        SCOPED_TRACE("seed octets " + std::to_string(seedLen));
        const Bytes seed = rng.bytes(seedLen);
        // Only the first 64 octets become XKEY.
        const Bytes xkey(seed.begin(), seed.begin() + std::min(seedLen, 64u));
        LaRbgDss31 dss31;
        LaRbgDss32 dss32;
        for (const auto &[rbg, t] : {std::pair<LaRbg *, const std::uint32_t *>{&dss31, kT31}, {&dss32, kT32}}) {
            SCOPED_TRACE(rbg->getName());
            rbg->init(seed.data(), seedLen);
            Bytes got;
            for (const auto piece : rng.pieces(Bytes(137), 9)) {
                const Bytes part = fill(*rbg, piece.size());
                got.insert(got.end(), part.begin(), part.end());
            }
            Reference model{t, xkey};
            EXPECT_EQ(toHex(got), toHex(model.octets(137)));
        }
        EXPECT_NE(toHex(seeded(dss31, seed, 40)), toHex(seeded(dss32, seed, 40)));
    }
}

TEST(RbgDss, EqualSeedsGiveEqualOctetsWhateverThePieces) {
    const Bytes seed(24, 0x5a);
    LaRbgDss31 a;
    LaRbgDss31 b;
    const Bytes whole = seeded(a, seed, 40);
    b.init(seed.data(), 24);
    Bytes pieces = fill(b, 7);
    LaOctet untouched = 0xee;
    b.fillOctets(&untouched, 0);
    EXPECT_EQ(untouched, 0xee);
    const Bytes rest = fill(b, 33);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(toHex(pieces), toHex(whole));
}

TEST(RbgDss, ReinitAddsMaterialAndKeepsTheCurrentBlock) {
    const Bytes seed = fromHex("00112233445566778899aabbccddeeff0011223344");  // 21 octets
    LaRbgDss31 plain;
    const Bytes expected = seeded(plain, seed, 60);

    // All-zero material changes nothing.
    LaRbgDss31 zero;
    zero.init(seed.data(), 21);
    Bytes got = fill(zero, 7);
    const Bytes zeros(20, 0);
    zero.reinit(zeros.data(), 20);
    zero.reinit(zeros.data(), 0);
    const Bytes rest = fill(zero, 53);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(toHex(got), toHex(expected));

    // Material is added to XKEY little-endian (only its first 21 octets
    // count); the 13 octets left of the current block come out unchanged.
    Bytes material(30, 0);
    material[0] = 0x01;
    material[20] = 0xff;
    material[25] = 0x77;  // beyond XKEY: ignored
    LaRbgDss31 mixed;
    mixed.init(seed.data(), 21);
    const Bytes head = fill(mixed, 7);
    mixed.reinit(material.data(), 30);
    const Bytes tail = fill(mixed, 13 + 40);
    EXPECT_EQ(toHex(head), toHex(Bytes(expected.begin(), expected.begin() + 7)));
    EXPECT_EQ(toHex(Bytes(tail.begin(), tail.begin() + 13)), toHex(Bytes(expected.begin() + 7, expected.begin() + 20)));

    Reference model{kT31, seed};
    model.block();
    addLittleEndian(model.xkey, Bytes(material.begin(), material.begin() + 21), 0);
    EXPECT_EQ(toHex(Bytes(tail.begin() + 13, tail.end())), toHex(model.octets(40)));
}

TEST(RbgDss, RefusesAShortSeed) {
    LaRbgDss32 rbg;
    rbg.init(kKkey.data(), 20);
    const Bytes shortSeed(19, 1);
    std::string details;
    const std::string text = thrownText<LaBadKeyLengthException>([&] {
        try {
            rbg.init(shortSeed.data(), 19);
        } catch (const LaBadKeyLengthException &e) {
            details = e.getDetails();
            throw;
        }
    });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaBadKeyLengthException", "Zbyt krótkie ziarno.", "LaRbgDss::init", kFile));
    EXPECT_EQ(details, "OCTETS: 0x00000013\nMIN_OCTETS: 0x00000014\nMAX_OCTETS: 0x00000040\nSTEP_OCTETS: 0x00000001\n");
    // The failed init leaves the generator unseeded.
    LaOctet out[1];
    EXPECT_THROW(rbg.fillOctets(out, 1), LaRbgNotInitialisedException);
}

TEST(RbgDss, RefusesToRunUnseeded) {
    LaRbgDss31 rbg;
    LaOctet out[4];
    EXPECT_TRUE(isSiteText(thrownText<LaRbgNotInitialisedException>([&] { rbg.fillOctets(out, 4); }).c_str(),
                           "LaRbgNotInitialisedException", "Niezainicjowane RBG.", "LaRbgDss::fillOctets", kFile));
    EXPECT_TRUE(isSiteText(thrownText<LaRbgNotInitialisedException>([&] { rbg.reinit(kXkey.data(), 20); }).c_str(),
                           "LaRbgNotInitialisedException", "Niezainicjowane RBG.", "LaRbgDss::reinit", kFile));

    const Bytes first = seeded(rbg, kXkey, 20);
    rbg.uninit();
    EXPECT_THROW(rbg.fillOctets(out, 4), LaRbgNotInitialisedException);
    EXPECT_THROW(rbg.reinit(kXkey.data(), 20), LaRbgNotInitialisedException);
    // A new init starts from scratch.
    EXPECT_EQ(toHex(seeded(rbg, kXkey, 20)), toHex(first));
}

// Sets the check copy back to an earlier state of the sequence: with XKEY
// one step ahead of the check copy, the next step brings both to the same
// value, exactly as when the sequence has entered a cycle.
class RewindableDss31 : public LaRbgDss31 {
public:
    void setCheckCopy(const Bytes &state) { std::memcpy(xkeyCheck, state.data(), xkeyOctets); }
};

TEST(RbgDss, RefusesOnACycleAndKeepsTheNewBlock) {
    RewindableDss31 rbg;
    Reference model{kT31, kXkey};
    const Bytes blocks = model.octets(60);

    EXPECT_EQ(toHex(seeded(rbg, kXkey, 20)), toHex(Bytes(blocks.begin(), blocks.begin() + 20)));
    rbg.setCheckCopy(kXkey);
    LaOctet out[1];
    EXPECT_TRUE(isSiteText(thrownText<LaRbgCycleException>([&] { rbg.fillOctets(out, 1); }).c_str(),
                           "LaRbgCycleException", "Wykryto cykl RBG", "LaRbgDss::step", kFile));
    // The block of the refused step stays available; a reseed restarts the check copy.
    EXPECT_EQ(toHex(fill(rbg, 20)), toHex(Bytes(blocks.begin() + 20, blocks.begin() + 40)));
    const LaOctet material = 1;
    rbg.reinit(&material, 1);
    EXPECT_NO_THROW(fill(rbg, 60));
}

TEST(RbgDss, DescribesItself) {
    LaRbgDss31 dss31;
    LaRbgDss32 dss32;
    EXPECT_STREQ(dss31.getName(), "DSS31");
    EXPECT_STREQ(dss32.getName(), "DSS32");
    for (const LaRbg *rbg : {static_cast<const LaRbg *>(&dss31), static_cast<const LaRbg *>(&dss32)}) {
        EXPECT_EQ(rbg->getMinSeedOctets(), 20u);
        EXPECT_EQ(rbg->getMaxSeedOctets(), 64u);
        EXPECT_EQ(rbg->getStepSeedOctets(), 1u);
    }
}

}  // namespace
