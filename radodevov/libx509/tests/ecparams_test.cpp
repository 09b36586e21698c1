/*
 * Reads elliptic curve domain parameters from DER, checks the key domain built from them and
 * expects writing to return the same octets. Valid encodings come from files under TEST_DATA_DIR.
 * Bad ones are made by splicing octets with bodyOf and sequenceOf, or by changing members of a
 * decoded ECSpecifiedDomain, encoding it and reading the result into a fresh object. A successful
 * read returns the number of octets consumed, a refused one zero or less.
 */
#include "libx509/ecparams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "laalgebra/lanumbers/lan.h"
#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"

using asntest::Bytes;
using asntest::encoded;
using asntest::fromHex;
using asntest::readBytes;

namespace {

Bytes dataFile(const std::string &name) { return asntest::readFile(std::string(TEST_DATA_DIR) + "/ec/" + name); }

// SEQUENCE around `body` (up to 65535 octets).
Bytes sequenceOf(const Bytes &body) {
    Bytes out{0x30};
    // DER wants the shortest length form: 0x20 is written as 20, 0x90 as 81 90 and 0x123 as 82 01
    // 23. The low octet is common to the three forms and is appended after the branches.
    if (body.size() >= 0x100) {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    } else if (body.size() >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<std::uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The content octets of a DER SEQUENCE.
Bytes bodyOf(const Bytes &der) {
    // A length octet of 0x80 or more gives in its low seven bits how many length octets follow.
    // For 30 82 01 23 the header is 2 + 2 = 4 octets. The input must hold at least the tag and
    // this octet.
    const std::size_t header = der[1] < 0x80 ? 2 : 2 + (der[1] & 0x7F);
    return Bytes(der.begin() + static_cast<long>(header), der.end());
}

struct ExplicitCurve {
    const char *file;
    int kind;  // key-domain type
    int fieldBits;
};

class ExplicitCurveTest : public ::testing::TestWithParam<ExplicitCurve> {};

TEST_P(ExplicitCurveTest, ReadsBuildsTheKeyDomainAndWritesBackIdentically) {
    const ExplicitCurve &c = GetParam();
    const Bytes der = dataFile(c.file);
    ASSERT_FALSE(der.empty());
    ECDomainParameters params(48);
    ASSERT_EQ(readBytes(params, der), static_cast<int>(der.size()));
    // The three forms are numbered 1 for explicit parameters, 2 for a named curve and 3 for NULL.
    EXPECT_EQ(params.getParametersType(), 1);
    ASSERT_NE(params.getKeyDomain(), nullptr);
    EXPECT_EQ(params.getKeyDomain()->getType(), c.kind);
    EXPECT_EQ(params.getFieldBits(), c.fieldBits);
    // Rounds up to whole octets: 521 bits need 66 and 163 bits need 21.
    EXPECT_EQ(params.getFieldBytes(), (c.fieldBits + 7) / 8);
    EXPECT_EQ(encoded(params), der);

    ECDomainParameters copy(48);
    copy.assign(params);
    ASSERT_NE(copy.getKeyDomain(), nullptr);
    // The copy must own a separate key domain, so that neither object depends on the lifetime of
    // the other.
    EXPECT_NE(copy.getKeyDomain(), params.getKeyDomain());
    EXPECT_EQ(encoded(copy), der);
    EXPECT_TRUE(copy.specified.equals(params.specified));
}

// Curves over prime fields expect LA_DOMAIN_EP_DSA, the sect and c2tnb curves over binary fields
// LA_DOMAIN_E2N_DSA. Widths such as 521, 163 and 113 are not multiples of eight and exercise the
// rounding.
INSTANTIATE_TEST_SUITE_P(OpenSslCurves, ExplicitCurveTest,
                         ::testing::Values(ExplicitCurve{"prime256v1-explicit.der", LA_DOMAIN_EP_DSA, 256},
                                           ExplicitCurve{"secp384r1-explicit.der", LA_DOMAIN_EP_DSA, 384},
                                           ExplicitCurve{"secp521r1-explicit.der", LA_DOMAIN_EP_DSA, 521},
                                           ExplicitCurve{"brainpoolP256r1-explicit.der", LA_DOMAIN_EP_DSA, 256},
                                           ExplicitCurve{"brainpoolP384t1-explicit.der", LA_DOMAIN_EP_DSA, 384},
                                           ExplicitCurve{"sect163k1-explicit.der", LA_DOMAIN_E2N_DSA, 163},
                                           ExplicitCurve{"sect571k1-explicit.der", LA_DOMAIN_E2N_DSA, 571},
                                           ExplicitCurve{"sect113r1-explicit.der", LA_DOMAIN_E2N_DSA, 113},
                                           ExplicitCurve{"c2tnb191v1-explicit.der", LA_DOMAIN_E2N_DSA, 191}));

TEST(ECDomainParameters, ConstructorTagChoosesTheAlternative) {
    // The arguments are ASN.1 tags: 48 is SEQUENCE, 6 OBJECT IDENTIFIER and 5 NULL, one for each
    // alternative. An INTEGER, tag 2, is none of them, so the constructor throws.
    EXPECT_EQ(ECDomainParameters(48).getParametersType(), 1);
    EXPECT_EQ(ECDomainParameters(6).getParametersType(), 2);
    EXPECT_EQ(ECDomainParameters(5).getParametersType(), 3);
    EXPECT_THROW(ECDomainParameters(2), VididException);
    ECDomainParameters empty(48);
    // Choosing the explicit form builds nothing yet: until curve data is read, the key domain is
    // null and the field width 0.
    EXPECT_EQ(empty.getKeyDomain(), nullptr);
    EXPECT_EQ(empty.getFieldBits(), 0);
}

TEST(ECDomainParameters, NamedCurveAndImplicitlyCaRoundTrip) {
    const Bytes named = dataFile("prime256v1-named.der");
    ECDomainParameters params(48);
    // The object was constructed for the explicit form, so reading has to switch the alternative
    // according to the tag it meets.
    ASSERT_EQ(readBytes(params, named), static_cast<int>(named.size()));
    EXPECT_EQ(params.getParametersType(), 2);
    EXPECT_TRUE(params.namedCurve == oids::prime256v1);
    EXPECT_EQ(encoded(params), named);

    ECDomainParameters copy(48);
    copy.assign(params);
    EXPECT_EQ(copy.getParametersType(), 2);
    EXPECT_EQ(encoded(copy), named);

    const Bytes null = fromHex("0500");
    // Read into the object that just held the named curve, which shows that the old alternative is
    // replaced. NULL carries no curve, so there is no key domain afterwards.
    ASSERT_EQ(readBytes(params, null), 2);
    EXPECT_EQ(params.getParametersType(), 3);
    EXPECT_EQ(params.getKeyDomain(), nullptr);
    EXPECT_EQ(encoded(params), null);
}

// The explicit form rebuilt from a key domain is the curve OpenSSL wrote.
TEST(ECSpecifiedDomain, SetFromKeyDomainRebuildsTheCurve) {
    for (const char *file : {"prime256v1-explicit.der", "brainpoolP256r1-explicit.der", "sect163k1-explicit.der",
                             "sect113r1-explicit.der"}) {
        SCOPED_TRACE(file);
        ECSpecifiedDomain original;
        ASSERT_GT(readBytes(original, dataFile(file)), 0);
        ECSpecifiedDomain rebuilt;
        ASSERT_TRUE(rebuilt.setFromKeyDomain(*original.keyDomain));
        ASSERT_NE(rebuilt.keyDomain, nullptr);
        // The key domain has no seed to hand back. Since equals() counts a seed on one side as a
        // difference, the original's flag is cleared below before the two are compared.
        EXPECT_FALSE(rebuilt.curve.seedPresent);
        EXPECT_EQ(rebuilt.getFieldBits(), original.getFieldBits());
        original.curve.seedPresent = false;  // OpenSSL adds the published seed
        EXPECT_TRUE(rebuilt.equals(original));
        EXPECT_EQ(encoded(rebuilt), encoded(original));
    }
}

TEST(ECSpecifiedDomain, EqualityTreatsSeedCofactorAndIntegers) {
    const Bytes der = dataFile("prime256v1-explicit.der");
    ECSpecifiedDomain a, b;
    ASSERT_GT(readBytes(a, der), 0);
    ASSERT_GT(readBytes(b, der), 0);
    EXPECT_TRUE(a.equals(b));
    // Clears just the flag; the cofactor value stays in the object and is used again further down.
    b.cofactorPresent = false;
    EXPECT_TRUE(a.equals(b));  // a missing cofactor matches
    b.curve.seedPresent = false;
    EXPECT_FALSE(a.equals(b));  // only the seed differs
    b.curve.seedPresent = true;
    const Bytes padded = Bytes{0x00, 0x01};
    b.version.setValue(padded.data(), 2);
    EXPECT_TRUE(a.equals(b));  // leading zero octets ignored
    b.cofactorPresent = true;
    // With the flag set on both sides the values count, and 2 differs from the 1 in the file.
    b.cofactor.setUint64(2);
    EXPECT_FALSE(a.equals(b));
}

TEST(ECPointEquality, ToleratesOtherEncodingsOfOnePoint) {
    struct Case {
        const char *p;
        const char *q;
        bool equal;
    };
    // Coordinates are two octets long here, so 04aabbccdd has x = aabb and y = ccdd, while a
    // compressed form carries x alone. The rows starting with 0a have no known point marker and
    // match when their octets agree.
    const Case cases[] = {
        {"", "", true},
        {"", "00", false},
        {"00", "00", true},
        {"00", "05", false},  // a single octet is the point at infinity only when zero
        {"04aabbccdd", "04aabbccdd", true},
        {"04aabbccdd", "06aabbccdd", true},  // uncompressed and hybrid
        {"04aabbccdd", "07aabbccdd", true},
        {"04aabbccdd", "04aabbccde", false},
        {"04aabbccdd", "02aabb", true},  // compressed with the even marker
        {"04aabbccdd", "03aabb", false},
        {"02aabb", "03aabb", false},
        {"02aabb", "02aabb", true},
        {"02aabb", "02aabbcc", false},
        {"04aabbccdd", "04aabbcc", false},
        {"0a0b", "0a0b", true},
        {"0a0b", "0a0c", false},
    };
    for (const Case &c : cases) {
        const Bytes p = fromHex(c.p), q = fromHex(c.q);
        // For an empty row the length is 0 and data() may be null, so the function must not read
        // through the pointer then.
        EXPECT_EQ(ecPointsEqual(p.data(), int(p.size()), q.data(), int(q.size())), c.equal) << c.p << " " << c.q;
        // The two sides may use different forms, so each pair is also tried the other way round.
        EXPECT_EQ(ecPointsEqual(q.data(), int(q.size()), p.data(), int(p.size())), c.equal) << c.q << " " << c.p;
    }
}

TEST(ECSpecifiedDomain, FieldBitsFallBackOnOrderAndBase) {
    ECSpecifiedDomain d;
    EXPECT_EQ(d.getFieldBits(), 0);
    // Without an order the width comes from the base point: a compressed point has one coordinate
    // after its marker, here 3 octets or 24 bits.
    d.base.setValue(fromHex("02aabbcc").data(), 4);
    EXPECT_EQ(d.getFieldBits(), 24);
    // An uncompressed point has two coordinates after the marker, so 4 octets make 2 for each, or
    // 16 bits.
    d.base.setValue(fromHex("04aabbccdd").data(), 5);
    EXPECT_EQ(d.getFieldBits(), 16);
    // The base point is still set, so the result shows that the order goes first: 0x1ff has 9
    // bits.
    d.order.setUint64(0x1ff);
    EXPECT_EQ(d.getFieldBits(), 9);
}

// ---- hostile and malformed encodings ----

TEST(ECSpecifiedDomain, RefusesEveryTruncation) {
    const Bytes der = dataFile("sect163k1-explicit.der");
    // Runs from empty input to one octet short of the full encoding, so a cut falls inside every
    // header and value once.
    for (std::size_t n = 0; n < der.size(); ++n) {
        ECDomainParameters params(48);
        EXPECT_LE(readBytes(params, Bytes(der.begin(), der.begin() + static_cast<long>(n))), 0) << n;
    }
}

TEST(ECSpecifiedDomain, RefusesMisplacedOptionalMembers) {
    const Bytes der = dataFile("prime256v1-explicit.der");
    const Bytes body = bodyOf(der);
    // Confirms that the encoding ends with the cofactor INTEGER 1 before its three octets are cut
    // off or repeated.
    ASSERT_EQ(Bytes(body.end() - 3, body.end()), fromHex("020101"));
    const Bytes withoutCofactor(body.begin(), body.end() - 3);
    const Bytes hash = fromHex("300d06096086480165030402010500");

    ECSpecifiedDomain d;
    // The accepted order, cofactor and then hash, is tried first. It shows that both members are
    // valid by themselves, so the refusal after swapping them comes from their position.
    Bytes good = withoutCofactor;
    good.insert(good.end(), {0x02, 0x01, 0x01});
    good.insert(good.end(), hash.begin(), hash.end());
    EXPECT_EQ(readBytes(d, sequenceOf(good)), int(sequenceOf(good).size()));
    EXPECT_TRUE(d.cofactorPresent && d.hashPresent);
    EXPECT_EQ(encoded(d), sequenceOf(good));

    Bytes hashFirst = withoutCofactor;
    hashFirst.insert(hashFirst.end(), hash.begin(), hash.end());
    hashFirst.insert(hashFirst.end(), {0x02, 0x01, 0x01});
    EXPECT_EQ(readBytes(d, sequenceOf(hashFirst)), 0);

    Bytes twoCofactors = body;
    twoCofactors.insert(twoCofactors.end(), {0x02, 0x01, 0x01});
    EXPECT_EQ(readBytes(d, sequenceOf(twoCofactors)), 0);

    Bytes otherTag = body;
    // An empty OCTET STRING is well formed but belongs to neither optional member, so the reader
    // must not skip it.
    otherTag.insert(otherTag.end(), {0x04, 0x00});
    EXPECT_EQ(readBytes(d, sequenceOf(otherTag)), 0);
}

TEST(ECSpecifiedDomain, RefusesWhatNoKeyDomainCanRepresent) {
    const Bytes der = dataFile("prime256v1-explicit.der");
    ECSpecifiedDomain good;
    ASSERT_GT(readBytes(good, der), 0);

    // A generator off the curve.
    {
        ECSpecifiedDomain d;
        ASSERT_GT(readBytes(d, der), 0);
        Bytes g(d.base.valueData(), d.base.valueData() + d.base.length);
        // Changes one bit of the last octet of the point. Tags and lengths stay valid, which
        // leaves the curve equation as the thing that fails.
        g.back() ^= 1;
        d.base.setValue(g.data(), int(g.size()));
        ECSpecifiedDomain reread;
        // The altered description is encoded and read into a new object, since d still has the key
        // domain built from the valid file.
        EXPECT_EQ(readBytes(reread, encoded(d)), 0);
        EXPECT_EQ(reread.keyDomain, nullptr);
    }
    // An unknown field type.
    {
        ECSpecifiedDomain d;
        ASSERT_GT(readBytes(d, der), 0);
        // An identifier for a kind of basis, put where the kind of field is expected: a valid OID,
        // but not a field type.
        d.fieldID.fieldType = oids::gnBasis;
        ECSpecifiedDomain reread;
        EXPECT_EQ(readBytes(reread, encoded(d)), 0);
        // Called directly, the build step reports code 2, where the read above gave a plain 0.
        EXPECT_EQ(reread.buildKeyDomain(), 2);
    }
    // A characteristic-two field whose degree does not fit an int, and a
    // basis that does not match its parameters.
    const Bytes binary = dataFile("sect113r1-explicit.der");
    // Variant 0 sets the degree to 2^56, too large for a 32-bit int. Variant 1 names the
    // pentanomial basis while the parameters stay those of the curve's trinomial.
    for (int variant = 0; variant < 2; ++variant) {
        ECSpecifiedDomain d;
        ASSERT_GT(readBytes(d, binary), 0);
        ECE2NFileld field;
        ASSERT_EQ(field.decodeFromAny(d.fieldID.parameters), 1);
        if (variant == 0)
            field.m.setValue(fromHex("0100000000000000").data(), 8);
        else
            field.basis = oids::ppBasis;
        // field was decoded into an object of its own, so the change has to be written back before
        // d is encoded.
        d.fieldID.parameters.setFromObject(field);
        ECSpecifiedDomain reread;
        EXPECT_EQ(readBytes(reread, encoded(d)), 0) << variant;
        EXPECT_EQ(reread.keyDomain, nullptr);
    }
}

// 2^bits - 1 as big-endian octets.
Bytes allOnes(unsigned int bits) {
    const unsigned int octets = (bits + 7) / 8;
    Bytes value(octets, 0xFF);
    // Clears the surplus high bits of the first octet: 1279 bits take 160 octets, one bit too
    // many, so it becomes 0x7F. bits must be at least 1, or there is no first octet.
    value[0] = static_cast<std::uint8_t>(0xFF >> (8 * octets - bits));
    return value;
}

// A description over a field of `bits` bits whose generator lies on the
// curve and whose order is as wide as the field: y^2 = x^3 + 3 over
// p = 2^bits - 1 with G = (1, 2), or y^2 + xy = x^3 + 1 over GF(2^bits)
// (trinomial x^bits + x + 1) with G = (1, 1).
Bytes wideExplicitCurve(bool prime, unsigned int bits) {
    ECSpecifiedDomain d;
    d.version.setUint64(1);
    if (prime) {
        d.fieldID.fieldType = oids::prime_field;
        ASNinteger p;
        const Bytes pOctets = allOnes(bits);
        p.setUnsigned(pOctets.data(), static_cast<int>(pOctets.size()));
        d.fieldID.parameters.setFromObject(p);
    } else {
        d.fieldID.fieldType = oids::characteristic_two_field;
        ECE2NFileld field;
        field.m.setUint64(bits);
        field.basis = oids::tpBasis;
        field.parameters.trinomial.setUint64(1);
        // The alternative is selected by the address of the member, so setting the trinomial's
        // value alone would not choose it.
        field.parameters.setChosen(&field.parameters.trinomial);
        d.fieldID.parameters.setFromObject(field);
    }
    const std::uint8_t a = 0, b = prime ? 3 : 1;
    d.curve.a.setValue(&a, 1);
    d.curve.b.setValue(&b, 1);
    const std::size_t octets = (bits + 7) / 8;
    Bytes g(1 + 2 * octets, 0);
    g[0] = 0x04;
    // Index octets is the last octet of x and the final one is the last of y. This gives (1, 2)
    // with 4 = 1 + 3 for the prime curve, and (1, 1) with both sides 0 for the binary one.
    g[octets] = 1;
    g.back() = prime ? 2 : 1;
    d.base.setValue(g.data(), static_cast<int>(g.size()));
    // An order of all ones is exactly as wide as the field, so its width alone gives no ground for
    // refusal.
    const Bytes n = allOnes(bits);
    d.order.setUnsigned(n.data(), static_cast<int>(n.size()));
    return encoded(d);
}

// prime256v1 with its order raised to the power k: still a multiple of the
// generator's order, so only the primality test of the order refuses it.
Bytes explicitCurveWithOrderPower(int k) {
    ECSpecifiedDomain d;
    EXPECT_GT(readBytes(d, dataFile("prime256v1-explicit.der")), 0);
    const LaN n(d.order.valueData(), static_cast<unsigned int>(d.order.length), 0);
    LaN power = n;
    // power starts as n, so k - 1 multiplications give n^k. For k = 160 the order grows from 256
    // to 40960 bits, or 5120 octets.
    for (int i = 1; i < k; ++i) power *= n;
    Bytes octets(power.getOctetLen());
    power.getOctets(octets.data(), static_cast<unsigned int>(octets.size()));
    d.order.setUnsigned(octets.data(), static_cast<int>(octets.size()));
    // The cofactor is optional, and without it no member remains that belongs to the former order.
    d.cofactorPresent = false;
    return encoded(d);
}

// Fields above 1024 bits, and orders wider than their field allows, are
// refused before any arithmetic on them: such descriptions arrive in
// certificates before any signature is checked.
TEST(ECSpecifiedDomain, RefusesFieldsAboveTheLargestStandardOnesAtOnce) {
    // 1031 lies just above the limit of 1024 bits, while 9689 and 400000 would make field
    // arithmetic costly. The descriptions are built here, before any clock is started.
    const struct {
        const char *name;
        Bytes der;
    } cases[] = {
        {"p = 2^1279 - 1", wideExplicitCurve(true, 1279)},
        {"p = 2^9689 - 1", wideExplicitCurve(true, 9689)},
        {"m = 1031", wideExplicitCurve(false, 1031)},
        {"m = 400000", wideExplicitCurve(false, 400000)},
        {"prime256v1, order n^160", explicitCurveWithOrderPower(160)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Measures the reading alone, on a clock that does not jump when the system time is set.
        const auto start = std::chrono::steady_clock::now();
        ECDomainParameters params(48);
        EXPECT_EQ(readBytes(params, c.der), 0);
        EXPECT_EQ(params.getKeyDomain(), nullptr);
        // The result 0 by itself would also come from a slow refusal; the time limit shows that
        // the size is checked before the expensive steps.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

}  // namespace
