// Records made by `openssl asn1parse -genconf`, and hand-written DER that
// OpenSSL parses, read and written back byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "libasn/tests/asntest.h"
#include "libpkcs15/asnpkcs15commonkeyattributes.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/asnpkcs15dirrecord_zerazidire.h"
#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/asnsiggdirrecord.h"
#include "libpkcs15/tests/pkcs15test.h"

using pkcs15test::encoded;
using pkcs15test::opensslParses;
using pkcs15test::readAll;
using pkcs15test::toHex;

namespace {

// The same fields are encoded with implicit and with explicit context tags, and the reader must
// accept both and remember which it saw. An implicit [0] hides the tag of the time inside it, so
// the UTCTime row uses the explicit form, where that tag is still visible.
TEST(Pkcs15KeyFixtures, KeyAttributesWithImplicitAndExplicitTags) {
    const std::string head = "asn1=SEQUENCE:key\n[key]\nid=FORMAT:HEX,OCTETSTRING:45\n"
                             "usage=FORMAT:BITLIST,BITSTRING:2,9\nnative=BOOLEAN:FALSE\n"
                             "access=FORMAT:BITLIST,BITSTRING:0,4\nref=INTEGER:3\nstart=GENTIME:20240101000000Z\n";
    // Starts with a line break because the tails in the table do not end with one. It must be
    // added last, as it opens a new section and lines after it would no longer belong to the key.
    const std::string refs = "\n[refs]\nr1=INTEGER:1\nr2=INTEGER:2\n";
    struct {
        const char *name;
        std::string tail;
        bool explicitEnd;
        bool explicitRefs;
    } cases[] = {
        {"implicit [0] and [1]", "end=IMPLICIT:0,GENTIME:20300101000000Z\nalg=IMPLICIT:1,SEQUENCE:refs", false, false},
        {"explicit [0] and [1]", "end=EXPLICIT:0,GENTIME:20300101000000Z\nalg=EXPLICIT:1,SEQUENCE:refs", true, true},
        {"explicit [0] UTCTime", "end=EXPLICIT:0,UTCTIME:300101000000Z\nalg=IMPLICIT:1,SEQUENCE:refs", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto der = asntest::opensslGenconf(head + c.tail + refs);
        ASSERT_TRUE(opensslParses(der));
        ASNPkcs15CommonKeyAttributes key;
        ASSERT_GT(readAll(key, der), 0) << toHex(der);
        EXPECT_TRUE(key.wasNative && key.wasAccessFlags && key.wasKeyReference && key.wasStartDate &&
                    key.wasEndDate && key.wasAlgReference);
        // The tagging form is kept as a flag on the field itself. The writer needs it, since the
        // byte comparison at the end would fail if an explicit tag came back as an implicit one.
        EXPECT_EQ((key.endDate.flags & ASN_FLAG_EXPLICIT) != 0, c.explicitEnd);
        EXPECT_EQ((key.algReference.flags & ASN_FLAG_EXPLICIT) != 0, c.explicitRefs);
        // Holds for both time types: GeneralizedTime spells the year out, while UTCTime gives only
        // 30, which has to be read as 2030.
        EXPECT_EQ(key.endDate.year, 2030);
        // Bits 2 and 9 of the BIT STRING are the two usages. Bit 9 lies in the second octet, so
        // this also covers a value longer than one octet.
        EXPECT_EQ(key.usage.toUint(), PKCS15_USAGE_SIGN | PKCS15_USAGE_NON_REPUDIATION);
        EXPECT_EQ(key.algReference.GetCount(), 2);
        EXPECT_EQ(toHex(encoded(key)), toHex(der));
    }
}

TEST(Pkcs15KeyFixtures, TokenInfoWithPrivateElementAndBothLastUpdateForms) {
    // The line starting with "private=" is searched for further down and cut out by its exact
    // length. If it is changed here, the text there must be changed with it, or the wrong
    // characters are removed.
    const std::string head = "asn1=SEQUENCE:ti\n[ti]\nversion=INTEGER:1\nserial=FORMAT:HEX,OCTETSTRING:0102\n"
                             "maker=UTF8String:Producent\nlabel=EXPLICIT:0,UTF8String:Karta\n"
                             "flags=FORMAT:BITLIST,BITSTRING:1\nprivate=IMPLICIT:1P,INTEGER:0\n";
    struct {
        const char *name;
        std::string lastUpdate;
        bool explicitUpdate;
    } cases[] = {
        {"explicit lastUpdate", "update=EXPLICIT:5,GENTIME:20240101000000Z\n", true},
        {"implicit lastUpdate", "update=IMPLICIT:5,GENTIME:20240101000000Z\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto der = asntest::opensslGenconf(head + c.lastUpdate);
        ASSERT_TRUE(opensslParses(der));
        ASNPkcs15TokenInfo info;
        ASSERT_GT(readAll(info, der), 0) << toHex(der);
        EXPECT_TRUE(info.wasLabel && info.wasLastUpdate && info.wasSerialNumber && info.wasManufacturerID);
        EXPECT_TRUE(info.label.flags & ASN_FLAG_EXPLICIT);
        // The label is explicit in both rows while lastUpdate varies, so the form must be kept for
        // each field and not once for the whole structure.
        EXPECT_EQ((info.lastUpdate.flags & ASN_FLAG_EXPLICIT) != 0, c.explicitUpdate);
        // The private-class element is skipped and not written back.
        const auto without = asntest::opensslGenconf(
            std::string(head).replace(head.find("private="), std::string("private=IMPLICIT:1P,INTEGER:0\n").size(),
                                      "") +
            c.lastUpdate);
        // The expected bytes come from the same configuration without the private line, so OpenSSL
        // works out the shorter outer length itself.
        EXPECT_EQ(toHex(encoded(info)), toHex(without));
    }
}

// Optional fields of several types follow each other here, from the explicit [0] reference to the
// path, and all of them must come back in the same order and form.
TEST(Pkcs15KeyFixtures, PinAttributesWithExplicitReference) {
    const auto der = asntest::opensslGenconf(
        "asn1=SEQUENCE:pin\n[pin]\nflags=FORMAT:BITLIST,BITSTRING:1,4,5\ntype=ENUMERATED:2\nmin=INTEGER:4\n"
        "stored=INTEGER:8\nmax=INTEGER:12\nref=EXPLICIT:0,INTEGER:129\npad=FORMAT:HEX,OCTETSTRING:FF\n"
        "changed=GENTIME:20240101000000Z\npath=SEQUENCE:path\n[path]\npath=FORMAT:HEX,OCTETSTRING:3F005015\n");
    ASSERT_TRUE(opensslParses(der));
    ASNPkcs15PinAttributes pin;
    ASSERT_GT(readAll(pin, der), 0) << toHex(der);
    EXPECT_TRUE(pin.pinReference.flags & ASN_FLAG_EXPLICIT);
    // 129 is 0x81 and needs a leading zero octet as an INTEGER, 02020081; read as a single signed
    // octet it would be negative.
    EXPECT_EQ(pin.pinReference.toUint64(), 129u);
    EXPECT_EQ(pin.pinFlags.toUint(), PKCS15_PIN_LOCAL | PKCS15_PIN_INITIALIZED | PKCS15_PIN_NEEDS_PADDING);
    EXPECT_EQ(toHex(encoded(pin)), toHex(der));
}

// OpenSSL builds the template tags from class and number. Application tag 15 on an OCTET STRING is
// 0x40 + 15 = 4F, and 16 and 17 give 50 and 51. Tag 19 on a SEQUENCE is constructed, 0x60 + 19 =
// 73, and the outer tag 1 becomes 61 in the same way.
TEST(Pkcs15KeyFixtures, DirRecordWithApplicationTags) {
    const auto der = asntest::opensslGenconf(
        "asn1=IMPLICIT:1A,SEQUENCE:dir\n[dir]\naid=IMPLICIT:15A,FORMAT:HEX,OCTETSTRING:A000000063504B43532D3135\n"
        "label=IMPLICIT:16A,UTF8String:Podpis\npath=IMPLICIT:17A,FORMAT:HEX,OCTETSTRING:3F005015\n"
        "ddo=IMPLICIT:19A,SEQUENCE:ddo\n[ddo]\noid=OID:1.3.6.1.4.1.32473.2.7\nodf=SEQUENCE:odf\n"
        "ti=IMPLICIT:0,SEQUENCE:ti\n[odf]\np=FORMAT:HEX,OCTETSTRING:3F0050155031\n"
        "[ti]\np=FORMAT:HEX,OCTETSTRING:3F0050155032\n");
    ASSERT_TRUE(opensslParses(der));
    ASNPkcs15DIRRecord record;
    ASSERT_GT(readAll(record, der), 0) << toHex(der);
    EXPECT_TRUE(record.wasLabel && record.wasPath && record.wasDdo);
    EXPECT_TRUE(record.ddo.wasTokenInfoPath);
    EXPECT_EQ(toHex(encoded(record)), toHex(der));
}

TEST(Pkcs15KeyFixtures, HandWrittenDerParsedByOpenssl) {
    // The three readers are declared before the table, which holds plain pointers to them. Through
    // the common base ASNobject one loop can read three different types.
    ASNPkcs15CommonKeyAttributes key;
    ASNPkcs15DIRRecord_Zerazidire swapped;
    ASNSigGDirRecord sigG;
    // These inputs are minimal: the first has no usage flags, the second has an empty label, 4f00,
    // in front of the AID, and the third has an empty DDO, 5300. Elements of length zero must be
    // accepted there.
    struct {
        const char *name;
        std::string hex;
        ASNobject *reader;
    } cases[] = {
        {"key attributes of an identifier only", "3003040145", &key},
        {"swapped-tag PKCS#15 DIR record", "61164f00500ca000000063504b43532d313551043f005015", &swapped},
        {"SigG template with a primitive DDO", "61104f06d2760000660151043f00df015300", &sigG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto der = asntest::fromHex(c.hex);
        EXPECT_TRUE(opensslParses(der));
        EXPECT_GT(readAll(*c.reader, der), 0);
    }
}

}  // namespace
