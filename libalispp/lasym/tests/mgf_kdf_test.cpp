/*
 * Checks laI2osp, which writes an integer as big-endian octets, and the generators LaMgf1 and
 * LaKdf2, mostly through their shared interface LaMgf. Expected values are fixed hex strings,
 * digests assembled in the test, or results of the oracle helpers. The mask helper drives the
 * one-call form; the stream helper drives a session, where init takes the seed, each step hands
 * out the next octets and finish closes it. Both forms must give the same octets for one seed, so
 * many tests compare them with each other.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "lasym/lai2osp.h"
#include "lasym/lakdf2.h"
#include "lasym/lamgf1.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/kdf_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::size32;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Needs no init, and a session already open on the same generator survives the call, so tests can
// take their expected value from the object they are streaming from.
Bytes mask(LaMgf &mgf, const Bytes &seed, std::size_t octets) {
    Bytes out(octets);
    mgf.generateMask(out.data(), static_cast<unsigned int>(octets), seed.data(), size32(seed));
    return out;
}

// The session stream for `seed` read in the given piece lengths.
Bytes stream(LaMgf &mgf, const Bytes &seed, std::initializer_list<unsigned int> pieces) {
    // A session has to be open before step, which otherwise throws LaFsmException; init also
    // rewinds a generator that was used before.
    mgf.init(seed.data(), size32(seed));
    Bytes out;
    for (unsigned int n : pieces) {
        Bytes piece(n);
        // Each step continues where the last one stopped, so the pieces joined in order form one
        // continuous mask.
        mgf.step(piece.data(), n, nullptr, 0);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    mgf.finish();
    return out;
}

// Pairs a library hash id with the name under which the oracle knows the same digest.
struct HashCase {
    LaHashAlgo id;
    const char *opensslName;
};

constexpr HashCase kHashes[] = {
    {LA_HASH_SHA1, "SHA1"},     {LA_HASH_SHA224, "SHA224"}, {LA_HASH_SHA256, "SHA256"},
    {LA_HASH_SHA384, "SHA384"}, {LA_HASH_SHA512, "SHA512"}, {LA_HASH_MD5, "MD5"},
};

// ---------------------------------------------------------------- I2OSP

TEST(I2osp, WritesBigEndianRightAligned) {
    // The value sits at the right end and zeros fill the left: 0x0102 in 6 octets is 00 00 00 00
    // 01 02. What counts is the value, not the width of its type, so 0x00ffffff fits in 3 octets
    // and 0 fits in none.
    const struct {
        unsigned int value;
        unsigned int octets;
        const char *expected;
    } cases[] = {
        {0x01020304, 4, "01020304"}, {5, 4, "00000005"},         {0x0102, 2, "0102"},
        {0x0102, 6, "000000000102"}, {0xffffffff, 4, "ffffffff"}, {0xff, 1, "ff"},
        {0, 0, ""},                  {0x00ffffff, 3, "ffffff"},
    };
    for (const auto &c : cases) {
        // The 0xee filler makes unwritten leading octets visible: 5 in 4 octets has to read
        // 00000005, not eeeeee05.
        Bytes out(c.octets, 0xee);
        laI2osp(c.value, out.data(), c.octets);
        EXPECT_EQ(toHex(out), c.expected) << c.value << " in " << c.octets;
    }
}

TEST(I2osp, ValueTooLargeThrowsTheDefaultText) {
    // Each value is the smallest that no longer fits, 256 to the power of octets: 0x100 for one
    // octet, 1 for none.
    const struct {
        unsigned int value;
        unsigned int octets;
    } cases[] = {{0x100, 1}, {0x10000, 2}, {0x01000000, 3}, {1, 0}};
    for (const auto &c : cases) {
        // Four octets whatever length is passed, so that a partial write before the throw would
        // show in the comparison below.
        Bytes out(4, 0xee);
        EXPECT_EQ(thrownText<LaAccessException>([&] { laI2osp(c.value, out.data(), c.octets); }),
                  "LIBRARY: libalispp\nEXCEPTION: LaAccessException\nREASON: ???\nFUNCTION: ???\nFILE: ???\nLINE: ???\n");
        EXPECT_EQ(toHex(out), "eeeeeeee") << "nothing written";
    }
}

// ---------------------------------------------------------------- MGF1 and KDF2 against OpenSSL

TEST(Mgf1Kdf2, MatchOpensslOnRandomSeeds) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const HashCase &hc : kHashes) {
        SCOPED_TRACE(hc.opensslName);
        // A hash length of 0 selects the whole digest. The two generators serve all 25 trials, so
        // a mask must not depend on the one before it.
        LaMgf1 mgf1(hc.id, 0);
        LaKdf2 kdf2(hc.id, 0);
        for (int trial = 0; trial < 25; ++trial) {
            const Bytes seed = rng.bytes(rng.uniform(1, 150));
            // Lengths near 300 need several digests, 19 with MD5 or 5 with SHA-512, so the counter
            // and the cut last block are both exercised.
            const std::size_t octets = rng.uniform(1, 300);
            ASSERT_EQ(toHex(mask(mgf1, seed, octets)), toHex(orvalis::test::mgf1(hc.opensslName, seed, octets)))
                << "seed " << toHex(seed);
            // KDF2 without shared info matches the X9.63 derivation, hence the empty third
            // argument.
            ASSERT_EQ(toHex(mask(kdf2, seed, octets)), toHex(orvalis::test::x963Kdf(hc.opensslName, seed, {}, octets)))
                << "seed " << toHex(seed);
        }
    }
}

TEST(Mgf1Kdf2, Kdf2IsMgf1WithoutItsFirstBlock) {
    const Bytes seed = text("shared secret Z");
    LaMgf1 mgf1(LA_HASH_SHA256, 0);
    LaKdf2 kdf2(LA_HASH_SHA256, 0);
    // 32 octets are one SHA-256 digest. MGF1 counts its blocks from 0 and KDF2 from 1, so dropping
    // the first 32 octets of the MGF1 mask leaves the KDF2 output.
    const Bytes m = mask(mgf1, seed, 32 + 100);
    EXPECT_EQ(mask(kdf2, seed, 100), Bytes(m.begin() + 32, m.end()));
    // Block 0 of MGF1 is the digest of the seed and four zero octets.
    Bytes first = seed;
    first.insert(first.end(), 4, 0);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 32), orvalis::test::digest("SHA256", first));
}

TEST(Mgf1Kdf2, CutDigestsTakeHashOctetsFromEachBlock) {
    const Bytes seed = fromHex("000102030405");
    LaMgf1 mgf1(LA_HASH_SHA256, 16);
    EXPECT_EQ(mgf1.getHashOctets(), 16u);
    // A 40-octet mask uses three digests: 16 + 16 + 8 octets.
    Bytes expected;
    // Rebuilds the mask by hand: the block number goes behind the seed as four big-endian octets,
    // and just the first 16 octets of each digest are used.
    for (std::uint8_t n = 0; n < 3; ++n) {
        Bytes input = seed;
        input.insert(input.end(), {0, 0, 0, n});
        const Bytes d = orvalis::test::digest("SHA256", input);
        expected.insert(expected.end(), d.begin(), d.begin() + (n < 2 ? 16 : 8));
    }
    EXPECT_EQ(toHex(mask(mgf1, seed, 40)), toHex(expected));
    // The first piece ends inside a cut block, so the session must keep its other 9 octets: 33 = 9
    // + 16 + 8.
    EXPECT_EQ(stream(mgf1, seed, {7, 33}), expected);

    // 0 and values not below the digest length take the whole digest.
    for (unsigned int octets : {0u, 32u, 33u, 1000u}) {
        EXPECT_EQ(LaMgf1(LA_HASH_SHA256, octets).getHashOctets(), 32u) << octets;
        EXPECT_EQ(LaKdf2(LA_HASH_SHA256, octets).getHashOctets(), 32u) << octets;
    }
    EXPECT_EQ(LaKdf2(LA_HASH_SHA1, 5).getHashOctets(), 5u);
}

// ---------------------------------------------------------------- one-call forms

TEST(Mgf1Kdf2, XorMaskXorsTheSameStream) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes seed = rng.bytes(20);
    // Lengths around SHA-1's 20-octet digest: below it, equal to it, one over it, and 107 = 5 * 20
    // + 7.
    for (unsigned int octets : {1u, 20u, 21u, 107u}) {
        LaMgf1 mgf1(LA_HASH_SHA1, 0);
        const Bytes m = mask(mgf1, seed, octets);
        const Bytes data = rng.bytes(octets);
        // xorMask works in place, so the plain data is kept apart for the comparison.
        Bytes masked = data;
        mgf1.xorMask(masked.data(), octets, seed.data(), size32(seed));
        for (unsigned int i = 0; i < octets; ++i) ASSERT_EQ(masked[i], data[i] ^ m[i]) << i;
    }
}

// The seed has 29 octets and a SHA-224 digest 28, while 70 octets need three digests. Writing the
// first block into the buffer would destroy nearly all of the seed, so the generator must have
// taken it in before it writes any output.
TEST(Mgf1Kdf2, MaskMayOverwriteItsOwnSeed) {
    const Bytes seed = text("seed that the mask overwrites");
    LaKdf2 kdf2(LA_HASH_SHA224, 0);
    const Bytes expected = mask(kdf2, seed, 70);
    Bytes buffer = seed;
    buffer.resize(70);
    kdf2.generateMask(buffer.data(), 70, buffer.data(), size32(seed));
    EXPECT_EQ(buffer, expected);
}

TEST(Mgf1Kdf2, EmptyMaskWritesNothing) {
    LaMgf1 mgf1(LA_HASH_SHA1, 0);
    LaOctet guard = 0x5a;
    mgf1.generateMask(&guard, 0, reinterpret_cast<const LaOctet *>("s"), 1);
    mgf1.xorMask(&guard, 0, reinterpret_cast<const LaOctet *>("s"), 1);
    EXPECT_EQ(guard, 0x5a);
}

// ---------------------------------------------------------------- streaming sessions

TEST(Mgf1Kdf2, StreamEqualsTheMaskWhateverThePieces) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes seed = text("streaming seed");
    LaMgf1 mgf1(LA_HASH_SHA256, 0);
    LaKdf2 kdf2(LA_HASH_SHA256, 0);
    // The casts give both list elements one type, which the deduced initializer list requires.
    for (LaMgf *mgf : {static_cast<LaMgf *>(&mgf1), static_cast<LaMgf *>(&kdf2)}) {
        // The split at 10 falls inside the first 32-octet digest, so the second step starts with
        // the 22 octets left over.
        EXPECT_EQ(stream(*mgf, seed, {10, 50}), mask(*mgf, seed, 60));
        const Bytes whole = mask(*mgf, seed, 500);
        for (int trial = 0; trial < 20; ++trial) {
            // Restarts the session without a finish in between; leftovers of the previous trial
            // must not reach this one.
            mgf->init(seed.data(), size32(seed));
            Bytes got(500);
            // Neighbouring cut points bound one piece. They have to run from 0 to 500, since
            // octets outside them would stay zero in got.
            const auto cuts = rng.splitPoints(500, 9);
            for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
                mgf->step(got.data() + cuts[i], static_cast<unsigned int>(cuts[i + 1] - cuts[i]), nullptr, 0);
            ASSERT_EQ(got, whole);
        }
    }
}

TEST(Mgf1Kdf2, InitRestartsAndMasksLeaveTheSessionAlone) {
    const Bytes seedA = text("seed A"), seedB = text("seed B");
    LaKdf2 kdf2(LA_HASH_SHA1, 0);
    const Bytes streamA = mask(kdf2, seedA, 60);

    // Reading 15 octets leaves 5 of the 20-octet SHA-1 digest unread. The next init has to drop
    // them along with the seed and the counter, or they would turn up at the start of got.
    kdf2.init(seedB.data(), size32(seedB));
    Bytes piece(15);
    kdf2.step(piece.data(), 15, nullptr, 0);
    kdf2.init(seedA.data(), size32(seedA));  // a new seed, the counter back at its start
    Bytes got(60);
    // Stops halfway through a digest, so that the mask for seed B runs while the session still
    // holds unread octets.
    kdf2.step(got.data(), 10, nullptr, 0);
    EXPECT_EQ(mask(kdf2, seedB, 33).size(), 33u);  // a one-call mask in between
    kdf2.step(got.data() + 10, 50, nullptr, 0);
    EXPECT_EQ(got, streamA);
}

TEST(Mgf1Kdf2, SharedInfo) {
    const Bytes seed = text("Z"), info = text("info");
    LaMgf1 mgf1(LA_HASH_SHA256, 0);
    mgf1.init(seed.data(), size32(seed));
    Bytes withInfo(40);
    mgf1.step(withInfo.data(), 40, info.data(), size32(info));  // ignored by MGF1
    EXPECT_EQ(withInfo, mask(mgf1, seed, 40));

    LaKdf2 kdf2(LA_HASH_SHA256, 0);
    // The session is opened first because step checks for it before it looks at the shared info.
    kdf2.init(seed.data(), size32(seed));
    LaOctet out[8];
    // The length passed is 0, so the non-null pointer alone is enough for the refusal.
    EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { kdf2.step(out, 8, info.data(), 0); }).c_str(),
                           "LaLibNotImplementedException", "Struktura sharedInfo nie jest wspierana dla funkcji LaKdf2",
                           "LaKdf2::step", "libalispp/lasym/lakdf2.cpp"));
}

TEST(Mgf1Kdf2, StepWithoutSessionThrows) {
    LaMgf1 mgf1(LA_HASH_SHA1, 0);
    LaKdf2 kdf2(LA_HASH_SHA1, 0);
    LaOctet out[4];
    const struct {
        LaMgf *mgf;
        const char *function;
        const char *file;
    } cases[] = {{&mgf1, "LaMgf1::step", "libalispp/lasym/lamgf1.cpp"},
                 {&kdf2, "LaKdf2::step", "libalispp/lasym/lakdf2.cpp"}};
    // Takes each generator through its states: step throws before init, works while the session is
    // open and throws again after finish.
    for (const auto &c : cases) {
        auto step = [&] { c.mgf->step(out, 4, nullptr, 0); };
        EXPECT_TRUE(isSiteText(thrownText<LaFsmException>(step).c_str(), "LaFsmException", "Nie rozpoczęta sesja.",
                               c.function, c.file));
        c.mgf->init(out, 1);
        EXPECT_NO_THROW(step());
        c.mgf->finish();
        EXPECT_THROW(step(), LaFsmException);
        EXPECT_EQ(c.mgf->getKind(), 128);
    }
    // With shared info and no session the session check comes first.
    EXPECT_THROW(kdf2.step(out, 4, out, 1), LaFsmException);
}

TEST(Mgf1Kdf2, CloneHasNoSeedNorSession) {
    const Bytes seed = text("cloned");
    // Cuts SHA-384's 48 octets to 20, a value the clone has to carry over; with whole digests its
    // masks would differ after octet 20.
    LaMgf1 mgf1(LA_HASH_SHA384, 20);
    mgf1.init(seed.data(), size32(seed));
    // The caller owns the object that clone returns.
    std::unique_ptr<LaMgf> copy(mgf1.clone());
    LaOctet out[4];
    // The original has an open session at this point, yet the copy needs an init of its own.
    EXPECT_THROW(copy->step(out, 4, nullptr, 0), LaFsmException);
    EXPECT_EQ(mask(*copy, seed, 50), mask(mgf1, seed, 50));
    EXPECT_EQ(static_cast<LaMgf1 &>(*copy).getHashOctets(), 20u);

    LaKdf2 kdf2(LA_HASH_SHA512, 0);
    std::unique_ptr<LaMgf> kdfCopy(kdf2.clone());
    // 130 = 64 + 64 + 2, so the clone's counter passes through three blocks.
    EXPECT_EQ(mask(*kdfCopy, seed, 130), orvalis::test::x963Kdf("SHA512", seed, {}, 130));
}

TEST(Mgf1Kdf2, UnknownHashIsRefused) {
    // The ids are plain integers cast to the enum; the constructor itself refuses them, so no
    // generator with an unknown hash comes into being.
    EXPECT_THROW(LaMgf1(static_cast<LaHashAlgo>(0), 0), LaArgumentRangeException);
    EXPECT_THROW(LaKdf2(static_cast<LaHashAlgo>(16), 0), LaArgumentRangeException);
}

}  // namespace
