// The point arithmetic of the scalar multiplications with secret scalars,
// on every engine against OpenSSL: the masked addition with its neutral,
// opposite and equal operands, the sign mask and both forms of the added
// point, and the doubling (once and in a run of five, also of the neutral
// point) without a branch.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "prime_curve_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::Bytes;
using orvalis::test::TestRandom;
using orvalis::test::wordsOf;

constexpr LaWord ALL = ~LaWord{0};

// One engine with the representation its elements are in.
struct EngineUnderTest {
    std::string label;
    const LaCryptoEpEngine *engine;
    void (*enter)(LaWord *);  // null: the ordinary form
    void (*leave)(LaWord *);
};

std::vector<EngineUnderTest> enginesOf(LaFixedPrime prime) {
    std::vector<EngineUnderTest> out;
    const auto push = [&out](const std::string &label, const LaCryptoEpEngine *e) {
        if (e == nullptr) return;
        out.push_back({label, e, nullptr, nullptr});
        if (const LaCryptoEpDomain *d = e->domain) out.push_back({label + " Montgomery", d->engine, d->enter, d->leave});
        if (const LaCryptoEpDomain *d = e->fixedWindowDomain; d != nullptr && d != e->domain)
            out.push_back({label + " fixed-window form", d->engine, d->enter, d->leave});
    };
    push("portable", &laCryptoEpPortableEngine(prime));
    if (prime == LaFixedPrime::P256) push("adx", laCryptoEpP256AdxEngine());
    if (prime == LaFixedPrime::P521) push("adx", laCryptoEpP521AdxEngine());
    return out;
}

// A point in Jacobian registers (X, Y, Z and four scratch registers) of an
// engine's representation, made from and read back to SEC 1 encodings.
class Registers {
public:
    Registers(const orvalis::test::EcCurve &o, const EngineUnderTest &e)
        : o(o), e(e), p(Bn(o.p())), n(static_cast<LaWordLen>((o.fieldOctets() + 7) / 8)), regs(7 * n) {}

    LaWord *words() { return regs.data(); }
    LaWordLen stride() const { return n; }
    LaWord *reg(int i) { return regs.data() + i * n; }

    // The coordinates of `point` with Z = z (z = 0: the neutral point with
    // X and Y left as garbage).
    void set(const Bytes &point, const Bn &z, int first = 0) { coordinates(point, z, reg(first)); }
    // Z^2 and Z^3 after Z, as the masked addition reads them with h.
    void setZPowers(const Bn &z) {
        const Bn z2 = orvalis::test::modMul(z, z, p);
        put(reg(3), z2);
        put(reg(4), orvalis::test::modMul(z2, z, p));
    }
    void coordinates(const Bytes &point, const Bn &z, LaWord *out) const {
        const std::size_t f = o.fieldOctets();
        const Bn x(Bytes(point.begin() + 1, point.begin() + 1 + static_cast<long>(f)));
        const Bn y(Bytes(point.begin() + 1 + static_cast<long>(f), point.end()));
        const Bn z2 = orvalis::test::modMul(z, z, p);
        put(out, orvalis::test::modMul(x, z2, p) + Bn(z == Bn(0) ? 5 : 0));
        put(out + n, orvalis::test::modMul(y, orvalis::test::modMul(z2, z, p), p) + Bn(z == Bn(0) ? 7 : 0));
        put(out + 2 * n, z);
    }

    Bytes get() {
        std::vector<Bn> v;
        for (int i = 0; i < 3; ++i) {
            std::vector<LaWord> t(reg(i), reg(i) + n);
            if (e.leave != nullptr) e.leave(t.data());
            v.push_back(bnOfWords(t.data(), n));
        }
        if (v[2] == Bn(0)) return o.infinity();
        const Bn zi = orvalis::test::modInverse(v[2], p), zi2 = orvalis::test::modMul(zi, zi, p);
        Bytes out{0x04};
        for (const Bn &c : {orvalis::test::modMul(v[0], zi2, p),
                            orvalis::test::modMul(v[1], orvalis::test::modMul(zi2, zi, p), p)}) {
            const Bytes b = c.bytes(o.fieldOctets());
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

private:
    void put(LaWord *out, const Bn &v) const {
        const std::vector<LaWord> w = wordsOf(v, n);
        for (LaWordLen i = 0; i < n; ++i) out[i] = w[i];
        if (e.enter != nullptr) e.enter(out);
    }

    const orvalis::test::EcCurve &o;
    const EngineUnderTest &e;
    Bn p;
    LaWordLen n;
    std::vector<LaWord> regs;
};

struct Case {
    const char *what;
    bool sumNeutral;  // the running sum is neutral (Z = 0, X and Y garbage)
    int h;            // h = P (0), Q (1) or the garbage of a neutral h (2)
    bool negate, neutral1;
};

class SecretArithmetic : public ::testing::TestWithParam<int> {};

TEST_P(SecretArithmetic, MaskedAdditionAndDoubling) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const orvalis::test::EcCurve o(GetParam());
    const Bytes inf = o.infinity();
    const LaFixedPrime prime = GetParam() == NID_X9_62_prime256v1 ? LaFixedPrime::P256
                               : GetParam() == NID_secp384r1      ? LaFixedPrime::P384
                                                                  : LaFixedPrime::P521;
    const Bn p(o.p());
    const std::vector<LaWord> a = wordsOf(Bn(o.a()), 9);
    const LaCryptoEpConstants c{a.data(), true};
    const Bytes P = o.randomPoint(rng), Q = o.randomPoint(rng);
    const Case cases[] = {
        {"P + Q", false, 1, false, false},         {"P - Q", false, 1, true, false},
        {"O + Q", true, 1, false, false},          {"O - Q", true, 1, true, false},
        {"P + O", false, 2, false, true},          {"P + O (negated)", false, 2, true, true},
        {"O + O", true, 2, false, true},           {"P + P (doubling)", false, 0, false, false},
        {"P - P", false, 0, true, false},          {"P + P flagged neutral", false, 0, false, true},
    };
    const auto expected = [&](const Case &k) {
        const Bytes h = k.h == 1 ? Q : P;
        const Bytes signedH = k.negate ? o.negate(h) : h;
        const Bytes sum = k.sumNeutral ? inf : P;
        if (k.neutral1) return sum;
        if (k.sumNeutral) return signedH;
        return k.h == 0 && k.negate ? inf : k.h == 0 ? o.dbl(P) : o.add(P, signedH);
    };
    for (const EngineUnderTest &e : enginesOf(prime)) {
        SCOPED_TRACE(e.label);
        for (const bool affine : {true, false}) {
            SCOPED_TRACE(affine ? "h affine" : "h Jacobian");
            for (const Case &k : cases) {
                SCOPED_TRACE(k.what);
                Registers r(o, e);
                r.set(P, k.sumNeutral ? Bn(0) : Bn::randomBelow(rng, p - Bn(1)) + Bn(1));
                // h in registers of its own; a neutral h is Q's coordinates, flagged.
                Registers h(o, e);
                const Bn z = affine ? Bn(1) : Bn::randomBelow(rng, p - Bn(1)) + Bn(1);
                h.set(k.h == 0 ? P : Q, z);
                h.setZPowers(z);
                e.engine->addSecret(c, r.words(), r.stride(), h.reg(0), h.reg(1), affine ? nullptr : h.reg(2),
                                    k.negate ? ALL : 0, k.neutral1 ? ALL : 0);
                EXPECT_EQ(r.get(), expected(k));
            }
            // Doubling by the formulas alone: 2P, and a neutral point stays neutral.
            Registers d(o, e);
            d.set(P, Bn::randomBelow(rng, p - Bn(1)) + Bn(1));
            e.engine->dblSecret(c, d.words(), d.stride(), 1);
            EXPECT_EQ(d.get(), o.dbl(P));
            e.engine->dblSecret(c, d.words(), d.stride(), 5);  // the fixed window's run
            EXPECT_EQ(d.get(), o.mul(Bn(64), P));
            d.set(Q, Bn(0));
            e.engine->dblSecret(c, d.words(), d.stride(), 5);
            EXPECT_EQ(d.get(), inf);
        }
    }
}

// k*P for scalars whose signed windows take the extreme digits (+2^(w-1)
// with its carry, -(2^(w-1) - 1), runs of zeros) for the widths of the
// fixed window and P-521's generator table (5) and of 6 and 7 (P-256's
// generator table), through the three
// multiplications: fixed windows (a random point), the masked doublings (a
// precomputed point) and the generator table (the precomputed generator).
TEST_P(SecretArithmetic, ScalarsOfExtremeDigits) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    orvalis::test::CurveUnderTest curve(GetParam(), [](const Bytes &a, const Bytes &b, const Bytes &p) {
        return std::make_unique<LaCryptoEp>(a.data(), static_cast<unsigned int>(a.size()), b.data(),
                                            static_cast<unsigned int>(b.size()), p.data(),
                                            static_cast<unsigned int>(p.size()));
    });
    const Bn order = curve.oracle.order();
    const int bits = static_cast<int>(order.bitLength());
    const auto repeated = [bits](unsigned int digit, int width) {
        Bn k(0);
        for (int at = 0; at + width <= bits; at += width) k = k + (Bn(digit) << at);
        return k;
    };
    std::vector<Bn> ks = {Bn(15), Bn(16), Bn(17), Bn(31), Bn(32), Bn(33), Bn::powerOfTwo(bits - 1),
                          order - Bn(2), order - Bn(17), order + Bn(2), order + Bn(32)};
    for (const auto &[digit, width] : {std::pair{16u, 5}, std::pair{17u, 5}, std::pair{31u, 5}, std::pair{32u, 6},
                                       std::pair{33u, 6}, std::pair{63u, 6}, std::pair{64u, 7}, std::pair{65u, 7},
                                       std::pair{127u, 7}})
        ks.push_back(repeated(digit, width) % order);
    const Bytes gen = curve.oracle.generator(), q = curve.oracle.randomPoint(rng);
    orvalis::test::Elem G = curve.decode(gen), Q = curve.decode(q), T = curve.decode(q);
    G->precompute();
    T->precompute();
    for (const auto &[base, oct] : {std::pair{G.get(), gen}, std::pair{Q.get(), q}, std::pair{T.get(), q}})
        orvalis::test::checkScalarMul(curve, base, oct, ks);
}

INSTANTIATE_TEST_SUITE_P(Curves, SecretArithmetic,
                         ::testing::Values(NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == NID_X9_62_prime256v1 ? "P256"
                                                : i.param == NID_secp384r1      ? "P384"
                                                                                : "P521");
                         });

}  // namespace
