// The CRL index type: items from openssl's CRLs written and read back, and
// the decoding rules on hand-made encodings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libx509/crl.h"
#include "libx509/crlread.h"
#include "src/db_sql/crl_index.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;

// Builds one DER element from a tag and its content. Below 128 the length takes one byte; longer
// content gets 0x82 and two bytes, high byte first, so 300 becomes 82 01 2C. Two bytes reach up to
// 65535.
Bytes tlv(std::uint8_t tag, const Bytes &content) {
    Bytes out{tag};
    if (content.size() < 128) {
        out.push_back(static_cast<std::uint8_t>(content.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(content.size()));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kInt0 = tlv(0x02, {0x00});
const Bytes kInt1 = tlv(0x02, {0x01});
const Bytes kName = tlv(0x30, tlv(0x31, tlv(0x30, cat({tlv(0x06, {0x55, 0x04, 0x03}), tlv(0x0C, {'C', 'A'})}))));
const Bytes kUtc = tlv(0x17, {'2', '4', '0', '1', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'});
// GeneralizedTime has a four-digit year, where UTCTime has two; X.509 uses it for dates from 2050
// on.
const Bytes kGen = tlv(0x18, {'2', '0', '5', '1', '0', '1', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'});
const Bytes kExt = tlv(0xA0, tlv(0x30, tlv(0x30, cat({tlv(0x06, {0x55, 0x1D, 0x14}), tlv(0x04, kInt1)}))));

// Wraps the item in an otherwise valid index, a next file number of 1 and a list of one, so the
// result depends on the item alone. A positive return from readFrom() means success.
bool decodes(const Bytes &item) {
    CrlIndex index;
    const Bytes der = tlv(0x30, cat({kInt1, tlv(0x30, item)}));
    return index.readFrom(der, 0) > 0;
}

TEST(CrlIndexTest, DecodingRules) {
    struct Case {
        const char *what;
        Bytes item;
        bool accepted;
    };
    // An item holds a file number, an optional version, issuer and thisUpdate, then optionally
    // nextUpdate and extensions in either order, each at most once. One leading integer is the
    // file number; a second is the version. Extensions need a version, and 0 is not enough.
    const Case cases[] = {
        {"minimal", tlv(0x30, cat({kInt0, kName, kUtc})), true},
        {"GeneralizedTime thisUpdate", tlv(0x30, cat({kInt0, kName, kGen})), true},
        {"version, nextUpdate, extensions", tlv(0x30, cat({kInt0, kInt1, kName, kUtc, kGen, kExt})), true},
        {"extensions before nextUpdate", tlv(0x30, cat({kInt0, kInt1, kName, kUtc, kExt, kUtc})), true},
        {"extensions without a version", tlv(0x30, cat({kInt0, kName, kUtc, kExt})), false},
        {"extensions with version 0", tlv(0x30, cat({kInt0, kInt0, kName, kUtc, kExt})), false},
        {"nextUpdate twice", tlv(0x30, cat({kInt0, kName, kUtc, kUtc, kUtc})), false},
        {"extensions twice", tlv(0x30, cat({kInt0, kInt1, kName, kUtc, kExt, kExt})), false},
        {"thisUpdate not a time", tlv(0x30, cat({kInt0, kName, tlv(0x04, {1})})), false},
        {"an unknown element", tlv(0x30, cat({kInt0, kName, kUtc, tlv(0x01, {0xFF})})), false},
        {"no thisUpdate", tlv(0x30, cat({kInt0, kName})), false},
        {"primitive [0]", tlv(0x30, cat({kInt0, kInt1, kName, kUtc, tlv(0x80, {1})})), false},
    };
    for (const Case &c : cases) EXPECT_EQ(decodes(c.item), c.accepted) << c.what;

    // A length that does not add up rejects the whole index.
    Bytes item = tlv(0x30, cat({kInt0, kName, kUtc}));
    // The content is 3 + 15 + 15 = 33 bytes, so the length byte goes from 33 to 34 and the added
    // byte falls inside the item as a tag with no length. decodes() computes the outer lengths
    // afresh, so the damage stays within the item.
    item[1] = static_cast<std::uint8_t>(item[1] + 1);
    item.push_back(0x05);
    EXPECT_FALSE(decodes(item));
}

TEST(CrlIndexTest, EmptyIndexEncoding) {
    CrlIndex index;
    Bytes der;
    ASSERT_GT(index.encode(der), 0);
    // Even an empty index writes both members: the INTEGER 0 and an empty list, five content bytes
    // together.
    EXPECT_EQ(der, (Bytes{0x30, 0x05, 0x02, 0x01, 0x00, 0x30, 0x00}));
}

TEST(CrlIndexTest, ItemsOfOpensslCrlsRoundTrip) {
    orvalis::test::TempDir dir;
    const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
    orvalis::test::OpensslCrlIssuer issuer(dir.path() / "ca", ca);

    CrlIndex index;
    // The loop below uses file numbers 0 and 1, so 2 is the next free one.
    index.nextFileNumber.setUint64(2);
    for (int n = 0; n < 2; ++n) {
        SignedCertRevList crl;
        ASSERT_GT(crl.readFrom(issuer.issue(), 0), 0);
        CrlItem *item = index.items.AddNew();
        item->fileNumber.setUint64(static_cast<std::uint64_t>(n));
        item->version.copyFrom(crl.tbsCertList.version);
        item->issuer = crl.tbsCertList.issuer;
        item->thisUpdate = crl.tbsCertList.thisUpdate;
        item->nextUpdate = crl.tbsCertList.nextUpdate;
        // Presence is a member separate from the time, so copying nextUpdate alone would not carry
        // it over.
        item->nextUpdatePresent = crl.tbsCertList.nextUpdatePresent;
        crlread::copyElements(item->crlExtensions.inner, crl.tbsCertList.crlExtensions.inner);
    }
    Bytes der;
    ASSERT_GT(index.encode(der), 0);
    // openssl reads the structure as DER.
    orvalis::test::writeFile(dir.file("idx.der"), der);
    const std::string parsed =
        orvalis::test::runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", dir.file("idx.der").string()});
    // The extension's name appears only if the parser gets down through the nested items to its
    // identifier, so this also shows that the extensions were written.
    EXPECT_NE(parsed.find("X509v3 CRL Number"), std::string::npos) << parsed;

    CrlIndex back;
    ASSERT_GT(back.readFrom(der, 0), 0);
    ASSERT_EQ(back.items.GetCount(), 2);
    EXPECT_TRUE(back.nextFileNumber.equalsUint64(2));
    CrlItem *first = back.items.GetHead();
    EXPECT_TRUE(first->versionPresent);
    EXPECT_TRUE(first->nextUpdatePresent);
    EXPECT_EQ(first->crlExtensions.inner.GetCount(), 2);
    Bytes again;
    ASSERT_GT(back.encode(again), 0);
    // Byte equality also covers the fields not checked one by one above, such as the issuer and
    // the times.
    EXPECT_EQ(again, der);
}

}  // namespace
