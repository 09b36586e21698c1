/*
 * Generates GF(p) domains by the FIPS 186-2 and FIPS 186-3 methods and checks them with OpenSSL's
 * digests and big numbers. The 186-2 tests use a published example, seeded and random wrappers,
 * size rules and the interrupt callback. The 186-3 tests read a status value and text through a
 * derived class, since that method reports refused sizes there and not by exception. Results pass
 * through toBn and paramsOf into OpenSSL numbers, so the checks don't depend on the library's own
 * arithmetic. Callers of the 186-3 method have to keep the seed buffer, because the domain stores
 * neither seed nor counter.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laasym/lagfpkeydomain.h"
#include "lahash/lamd5.h"
#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "larbg/larbgdss.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::fromHex;

// The 512-bit example of FIPS 186-2 Appendix 5: seed, counter and the p, q, g they give.
const char kSeed[] = "d5014e4b60ef2ba8b6211b4062ba3224e0427dd3";
// Compared as text with Bn::hex(), so the digits have to stay in lower case.
const char kP[] =
    "8df2a494492276aa3d25759bb06869cbeac0d83afb8d0cf7cbb8324f0d7882e5d0762fc5b7210eafc2e9adac32ab7aac49693dfbf83724c2"
    "ec0736ee31c80291";
const char kQ[] = "c773218c737ec8ee993b4f2ded30f48edace915f";
const char kG[] =
    "626d027839ea0a13413163a55b4cb500299d5522956cefcb3bff10f399ce2c2e71cb9de5fa24babf58e5b79521925c9cc42e9f6f464b08"
    "8cc572af53e6d78802";

// The extra octet keeps the buffer from being empty when the number has length 0; only the octets
// that getOctets reports are used.
Bn toBn(const LaN &n) {
    std::vector<LaOctet> oct(n.getOctetLen() + 1);
    const unsigned int len = n.getOctets(oct.data(), static_cast<unsigned int>(oct.size()), false);
    return Bn(Bytes(oct.begin(), oct.begin() + len));
}

struct Params {
    Bn p, q, g;
};

Params paramsOf(const LaGFpKeyDomain &d) {
    LaN g;
    d.getG(g);
    return {toBn(d.getP()), toBn(d.getQ()), toBn(g)};
}

// p and q prime (OpenSSL), q | p - 1, g of order q; the bit lengths asked for.
void expectDomain(const LaGFpKeyDomain &d, int qBits, int pBits) {
    const Params x = paramsOf(d);
    EXPECT_EQ(x.q.bitLength(), qBits);
    EXPECT_EQ(x.p.bitLength(), pBits);
    EXPECT_TRUE(orvalis::test::isPrime(x.q));
    EXPECT_TRUE(orvalis::test::isPrime(x.p));
    EXPECT_TRUE(((x.p - Bn(1)) % x.q).isZero());
    EXPECT_GT(x.g, Bn(1));
    // Since q is prime, g > 1 together with g^q = 1 mod p means that the order of g is exactly q.
    EXPECT_EQ(orvalis::test::modExp(x.g, x.q, x.p), Bn(1));
    EXPECT_EQ(toBn(d.getCofactor()), (x.p - Bn(1)) / x.q);
}

// Gives an empty result when the domain holds no seed, which the refusal tests use to show that
// nothing was stored.
Bytes seedOf(const LaGFpKeyDomain &d) {
    Bytes s(64);
    s.resize(d.getSeed(s.data(), static_cast<unsigned int>(s.size())));
    return s;
}

// A generator with a fixed seed, so every run draws the same seeds.
struct FixedRbg {
    FixedRbg() {
        const Bytes s = fromHex("00112233445566778899aabbccddeeff0011223344");
        rbg.init(s.data(), static_cast<unsigned int>(s.size()));
    }
    LaRbgDss31 rbg;
};

TEST(Fips186_2Generation, AppendixExampleFromSeed) {
    LaGFpKeyDomain d;
    Bytes seed = fromHex(kSeed);
    d.generateGFpKeyDomain(seed.data(), 160, 512, nullptr, nullptr);
    // The seed is passed through a non-const pointer, yet with this example it must come back
    // unchanged.
    EXPECT_EQ(orvalis::test::toHex(seed), kSeed);
    EXPECT_EQ(d.getCounter(), 105u);
    // The direct call only generates; reaching VALID is left to the generateKeyDomain wrappers or
    // a separate validation.
    EXPECT_EQ(d.getDomainStatus(), UNCHECKED);
    const Params x = paramsOf(d);
    EXPECT_EQ(x.p.hex(), kP);
    EXPECT_EQ(x.q.hex(), kQ);
    EXPECT_EQ(x.g.hex(), kG);
    // The group order is that of the whole multiplicative group, p - 1, not the order q of the
    // subgroup made by g.
    EXPECT_EQ(toBn(d.getGroupOrder()), x.p - Bn(1));
}

// The seeded wrapper takes the first 20 octets, generates and validates.
TEST(Fips186_2Generation, SeededWrapperUsesFirstTwentyOctetsAndValidates) {
    LaGFpKeyDomain d;
    // 20 octets of the example plus 10 others. If the extra octets entered the hash, p and the
    // counter would differ from the published ones.
    const Bytes seed = fromHex(std::string(kSeed) + "ffeeddccbbaa99887766");
    ASSERT_TRUE(d.generateKeyDomain(seed.data(), 30, 160, 512, nullptr, nullptr));
    EXPECT_EQ(d.getDomainStatus(), VALID);
    EXPECT_EQ(orvalis::test::toHex(seedOf(d)), kSeed);
    EXPECT_EQ(d.getCounter(), 105u);
    EXPECT_EQ(paramsOf(d).p.hex(), kP);
}

// Random seeds: the result is a sound domain that validates from its own seed and counter.
TEST(Fips186_2Generation, RandomWrapperGivesValidDomain) {
    FixedRbg r;
    LaDsaKeyDomain d;
    ASSERT_TRUE(d.generateKeyDomain(r.rbg, 160, 1024, nullptr, nullptr));
    EXPECT_EQ(d.getDomainStatus(), VALID);
    EXPECT_EQ(seedOf(d).size(), 20u);
    expectDomain(d, 160, 1024);

    // Re-running from the stored seed gives the same domain and counter.
    LaGFpKeyDomain again;
    const Bytes seed = seedOf(d);
    // The first domain came from LaDsaKeyDomain and this one from LaGFpKeyDomain, so the repeat
    // also shows that both classes derive the same p from one seed.
    ASSERT_TRUE(again.generateKeyDomain(seed.data(), 20, 160, 1024, nullptr, nullptr));
    EXPECT_EQ(again.getCounter(), d.getCounter());
    EXPECT_EQ(paramsOf(again).p, paramsOf(d).p);
}

// qBits below 3 works as 3 for q, with p as many bits longer; qBits 0 has
// one block of U (no empty buffer).
TEST(Fips186_2Generation, TinyQIsRaisedToThreeBits) {
    for (const unsigned int qBits : {0u, 2u}) {
        SCOPED_TRACE(qBits);
        FixedRbg r;
        LaGFpKeyDomain d;
        ASSERT_TRUE(d.generateKeyDomain(r.rbg, qBits, 64, nullptr, nullptr));
        // p grows by what q gains: qBits 0 gives 64 + 3 = 67 bits and qBits 2 gives 65.
        expectDomain(d, 3, static_cast<int>(64 + 3 - qBits));
        EXPECT_EQ(d.getDomainStatus(), VALID);
    }
}

TEST(Fips186_2Generation, WrapperSizeRulesRefuse) {
    const Bytes seed = fromHex(kSeed);
    const Bytes shortSeed(seed.begin(), seed.end() - 1);
    FixedRbg r;
    struct Case {
        LaGFpKeyDomain *d;
        unsigned int qBits, pBits;
        bool classRule;  // refused before the status becomes UNCHECKED
    };
    LaGFpKeyDomain gfp;
    LaDsaKeyDomain dsa;
    LaDhGFpKeyDomain dh;
    const Case cases[] = {
        {&gfp, 256, 287, false}, {&dsa, 160, 2048, true}, {&dsa, 224, 1024, true},
        {&dh, 159, 2048, true},  {&dh, 160, 1023, true},  {&dh, 1000, 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.d->getType() << " " << c.qBits << "/" << c.pBits);
        // A class rule refuses before the status is touched, so VALID survives; the general size
        // check comes after the status was reset to UNCHECKED.
        const int expected = c.classRule ? VALID : UNCHECKED;
        c.d->markValid();
        EXPECT_FALSE(c.d->generateKeyDomain(r.rbg, c.qBits, c.pBits, nullptr, nullptr));
        EXPECT_EQ(c.d->getDomainStatus(), expected);
        // The first call may have reset the status, so it is set again; otherwise the second
        // overload's effect couldn't be told apart.
        c.d->markValid();
        EXPECT_FALSE(c.d->generateKeyDomain(seed.data(), 20, c.qBits, c.pBits, nullptr, nullptr));
        EXPECT_EQ(c.d->getDomainStatus(), expected);
        EXPECT_TRUE(seedOf(*c.d).empty());
    }
    // 19 seed octets: refused by every class.
    for (LaGFpKeyDomain *d : {static_cast<LaGFpKeyDomain *>(&gfp), static_cast<LaGFpKeyDomain *>(&dsa),
                              static_cast<LaGFpKeyDomain *>(&dh)}) {
        // The sizes 160/1024 do generate in the random-seed test, so here the missing octet is
        // what gets refused.
        EXPECT_FALSE(d->generateKeyDomain(shortSeed.data(), 19, 160, 1024, nullptr, nullptr));
        EXPECT_TRUE(seedOf(*d).empty());
    }
}

struct Interrupt {
    int calls = 0;
    int stopAt = 0;
    // Static, so it fits the plain function pointer, with the object passed as context. It returns
    // 7 at call number stopAt only; a call made after the stop would show up in the count.
    static int cb(void *ctx) {
        Interrupt *self = static_cast<Interrupt *>(ctx);
        return ++self->calls == self->stopAt ? 7 : 0;
    }
};

// The callback is asked after each of the 50 q bases and after each failed
// p candidate; its nonzero value stops the generation and travels in the exception.
TEST(Fips186_2Generation, InterruptStopsWithCallbackCode) {
    // Call 3 falls among the 50 for q. Call 60 is the tenth for p, well before the example's
    // counter of 105, so the search is still running.
    for (const int stopAt : {3, 60}) {
        SCOPED_TRACE(stopAt);
        LaGFpKeyDomain d;
        Bytes seed = fromHex(kSeed);
        Interrupt in{0, stopAt};
        try {
            d.generateGFpKeyDomain(seed.data(), 160, 512, &Interrupt::cb, &in);
            ADD_FAILURE() << "not interrupted";
        } catch (const LaInterruptException &e) {
            EXPECT_EQ(e.getCode(), 7);
            EXPECT_TRUE(orvalis::test::isSiteText(
                e.what(), "LaInterruptException", "function terminated by user or application",
                "void LaGFpKeyDomain::generateGFpKeyDomain(LaOctet *seed, unsigned int qBits, unsigned int pBits, "
                "int (*interrupt)(void *), void *interruptCtx)",
                "libalispp/laasym/gfpkeydomain_generate.cpp"));
        }
        EXPECT_EQ(in.calls, stopAt);
        EXPECT_EQ(d.getDomainStatus(), UNCHECKED);
        if (stopAt > 50) {
            // For stopAt 60 the stored counter is 60 - 50 = 10, the number of p candidates that
            // failed.
            EXPECT_EQ(d.getCounter(), static_cast<unsigned int>(stopAt - 50));
        }
    }
}

// Exposes the mechanism settings and the generation status.
class ProbeDomain : public LaDsaKeyDomain {
public:
    void configure(int standardsBits, int optionBits, int strength) {
        standards = standardsBits;
        options = optionBits;
        securityStrength = strength;
    }
    int statusValue() const { return status; }
    // getChars() may return null while no text is set, and building a std::string from null is
    // undefined, hence the empty string.
    std::string text() const { return statusText.getChars() == nullptr ? "" : statusText.getChars(); }
};

const char kSeedTooSmall[] = "Seed is too small. Check FIPS 186-3 A.1.1.2 (2).";

// Each request stops at the first check it fails; "Seed is too small" shows
// that all the checks before it passed.
TEST(Fips186_3Generation, RefusalsThroughStatus) {
    LaSha1 sha1;
    LaSha256 sha256;
    LaMd5 md5;
    struct Case {
        int standards, options, strength, seedBits, n, l;
        LaDhf *hash;
        const char *text;
    };
    // Neighbouring rows mark the limits. Size 224/2048 passes at strength 128 and fails at 129,
    // and 160/1024 passes at 112 and fails at 113; a row that gets past the strength check ends at
    // the seed check instead.
    const Case cases[] = {
        {0, 4, 0, 159, 160, 1024, &sha256,
         "CheckIfShallIsFulfilled option is enabled: seedBits shall be at least equal to qBits for domain generation "
         "process."},
        {0, 4, 0, 256, 256, 2048, &sha1,
         "CheckIfShallIsFulfilled option is enabled: hash function output shall be at least equal to qBits for domain "
         "generation process."},
        {0, 0, 129, 256, 224, 2048, &sha256, "Domain size is too small for this security level."},
        {0, 0, 113, 256, 160, 1024, &sha256, "Domain size is too small for this security level."},
        {0, 0, 128, 223, 224, 2048, &sha256, kSeedTooSmall},
        {0, 0, 129, 255, 256, 3072, &sha256, kSeedTooSmall},
        {0, 0, 112, 159, 160, 1024, &sha256, kSeedTooSmall},
        {1, 0, 0, 256, 160, 1024, &md5, "Hash function is not approved by NIST."},
        {1, 0, 0, 256, 192, 2048, &sha256,
         "Fips standard is enabled: qBits must be equal to 160, 224 or 256 for domain generation process. Check FIPS "
         "186-3 A.1.1.2 (1)."},
        {1, 0, 0, 256, 160, 2048, &sha256,
         "Fips standard is enabled: pBits must be equal to 1024 when qBits is 160 for domain generation process. "
         "Check FIPS 186-3 A.1.1.2 (1)."},
        {1, 0, 0, 256, 224, 3072, &sha256,
         "Fips standard is enabled: pBits must be equal to 2048 when qBits is 224 for domain generation process. "
         "Check FIPS 186-3 A.1.1.2 (1)."},
        {1, 0, 0, 256, 256, 4096, &sha256,
         "Fips standard is enabled: pBits must be equal to 2048 or 3072 when qBits is 256 for domain generation "
         "process. Check FIPS 186-3 A.1.1.2 (1)."},
        {1, 0, 0, 255, 256, 2048, &sha256, kSeedTooSmall},
        {1, 0, 0, 255, 256, 3072, &sha256, kSeedTooSmall},
        {0, 0, 0, 159, 160, 1024, &sha256, kSeedTooSmall},
        // Sizes no search can meet (it would never end).
        {0, 0, 0, 256, 160, 160, &sha256, "Invalid domain sizes."},
        {0, 0, 0, 256, 1, 1024, &sha256, "Invalid domain sizes."},
        {0, 0, 0, 0, 160, 1024, &sha256, "Invalid domain sizes."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.standards << "/" << c.options << "/" << c.strength << " seed "
                                        << c.seedBits << " N " << c.n << " L " << c.l);
        ProbeDomain d;
        d.configure(c.standards, c.options, c.strength);
        d.markValid();
        // 32 octets, enough for the largest seedBits in the table, 256.
        Bytes seed = fromHex(std::string(64, 'a'));
        const Bytes before = seed;
        d.generateFips186_3KeyDomain(seed.data(), c.seedBits, c.n, c.l, *c.hash);
        EXPECT_EQ(d.statusValue(), 1);
        EXPECT_EQ(d.text(), c.text);
        // A refused request must neither advance the caller's seed nor, as the next line checks,
        // reset the status of the domain in place.
        EXPECT_EQ(seed, before);
        EXPECT_EQ(d.getDomainStatus(), VALID);
        EXPECT_EQ(c.hash->getStandards(), 0);  // restored after the approval question
    }
}

TEST(Fips186_3Generation, SeedShorterThanTwentyOctetsFailsInGenerator) {
    ProbeDomain d;
    LaSha256 sha256;
    Bytes seed(19, 0x5a);
    // 152 seed bits cover N = 144, so the size check lets them through and the failure arrives as
    // an exception, not as a status.
    EXPECT_THROW(d.generateFips186_3KeyDomain(seed.data(), 152, 144, 1024, sha256), LaException);
}

// q and p are derived from the returned seed as A.1.1.2 says: recomputed
// here with OpenSSL's SHA-256 and BIGNUM, p searched over the counters.
TEST(Fips186_3Generation, GeneratesDomainMatchingIndependentDerivation) {
    constexpr int kN = 160, kL = 1024;
    ProbeDomain d;
    d.configure(1, 4, 80);
    LaSha256 sha256;
    Bytes seed = fromHex("6f0b1d2c3e4a5968778695a4b3c2d1e0f00112233445566778899aabbccddeef");
    const Bytes given = seed;
    d.generateFips186_3KeyDomain(seed.data(), 256, kN, kL, sha256);
    ASSERT_EQ(d.statusValue(), 0);
    EXPECT_EQ(d.text(), "DSA domain generated.");
    expectDomain(d, kN, kL);
    // The buffer is both input and output: on return it holds the seed that q was derived from,
    // which the recomputation below starts from.
    EXPECT_NE(seed, given);
    EXPECT_TRUE(seedOf(d).empty());
    EXPECT_EQ(d.getCounter(), 0u);

    const Params x = paramsOf(d);
    const Bn topQ = Bn::powerOfTwo(kN - 1), topP = Bn::powerOfTwo(kL - 1);
    // Takes the hash modulo 2^159, makes it odd and adds 2^159, so q has its top bit set and is
    // odd. Adding 1 to an even value can't overflow below the top bit, as the largest even value
    // is 2^159 - 2.
    Bn u = Bn(orvalis::test::digest("SHA256", seed)) % topQ;
    if (!u.isOdd()) u = u + Bn(1);
    EXPECT_EQ(topQ + u, x.q);

    const Bn seedValue(seed), mod = Bn::powerOfTwo(256);
    // Rounds up to whole SHA-256 blocks: (1024 + 255) / 256 = 4.
    const int n = (kL + 255) / 256;
    bool found = false;
    // Each counter uses n fresh offsets: counter 0 takes 1 to 4 and counter 1 takes 5 to 8. The
    // domain doesn't report its counter, so all 4096 allowed values are tried until p appears.
    for (int counter = 0, offset = 1; counter < 4 * kL && !found; ++counter, offset += n) {
        Bn v;
        for (int j = 0; j < n; ++j) {
            const Bytes in = ((seedValue + Bn(static_cast<std::uint64_t>(offset + j))) % mod).bytes(32);
            // Block j has the weight 2^(256 * j), so the first hash forms the lowest bits.
            v = v + (Bn(orvalis::test::digest("SHA256", in)) << (256 * j));
        }
        const Bn xv = topP + v % topP;
        // Rounds the candidate down to 1 modulo 2q, which makes q divide p - 1 and p odd. With X =
        // 100 and q = 7, 100 mod 14 is 2, so the result is 99 = 7 * 14 + 1.
        found = xv - xv % (x.q + x.q) + Bn(1) == x.p;
    }
    EXPECT_TRUE(found);
}

}  // namespace
