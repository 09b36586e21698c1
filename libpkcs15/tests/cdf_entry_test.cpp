// CDF entries: the common certificate attributes and the X.509
// certificate attributes, in the forms found.

#include <gtest/gtest.h>

#include "keyentry_fixtures.h"
#include "libpkcs15/asnpkcs15certificateattributes.h"

namespace {

using namespace keyentry;

const Bytes kIdentifiers = tlv(0xA2, keyIdentifier(0x22));
const Bytes kIdentifiersExplicit = tlv(0xA2, tlv(0x30, keyIdentifier(0x22)));
const Bytes kCertHash = tlv(0xA0, concat({tlv(0x30, fromHex("06052B0E03021A")), tlv(0x04, octets(20, 0x33))}));
const Bytes kTrustedUsage = fromHex("A10403020780");

TEST(CommonCertificateAttributes, Table) {
    struct Case {
        const char *what;
        Bytes der;
        int result;
        unsigned present;  // bits: authority, identifier, certHash, trustedUsage, identifiers, implicitTrust
    };
    const Case cases[] = {
        {"identifier only", fromHex("3003040145"), 1, 0x00},
        {"authority TRUE", fromHex("30060401450101FF"), 1, 0x01},
        {"authority FALSE written too", fromHex("3006040145010100"), 1, 0x01},
        {"all in order",
         tlv(0x30, concat({fromHex("040145010100"), keyIdentifier(0x44), kCertHash, fromHex("A10403020780"),
                           kIdentifiers, fromHex("8301FF")})),
         1, 0x3F},
        {"identifiers as explicit SEQUENCE OF", tlv(0x30, concat({fromHex("040145"), kIdentifiersExplicit})), 1, 0x10},
        {"implicit trust explicit", tlv(0x30, concat({fromHex("040145"), fromHex("A3030101FF")})), 1, 0x20},
        {"trusted usage explicit", tlv(0x30, concat({fromHex("040145"), fromHex("A1063004030205A0")})), 1, 0x08},
        {"context number 4", tlv(0x30, concat({fromHex("040145"), fromHex("A4020500")})), 0, 0x00},
        {"authority after identifier", tlv(0x30, concat({fromHex("040145"), keyIdentifier(0x44), fromHex("0101FF")})),
         0, 0x02},
        {"identifiers before cert hash", tlv(0x30, concat({fromHex("040145"), kIdentifiers, kCertHash})), 0, 0x10},
        {"repeated implicit trust", tlv(0x30, concat({fromHex("040145"), fromHex("8301FF8301FF")})), 0, 0x20},
        {"no identifier", fromHex("30030101FF"), 0, 0x00},
        {"universal NULL", tlv(0x30, concat({fromHex("040145"), fromHex("0500")})), 0, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(opensslParses(c.der));
        ASNPkcs15CommonCertificateAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        const bool flags[] = {attributes.wasAuthority,    attributes.wasIdentifier,  attributes.wasCertHash,
                              attributes.wasTrustedUsage, attributes.wasIdentifiers, attributes.wasImplicitTrust};
        unsigned present = 0;
        for (int i = 0; i < 6; ++i) present |= flags[i] ? 1u << i : 0u;
        EXPECT_EQ(present, c.present);
        if (c.result == 1) {
            EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.der));
        }
    }
}

TEST(CommonCertificateAttributes, ClearedFieldsAreWrittenImplicitly) {
    ASNPkcs15CommonCertificateAttributes attributes;
    ASSERT_EQ(readAll(attributes, tlv(0x30, concat({fromHex("040145"), kIdentifiersExplicit, fromHex("A3030101FF")}))),
              1);
    EXPECT_EQ(attributes.authority.value(), -1);
    attributes.clear();
    ASSERT_EQ(attributes.iD.setValue(fromHex("45").data(), 1), 1);
    ASSERT_TRUE(attributes.identifiers.add(4, octets(20, 0x22).data(), 20));
    attributes.wasIdentifiers = true;
    attributes.implicitTrust.set(true);
    attributes.wasImplicitTrust = true;
    EXPECT_EQ(toHex(asntest::encoded(attributes)),
              toHex(tlv(0x30, concat({fromHex("040145"), kIdentifiers, fromHex("8301FF")}))));
}

TEST(X509CertificateAttributes, Table) {
    const Bytes certPath = fromHex("300804063F0050154301");
    // The issuer's Name with the context tag in place of its SEQUENCE tag.
    Bytes issuer = name("CA");
    issuer[0] = 0xA0;
    struct Case {
        const char *what;
        Bytes der;
        int result;
        int valueChoice;
        bool subject, issuer, serial;
    };
    const Case cases[] = {
        {"indirect value only", tlv(0x30, certPath), 1, 0, false, false, false},
        {"subject, issuer, serial", tlv(0x30, concat({certPath, name("Jan"), issuer, fromHex("02020101")})), 1, 0, true,
         true, true},
        {"issuer explicit", tlv(0x30, concat({certPath, tlv(0xA0, name("CA"))})), 1, 0, false, true, false},
        {"certificate in the entry", tlv(0x30, concat({tlv(0xA0, fromHex("3003020101")), fromHex("020105")})), 1, 1,
         false, false, true},
        {"protected path", tlv(0x30, fromHex("A10604043F004301")), 1, 2, false, false, false},
        {"issuer before subject", tlv(0x30, concat({certPath, issuer, name("Jan")})), 0, 0, false, true, false},
        {"protected value", fromHex("30028200"), -4, -1, false, false, false},
        {"serial twice", tlv(0x30, concat({certPath, fromHex("020101020102")})), 0, 0, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(opensslParses(c.der));
        ASNPkcs15X509CertificateAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        EXPECT_EQ(attributes.wasSubject, c.subject);
        EXPECT_EQ(attributes.wasIssuer, c.issuer);
        EXPECT_EQ(attributes.wasSerialNumber, c.serial);
        if (c.result != 1) continue;
        EXPECT_EQ(attributes.value.chosenIndex(), c.valueChoice);
        EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.der));
    }
    ASNPkcs15X509CertificateAttributes attributes;
    ASSERT_EQ(readAll(attributes, tlv(0x30, certPath)), 1);
    unsigned short ids[3] = {};
    EXPECT_EQ(attributes.value.indirect.getFileIds(ids, 3), 3);
    EXPECT_EQ(ids[0], 0x3F00);
    EXPECT_EQ(ids[2], 0x4301);
    attributes.value.chooseByIndex(3);
    MemFile out;
    EXPECT_EQ(attributes.write(out), -4);
}

// A CDF record generated by `openssl asn1parse -genconf`, with the common
// certificate attributes' trusted usage implicit and the [1] type
// attributes explicit.
TEST(CertificateObject, OpensslGeneratedRecord) {
    const Bytes der = asntest::opensslGenconf(R"(asn1 = SEQUENCE:cert
[cert]
common = SEQUENCE:common
class = SEQUENCE:class
type = EXPLICIT:1C,SEQUENCE:x509
[common]
label = UTF8:Certyfikat
flags = FORMAT:BITLIST,BITSTRING:1
[class]
id = FORMAT:HEX,OCTETSTRING:45
authority = BOOLEAN:TRUE
usage = IMPLICIT:1C,SEQUENCE:usage
[usage]
keyUsage = FORMAT:BITLIST,BITSTRING:0,2
[x509]
value = SEQUENCE:path
serial = INTEGER:0x1234
[path]
path = FORMAT:HEX,OCTETSTRING:3F0050154301
)");
    ASNPkcs15X509CertificateObject record;
    ASSERT_EQ(readAll(record, der), 1);
    EXPECT_TRUE(record.classAttributes.wasAuthority && record.classAttributes.wasTrustedUsage);
    EXPECT_EQ(record.classAttributes.trustedUsage.keyUsage.toUint(), 0x5u);
    EXPECT_TRUE(record.typeAttributes.serialNumber.equalsUint64(0x1234));
    EXPECT_EQ(toHex(asntest::encoded(record)), toHex(der));
}

}  // namespace
