#pragma once

// Checks shared by the tests of the prime-field curve groups: every group
// operation of a curve, reached through the LaGroup interface, against
// OpenSSL's EC_POINT arithmetic on the same named curve.

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/laabstractalgebra/lagroup.h"
#include "lan_testing.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/exception_text.h"

namespace orvalis::test {

using Elem = std::unique_ptr<LaGroupElem>;

// A curve group built from the oracle's p, a and b (big-endian octets).
using CurveFactory = std::function<std::unique_ptr<LaGroup>(const Bytes &a, const Bytes &b, const Bytes &p)>;

class CurveUnderTest {
public:
    CurveUnderTest(int nid, const CurveFactory &make)
        : oracle(nid), group(make(oracle.a(), oracle.b(), oracle.p())), n(oracle.fieldOctets()) {}

    Elem decode(const Bytes &oct) const {
        return Elem(group->createNew(oct.data(), static_cast<unsigned int>(oct.size())));
    }
    Elem neutral() const { return Elem(group->createNew(nullptr)); }
    Elem copy(const LaGroupElem *g) const { return Elem(group->createNew(g)); }

    // The encoding asOctetString writes into a buffer of `room` octets
    // (2n + 1 by default), cut to the length it returns.
    Bytes encode(const LaGroupElem *g, std::size_t room = 0) const {
        Bytes out(room == 0 ? 2 * n + 1 : room, 0xEE);
        out.resize(group->asOctetString(g, out.data(), static_cast<unsigned int>(out.size())));
        return out;
    }
    Bytes encode(const Elem &g, std::size_t room = 0) const { return encode(g.get(), room); }

    // A point whose Jacobian Z is not 1 (the sum (P + Q) - Q).
    Elem projective(const Bytes &p, TestRandom &rng) const {
        Elem q = decode(oracle.randomPoint(rng));
        Elem t = decode(p);
        group->mul(t.get(), q.get());
        group->div(t.get(), q.get());
        return t;
    }

    EcCurve oracle;
    std::unique_ptr<LaGroup> group;
    std::size_t n;
};

// A named curve of OpenSSL, the parameter of the per-curve suites.
struct NamedCurve {
    int nid;
    const char *label;
};

inline void PrintTo(const NamedCurve &c, std::ostream *os) { *os << c.label; }

inline std::string curveLabel(const ::testing::TestParamInfo<NamedCurve> &info) { return info.param.label; }

// Fixture of the per-curve suites: the parameter's curve built by `make`,
// and a random source whose seed is traced.
class CurveSuite : public ::testing::TestWithParam<NamedCurve> {
protected:
    explicit CurveSuite(const CurveFactory &make) : curve(GetParam().nid, make) {}

    CurveUnderTest curve;
    TestRandom rng;
    ::testing::ScopedTrace seedTrace{__FILE__, __LINE__, rng.seedText()};
};

// Scalars that exercise the ends of the range: 0, 1, 2, 3, n - 1, n, n + 1,
// 2n, numbers of the field size and beyond, and random ones.
inline std::vector<Bn> edgeScalars(const CurveUnderTest &c, TestRandom &rng, int randomCount) {
    const Bn order = c.oracle.order();
    const int fieldBits = static_cast<int>(Bn(c.oracle.p()).bitLength());
    std::vector<Bn> ks = {Bn(0), Bn(1), Bn(2), Bn(3), Bn(4), order - Bn(1), order, order + Bn(1), order + order,
                          Bn::randomBits(rng, fieldBits), Bn::randomBits(rng, fieldBits + 1),
                          Bn::randomBits(rng, 2 * fieldBits + 7), Bn::powerOfTwo(fieldBits) - Bn(1)};
    for (int i = 0; i < randomCount; ++i) ks.push_back(Bn::randomBelow(rng, order));
    return ks;
}

// Addition, doubling, negation and subtraction, with the neutral cases.
inline void checkAddition(const CurveUnderTest &c, TestRandom &rng, int rounds) {
    const LaGroup &g = *c.group;
    const EcCurve &o = c.oracle;
    const Bytes inf = o.infinity();
    for (int i = 0; i < rounds; ++i) {
        const Bytes p = o.randomPoint(rng), q = o.randomPoint(rng);
        SCOPED_TRACE(toHex(p) + " " + toHex(q));
        Elem P = c.decode(p), Q = c.decode(q), O = c.neutral();
        Elem jp = c.projective(p, rng), jq = c.projective(q, rng);

        EXPECT_EQ(c.encode(Elem(g.createMul(P.get(), Q.get()))), o.add(p, q));
        EXPECT_EQ(c.encode(Elem(g.createMul(jp.get(), jq.get()))), o.add(p, q));
        EXPECT_EQ(c.encode(Elem(g.createMul(P.get(), jq.get()))), o.add(p, q));
        EXPECT_EQ(c.encode(Elem(g.createDiv(jp.get(), Q.get()))), o.add(p, o.negate(q)));
        EXPECT_EQ(c.encode(Elem(g.createInv(jp.get()))), o.negate(p));

        Elem r = c.copy(P.get());
        g.sqr(r.get());
        EXPECT_EQ(c.encode(r), o.dbl(p));
        g.sqr(r.get());
        EXPECT_EQ(c.encode(r), o.dbl(o.dbl(p)));
        // P + P in two objects (one with Z != 1) doubles; P + (-P) is neutral.
        Elem twice = c.copy(P.get());
        g.mul(twice.get(), jp.get());
        EXPECT_EQ(c.encode(twice), o.dbl(p));
        Elem minus = c.copy(jp.get());
        g.div(minus.get(), P.get());
        EXPECT_EQ(c.encode(minus), inf);
        Elem negated = c.copy(P.get());
        g.inv(negated.get());
        g.mul(negated.get(), jp.get());
        EXPECT_EQ(c.encode(negated), inf);
        // -P - P = -2P through the doubling branch of the subtraction.
        Elem neg = Elem(g.createInv(P.get()));
        g.div(neg.get(), jp.get());
        EXPECT_EQ(c.encode(neg), o.negate(o.dbl(p)));
        // The same object twice.
        Elem self = c.copy(jp.get());
        g.mul(self.get(), self.get());
        EXPECT_EQ(c.encode(self), o.dbl(p));
        g.div(self.get(), self.get());
        EXPECT_EQ(c.encode(self), inf);

        // Neutral operands.
        EXPECT_EQ(c.encode(Elem(g.createMul(O.get(), P.get()))), p);
        EXPECT_EQ(c.encode(Elem(g.createMul(jp.get(), O.get()))), p);
        EXPECT_EQ(c.encode(Elem(g.createDiv(O.get(), P.get()))), o.negate(p));
        EXPECT_EQ(c.encode(Elem(g.createDiv(P.get(), O.get()))), p);
        EXPECT_EQ(c.encode(Elem(g.createMul(O.get(), O.get()))), inf);
        Elem o2 = c.neutral();
        g.sqr(o2.get());
        g.inv(o2.get());
        EXPECT_EQ(c.encode(o2), inf);

        // Three-operand forms.
        Elem t = c.neutral();
        g.mul(t.get(), jq.get(), P.get());
        EXPECT_EQ(c.encode(t), o.add(p, q));
        g.div(t.get(), P.get(), jq.get());
        EXPECT_EQ(c.encode(t), o.add(p, o.negate(q)));
        g.inv(t.get(), Q.get());
        EXPECT_EQ(c.encode(t), o.negate(q));
        g.set(t.get(), static_cast<const LaGroupElem *>(nullptr));
        EXPECT_EQ(c.encode(t), inf);
        g.set(t.get(), jp.get());
        EXPECT_EQ(c.encode(t), p);
        g.set(t.get(), q.data(), static_cast<unsigned int>(q.size()));
        EXPECT_EQ(c.encode(t), q);
    }
}

// Scalar multiplication (fixed window and machine-word exponent) of `base`
// against k*base; the base may be the target.
inline void checkScalarMul(const CurveUnderTest &c, const LaGroupElem *base, const Bytes &baseOct,
                           const std::vector<Bn> &ks) {
    const LaGroup &g = *c.group;
    for (const Bn &k : ks) {
        SCOPED_TRACE("k = " + k.hex());
        const Bytes expected = c.oracle.mul(k, baseOct);
        EXPECT_EQ(c.encode(Elem(g.createExp(toLaN(k), base))), expected);
        if (k.bitLength() <= 32) {
            const auto e = static_cast<unsigned int>(k.lowWord());
            EXPECT_EQ(c.encode(Elem(g.createExp(e, base))), expected);
        }
    }
    Elem r = c.copy(base);
    const Bn k = ks.back();
    g.exp(r.get(), toLaN(k), r.get());
    EXPECT_EQ(c.encode(r), c.oracle.mul(k, baseOct));
}

// Simultaneous multiplication against k1*P + k2*Q.
inline void checkMultiExp(const CurveUnderTest &c, TestRandom &rng, int rounds) {
    const LaGroup &g = *c.group;
    const EcCurve &o = c.oracle;
    const Bn order = o.order();
    for (int i = 0; i < rounds; ++i) {
        const Bytes p = o.randomPoint(rng), q = o.randomPoint(rng);
        Elem P = c.decode(p), Q = c.projective(q, rng);
        const Bn k1 = Bn::randomBelow(rng, order), k2 = Bn::randomBelow(rng, order);
        const Bn small = Bn::randomBits(rng, static_cast<int>(rng.uniform(1, 64)));
        const std::vector<std::pair<Bn, Bn>> ks = {{k1, k2}, {k1, k1}, {Bn(0), k2}, {k1, Bn(0)}, {Bn(0), Bn(0)},
                                                   {small, k2}, {k1, order}, {order - Bn(1), Bn(1)}};
        for (const auto &[a, b] : ks) {
            SCOPED_TRACE(a.hex() + " " + b.hex());
            EXPECT_EQ(c.encode(Elem(g.createMultiExp(toLaN(a), P.get(), toLaN(b), Q.get()))), o.multiMul(a, p, b, q));
        }
        // Same base twice, and the target as either base.
        EXPECT_EQ(c.encode(Elem(g.createMultiExp(toLaN(k1), P.get(), toLaN(k2), P.get()))), o.mul(k1 + k2, p));
        Elem r = c.copy(Q.get());
        g.multiExp(r.get(), toLaN(k1), P.get(), toLaN(k2), r.get());
        EXPECT_EQ(c.encode(r), o.multiMul(k1, p, k2, q));
        r = c.copy(P.get());
        g.multiExp(r.get(), toLaN(k1), r.get(), toLaN(k2), Q.get());
        EXPECT_EQ(c.encode(r), o.multiMul(k1, p, k2, q));
    }
}

// Decoding of every form and encoding into buffers of every size.
inline void checkEncodings(const CurveUnderTest &c, TestRandom &rng, int rounds) {
    const LaGroup &g = *c.group;
    const EcCurve &o = c.oracle;
    const std::size_t n = c.n;
    for (int i = 0; i < rounds; ++i) {
        const Bytes p = i == 0 ? o.generator() : o.randomPoint(rng);
        SCOPED_TRACE(toHex(p));
        const Bytes compressed = o.encode(p, PointForm::Compressed), hybrid = o.encode(p, PointForm::Hybrid);
        for (const Bytes &form : {p, compressed, hybrid}) {
            Elem P = c.decode(form);
            EXPECT_TRUE(g.isElement(P.get()));
            EXPECT_EQ(g.getOctetStringEncodingLen(P.get()), 2 * n + 1);
            EXPECT_EQ(c.encode(P), p);
            EXPECT_EQ(c.encode(P, 2 * n + 5), p);
            for (std::size_t room : {n + 1, n + 2, 2 * n}) EXPECT_EQ(c.encode(P, room), compressed);
            for (std::size_t room : {n, std::size_t{1}}) {
                Bytes buf(room, 0xA5);
                EXPECT_EQ(g.asOctetString(P.get(), buf.data(), static_cast<unsigned int>(room)), 0u);
                EXPECT_EQ(buf, Bytes(room, 0xA5));
            }
            EXPECT_EQ(g.asOctetString(P.get(), nullptr, 0), 0u);
        }
        // The other parity of the compressed form is the negative point.
        Bytes flipped = compressed;
        flipped[0] ^= 1;
        EXPECT_EQ(c.encode(c.decode(flipped)), o.negate(p));
        // Hybrid first octets of either parity decode as uncompressed.
        for (LaOctet first : {LaOctet{0x06}, LaOctet{0x07}}) {
            Bytes h = p;
            h[0] = first;
            EXPECT_EQ(c.encode(c.decode(h)), p);
        }
        Elem J = c.projective(p, rng);
        EXPECT_EQ(c.encode(J), p);
        EXPECT_EQ(c.encode(J, n + 1), compressed);
    }
    Elem O = c.decode(Bytes{0x00});
    EXPECT_EQ(g.getOctetStringEncodingLen(O.get()), 1u);
    EXPECT_EQ(c.encode(O), Bytes{0x00});
    EXPECT_EQ(c.encode(O, 1), Bytes{0x00});
    EXPECT_TRUE(g.isElement(O.get()));
}

// Equality across Jacobian forms and membership tests.
inline void checkEqualityAndMembership(const CurveUnderTest &c, TestRandom &rng, int rounds) {
    const LaGroup &g = *c.group;
    const EcCurve &o = c.oracle;
    for (int i = 0; i < rounds; ++i) {
        const Bytes p = o.randomPoint(rng);
        Elem P = c.decode(p), J = c.projective(p, rng), N = Elem(g.createInv(J.get()));
        EXPECT_TRUE(g.isEqual(P.get(), P.get()));
        EXPECT_TRUE(g.isEqual(P.get(), J.get()));
        EXPECT_TRUE(g.isEqual(J.get(), P.get()));
        EXPECT_FALSE(g.isEqual(P.get(), N.get()));
        EXPECT_FALSE(g.isEqual(P.get(), c.neutral().get()));
        EXPECT_TRUE(g.isElement(J.get()));
        EXPECT_TRUE(g.isElement(N.get()));
        // y + 1 is off the curve.
        Bytes off = p;
        for (std::size_t k = off.size(); k-- > c.n + 1;)
            if (++off[k] != 0) break;
        if (Bn(Bytes(off.begin() + 1 + static_cast<long>(c.n), off.end())) < Bn(o.p())) {
            EXPECT_FALSE(g.isElement(c.decode(off).get()));
        }
    }
    Elem G = c.decode(o.generator());
    Elem nG = Elem(g.createExp(toLaN(o.order()), G.get()));
    EXPECT_TRUE(g.isEqual(nG.get(), c.neutral().get()));
    EXPECT_TRUE(g.isEqual(c.neutral().get(), c.neutral().get()));

    // A compressed x whose x^3 + ax + b is not a square decodes off the curve.
    int found = 0;
    for (std::uint8_t x = 1; found < 2 && x < 200; ++x) {
        Bytes enc(c.n + 1, 0);
        enc[0] = 0x02;
        enc[c.n] = x;
        if (o.decode(enc)) continue;
        ++found;
        EXPECT_FALSE(g.isElement(c.decode(enc).get())) << "x = " << int{x};
    }
    EXPECT_EQ(found, 2);
}

// The Diffie-Hellman secrets and the conversion to a number.
inline void checkSecrets(const CurveUnderTest &c, TestRandom &rng) {
    const LaGroup &g = *c.group;
    const Bytes p = c.oracle.randomPoint(rng);
    Elem J = c.projective(p, rng);
    const LaConvOS x = g.asDhSecret(J.get());
    EXPECT_EQ(Bytes(x.getData(), x.getData() + x.getLength()), Bytes(p.begin() + 1, p.begin() + 1 + static_cast<long>(c.n)));
    const LaConvOS full = g.asDhSecretFull(J.get());
    EXPECT_EQ(Bytes(full.getData(), full.getData() + full.getLength()), p);
    EXPECT_EQ(toBn(g.asLaN(J.get())), Bn(Bytes(p.begin() + 1, p.begin() + 1 + static_cast<long>(c.n))));
}

// k*G and k*P (P projective) for the edge scalars and random ones.
inline void checkScalarMulOfGeneratorAndPoint(const CurveUnderTest &c, TestRandom &rng) {
    const Bytes g = c.oracle.generator(), p = c.oracle.randomPoint(rng);
    checkScalarMul(c, c.decode(g).get(), g, edgeScalars(c, rng, 24));
    checkScalarMul(c, c.projective(p, rng).get(), p, edgeScalars(c, rng, 2));
}

// checkSecrets, then the coefficients a and b of the curve class `Curve`.
template <class Curve>
void checkSecretsAndCoefficients(const CurveUnderTest &c, TestRandom &rng) {
    checkSecrets(c, rng);
    const Curve &ep = static_cast<const Curve &>(*c.group);
    const std::size_t n = c.n;
    Bytes a(n + 1, 0xEE), b(n, 0);
    EXPECT_EQ(ep.getA(a.data(), static_cast<unsigned int>(n + 1)), n);
    EXPECT_EQ(Bn(Bytes(a.begin(), a.begin() + static_cast<long>(n))), Bn(c.oracle.a()));
    EXPECT_EQ(a[n], 0xEE);
    EXPECT_EQ(ep.getB(b.data(), static_cast<unsigned int>(n)), n);
    EXPECT_EQ(Bn(b), Bn(c.oracle.b()));
}

// Reasons of a curve class's decoding failures.
struct DecodingFailureTexts {
    const char *empty;          // no octets
    const char *wrongLength;    // 04 || ... of a wrong length
    LaOctet compressedPrefix;   // 02 or 03
    const char *compressedException;
    const char *compressed;     // a compressed point of any length
    const char *malformed;      // an unknown or malformed encoding
};

// Fixture of the failure tests of the curve class `Curve` (named
// `className` in its throw sites): one named curve, and decoding failures
// checked through createNew and set.
template <class Curve>
class CurveFailures : public ::testing::Test {
protected:
    CurveFailures(int nid, const CurveFactory &make, const char *className, const char *groupFile)
        : curve(nid, make),
          ep(static_cast<const Curve &>(*curve.group)),
          cls(className),
          groupFile(groupFile),
          create("LaGroupElem* " + cls + "::createNew(const LaOctet *oct, unsigned int len) const") {}

    // set(g, oct) must fail like createNew and leave g as it was.
    template <class E>
    void expectDecodeFailure(const Bytes &oct, const char *exception, const char *reason) {
        SCOPED_TRACE(toHex(oct));
        EXPECT_TRUE(isSiteText(
            thrownText<E>([&] { ep.createNew(oct.data(), static_cast<unsigned int>(oct.size())); }).c_str(),
            exception, reason, create, groupFile));
        Elem g = curve.decode(curve.oracle.generator());
        EXPECT_THROW(ep.set(g.get(), oct.data(), static_cast<unsigned int>(oct.size())), E);
        EXPECT_EQ(curve.encode(g), curve.oracle.generator());
    }

    // Decoding failures: no octets, 04 || ... of a wrong length, the
    // compressed prefix with lengths 1, n, n + 2 and 2n + 1 (CompressedE), and
    // malformed encodings (`moreMalformed` added to the common ones).
    template <class CompressedE>
    void checkDecodingFailures(const DecodingFailureTexts &t, const std::vector<Bytes> &moreMalformed = {}) {
        const std::size_t n = curve.n;
        const Bytes g = curve.oracle.generator();
        expectDecodeFailure<LaArgumentRangeException>(Bytes{}, "LaArgumentRangeException", t.empty);
        for (std::size_t len : {std::size_t{1}, n + 1, 2 * n, 2 * n + 2}) {
            Bytes bad(len, 0x11);
            bad[0] = 0x04;
            expectDecodeFailure<LaArgumentRangeException>(bad, "LaArgumentRangeException", t.wrongLength);
        }
        for (std::size_t len : {std::size_t{1}, n, n + 2, 2 * n + 1}) {
            Bytes bad(len, 0x11);
            bad[0] = t.compressedPrefix;
            expectDecodeFailure<CompressedE>(bad, t.compressedException, t.compressed);
        }
        std::vector<Bytes> malformed = {Bytes{0x00, 0x00}, Bytes{0x01}, Bytes{0x08}, Bytes(g.size(), 0x00)};
        malformed.insert(malformed.end(), moreMalformed.begin(), moreMalformed.end());
        for (const Bytes &bad : malformed)
            expectDecodeFailure<LaWrongSyntaxException>(bad, "LaWrongSyntaxException", t.malformed);
    }

    // Encoding an uninitialised element, and the neutral point as a secret
    // or a number; the texts are the class's own.
    void checkEncodingAndSecretFailures(const char *uninit, const char *dh, const char *infinity) {
        LaOctet buf[8];
        EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { ep.getOctetStringEncodingLen(nullptr); }).c_str(),
                               "LaNotInitException", uninit,
                               "unsigned int " + cls + "::getOctetStringEncodingLen(const LaGroupElem *g) const",
                               groupFile));
        EXPECT_TRUE(isSiteText(
            thrownText<LaNotInitException>([&] { ep.asOctetString(nullptr, buf, 8); }).c_str(), "LaNotInitException",
            uninit, "unsigned int " + cls + "::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const",
            groupFile));
        EXPECT_EQ(ep.asOctetString(nullptr, buf, 0), 0u);

        Elem O = curve.neutral();
        const std::string dhFunction = "LaConvOS " + cls + "::asDhSecret(const LaGroupElem *g) const";
        EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { ep.asDhSecret(O.get()); }).c_str(),
                               "LaArgumentRangeException", dh, dhFunction, groupFile));
        EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { ep.asDhSecretFull(O.get()); }).c_str(),
                               "LaArgumentRangeException", dh, dhFunction, groupFile));
        EXPECT_TRUE(isSiteText(thrownText<LaDivByZeroException>([&] { ep.asLaN(O.get()); }).c_str(),
                               "LaDivByZeroException", infinity, "LaN " + cls + "::asLaN(const LaGroupElem *g) const",
                               groupFile));
        EXPECT_EQ(curve.encode(O), Bytes{0x00});
    }

    // getA and getB into a buffer one octet short: refused, nothing written.
    void checkCoefficientBufferFailures(const char *accessFile) {
        const std::size_t n = curve.n;
        Bytes out(n - 1, 0x5A);
        EXPECT_TRUE(isSiteText(
            thrownText<LaArgumentRangeException>([&] { ep.getA(out.data(), static_cast<unsigned int>(n - 1)); })
                .c_str(),
            "LaArgumentRangeException", "Too small output buffer (LaOctet *oct).",
            "unsigned int " + cls + "::getA(LaOctet *oct, unsigned int len) const", accessFile));
        EXPECT_TRUE(isSiteText(
            thrownText<LaArgumentRangeException>([&] { ep.getB(out.data(), static_cast<unsigned int>(n - 1)); })
                .c_str(),
            "LaArgumentRangeException", "Too small output buffer (LaOctet *oct).",
            "unsigned int " + cls + "::getB(LaOctet *oct, unsigned int len) const", accessFile));
        EXPECT_EQ(out, Bytes(n - 1, 0x5A));
    }

    CurveUnderTest curve;
    const Curve &ep;
    const std::string cls;
    const char *groupFile;
    const std::string create;
};

}  // namespace orvalis::test
