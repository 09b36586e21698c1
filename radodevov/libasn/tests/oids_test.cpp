/*
 * Checks the predefined identifiers in oids and their dotted texts in oidtext, both listed in
 * asnoids.def. The list is expanded into one table, and each row is tested for a unique text, for
 * printing back unchanged and for encoding as OpenSSL does. A few encodings and the
 * distinguished-name texts are also compared with values written out here, which do not depend on
 * the list. The remaining test covers how constants compare with decoded identifiers and how they
 * are copied into tagged fields.
 */
#include "libasn/asnoids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "testsupport/asn1_oracle.h"
#include "testsupport/hex.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// One row of the table. The pointers refer to the library's own constants and texts; a row owns
// nothing.
struct Constant {
    const char *name;
    const char *text;
    const ASNobjectId *oid;
};

// Includes the list with ASN_OID defined so that each entry becomes a row with its name, its text
// and the address of its object. The text is taken from oidtext, not from the macro's second
// argument, so the tests see the string that callers get. Built on the first call and shared
// afterwards.
const std::vector<Constant> &allConstants() {
    static const std::vector<Constant> table = {
#define ASN_OID(name, dotted) {#name, oidtext::name, &oids::name},
#include "libasn/asnoids.def"
#undef ASN_OID
    };
    return table;
}

// Encodes a copy because the constants are const and encode is called on a changeable object. The
// copy keeps the tag, so the octets are those of the constant.
Bytes der(const ASNobjectId &oid) {
    ASNobjectId copy(oid);
    Bytes out;
    copy.encode(out);
    return out;
}

}  // namespace

TEST(OidConstants, OneObjectPerDistinctValue) {
    std::set<std::string> texts;
    for (const Constant &c : allConstants()) texts.insert(c.text);
    // The count is fixed, so adding or removing an entry in asnoids.def means changing it here.
    // The set size below then fails if two names share one text.
    EXPECT_EQ(allConstants().size(), 522u);
    EXPECT_EQ(texts.size(), allConstants().size());
}

// Every constant: built from its text, tag 6, prints back unchanged, and
// encodes exactly as OpenSSL encodes the same text.
TEST(OidConstants, EveryConstantMatchesItsTextAndOpenSsl) {
    for (const Constant &c : allConstants()) {
        SCOPED_TRACE(c.name);
        const ASNobjectId &oid = *c.oid;
        EXPECT_EQ(oid.tag, TAG_OBJECT_ID);
        EXPECT_GT(oid.getLength(), 0);
        std::string text;
        oid.toText(text);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(oid == c.text);
        // Printing back alone could hide an error made the same way in parsing and formatting;
        // OpenSSL's octets for the same text are an independent reference.
        EXPECT_EQ(toHex(der(oid)), toHex(orvalis::test::opensslOidDer(c.text)));
    }
}

TEST(OidConstants, CommandLineSpotCheck) {
    // The list holds pointers, so the constants themselves are examined rather than copies of
    // them.
    for (const ASNobjectId *oid : {&oids::sha256WithRSAEncryption, &oids::id_ml_dsa_87, &oids::brainpoolP512t1,
                                   &oids::id_etsi_qcs_semanticsId_Natural, &oids::orvalisConfig_58}) {
        std::string text;
        oid->toText(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(toHex(der(*oid)), toHex(orvalis::test::opensslGenStr("OID:" + text)));
    }
}

TEST(OidConstants, PrivateArcAndWellKnownEncodings) {
    EXPECT_EQ(toHex(der(ASNobjectId("1.3.6.1.4.1.32473"))), "06082b0601040181fd59");
    // The private arc takes 8 octets and 02 01 01 01 adds four, giving length 0c and the text
    // 1.3.6.1.4.1.32473.2.1.1.1.
    EXPECT_EQ(toHex(der(oids::orvalisKeyPurpose)), "060c2b0601040181fd5902010101");
    EXPECT_EQ(toHex(der(oids::sha256WithRSAEncryption)), "06092a864886f70d01010b");
    EXPECT_EQ(toHex(der(oids::commonName)), "0603550403");
    EXPECT_EQ(toHex(der(oids::prime256v1)), "06082a8648ce3d030107");
    // 2.16 shares one subidentifier, 2 * 40 + 16 = 96 = 60 hex, followed by 86 48 for 840.
    EXPECT_EQ(toHex(der(oids::id_sha256)), "0609608648016503040201");
}

// A decoded identifier equals the constant whatever its own tag, and
// copying a constant into a field keeps the field's tag.
TEST(OidConstants, CompareWithDecodedAndCopyIntoFields) {
    ASNobjectId decoded(0x86);
    ASSERT_GT(decoded.readFrom(fromHex("86092a864886f70d010901"), ASN_FLAG_CONST | ASN_FLAG_COPY), 0);
    EXPECT_EQ(decoded, oids::emailAddress);
    // The two constants differ only in their last arc, 1 against 2, so this fails if the
    // comparison stops short of the final octet.
    EXPECT_NE(decoded, oids::unstructuredName);

    ASNobjectId field(0x80);
    field = oids::id_kp_timeStamping;
    EXPECT_EQ(field.tag, 0x80);
    EXPECT_EQ(field, oids::id_kp_timeStamping);
    // The constant is shared by its users, so copying it into a field with tag 0x80 must not
    // change its own tag.
    EXPECT_EQ(oids::id_kp_timeStamping.tag, TAG_OBJECT_ID);
}

// The dotted texts that the distinguished-name attribute table points to.
TEST(OidConstants, DistinguishedNameTexts) {
    const std::pair<const char *, const char *> rows[] = {
        {oidtext::countryName, "2.5.4.6"},
        {oidtext::localityName, "2.5.4.7"},
        {oidtext::stateOrProvinceName, "2.5.4.8"},
        {oidtext::organizationName, "2.5.4.10"},
        {oidtext::organizationalUnitName, "2.5.4.11"},
        {oidtext::commonName, "2.5.4.3"},
        {oidtext::title, "2.5.4.12"},
        {oidtext::postalAddress, "2.5.4.16"},
        {oidtext::emailAddress, "1.2.840.113549.1.9.1"},
        {oidtext::surname, "2.5.4.4"},
        {oidtext::givenName, "2.5.4.42"},
        {oidtext::uniqueIdentifier, "2.5.4.45"},
        {oidtext::serialNumber, "2.5.4.5"},
        {oidtext::description, "2.5.4.13"},
        {oidtext::telephoneNumber, "2.5.4.20"},
        {oidtext::internationalISDNNumber, "2.5.4.25"},
        {oidtext::domainComponent, "0.9.2342.19200300.100.1.25"},
        {oidtext::pseudonym, "2.5.4.65"},
        {oidtext::streetAddress, "2.5.4.9"},
        {oidtext::unstructuredName, "1.2.840.113549.1.9.2"},
        {oidtext::unstructuredAddress, "1.2.840.113549.1.9.8"},
        {oidtext::userId, "0.9.2342.19200300.100.1.1"},
        {oidtext::rfc822Mailbox, "0.9.2342.19200300.100.1.3"},
        {oidtext::dnQualifier, "2.5.4.46"},
        {oidtext::organizationIdentifier, "2.5.4.97"},
    };
    // Both sides are C strings: EXPECT_STREQ compares characters, where EXPECT_EQ would compare
    // addresses.
    for (const auto &[text, expected] : rows) EXPECT_STREQ(text, expected);
}
