/*
 * Checks the table of standard curves against OpenSSL's own curves and against the built-in
 * key-domain objects. The helpers turn a table row into an OpenSSL group and its explicit DER, and
 * the tests compare encoding, reading and recognition in both directions. Rows can share one
 * domain, so recognition by value names the first of them, while a search can go on from a given
 * row. Row numbers are written into the tests, so moving a row means changing them too.
 */
#include "libx509/stdcurves.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/objects.h>

#include <memory>
#include <set>
#include <string>

#include "laasym/lacurvesets.h"
#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libx509/ecparams.h"

using asntest::Bytes;
using asntest::encoded;
using asntest::readBytes;

namespace {

// Lets a group be freed on every way out, including the loop's early continue.
struct GroupFree {
    void operator()(EC_GROUP *g) const { EC_GROUP_free(g); }
};
using Group = std::unique_ptr<EC_GROUP, GroupFree>;

// OpenSSL's curve for a record: by its identifier, except for the two WTLS
// entries that this table shares with other curves than OpenSSL does
// (OpenSSL: wtls3 is sect163k1, wtls7 secp160r2).
Group opensslGroup(const StandardCurve &curve) {
    if (curve.index == 75) return Group(EC_GROUP_new_by_curve_name(NID_sect163r2));
    if (curve.index == 79) return Group(EC_GROUP_new_by_curve_name(NID_secp160r1));
    std::string dotted;
    if (!curve.oid->toText(dotted)) return nullptr;
    const int nid = OBJ_txt2nid(dotted.c_str());
    // An identifier that OpenSSL does not know gives an empty Group and no error; the caller
    // decides whether that is allowed for the row.
    return Group(nid == NID_undef ? nullptr : EC_GROUP_new_by_curve_name(nid));
}

// The group's explicit parameters in DER, uncompressed base point, no seed.
Bytes explicitDer(const EC_GROUP *named) {
    // The settings below change the group, so they are made on a duplicate and the caller's group
    // stays as it was.
    Group g(EC_GROUP_dup(named));
    EC_GROUP_set_asn1_flag(g.get(), OPENSSL_EC_EXPLICIT_CURVE);
    EC_GROUP_set_point_conversion_form(g.get(), POINT_CONVERSION_UNCOMPRESSED);
    EC_GROUP_set_seed(g.get(), nullptr, 0);
    unsigned char *der = nullptr;
    // Called with a null pointer, the function allocates the buffer itself, which is why it is
    // freed below. A failure gives a length of 0 or less and so an empty result.
    const int length = i2d_ECPKParameters(g.get(), &der);
    Bytes out(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return out;
}

// Decoding moves the pointer forward, so a local copy is passed. Octets that do not decode give an
// empty Group, which tests as false.
Group groupOf(const Bytes &der) {
    const unsigned char *p = der.data();
    return Group(d2i_ECPKParameters(nullptr, &p, static_cast<long>(der.size())));
}

// The first record holding the same key-domain object as `curve`.
const StandardCurve *firstSharing(const StandardCurve &curve) {
    // Compares object addresses, not values. A row that shares its domain with no earlier row
    // yields itself. Rows without a domain would all match one another through the null pointer,
    // so this is meant for rows that have one.
    for (int i = 0; i < kStandardCurveCount; ++i)
        if (getStandardKeyDomain(i) == getStandardKeyDomain(curve.index)) return getStandardDomainParameters(i);
    return nullptr;
}

TEST(StandardCurves, TableRowsAreConsistent) {
    // Rows listed here must have flag 1 and all others 0, so a flag set by mistake is noticed as
    // well.
    const std::set<int> flagged = {10, 12, 13, 14, 37, 39, 41, 43, 45};
    const std::set<int> normalBasis = {61, 62, 67, 68};
    for (int i = 0; i < kStandardCurveCount; ++i) {
        SCOPED_TRACE(i);
        const StandardCurve *c = getStandardDomainParameters(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->index, i);
        EXPECT_EQ(c->flag, flagged.count(i) ? 1 : 0);
        ASSERT_NE(c->oid, nullptr);
        EXPECT_NE(c->longName, nullptr);
        EXPECT_NE(c->shortName, nullptr);
        const LaGeneralDsaKeyDomain *d = getStandardKeyDomain(i);
        // Holds in both directions: a normal-basis row must have no domain and any other row must
        // have one.
        EXPECT_EQ(d == nullptr, normalBasis.count(i) == 1);
        if (d != nullptr) {
            EXPECT_EQ(d->getType(), c->kind == 0 ? LA_DOMAIN_EP_DSA : LA_DOMAIN_E2N_DSA);
        }
        // Rows of kind 0 are prime curves and must leave the binary pointer null; the others must
        // leave the prime pointer null.
        EXPECT_TRUE(c->kind == 0 ? c->binaryDomain == nullptr : c->primeDomain == nullptr);
    }
    // The table has rows 0 to 84, so 85 and -1 are the nearest indices outside it.
    EXPECT_EQ(getStandardDomainParameters(85), nullptr);
    EXPECT_EQ(getStandardDomainParameters(-1), nullptr);
    EXPECT_EQ(getStandardKeyDomain(85), nullptr);
    EXPECT_STREQ(getStandardDomainParameters(12)->longName, "NIST/CERTICOM P-256 R1");
    EXPECT_STREQ(getStandardDomainParameters(53)->alias, "ansiX9p256r1");
    EXPECT_STREQ(getStandardDomainParameters(82)->longName, "WTLS B-12 233");
}

// Every curve OpenSSL knows: the table's domain, its explicit form both ways
// and its recognition from OpenSSL's explicit parameters.
TEST(StandardCurves, AgreeWithOpenSslForEveryCurveItKnows) {
    int compared = 0;
    for (int i = 0; i < kStandardCurveCount; ++i) {
        const StandardCurve &curve = *getStandardDomainParameters(i);
        SCOPED_TRACE(curve.shortName);
        const Group named = opensslGroup(curve);
        if (!named) {
            // Only the normal-basis rows may be unknown to OpenSSL; a gap elsewhere is a failure.
            EXPECT_TRUE(i == 61 || i == 62 || i == 67 || i == 68);
            continue;
        }
        ++compared;
        EXPECT_EQ(getStandardCurveFieldBits(&curve), EC_GROUP_get_degree(named.get()));

        ECSpecifiedDomain ours;
        ASSERT_TRUE(specifiedDomainOfStandardCurve(i, ours));
        ASSERT_NE(ours.keyDomain, nullptr);
        const Bytes theirs = explicitDer(named.get());
        EXPECT_EQ(encoded(ours), theirs);
        EXPECT_TRUE(groupOf(encoded(ours)));
        ECDomainParameters params(48);
        ASSERT_EQ(readBytes(params, theirs), static_cast<int>(theirs.size()));
        EXPECT_TRUE(params.specified.equals(ours));
        const ASNobjectId *recognised = params.specified.getNamedCurve();
        ASSERT_NE(recognised, nullptr);
        // Rows with the same values cannot be told apart from explicit parameters, so the name
        // found is that of the first sharing row and need not be this row's own.
        EXPECT_TRUE(*recognised == *firstSharing(curve)->oid);

        ECSpecifiedDomain byName;
        ASSERT_TRUE(byName.setFromNamedCurve(*curve.oid));
        EXPECT_EQ(encoded(byName), encoded(ours));
    }
    // 85 rows less the 4 normal-basis ones. The count stops the test from passing when groups are
    // missing and little was compared.
    EXPECT_EQ(compared, 81);
}

// An identifier leads to its own row: wtls6 gives 78, although row 0 has the same curve values. A
// known curve without arithmetic and an identifier that is no curve both give a null domain.
TEST(StandardCurves, LookupByIdentifierTakesTheFirstRecord) {
    EXPECT_EQ(findStandardCurve(oids::prime192v1)->index, 8);
    EXPECT_EQ(findStandardCurve(oids::prime256v1)->index, 12);
    EXPECT_EQ(findStandardCurve(oids::wap_wsg_idm_ecid_wtls6)->index, 78);
    EXPECT_EQ(findStandardCurve(oids::id_ecPublicKey), nullptr);
    EXPECT_EQ(getNamedCurveKeyDomain(oids::prime256v1), &laEpSecp256r1);
    EXPECT_EQ(getNamedCurveKeyDomain(oids::wap_wsg_idm_ecid_wtls6), &laEpSecp112r1);
    EXPECT_EQ(getNamedCurveKeyDomain(oids::c2onb191v4), nullptr);
    EXPECT_EQ(getNamedCurveKeyDomain(oids::id_ecPublicKey), nullptr);
}

// The search compares values, not objects, and walks on past shared rows.
TEST(StandardCurves, SearchByDomainFindsEveryRowSharingIt) {
    // The search starts after the given index, so -1 begins at row 0. Feeding each result back in
    // walks the matches: 12, then 53, then -1 for the end.
    EXPECT_EQ(nextStandardCurveIndex(laEpP256, -1), 12);  // a FIPS object of its own
    EXPECT_EQ(nextStandardCurveIndex(laEpP256, 12), 53);
    EXPECT_EQ(nextStandardCurveIndex(laEpP256, 53), -1);
    EXPECT_EQ(nextStandardCurveIndex(laEpSecp112r1, -1), 0);
    EXPECT_EQ(nextStandardCurveIndex(laEpSecp112r1, 0), 78);
    EXPECT_EQ(findStandardCurveByDomain(laE2nB163, -1)->index, 21);
    EXPECT_EQ(findStandardCurveByDomain(laE2nB163, 21)->index, 75);
    EXPECT_EQ(findStandardCurveByDomain(laE2nSect163k1, -1)->index, 19);
    EXPECT_EQ(findStandardCurveByDomain(laE2nK163, 19), nullptr);
    EXPECT_EQ(findStandardCurveByDomain(laEpWtls9, -1)->index, 81);

    // One value changed: no record.
    ECSpecifiedDomain changed;
    ASSERT_TRUE(changed.setFromKeyDomain(laEpSecp256r1));
    // The field, curve and base point still match secp256r1, but the order does not, and that
    // alone prevents recognition.
    changed.order.setUint64(7);
    EXPECT_EQ(changed.buildKeyDomain(), 2);
    EXPECT_EQ(changed.getNamedCurve(), nullptr);
}

TEST(StandardCurves, FieldSizes) {
    // Rows 61, 62, 67 and 68 have no key domain and still report a size, so the size cannot depend
    // on the domain object.
    const std::pair<int, int> cases[] = {{0, 112}, {14, 521}, {32, 571}, {46, 512}, {61, 191}, {62, 191},
                                         {67, 239}, {68, 239}, {73, 431}, {74, 113}, {84, 224}};
    for (const auto &[index, bits] : cases)
        EXPECT_EQ(getStandardCurveFieldBits(getStandardDomainParameters(index)), bits) << index;
    EXPECT_EQ(getStandardCurveFieldBits(nullptr), 0);
    EXPECT_EQ(getFieldBits(nullptr), 0);
    EXPECT_EQ(getFieldBits(&laE2nC2pnb359v1), 359);
}

// A specified secp256r1 is recognised with or without its cofactor.
TEST(StandardCurves, RecognisedWithoutCofactor) {
    ECSpecifiedDomain d;
    ASSERT_TRUE(d.setFromKeyDomain(laEpP256));
    // Leaves the optional cofactor out of the encoding, so the object read back has none to
    // compare.
    d.cofactorPresent = false;
    ECSpecifiedDomain reread;
    ASSERT_GT(readBytes(reread, encoded(d)), 0);
    ASSERT_NE(reread.getNamedCurve(), nullptr);
    EXPECT_TRUE(*reread.getNamedCurve() == oids::prime256v1);
    // Members set by hand, no key domain built yet.
    ECSpecifiedDomain unbuilt;
    ASSERT_GT(readBytes(unbuilt, encoded(d)), 0);
    // Reading has already bound a domain; removing it forces recognition from the members alone.
    unbuilt.keyDomain = nullptr;
    ASSERT_NE(unbuilt.getNamedCurve(), nullptr);
    EXPECT_TRUE(*unbuilt.getNamedCurve() == oids::prime256v1);
}

// Curves whose large cofactor the general domain check refuses still read
// when they carry a standard curve's values.
TEST(StandardCurves, ExplicitFormsWithLargeCofactorsRead) {
    for (int index : {57, 63, 69, 70, 71, 72, 73}) {
        ECSpecifiedDomain d;
        ASSERT_TRUE(specifiedDomainOfStandardCurve(index, d)) << index;
        ECDomainParameters params(48);
        const Bytes der = encoded(d);
        EXPECT_EQ(readBytes(params, der), static_cast<int>(der.size())) << index;
        EXPECT_NE(params.getKeyDomain(), nullptr) << index;
    }
}

TEST(StandardCurves, NormalBasisCurves) {
    // Row 62 is the one normal-basis row with an explicit form. It encodes and is recognised
    // without a key domain, while 61, 67 and 68 are refused further down.
    ECSpecifiedDomain v5;
    ASSERT_TRUE(specifiedDomainOfStandardCurve(62, v5));
    EXPECT_EQ(v5.keyDomain, nullptr);
    EXPECT_EQ(encoded(v5).size(), 146u);
    EXPECT_EQ(v5.getFieldBits(), 191);
    ASSERT_NE(v5.getNamedCurve(), nullptr);
    EXPECT_TRUE(*v5.getNamedCurve() == oids::c2onb191v5);

    // Reading it as parameters fails (no normal-basis arithmetic), but the
    // filled members are still recognised.
    ECDomainParameters params(48);
    EXPECT_EQ(readBytes(params, encoded(v5)), 0);
    ASSERT_NE(params.specified.getNamedCurve(), nullptr);
    EXPECT_TRUE(*params.specified.getNamedCurve() == oids::c2onb191v5);
    params.specified.curve.seedPresent = true;  // no longer the published form
    EXPECT_EQ(params.specified.getNamedCurve(), nullptr);

    ECSpecifiedDomain byName;
    EXPECT_TRUE(byName.setFromNamedCurve(oids::c2onb191v5));
    EXPECT_EQ(encoded(byName), encoded(v5));
    for (int index : {61, 67, 68}) {
        ECSpecifiedDomain none;
        EXPECT_FALSE(specifiedDomainOfStandardCurve(index, none)) << index;
    }
    EXPECT_FALSE(byName.setFromNamedCurve(oids::c2onb239v4));
    EXPECT_FALSE(byName.setFromNamedCurve(oids::id_ecPublicKey));
    ECSpecifiedDomain out;
    EXPECT_FALSE(specifiedDomainOfStandardCurve(85, out));
}

// One object is given three identifiers in turn, so each answer must follow the current name and
// not an earlier one. 384 bits make 48 octets. The normal-basis curve has a size but no domain,
// and an identifier that is no curve has neither.
TEST(StandardCurves, NamedParametersGiveTheBuiltInDomain) {
    ECDomainParameters params(6);
    params.namedCurve = oids::brainpoolP384r1;
    EXPECT_EQ(params.getKeyDomain(), &laEpBrainpoolP384r1);
    EXPECT_EQ(params.getFieldBits(), 384);
    EXPECT_EQ(params.getFieldBytes(), 48);
    params.namedCurve = oids::c2onb239v5;
    EXPECT_EQ(params.getKeyDomain(), nullptr);
    EXPECT_EQ(params.getFieldBits(), 239);
    params.namedCurve = oids::id_ecPublicKey;
    EXPECT_EQ(params.getKeyDomain(), nullptr);
    EXPECT_EQ(params.getFieldBits(), 0);
}

}  // namespace
