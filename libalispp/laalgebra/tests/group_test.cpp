// The generic operations of the abstract group: fixed-window and
// simultaneous exponentiation, the three-operand and create... forms, on a
// small counting group (Z/m under addition, written multiplicatively).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "laalgebra/laabstractalgebra/laabeliangroup.h"
#include "laalgebra/laabstractalgebra/lawindow.h"
#include "lan_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::TestRandom;
using orvalis::test::toBn;
using orvalis::test::toLaN;

// Reduced operands are below 2^61, so the sum of two stays below 2^62 and addMod cannot overflow
// 64 bits.
constexpr std::uint64_t M = (std::uint64_t{1} << 61) - 1;  // prime

// Constructors add one and the destructor takes one away, so a test can tell whether an operation
// freed its temporaries.
int liveElements = 0;

struct ToyElem : LaGroupElem {
    explicit ToyElem(std::uint64_t v) : v(v) { ++liveElements; }
    // Names the base copy constructor explicitly, which the opaque attribute test relies on, and
    // counts the copy so that its later destruction balances.
    ToyElem(const ToyElem &o) : LaGroupElem(o), v(o.v) { ++liveElements; }
    ToyElem &operator=(const ToyElem &) = default;
    ~ToyElem() override { --liveElements; }
    void precompute() override {}
    std::uint64_t v;
};

struct Counts {
    int mul = 0, sqr = 0, div = 0, inv = 0, created = 0;
};

std::uint64_t addMod(std::uint64_t a, std::uint64_t b) { return (a + b) % M; }

// The in-place slots count their calls; `failAfter` makes the n-th
// multiplication throw.
template <class Base>
class ToyGroup : public Base {
public:
    using Base::createNew;
    using Base::div;
    using Base::exp;
    using Base::inv;
    using Base::mul;
    using Base::set;

    mutable Counts counts;
    // Compared with counts.mul before each multiplication: 5 lets five succeed and makes the sixth
    // throw. A negative value turns this off.
    mutable int failAfter = -1;

    static std::uint64_t value(const LaGroupElem *g) { return static_cast<const ToyElem *>(g)->v; }
    static std::uint64_t &value(LaGroupElem *g) { return static_cast<ToyElem *>(g)->v; }

    // Reads the octets most significant first, so 01 02 gives 258. Beyond eight octets the leading
    // ones are shifted out before the reduction mod M.
    void set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const override {
        std::uint64_t v = 0;
        for (unsigned int i = 0; i < len; ++i) v = (v << 8) | oct[i];
        value(g) = v % M;
    }
    // A null source stands for the neutral element, which is 0 in this additive group.
    void set(LaGroupElem *g, const LaGroupElem *h) const override { value(g) = h == nullptr ? 0 : value(h); }
    LaGroupElem *createNew(const LaOctet *oct, unsigned int len) const override {
        auto *t = new ToyElem(0);
        set(t, oct, len);
        return t;
    }
    LaGroupElem *createNew(const LaGroupElem *h) const override {
        ++counts.created;
        return new ToyElem(h == nullptr ? 0 : value(h));
    }
    void mul(LaGroupElem *g, const LaGroupElem *h) const override {
        // Throws before the counter or the value changes, so further multiplications keep failing
        // until the counts are reset or failAfter changes.
        if (failAfter >= 0 && counts.mul == failAfter) throw std::runtime_error("mul");
        ++counts.mul;
        value(g) = addMod(value(g), value(h));
    }
    void sqr(LaGroupElem *g) const override {
        ++counts.sqr;
        value(g) = addMod(value(g), value(g));
    }
    void inv(LaGroupElem *g) const override {
        ++counts.inv;
        // The outer reduction matters for 0: M - 0 would be M, which isElement rejects and isEqual
        // would not match with 0.
        value(g) = (M - value(g)) % M;
    }
    void div(LaGroupElem *g, const LaGroupElem *h) const override {
        ++counts.div;
        value(g) = addMod(value(g), (M - value(h)) % M);
    }
    bool isEqual(const LaGroupElem *a, const LaGroupElem *b) const override { return value(a) == value(b); }
    bool isElement(const LaGroupElem *a) const override { return value(a) < M; }
    unsigned int getOctetStringEncodingLen(const LaGroupElem *) const override { return 8; }
    unsigned int asOctetString(const LaGroupElem *, LaOctet *, unsigned int) const override { return 0; }
    LaConvOS asDhSecret(const LaGroupElem *) const override { return LaConvOS(); }
    LaConvOS asDhSecretFull(const LaGroupElem *) const override { return LaConvOS(); }
    LaN asLaN(const LaGroupElem *g) const override {
        const LaWord w = value(g);
        return LaN(&w, 1);
    }
};

using Abelian = ToyGroup<LaAbelianGroup>;
using General = ToyGroup<LaGroup>;

// k*a mod M.
std::uint64_t times(const Bn &k, std::uint64_t a) {
    // The residue fits one word, so lowWord loses nothing, and the product is formed in Bn because
    // it can reach 122 bits.
    return (Bn((k % Bn(M)).lowWord()) * Bn(a) % Bn(M)).lowWord();
}

// The widths the fixed-window method is documented to choose.
unsigned int documentedFixedWidth(unsigned int bits) {
    // Entry w is the largest bit length served by width w + 1: 22 bits pass 2 and 21, stop at 95
    // and give width 3.
    const unsigned int upper[] = {2, 21, 95, 341, 1066, 3071, 8362};
    for (unsigned int w = 0; w < 7; ++w)
        if (bits <= upper[w]) return w + 1;
    return 0;
}

unsigned int documentedSimultaneousWidth(unsigned int bits) {
    if (bits <= 22) return 1;
    // The ranges are not contiguous: 284 bits take width 3, 285 go back to 2, and 286 take 3
    // again.
    if (bits <= 283 || bits == 285) return 2;
    if (bits <= 6143) return 3;
    return 4;
}

// Non-zero w-bit windows of k (ceil(bits/w) windows).
int nonZeroWindows(const Bn &k, unsigned int bits, unsigned int w) {
    // Windows are counted from the lowest bit, and the top one may be partial: 21 = 10101b with w
    // = 2 splits into 1, 01, 01, giving 3.
    int count = 0;
    for (unsigned int pos = 0; pos < bits; pos += w)
        if (((k >> static_cast<int>(pos)).lowWord() & ((1u << w) - 1)) != 0) ++count;
    return count;
}

TEST(GroupWindow, WidthsFollowTheDocumentedRanges) {
    for (unsigned int bits = 1; bits <= 8362; ++bits) {
        ASSERT_EQ(laFixedWindowWidth(bits), documentedFixedWidth(bits)) << bits;
        ASSERT_EQ(laSimultaneousWindowWidth(bits), documentedSimultaneousWidth(bits)) << bits;
    }
    EXPECT_EQ(laSimultaneousWindowWidth(100000), 4u);
}

TEST(GroupWindow, DigitsCrossWordBoundaries) {
    // The bits set are 0, 1, 62, 63, 64 and 127, which puts a run of three across the boundary
    // between the two words.
    const LaN k("0x8000000000000001c000000000000003");
    EXPECT_EQ(laWindowDigit(k, 0, 3), 3u);
    EXPECT_EQ(laWindowDigit(k, 62, 3), 7u);   // bits 62, 63 of word 0 and bit 64 of word 1
    EXPECT_EQ(laWindowDigit(k, 126, 3), 2u);  // bit 127, nothing above
    EXPECT_EQ(laWindowDigit(k, 128, 3), 0u);
    EXPECT_EQ(laWindowDigit(k, 500, 7), 0u);
}

TEST(GroupExp, FixedWindowResultAndOperationCounts) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    Abelian g;
    ToyElem a(123456789);
    std::vector<Bn> scalars = {Bn(0), Bn(1), Bn(3), Bn(4), Bn(21), Bn::powerOfTwo(64), Bn::powerOfTwo(95) - Bn(1)};
    // The lengths sit on both sides of the width changes, such as 21 and 22 or 1066 and 1067,
    // where a wrong choice would alter the counts.
    for (int bits : {2, 3, 21, 22, 95, 96, 200, 341, 342, 521, 1066, 1067, 2048, 3072})
        for (int i = 0; i < 3; ++i) scalars.push_back(Bn::randomBits(rng, bits));
    for (const Bn &k : scalars) {
        SCOPED_TRACE(k.hex());
        // Zero is treated as one bit long, so it still costs one window: one squaring and no
        // multiplication.
        const unsigned int bits = k.isZero() ? 1 : static_cast<unsigned int>(k.bitLength());
        const unsigned int w = documentedFixedWidth(bits);
        ToyElem r(99);
        g.counts = Counts();
        g.exp(&r, toLaN(k), &a);
        EXPECT_EQ(r.v, times(k, a.v));
        EXPECT_EQ(g.counts.sqr, static_cast<int>((bits + w - 1) / w * w));
        // The table costs 2^w - 2 multiplications, and each non-zero window adds one. For k = 4, w
        // is 2 and the windows are 01 and 00: 2 + 1 = 3 multiplications and 4 squarings.
        EXPECT_EQ(g.counts.mul, static_cast<int>((1u << w) - 2) + nonZeroWindows(k, bits, w));
    }
    EXPECT_EQ(liveElements, 1);  // only a remains
}

TEST(GroupExp, TargetMayBeTheBase) {
    Abelian g;
    ToyElem a(5);
    g.exp(&a, LaN("0x123456789abcdef0123"), &a);
    EXPECT_EQ(a.v, times(Bn::fromHex("123456789abcdef0123"), 5));
    a.v = 5;
    // The word exponent overload must cope with the same aliasing, so the base has to be read
    // before the target is overwritten.
    g.exp(&a, 1000u, &a);
    EXPECT_EQ(a.v, 5000u);
}

TEST(GroupExp, MachineWordExponent) {
    Abelian g;
    ToyElem a(77);
    for (unsigned int e : {0u, 1u, 2u, 3u, 0x80000000u, 0xFFFFFFFFu, 65537u}) {
        ToyElem r(1);
        g.counts = Counts();
        g.exp(&r, e, &a);
        EXPECT_EQ(r.v, times(Bn(e), 77)) << e;
        int bits = 0, ones = 0;
        for (unsigned int x = e; x != 0; x >>= 1, ++bits) ones += x & 1;
        // One squaring per bit and one multiplication per set bit: 0x80000000 takes 32 and 1,
        // while 0 takes none of either.
        EXPECT_EQ(g.counts.sqr, bits) << e;  // once more after the top bit
        EXPECT_EQ(g.counts.mul, ones) << e;
    }
}

TEST(GroupMultiExp, SimultaneousAgainstSeparatePowers) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    Abelian g;
    ToyElem a1(1000003), a2(424242);
    std::vector<std::pair<Bn, Bn>> cases = {{Bn(0), Bn(0)}, {Bn(0), Bn(5)}, {Bn(7), Bn(0)}, {Bn(1), Bn(1)}};
    for (int bits : {1, 22, 23, 100, 283, 284, 285, 286, 521, 1024})
        for (int i = 0; i < 3; ++i)
            cases.push_back({Bn::randomBits(rng, bits), Bn::randomBits(rng, static_cast<int>(rng.uniform(1, bits)))});
    const Bn same = Bn::randomBits(rng, 256);
    cases.push_back({same, same});
    for (auto [k1, k2] : cases) {
        // The second pass exchanges the exponents, so the longer one is tried in both positions.
        // The bindings are copies, and cases stays unchanged.
        for (int swap = 0; swap < 2; ++swap, std::swap(k1, k2)) {
            SCOPED_TRACE(k1.hex() + " " + k2.hex());
            ToyElem r(9);
            g.counts = Counts();
            g.multiExp(&r, toLaN(k1), &a1, toLaN(k2), &a2);
            EXPECT_EQ(r.v, addMod(times(k1, a1.v), times(k2, a2.v)));
            const Bn &big = k1 > k2 ? k1 : k2;
            const unsigned int bits = big.isZero() ? 1 : static_cast<unsigned int>(big.bitLength());
            const unsigned int w = documentedSimultaneousWidth(bits);
            // Both exponents share one chain of squarings, whose length depends only on the longer
            // exponent.
            EXPECT_EQ(g.counts.sqr, static_cast<int>((bits + w - 1) / w * w));
        }
    }
}

TEST(GroupMultiExp, AliasesAndSameBase) {
    Abelian abelian;
    General general;
    const LaN k1("0xfedcba9876543210fedcba98"), k2("0x13579bdf2468ace");
    const std::uint64_t expected = addMod(times(toBn(k1), 11), times(toBn(k2), 13));
    // The toy operation is commutative, so one expected value serves the abelian and the general
    // base class alike.
    for (const LaGroup *g : {static_cast<const LaGroup *>(&abelian), static_cast<const LaGroup *>(&general)}) {
        ToyElem a1(11), a2(13);
        g->multiExp(&a1, k1, &a1, k2, &a2);
        EXPECT_EQ(a1.v, expected);
        // The previous call overwrote this base with its result, so it is restored before the next
        // aliasing case.
        a1.v = 11;
        g->multiExp(&a2, k1, &a1, k2, &a2);
        EXPECT_EQ(a2.v, expected);
        a2.v = 13;
        ToyElem r(0);
        g->multiExp(&r, k1, &a1, k2, &a1);
        // With one base the exponents add up, giving (k1 + k2) * 11.
        EXPECT_EQ(r.v, times(toBn(k1) + toBn(k2), 11));
        std::unique_ptr<LaGroupElem> t(g->createMultiExp(k1, &a1, k2, &a2));
        EXPECT_EQ(static_cast<ToyElem *>(t.get())->v, expected);
    }
}

TEST(GroupGeneric, ThreeOperandAndCreateForms) {
    Abelian g;
    ToyElem a(10), b(3), r(0);
    g.mul(&r, &a, &b);
    EXPECT_EQ(r.v, 13u);
    g.counts = Counts();
    g.mul(&r, &a, &a);
    EXPECT_EQ(r.v, 20u);
    // Passing the same element twice must be recognised and done as a single squaring.
    EXPECT_EQ(g.counts.sqr, 1);
    EXPECT_EQ(g.counts.mul, 0);
    g.inv(&r, &b);
    EXPECT_EQ(r.v, M - 3);
    g.div(&r, &a, &b);
    EXPECT_EQ(r.v, 7u);
    g.counts = Counts();
    // A non-zero start value shows that dividing an element by itself really writes the neutral
    // element, though no div call is made.
    r.v = 5;
    g.div(&r, &a, &a);
    EXPECT_EQ(r.v, 0u);
    EXPECT_EQ(g.counts.div, 0);

    // Takes ownership of the created element and frees it after reading its value, so the final
    // count holds just a, b and r.
    const auto v = [](LaGroupElem *e) {
        const std::unique_ptr<LaGroupElem> owned(e);
        return static_cast<ToyElem *>(e)->v;
    };
    EXPECT_EQ(v(g.createMul(&a, &b)), 13u);
    EXPECT_EQ(v(g.createMul(&a, &a)), 20u);
    EXPECT_EQ(v(g.createInv(&a)), M - 10);
    EXPECT_EQ(v(g.createDiv(&a, &b)), 7u);
    g.counts = Counts();
    EXPECT_EQ(v(g.createDiv(&a, &a)), 0u);
    EXPECT_EQ(g.counts.div, 0);
    EXPECT_EQ(v(g.createExp(LaN("12345678901234567890123"), &a)), times(Bn::fromDecimal("12345678901234567890123"), 10));
    EXPECT_EQ(v(g.createExp(7u, &a)), 70u);
    EXPECT_EQ(liveElements, 3);
}

TEST(GroupGeneric, FailureInsideAnExponentiationReleasesTheTable) {
    Abelian g;
    ToyElem a(3), r(0);
    const int before = liveElements;
    // This exponent gets width 4, whose table takes 14 multiplications: 0 and 5 fail while the
    // table is built, 20 fails in the main loop.
    for (int failAfter : {0, 5, 20}) {
        g.counts = Counts();
        g.failAfter = failAfter;
        EXPECT_THROW(g.exp(&r, LaN("0xffffffffffffffffffffffffffffffffffffffff"), &a), std::runtime_error);
        // The failed call left the counter at failAfter, so without this reset multiExp would
        // throw at its first multiplication.
        g.counts = Counts();
        EXPECT_THROW(g.multiExp(&r, LaN("0xffffffffffffffffffffffff"), &a, LaN("0x1234567890abcdef"), &r),
                     std::runtime_error);
        EXPECT_EQ(liveElements, before);
    }
    g.failAfter = -1;
}

TEST(GroupElem, OpaqueAttributeIsNotCopiedByTheBase) {
    int marker = 0;
    ToyElem a(1);
    EXPECT_EQ(a.getData(), nullptr);
    a.setData(&marker);
    EXPECT_EQ(a.getData(), &marker);
    ToyElem copy(a);
    EXPECT_EQ(copy.getData(), nullptr);
    // A pointer different from both null and &marker, so the check after the assignment can tell a
    // kept attribute from a cleared or copied one.
    copy.setData(&copy);
    copy = a;
    EXPECT_EQ(copy.getData(), &copy);
}

}  // namespace
