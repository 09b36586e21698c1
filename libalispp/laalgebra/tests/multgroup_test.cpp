// The multiplicative group modulo n through the abstract group interface:
// decoding, encodings and Diffie-Hellman secrets, the group operations and
// exponentiations against OpenSSL's BIGNUM, and the failures.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lamultiplicativemodulusgroup.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"
#include "zn_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::modExp;
using orvalis::test::modInverse;
using orvalis::test::randomPrime;
using orvalis::test::Representation;
using orvalis::test::representations;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toBn;
using orvalis::test::toLaN;

using Elem = std::unique_ptr<LaGroupElem>;

// Converts an element back to its plain residue, so that expected values can be written as
// ordinary integers whatever representation the group works in.
Bn valueOf(const LaGroup &g, const LaGroupElem *e) { return toBn(g.asLaN(e)); }

// Goes through the octet decoding, so x need not lie below the modulus: the group reduces it. The
// returned pointer owns the new element.
Elem element(const LaGroup &g, const Bn &x) {
    const Bytes b = x.bytes();
    return Elem(g.createNew(b.data(), static_cast<unsigned int>(b.size())));
}

TEST(LaMultiplicativeModulusGroup, SmallModulus) {
    const LaMultiplicativeModulusGroup g("23", 9);
    const LaGroup &group = g;
    // 0x002a is 42, and 42 mod 23 is 19, or 0x13. The leading zero octet adds nothing to the
    // value.
    const LaOctet oct[] = {0x00, 0x2a};
    const Elem e(group.createNew(oct, 2));
    EXPECT_EQ(valueOf(group, e.get()), Bn(19));
    // The 0xee filler shows which octets get written. 19 needs one octet, so the call returns 1
    // and out[1] keeps its filler although four octets were offered.
    LaOctet out[4] = {0xee, 0xee, 0xee, 0xee};
    EXPECT_EQ(group.asOctetString(e.get(), out, 4), 1u);
    EXPECT_EQ(out[0], 0x13);
    EXPECT_EQ(out[1], 0xee);
    EXPECT_EQ(group.asOctetString(e.get(), out, 0), 0u);
    EXPECT_EQ(group.getOctetStringEncodingLen(e.get()), 1u);
    // The plain encoding drops leading zero octets, which leaves nothing of 0 and gives length 0.
    const Elem zero = element(group, Bn(0));
    EXPECT_EQ(group.getOctetStringEncodingLen(zero.get()), 0u);
    const Elem five = element(group, Bn(5));
    // The modulus 23 fits in one octet, so the secret for 5 is the single octet 0x05, the same as
    // the full form.
    const LaConvOS secret = group.asDhSecret(five.get());
    ASSERT_EQ(secret.getLength(), 1u);
    EXPECT_EQ(secret.getData()[0], 0x05);
    EXPECT_TRUE(group.asDhSecretFull(five.get()) == secret);

    // Decoding reduces without range checks; the empty string is 0.
    const LaOctet big[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    // Nine octets exceed one 64-bit word. Since 2^11 = 2048 is 1 mod 23, 2^72 reduces to 2^6 = 64,
    // or 18, and the element becomes 17.
    group.set(e.get(), big, 9);
    EXPECT_EQ(valueOf(group, e.get()), (Bn::powerOfTwo(72) - Bn(1)) % Bn(23));
    group.set(e.get(), oct, 0);
    EXPECT_EQ(valueOf(group, e.get()), Bn(0));

    // A null source stands for the neutral element, which is 1 in this group and not 0.
    // createNew(nullptr) follows the same rule.
    group.set(e.get(), nullptr);
    EXPECT_EQ(valueOf(group, e.get()), Bn(1));
    group.set(e.get(), five.get());
    EXPECT_EQ(valueOf(group, e.get()), Bn(5));
    const Elem one(group.createNew(nullptr));
    EXPECT_EQ(valueOf(group, one.get()), Bn(1));
    const Elem copy(group.createNew(five.get()));
    EXPECT_EQ(valueOf(group, copy.get()), Bn(5));
    // getData gives null for this copied element; its value is read through the group's asLaN
    // instead.
    EXPECT_EQ(copy->getData(), nullptr);

    EXPECT_FALSE(group.isElement(zero.get()));
    EXPECT_TRUE(group.isElement(five.get()));
    EXPECT_TRUE(group.isEqual(five.get(), five.get()));
    // five and copy are separate objects, so equality has to go by value and not by address.
    EXPECT_TRUE(group.isEqual(five.get(), copy.get()));
    EXPECT_FALSE(group.isEqual(five.get(), one.get()));
}

TEST(LaMultiplicativeModulusGroup, DhSecretHasTheLengthOfTheModulus) {
    TestRandom rng;
    // The trace adds the seed to a failure message, so that a failing random case can be run
    // again.
    SCOPED_TRACE(rng.seedText());
    const Bn p = randomPrime(rng, 2048);
    const LaMultiplicativeModulusGroup g(toLaN(p), 9);
    const Elem one(g.createNew(nullptr));
    const LaConvOS secret = g.asDhSecret(one.get());
    // ASSERT ends the test on a wrong length, before the loop and the last check index up to octet
    // 255.
    ASSERT_EQ(secret.getLength(), 256u);
    // A 2048-bit modulus takes 256 octets. The element 1 must therefore come out as 255 zero
    // octets followed by 0x01, not as one octet.
    for (unsigned int i = 0; i < 255; ++i) EXPECT_EQ(secret.getData()[i], 0x00) << i;
    EXPECT_EQ(secret.getData()[255], 0x01);
    const Bn x = Bn::randomBelow(rng, p);
    const Elem e = element(g, x);
    const LaConvOS s = g.asDhSecret(e.get());
    ASSERT_EQ(s.getLength(), 256u);
    // x may happen to be shorter than p. bytes(256) pads the expected value on the left, just as
    // the secret has to be padded.
    EXPECT_EQ(Bytes(s.getData(), s.getData() + 256), x.bytes(256));
}

TEST(LaMultiplicativeModulusGroup, OperationsAgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {64, 192, 521, 1024, 2048}) {
        const Bn p = randomPrime(rng, bits);
        // The same prime is used with the various representations, while the operands are drawn
        // afresh for each, so the results must not depend on the reduction option.
        for (const Representation &r : representations()) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + r.name);
            const LaMultiplicativeModulusGroup g(toLaN(p), r.option);
            const LaGroup &group = g;
            // Drawing below p - 1 and adding 1 gives 1 to p - 1. Zero is left out because the
            // inverses and divisions below need units.
            const Bn a = Bn::randomBelow(rng, p - Bn(1)) + Bn(1), b = Bn::randomBelow(rng, p - Bn(1)) + Bn(1);
            const Elem x = element(group, a), y = element(group, b);
            // The second exponent is drawn at half the size, so createMultiExp also has to cope
            // with exponents of different lengths.
            const Bn k1 = Bn::randomBits(rng, bits), k2 = Bn::randomBits(rng, bits / 2);

            // The create functions return new elements that the caller owns. The temporary Elem
            // lives until the end of the full expression, so the pointer stays valid while valueOf
            // reads it.
            EXPECT_EQ(valueOf(group, Elem(group.createMul(x.get(), y.get())).get()), a * b % p);
            EXPECT_EQ(valueOf(group, Elem(group.createMul(x.get(), x.get())).get()), a * a % p);
            EXPECT_EQ(valueOf(group, Elem(group.createInv(x.get())).get()), modInverse(a, p));
            EXPECT_EQ(valueOf(group, Elem(group.createDiv(x.get(), y.get())).get()), a * modInverse(b, p) % p);
            EXPECT_EQ(valueOf(group, Elem(group.createDiv(x.get(), x.get())).get()), Bn(1));
            EXPECT_EQ(valueOf(group, Elem(group.createExp(toLaN(k1), x.get())).get()), modExp(a, k1, p));
            EXPECT_EQ(valueOf(group, Elem(group.createExp(12345u, x.get())).get()), modExp(a, Bn(12345), p));
            EXPECT_EQ(valueOf(group, Elem(group.createMultiExp(toLaN(k1), x.get(), toLaN(k2), y.get())).get()),
                      modExp(a, k1, p) * modExp(b, k2, p) % p);
            // With the same base twice the exponents simply add up: a^k1 * a^k2 = a^(k1 + k2).
            EXPECT_EQ(valueOf(group, Elem(group.createMultiExp(toLaN(k1), x.get(), toLaN(k2), x.get())).get()),
                      modExp(a, k1 + k2, p));

            // From here t is changed in place, each step starting from the last result. With p =
            // 23, a = 2 and b = 3 it goes 6, then 36 mod 23 = 13, then 12 and 4 after the two
            // divisions by 3, which is a * a, and then its inverse 6.
            const Elem t(group.createNew(x.get()));
            group.mul(t.get(), y.get());
            EXPECT_EQ(valueOf(group, t.get()), a * b % p);
            group.sqr(t.get());
            EXPECT_EQ(valueOf(group, t.get()), a * b % p * (a * b % p) % p);
            group.div(t.get(), y.get());
            group.div(t.get(), y.get());
            EXPECT_EQ(valueOf(group, t.get()), a * a % p);
            group.inv(t.get());
            EXPECT_EQ(valueOf(group, t.get()), modInverse(a * a % p, p));
            group.exp(t.get(), toLaN(k1), t.get());  // r the same object as a
            EXPECT_EQ(valueOf(group, t.get()), modExp(modInverse(a * a % p, p), k1, p));
        }
    }
}

TEST(LaMultiplicativeModulusGroup, Failures) {
    // A composite modulus is needed here: 2 shares a factor with 4, so it is nonzero and yet has
    // no inverse. A prime modulus has no such element.
    const LaMultiplicativeModulusGroup g("4", 0);
    const LaGroup &group = g;
    const Elem zero = element(group, Bn(0)), two = element(group, Bn(2));
    EXPECT_FALSE(group.isElement(zero.get()));
    EXPECT_TRUE(group.isElement(two.get()));  // not a unit, but not zero
    // Zero and a nonzero element without an inverse are reported by different exception types, so
    // callers can tell them apart.
    EXPECT_FALSE(thrownText<LaDivByZeroException>([&] { group.inv(zero.get()); }).empty());
    EXPECT_FALSE(thrownText<LaInvException>([&] { group.inv(two.get()); }).empty());
    // A failed inversion must leave its operand as it was. The failed division below likewise
    // keeps the dividend 3.
    EXPECT_EQ(valueOf(group, two.get()), Bn(2));
    const Elem three = element(group, Bn(3));
    EXPECT_FALSE(thrownText<LaInvException>([&] { group.div(three.get(), two.get()); }).empty());
    EXPECT_EQ(valueOf(group, three.get()), Bn(3));

    // The signatures and the path are part of the expected message, so renaming a parameter or
    // moving the source means changing these strings too.
    const char *function23 =
        "unsigned int LaMultiplicativeModulusGroup::getOctetStringEncodingLen(const LaGroupElem *g) const";
    const char *function24 =
        "unsigned int LaMultiplicativeModulusGroup::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int "
        "len) const";
    const char *file = "libalispp/laalgebra/lanumbers/lamultiplicativemodulusgroup.cpp";
    const std::string len = thrownText<LaNotInitException>([&] { (void)group.getOctetStringEncodingLen(nullptr); });
    EXPECT_TRUE(isSiteText(len.c_str(), "LaNotInitException", "Not initialised element (const LaGroupElem *g).",
                           function23, file));
    LaOctet out[4];
    const std::string oct = thrownText<LaNotInitException>([&] { (void)group.asOctetString(nullptr, out, 4); });
    EXPECT_TRUE(isSiteText(oct.c_str(), "LaNotInitException", "Not initialised element (const LaGroupElem *g).",
                           function24, file));
}

// The group is its modulus: deleting it through any of its bases destroys
// all of it (the sanitizer build would report a leak or a bad free).
TEST(LaMultiplicativeModulusGroup, DeletesThroughEveryBase) {
    // Deleting through a base pointer is defined only if that base has a virtual destructor, so
    // each of the four bases needs one.
    delete static_cast<LaN *>(new LaMultiplicativeModulusGroup("1000003", 8));
    delete static_cast<LaModulus *>(new LaMultiplicativeModulusGroup("1000003", 16));
    delete static_cast<LaGroup *>(new LaMultiplicativeModulusGroup("1000003", 9));
    delete static_cast<LaAbelianGroup *>(new LaMultiplicativeModulusGroup(LaN("1000003"), 0));

    LaMultiplicativeModulusGroup later;
    // Assigning just the LaModulus part sets up a default-constructed group: afterwards it creates
    // its neutral element and reports the reduction kind of the assigned modulus.
    static_cast<LaModulus &>(later) = LaModulus("1000003", 8);
    const Elem e(later.createNew(nullptr));
    EXPECT_EQ(toBn(later.asLaN(e.get())), Bn(1));
    EXPECT_EQ(later.getReductionKind(), LA_REDUCTION_MONTGOMERY);
}

}  // namespace
