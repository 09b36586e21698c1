// Every group refuses an element that is not its own kind of element over
// its own field (another curve class, a curve over another prime or field,
// a residue modulo another number) before reading it, and takes the
// elements of another object over the same field as its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lae2n/lae2n.h"
#include "laalgebra/laep/laep.h"
#include "laalgebra/lanumbers/lamultiplicativemodulusgroup.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::EcCurve;
using orvalis::test::thrownText;

using Elem = std::unique_ptr<LaGroupElem>;

// The library takes octet counts as unsigned int, so the vector's size_t is narrowed here in one
// place.
unsigned int len32(const Bytes &b) { return static_cast<unsigned int>(b.size()); }

template <class Curve>
std::unique_ptr<LaGroup> curveOf(int nid) {
    const EcCurve c(nid);
    // The curve parameters go into named vectors first, because the pointers from data() must stay
    // valid until the constructor returns.
    const Bytes a = c.a(), b = c.b(), p = c.p();
    return std::make_unique<Curve>(a.data(), len32(a), b.data(), len32(b), p.data(), len32(p));
}

// A group and one element of it other than the neutral one.
struct Sample {
    std::string label;
    // Declared before element: members are destroyed in reverse order, so the element goes first,
    // while its group still exists.
    std::unique_ptr<LaGroup> group;
    Elem element;
};

// Takes over the group and uses the curve's generator as the element, which is not the neutral
// one. The element is made while the parameter still owns the group; after the move in the return
// statement it is null.
Sample curveSample(const std::string &label, std::unique_ptr<LaGroup> group, int nid) {
    const Bytes g = EcCurve(nid).generator();
    Elem element(group->createNew(g.data(), len32(g)));
    return {label, std::move(group), std::move(element)};
}

Sample residueSample(const std::string &label, const char *modulus) {
    auto group = std::make_unique<LaMultiplicativeModulusGroup>(modulus, 9);
    // The residue 4 fits one octet, is below both moduli used here and differs from 1, the neutral
    // element.
    const LaOctet four = 4;
    Elem element(group->createNew(&four, 1));
    return {label, std::move(group), std::move(element)};
}

// Each group class appears twice, over two different fields, so pairing the samples gives both
// kinds of mismatch: the same class over another field, and another class. P-256 and
// brainpoolP256r1 both have 256-bit primes, so a refusal between them cannot rest on the field's
// bit length alone.
std::vector<Sample> samples() {
    std::vector<Sample> s;
    s.push_back(curveSample("P-256", curveOf<LaCryptoEp>(NID_X9_62_prime256v1), NID_X9_62_prime256v1));
    s.push_back(curveSample("P-384", curveOf<LaCryptoEp>(NID_secp384r1), NID_secp384r1));
    s.push_back(curveSample("brainpoolP256r1", curveOf<LaEp>(NID_brainpoolP256r1), NID_brainpoolP256r1));
    s.push_back(curveSample("brainpoolP384r1", curveOf<LaEp>(NID_brainpoolP384r1), NID_brainpoolP384r1));
    s.push_back(curveSample("sect163r2", curveOf<LaE2n>(NID_sect163r2), NID_sect163r2));
    s.push_back(curveSample("sect233r1", curveOf<LaE2n>(NID_sect233r1), NID_sect233r1));
    s.push_back(residueSample("mod 2879", "2879"));
    s.push_back(residueSample("mod 2^127 - 1", "170141183460469231731687303715884105727"));
    return s;
}

Bytes encode(const LaGroup &group, const LaGroupElem *g) {
    Bytes out(group.getOctetStringEncodingLen(g));
    // The buffer starts at the length the group announces for this element and is cut to the
    // number of octets written, so two encodings are equal only if length and content agree.
    out.resize(group.asOctetString(g, out.data(), len32(out)));
    return out;
}

TEST(ForeignElement, EveryOperationRefusesIt) {
    // Eight samples give 8 * 7 = 56 ordered pairs, so two groups meet twice, with the roles of
    // host and foreign element exchanged.
    const std::vector<Sample> all = samples();
    const LaN k(12345u, 1);
    for (const Sample &own : all) {
        const LaGroup &group = *own.group;
        for (const Sample &other : all) {
            // Compared by address, so a sample is left out only against itself.
            if (&own == &other) continue;
            SCOPED_TRACE(own.label + " given an element of " + other.label);
            const LaGroupElem *foreign = other.element.get();
            // A fresh copy serves as the target of the calls that write, which leaves own.element
            // as the reference for the comparison after the loop.
            Elem mine(group.createNew(own.element.get()));
            // The lambdas capture by reference and are valid only within this pass of the loop.
            // Calls that return a new element wrap it in Elem, so the result is freed if a call
            // fails to throw. The const_cast for sqr relies on the refusal coming before the
            // write, since the foreign element is shared with later passes.
            const std::vector<std::function<void()>> operations = {
                [&] { Elem(group.createExp(k, foreign)); },
                [&] { Elem(group.createExp(3u, foreign)); },
                [&] { Elem(group.createMul(mine.get(), foreign)); },
                [&] { Elem(group.createNew(foreign)); },
                [&] { group.mul(mine.get(), foreign); },
                [&] { group.div(mine.get(), foreign); },
                [&] { group.exp(mine.get(), k, foreign); },
                [&] { group.sqr(const_cast<LaGroupElem *>(foreign)); },
                [&] { group.set(mine.get(), foreign); },
                [&] { group.isEqual(mine.get(), foreign); },
                [&] { group.isElement(foreign); },
                [&] { group.getOctetStringEncodingLen(foreign); },
                [&] { group.asDhSecret(foreign); },
                [&] { group.asLaN(foreign); },
            };
            for (std::size_t i = 0; i < operations.size(); ++i) {
                SCOPED_TRACE("operation " + std::to_string(i));
                // Both the exception type and its reason are checked, so a refusal for some other
                // cause does not pass.
                const std::string text = thrownText<LaArgumentRangeException>(operations[i]);
                EXPECT_NE(text.find("REASON: Element of another group."), std::string::npos) << text;
            }
            // The group's own element is unchanged by the refused calls.
            EXPECT_EQ(encode(group, mine.get()), encode(group, own.element.get()));
        }
    }
}

// Another object over the same field: its elements are taken and give the
// results of the group's own.
TEST(ForeignElement, AnotherObjectOverTheSameFieldIsTheSameGroup) {
    struct Pair {
        const char *label;
        std::unique_ptr<LaGroup> first, second;
        int nid;
    };
    Pair pairs[] = {
        {"P-256", curveOf<LaCryptoEp>(NID_X9_62_prime256v1), curveOf<LaCryptoEp>(NID_X9_62_prime256v1),
         NID_X9_62_prime256v1},
        {"brainpoolP256r1", curveOf<LaEp>(NID_brainpoolP256r1), curveOf<LaEp>(NID_brainpoolP256r1),
         NID_brainpoolP256r1},
        {"sect163r2", curveOf<LaE2n>(NID_sect163r2), curveOf<LaE2n>(NID_sect163r2), NID_sect163r2},
    };
    const LaN k(987654321u, 1);
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.label);
        const Bytes g = EcCurve(p.nid).generator();
        const Elem fromSecond(p.second->createNew(g.data(), len32(g)));
        // The first object computes with an element made by the second; the second repeats the
        // same power, and the encodings are compared because the two results belong to different
        // objects.
        const Elem own(p.first->createExp(k, fromSecond.get()));
        const Elem expected(p.second->createExp(k, fromSecond.get()));
        EXPECT_EQ(encode(*p.first, own.get()), encode(*p.second, expected.get()));
        EXPECT_TRUE(p.first->isElement(fromSecond.get()));
    }
    const LaMultiplicativeModulusGroup m1("2879", 9), m2("2879", 9);
    const LaOctet four = 4;
    const Elem residue(m2.createNew(&four, 1));
    // 2879 is prime and 2 * 1439 = 2878, so 4^1439 = 2^2878 = 1 modulo 2879 by Fermat's little
    // theorem. The expected value therefore needs no oracle.
    const Elem power(m1.createExp(LaN(1439u, 1), residue.get()));
    EXPECT_EQ(m1.asLaN(power.get()), LaN(1u, 1));
}

}  // namespace
