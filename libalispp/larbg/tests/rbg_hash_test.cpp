/*
 * Checks the SHA-256 generator against Reference, a second implementation on OpenSSL's digest, and
 * pins the exception texts and details. Reference and the generator have to be driven in step,
 * with the same seeds, texts and request sizes, because each request moves V once whatever its
 * length. The random runs compare the two over whole sequences; the remaining tests isolate single
 * rules such as seed expansion, request splitting and the refusal of a repeated seed.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "larbg/larbghashiso18031.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::digest;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

constexpr char kFile[] = "libalispp/larbg/larbghashiso18031.cpp";

Bytes sha256(const Bytes &m) { return digest("SHA256", m); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The closing NUL is hashed too, so an empty text still adds one zero octet.
Bytes text(const std::string &s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// x = (x + y) mod 2^(8 |x|), big-endian, with y aligned to the last octet of x. For example {00,
// ff} + {01} gives {01, 00}; a carry out of the first octet is dropped.
void addInto(Bytes &x, const Bytes &y) {
    unsigned int carry = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        unsigned int sum = x[x.size() - 1 - i] + carry + (i < y.size() ? y[y.size() - 1 - i] : 0);
        x[x.size() - 1 - i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
}

// Independent model over OpenSSL's SHA-256.
struct Reference {
    Bytes v, c, entropyDigest;

    // The derivation for 256 bits: counter 01, then 256 = 0x0100 as 00 01, low octet first. One
    // digest fills the 32 octets, so no second counter value is needed.
    static Bytes df(const Bytes &in) { return sha256(cat({{0x01, 0x00, 0x01}, in})); }

    // The seed is repeated until it reaches 32 octets and then cut: 20 octets become 40, of which
    // the last 8 are dropped, and 40 octets lose their last 8. The seed must not be empty, or the
    // loop would not end.
    void init(const Bytes &seed, const std::string &pers) {
        Bytes entropy;
        while (entropy.size() < 32) entropy.insert(entropy.end(), seed.begin(), seed.end());
        entropy.resize(32);
        v = df(cat({entropy, text(pers)}));
        entropyDigest = sha256(entropy);
        c = sha256(cat({{0x00}, v}));
    }

    // Unlike init, the seed goes in at its full length, neither repeated nor cut, so it may be
    // empty. The old V is hashed in as well, which carries the earlier state into the new one.
    void reinit(const Bytes &seed, const std::string &add) {
        v = df(cat({{0x01}, v, seed, text(add)}));
        entropyDigest = sha256(seed);
        c = sha256(cat({{0x00}, v}));
    }

    Bytes fill(std::size_t n) {
        // Counting runs on a copy, so V itself still has its old value when the update below
        // hashes it.
        Bytes out, data = v;
        while (out.size() < n) {
            Bytes w = sha256(data);
            out.insert(out.end(), w.begin(), w.end());
            addInto(data, {1});
        }
        out.resize(n);
        // The order matters: h comes from V before any addition, and c is incremented before it is
        // added. The update also runs for n = 0, when the loop above gives nothing.
        Bytes h = sha256(cat({{0x03}, v}));
        addInto(c, {1});
        addInto(v, h);
        addInto(v, c);
        return out;
    }
};

Bytes fill(LaRbg &rbg, std::size_t n) {
    Bytes out(n);
    rbg.fillOctets(out.data(), static_cast<unsigned int>(n));
    return out;
}

void init(LaRbgHashIso18031 &rbg, const Bytes &seed, const char *pers) {
    rbg.init(seed.data(), static_cast<unsigned int>(seed.size()), pers);
}

TEST(RbgHashIso18031, DescribesItself) {
    LaRbgHashIso18031 rbg;
    EXPECT_STREQ(rbg.getName(), "HASH-DRBG-18031");
    EXPECT_EQ(rbg.getMinSeedOctets(), 16u);
    EXPECT_EQ(rbg.getMaxSeedOctets(), 64u);
    EXPECT_EQ(rbg.getStepSeedOctets(), 1u);
}

TEST(RbgHashIso18031, HashDfPrefixAndCounter) {
    // No init here: hashDf works from its arguments alone, so an unseeded generator will do.
    LaRbgHashIso18031 rbg;
    const Bytes in = {0xde, 0xad, 0xbe, 0xef};
    LaConvOS io(in.data(), 4);
    rbg.hashDf(io, 256);
    EXPECT_EQ(toHex(Bytes(io.getData(), io.getData() + io.getLength())), toHex(sha256(cat({{1, 0, 1}, in}))));
    LaConvOS io2(in.data(), 4);
    // 512 bits take two digests. The counter goes from 1 to 2, while the length octets 00 02
    // (0x0200) stay the same in both.
    rbg.hashDf(io2, 512);
    EXPECT_EQ(toHex(Bytes(io2.getData(), io2.getData() + io2.getLength())),
              toHex(cat({sha256(cat({{1, 0, 2}, in})), sha256(cat({{2, 0, 2}, in}))})));
}

// Seeds of every accepted length, texts, request sizes across block
// boundaries and zero-octet requests, with reseeds between them.
TEST(RbgHashIso18031, MatchesModelOnRandomRuns) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int run = 0; run < 40; ++run) {
        LaRbgHashIso18031 rbg;
        Reference ref;
        const Bytes seed = rng.bytes(rng.uniform(16, 64));
        const std::string pers = run % 3 == 0 ? "" : std::string(rng.uniform(1, 20), 'p');
        init(rbg, seed, pers.c_str());
        ref.init(seed, pers);
        for (int req = 0; req < 6; ++req) {
            const std::size_t n = rng.uniform(0, 100);
            ASSERT_EQ(toHex(fill(rbg, n)), toHex(ref.fill(n))) << "run " << run << " request " << req;
            if (req == 2) {
                const Bytes more = rng.bytes(rng.uniform(0, 40));
                rbg.reinit(more.data(), static_cast<unsigned int>(more.size()), "add");
                ref.reinit(more, "add");
            }
        }
    }
}

TEST(RbgHashIso18031, SeedExpansionAndTruncation) {
    TestRandom rng;
    // 16 octets are doubled to 32 by init, so the seed written out twice must give the same
    // stream.
    const Bytes s16 = rng.bytes(16);
    LaRbgHashIso18031 a, b;
    init(a, s16, "");
    init(b, cat({s16, s16}), "");
    EXPECT_EQ(fill(a, 48), fill(b, 48));

    Bytes s40 = rng.bytes(40), t40 = s40;
    // Index 35 lies beyond the 32 octets that init keeps, so the changed bit must have no effect.
    t40[35] ^= 1;
    init(a, s40, "");
    init(b, t40, "");
    EXPECT_EQ(fill(a, 48), fill(b, 48));
}

TEST(RbgHashIso18031, TextsAndRequestSplitting) {
    const Bytes seed(32, 0x5a);
    LaRbgHashIso18031 a, b;
    a.init(seed.data(), 32);
    init(b, seed, "");
    EXPECT_EQ(fill(a, 32), fill(b, 32));
    init(b, seed, "x");
    a.init(seed.data(), 32);
    EXPECT_NE(fill(a, 32), fill(b, 32));

    a.init(seed.data(), 32);
    b.init(seed.data(), 32);
    const Bytes whole = fill(a, 32);
    Bytes split = fill(b, 16);
    // The first 16 octets agree because both requests start from the same V. The next 16 differ: a
    // continues with Hash(V) itself, while b has updated V between its two requests.
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 16), split);
    EXPECT_NE(Bytes(whole.begin() + 16, whole.end()), fill(b, 16));

    a.init(seed.data(), 32);
    b.init(seed.data(), 32);
    // Even a request for nothing updates V, so a is now one update ahead of b.
    fill(a, 0);
    EXPECT_NE(fill(a, 32), fill(b, 32));
}

TEST(RbgHashIso18031, RepeatedSeedIsACycle) {
    // The first seed has exactly 32 octets, so init neither repeats nor cuts it, and its digest
    // equals the one reinit takes of the same octets. That match is what counts as a cycle.
    const Bytes seed(32, 0x11), other(20, 0x22);
    LaRbgHashIso18031 rbg;
    init(rbg, seed, "");
    const char *fn = "void LaRbgHashIso18031::reinit(const LaOctet *seed, unsigned int seedLen, const char "
                     "*additionalString)";
    EXPECT_TRUE(isSiteText(thrownText<LaRbgCycleException>([&] { rbg.reinit(seed.data(), 32, ""); }).c_str(),
                           "LaRbgCycleException", "There is cycle in random bit generator.", fn, kFile));
    // The generator stays usable with the new V and the old c.
    Reference ref;
    ref.init(seed, "");
    // The refused reinit has already replaced V but not c, so the model's c is saved and put back
    // after its own full reinit.
    const Bytes c = ref.c;
    ref.reinit(seed, "");
    ref.c = c;
    EXPECT_EQ(toHex(fill(rbg, 40)), toHex(ref.fill(40)));

    // The first use of other passes, as its digest differs from that of seed. The second is
    // refused although the text changed, because the comparison covers the seed alone.
    rbg.reinit(other.data(), 20, "");
    EXPECT_TRUE(isSiteText(thrownText<LaRbgCycleException>([&] { rbg.reinit(other.data(), 20, "z"); }).c_str(),
                           "LaRbgCycleException", "There is cycle in random bit generator.", fn, kFile));
}

TEST(RbgHashIso18031, Failures) {
    LaRbgHashIso18031 rbg;
    LaOctet out[4];
    EXPECT_TRUE(isSiteText(thrownText<LaRbgNotInitialisedException>([&] { rbg.fillOctets(out, 4); }).c_str(),
                           "LaRbgNotInitialisedException", "Niezainicjowane RBG.", "LaRbgHashIso18031::fillOctets",
                           kFile));
    EXPECT_TRUE(isSiteText(thrownText<LaRbgNotInitialisedException>([&] { rbg.reinit(out, 4); }).c_str(),
                           "LaRbgNotInitialisedException", "Niezainicjowane RBG.", "LaRbgHashIso18031::reinit",
                           kFile));

    const Bytes seed(32, 7);
    // Seeded successfully first, so the later refusal to run can only come from the failed init.
    init(rbg, seed, "");
    const Bytes short15(15, 1);
    try {
        init(rbg, short15, "");
        FAIL() << "nothing thrown";
    } catch (const LaBadKeyLengthException &e) {
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "Number of seed octets is too small.",
                               "void LaRbgHashIso18031::init(const LaOctet *seed, unsigned int seedLen, const char "
                               "*personalisationString)",
                               kFile));
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x0000000f\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000000\nSTEP_OCTETS: 0x00000000\n");
    }
    // A failed init leaves the generator unseeded.
    EXPECT_THROW(rbg.fillOctets(out, 4), LaRbgNotInitialisedException);
    init(rbg, seed, "");
    rbg.uninit();
    EXPECT_THROW(rbg.fillOctets(out, 4), LaRbgNotInitialisedException);
}

}  // namespace
