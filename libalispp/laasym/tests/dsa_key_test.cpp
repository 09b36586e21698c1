/*
 * Covers the private and public key classes that work over a finite-field domain: attaching the
 * domain, setting the private and public values, asking for sizes and readiness, and the errors
 * raised when a part is absent. The fixture validates one 512/160-bit domain before each test, and
 * the keys then refer to it by pointer. A domain has to be validated before setDomain(), and in
 * the general classes setDomain() has to precede setH(). Expected public values come from the
 * oracle's modular exponentiation, so the library is not checked against itself.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laasym/lageneraldsaprivatekey.h"
#include "laasym/lageneraldsapublickey.h"
#include "laasym/lagfpprivatekey.h"
#include "laasym/lagfppublickey.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;

unsigned int len32(const Bytes &b) { return static_cast<unsigned int>(b.size()); }

// The 512/160 example domain of FIPS 186-2.
const char kP[] =
    "8df2a494492276aa3d25759bb06869cbeac0d83afb8d0cf7cbb8324f0d7882e5d0762fc5b7210eafc2e9adac32ab7aac49693dfbf83724c2"
    "ec0736ee31c80291";
const char kQ[] = "c773218c737ec8ee993b4f2ded30f48edace915f";
const char kG[] =
    "626d027839ea0a13413163a55b4cb500299d5522956cefcb3bff10f399ce2c2e71cb9de5fa24babf58e5b79521925c9cc42e9f6f464b08"
    "8cc572af53e6d78802";

// Keys keep the address they are given, as getDomain() shows, so the domain must outlive them. It
// does here, because the domain is a member of the fixture and the keys are locals of the test
// bodies.
class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        // The constants carry no "0x" here, so they can go to the oracle as they are; the prefix
        // is added for the library's string setters.
        domain.setP(("0x" + std::string(kP)).c_str());
        domain.setQ(("0x" + std::string(kQ)).c_str());
        domain.setG(("0x" + std::string(kG)).c_str());
        // Without this call the status would stay UNCHECKED and setDomain() would throw in the
        // tests. A fatal failure in SetUp() also keeps the test body from running.
        ASSERT_TRUE(domain.validate());
        p = Bn::fromHex(kP);
        q = Bn::fromHex(kQ);
        g = Bn::fromHex(kG);
    }

    std::string hexOf(const Bn &v) const { return "0x" + v.hex(); }
    // The public value that belongs to the private exponent x, that is g^x mod p, as octets ready
    // for setY() or setH().
    Bytes gPower(const Bn &x) const { return orvalis::test::modExp(g, x, p).bytes(); }

    LaDsaKeyDomain domain;
    Bn p, q, g;
};

TEST_F(Keys, DomainStatusRules) {
    LaDsaKeyDomain unchecked;
    unchecked.setP(("0x" + std::string(kP)).c_str());
    LaDsaKeyDomain invalid;
    invalid.setP("23");
    invalid.setQ("11");
    // A generator of 1 produces nothing but 1, which is enough for validate() to end in INVALID.
    invalid.setG("1");
    ASSERT_FALSE(invalid.validate());

    LaGeneralDsaPublicKey gpub;
    LaGeneralDsaPrivateKey gpriv;
    LaGFpPublicKey pub;
    LaGFpPrivateKey priv;
    const std::string file = "libalispp/laasym/";
    // The four classes are reached through a pair of callables, so one loop can apply the same
    // rule to all of them. The getter returns a plain address because the loop only asks whether
    // the pointer is still the fixture's domain.
    struct Case {
        const char *function, *file;
        std::function<void(const LaGFpKeyDomain *)> set;
        std::function<const void *()> get;
    } cases[] = {
        {"void LaGeneralDsaPublicKey::setDomain(const LaGeneralDsaKeyDomain *keyDomain)", "lageneraldsapublickey.cpp",
         [&](const LaGFpKeyDomain *d) { gpub.setDomain(d); }, [&] { return static_cast<const void *>(gpub.getDomain()); }},
        {"void LaGeneralDsaPrivateKey::setDomain(const LaGeneralDsaKeyDomain *keyDomain)", "lageneraldsaprivatekey.cpp",
         [&](const LaGFpKeyDomain *d) { gpriv.setDomain(d); }, [&] { return static_cast<const void *>(gpriv.getDomain()); }},
        {"void LaGFpPublicKey::setDomain(const LaGFpKeyDomain *keyDomain)", "lagfppublickey.cpp",
         [&](const LaGFpKeyDomain *d) { pub.setDomain(d); }, [&] { return static_cast<const void *>(pub.getDomain()); }},
        {"void LaGFpPrivateKey::setDomain(const LaGFpKeyDomain *keyDomain)", "lagfpprivatekey.cpp",
         [&](const LaGFpKeyDomain *d) { priv.setDomain(d); }, [&] { return static_cast<const void *>(priv.getDomain()); }},
    };
    for (const Case &c : cases) {
        // The good domain is attached first so that the two refusals have something to preserve.
        // setDomain() must therefore test the status before it replaces its pointer.
        c.set(&domain);
        EXPECT_TRUE(isSiteText(thrownText<LaInvalidKeyException>([&] { c.set(&unchecked); }).c_str(),
                               "LaInvalidKeyException", "Key domain is UNCHECKED.", c.function, file + c.file));
        EXPECT_TRUE(isSiteText(thrownText<LaInvalidKeyException>([&] { c.set(&invalid); }).c_str(),
                               "LaInvalidKeyException", "Key domain is INVALID.", c.function, file + c.file));
        EXPECT_EQ(c.get(), &domain) << "a refused domain keeps the previous one";
    }
}

TEST_F(Keys, GFpKeys) {
    LaDsaPrivateKey priv;
    // Without a domain the size is 0 and nothing is thrown.
    EXPECT_EQ(priv.getKeyBits(), 0u);
    priv.setDomain(&domain);
    // The private size follows q, since x is an exponent modulo q, while the public size follows
    // p, since y is a number modulo p.
    EXPECT_EQ(priv.getKeyBits(), 160u);
    EXPECT_EQ(priv.getPublicKeyBits(), 512u);
    EXPECT_FALSE(priv.isReadyToSign());
    // Signing needs the domain and x only. Verification becomes possible after y is set as well.
    priv.setX("12345");
    EXPECT_TRUE(priv.isReadyToSign());
    EXPECT_FALSE(priv.isReadyToVerify());
    const Bytes y = gPower(Bn(12345));
    priv.setY(y.data(), len32(y));
    EXPECT_TRUE(priv.isReadyToVerify());
    // A DSA key is for signatures only, so both encryption queries stay false even with x and y
    // present.
    EXPECT_FALSE(priv.isReadyToEncrypt());
    EXPECT_FALSE(priv.isReadyToDecrypt());
    Bytes out(64);
    EXPECT_EQ(priv.getY(out.data(), 64), len32(y));
    EXPECT_EQ(priv.getY(out.data(), len32(y) - 1), 0u);
    EXPECT_EQ(priv.getQ(out.data(), 64), 20u);

    LaDsaPublicKey pub;
    pub.setDomain(&domain);
    EXPECT_EQ(pub.getKeyBits(), 512u);
    // A missing y is an error and not an invalid key: isValid() throws although the domain is
    // attached.
    EXPECT_THROW(pub.isValid(), LaNotInitException);
    // The refused values fail for different reasons. 1 and g belong to the exponents 0 and 1, p -
    // 1 has order 2, p lies outside the range, and 2 has an order other than q. Note that g is
    // refused although it lies in the subgroup. The last row, with exponent 777, is an ordinary
    // key.
    struct Case {
        const char *what;
        Bn y;
        bool valid;
    } cases[] = {{"y = 1", Bn(1), false},
                 {"y = g", g, false},
                 {"y = p - 1", p - Bn(1), false},
                 {"y = p", p, false},
                 {"y = 2 (not in the subgroup)", Bn(2), false},
                 {"y = g^x", Bn(gPower(Bn(777))), true}};
    for (const Case &c : cases) {
        const Bytes v = c.y.bytes();
        // One key object takes all the values in turn, so the final true also shows that setY()
        // leaves no verdict behind from the five refused values.
        pub.setY(v.data(), len32(v));
        EXPECT_EQ(pub.isValid(), c.valid) << c.what;
    }

    LaDhGFpPublicKey_CTLSV1 bare;
    EXPECT_EQ(bare.getKeyBits(), 0u);
    EXPECT_FALSE(bare.isInitialised());
    // isValid() answers true even with no value present, so for this class only isInitialised()
    // tells whether the key holds something.
    EXPECT_TRUE(bare.isValid());
    // 0x1ff is nine one-bits, so the size is 9. With no domain to take p from, the size is that of
    // the value itself.
    bare.value = LaN(0x1ffu, 1);
    EXPECT_EQ(bare.getKeyBits(), 9u);
}

// Both keys are left without a domain, so reading p, q or g through them must throw. The function
// and message texts are the ones the library puts in its exceptions, which need not mirror the
// call on the same line: getG(g) is reported as getG(void), and only getQ() without arguments has
// the "LA-ACCESS:" prefix. Keep the strings in step with the library.
TEST_F(Keys, GFpForwardersNeedADomain) {
    LaGFpPublicKey pub;
    LaGFpPrivateKey priv;
    LaOctet out[8];
    LaN g;
    const char *pubFile = "libalispp/laasym/lagfppublickey.cpp";
    const char *privFile = "libalispp/laasym/lagfpprivatekey.cpp";
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.getQ(); }).c_str(), "LaNotInitException",
                           "LA-ACCESS: Uninitialised domain.", "const LaModulus& LaGFpPublicKey::getQ(void) const",
                           pubFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.getQ(out, 8); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.",
                           "const LaN& LaGFpPublicKey::getQ(LaOctet *dst, unsigned int len) const", pubFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.getG(g); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.", "unsigned int LaGFpPublicKey::getG(void) const", pubFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.getP(); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.",
                           "const LaMultiplicativeModulusGroup& LaGFpPublicKey::getP(void) const", pubFile));
    // isValid() has a message of its own that speaks of the key, where the accessors speak of the
    // domain.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.isValid(); }).c_str(), "LaNotInitException",
                           "Public key is not properly initialised.", "bool LaGFpPublicKey::isValid(void) const",
                           pubFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { priv.getG(g); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.", "const LaN& LaGFpPrivateKey::getG(void) const", privFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { priv.getQ(); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.", "const LaModulus& LaGFpPrivateKey::getQ(void) const", privFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { priv.getP(out, 8); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.",
                           "unsigned int LaGFpPrivateKey::getP(LaOctet *dst, unsigned int len) const", privFile));
}

TEST_F(Keys, GeneralKeys) {
    const char *pubFile = "libalispp/laasym/lageneraldsapublickey.cpp";
    LaGeneralDsaPublicKey pub;
    // The exponent 4242 is used again as the private x at the end of the test, so h and x form a
    // matching pair there.
    const Bytes h = gPower(Bn(4242));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.setH(h.data(), len32(h)); }).c_str(),
                           "LaNotInitException", "Uninitialised domain.",
                           "void LaGeneralDsaPublicKey::setH(const LaOctet *oct, unsigned int len)", pubFile));
    // Unlike the private keys, which report 0 bits when empty, this class throws.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.getKeyBits(); }).c_str(), "LaNotInitException",
                           "Uninitialised group.", "unsigned int LaGeneralDsaPublicKey::getKeyBits(void) const",
                           pubFile));
    LaOctet out[80];
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.get(out, 80); }).c_str(), "LaNotInitException",
                           "Uninitialised domain.",
                           "unsigned int LaGeneralDsaPublicKey::get(LaOctet *oct, unsigned int len) const", pubFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.isPartiallyValid(); }).c_str(),
                           "LaNotInitException", "Public key is not properly initialised.",
                           "bool LaGeneralDsaPublicKey::isPartiallyValid(void) const", pubFile));
    pub.setDomain(&domain);
    LaGeneralDsaPrivateKey noH;
    noH.setDomain(&domain);
    // Both sizes are taken from H, so an attached domain is not enough. LaDsaPublicKey differs: it
    // reports 512 bits from its domain before any y is set.
    for (const auto &sizeOf : {std::function<unsigned int()>([&] { return pub.getKeyBits(); }),
                               std::function<unsigned int()>([&] { return noH.getPublicKeyBits(); })}) {
        EXPECT_THROW(sizeOf(), LaNotInitException) << "no H: refused, not a null dereference";
    }
    // The domain is present by now, so the message names the next part that is absent.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { pub.get(out, 80); }).c_str(), "LaNotInitException",
                           "Uninitialised group or public key.",
                           "unsigned int LaGeneralDsaPublicKey::get(LaOctet *oct, unsigned int len) const", pubFile));
    pub.setH(h.data(), len32(h));
    EXPECT_TRUE(pub.isInitialised());
    EXPECT_TRUE(pub.isPartiallyValid());
    EXPECT_TRUE(pub.isValid());
    EXPECT_EQ(pub.getKeyBits(), 512u);
    const Bytes two{2};  // in the group, not in the subgroup
    pub.setH(two.data(), 1);
    // The partial check stops at membership in the group, which 2 satisfies. isValid() adds the
    // test for the subgroup of order q, which 2 fails.
    EXPECT_TRUE(pub.isPartiallyValid());
    EXPECT_FALSE(pub.isValid());
    const Bytes one{1};
    pub.setH(one.data(), 1);
    // 1 is the neutral element, and it is refused even by the partial check.
    EXPECT_FALSE(pub.isPartiallyValid());

    LaGeneralDsaPrivateKey priv;
    EXPECT_EQ(priv.getKeyBits(), 0u);
    priv.setDomain(&domain);
    EXPECT_EQ(priv.getKeyBits(), 160u);
    priv.setX(LaN(4242u, 1));
    priv.setH(h.data(), len32(h));
    EXPECT_TRUE(priv.isReadyToSign());
    // This stays false although H is set, whereas the finite-field private key became ready to
    // verify once it had its y.
    EXPECT_FALSE(priv.isReadyToVerify());
    EXPECT_FALSE(priv.isReadyToEncrypt());
    EXPECT_EQ(priv.getPublicKeyBits(), 512u);
    const LaGeneralDsaPrivateKey copy(priv);
    EXPECT_TRUE(copy.getX() == priv.getX());
    Bytes a(80), b(80);
    // get() returns the number of octets written. Shrinking both buffers to it makes the
    // comparison cover the length as well as the content, with no leftover zeros from the 80-octet
    // buffers.
    a.resize(priv.get(a.data(), 80));
    b.resize(copy.get(b.data(), 80));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, h);
}

}  // namespace
