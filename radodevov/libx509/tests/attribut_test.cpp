// CMS attributes and IssuerAndSerialNumber: reading, lookups, order of the
// values, tags, copies and the incremental read.

#include <gtest/gtest.h>

#include "libasn/asnoids.h"
#include "libasn/asnocstr.h"
#include "libasn/tests/asntest.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "testsupport/random_data.h"

using namespace asntest;

namespace {

const Bytes kContentTypeOid = fromHex("06092a864886f70d010903");
const Bytes kSigningTimeOid = fromHex("06092a864886f70d010905");

// An attribute whose values arrive out of DER order: 04 02 bbbb before 04 01 aa.
Bytes unsortedAttribute() { return tlv(0x30, concat({kContentTypeOid, tlv(0x31, fromHex("0402bbbb0401aa"))})); }

// Returns the whole element, not just the value: "11" becomes 04 01 11.
Bytes octets(const char *hex) {
    ASNoctstr value;
    const Bytes v = fromHex(hex);
    value.setValue(v.data(), static_cast<int>(v.size()));
    return encoded(value);
}

// The attribute list of `encodings` as a SET OF Attribute.
void readList(ASNsetList<Attribute> &list, std::initializer_list<Bytes> encodings) {
    Bytes all;
    for (const Bytes &e : encodings) all.insert(all.end(), e.begin(), e.end());
    // A failed ASSERT leaves this helper only; the calling test goes on with what the list then
    // holds.
    ASSERT_GT(readBytes(list, tlv(0x31, all)), 0);
}

int streamInPieces(ASNobject &object, const Bytes &data, orvalis::test::TestRandom &rng, std::size_t maxPieces) {
    object.resetStream();
    int r = EASN_INCOMPLETE;
    for (auto piece : rng.pieces(data, maxPieces)) {
        r = object.streamRead(piece.data(), static_cast<int>(piece.size()), 0, nullptr);
        // Stops at a final result, good or bad. If the pieces run out first, EASN_INCOMPLETE is
        // returned and the caller's comparison with the full size fails.
        if (r != EASN_INCOMPLETE) break;
    }
    return r;
}

}  // namespace

TEST(Attribute, ReceivedOrderIsKeptUntilAValueIsAdded) {
    const Bytes received = unsortedAttribute();
    Attribute attribute;
    ASSERT_EQ(readBytes(attribute, received), static_cast<int>(received.size()));
    EXPECT_EQ(attribute.attrType, oids::contentType);
    EXPECT_EQ(attribute.attrValues.GetCount(), 2);
    // Sorting during the read would turn the values into 0401aa, 0402bbbb and fail here.
    EXPECT_EQ(encoded(attribute), received);

    Attribute copy;
    {
        // A copy of an attribute that refers to the caller's buffer outlives it.
        const Bytes buffer = received;
        Attribute referring;
        ASSERT_EQ(readBytes(referring, buffer, ASN_FLAG_CONST), static_cast<int>(buffer.size()));
        copy.assign(referring);
    }
    EXPECT_EQ(encoded(copy), received);

    ASNoctstr third;
    third.setValue(fromHex("cc").data(), 1);
    // Adding a value sorts the whole set by encoded octets, as DER asks of a SET OF: 0401aa,
    // 0401cc, 0402bbbb. The values received earlier therefore move as well.
    ASSERT_TRUE(attribute.addValue(third));
    EXPECT_EQ(toHex(encoded(attribute)),
              toHex(tlv(0x30, concat({kContentTypeOid, tlv(0x31, fromHex("0401aa0401cc0402bbbb"))}))));
    // The copy keeps its own values.
    EXPECT_EQ(encoded(copy), received);
}

// The universal tags here, 00, 10 and 31, are written as SEQUENCE. Other classes keep class and
// number and gain the constructed bit 20: 80 becomes A0 and 41 becomes 61.
TEST(Attribute, TagRule) {
    struct Case {
        std::uint8_t tag;
        std::uint8_t written;
    } cases[] = {{0x00, 0x30}, {0x10, 0x30}, {0x31, 0x30}, {0xA0, 0xA0}, {0x80, 0xA0}, {0x41, 0x61}};
    for (const Case &c : cases) {
        Attribute attribute(c.tag);
        attribute.attrType = oids::contentType;
        ASNobjectId value;
        value = oids::messageDigest;
        ASSERT_TRUE(attribute.addValue(value));
        EXPECT_EQ(encoded(attribute)[0], c.written) << int(c.tag);
    }
}

// The 15 is 2 header octets, 11 for the type and 2 for the empty set. An attribute without values
// is thus readable, but one without the set itself is not.
TEST(Attribute, ContentsMustBeFilledExactly) {
    const struct {
        const char *name;
        Bytes encoding;
        int result;
    } cases[] = {
        {"type only", tlv(0x30, kContentTypeOid), 0},
        {"no values, empty set", tlv(0x30, concat({kContentTypeOid, fromHex("3100")})), 15},
        {"octet after the values", tlv(0x30, concat({kContentTypeOid, fromHex("3100"), fromHex("05")})), 0},
        {"values not a set", tlv(0x30, concat({kContentTypeOid, fromHex("3000")})), 0},
    };
    for (const auto &c : cases) {
        Attribute whole;
        EXPECT_EQ(readBytes(whole, c.encoding), c.result) << c.name;
        Attribute streamed;
        const int r = streamed.streamRead(c.encoding.data(), static_cast<int>(c.encoding.size()), 0, nullptr);
        // The stream read may end in a code other than 0 where the whole read gives 0, so results
        // that are not positive are folded into 0.
        EXPECT_EQ(r > 0 ? r : 0, c.result) << c.name << " (streamed)";
    }
}

// Empty contents hold no type for the whole read; the stream read takes
// them as complete and starts its count afresh.
TEST(Attribute, EmptyContentsCompleteTheStreamRead) {
    const Bytes empty = fromHex("3000");
    Attribute whole;
    EXPECT_EQ(readBytes(whole, empty), 0);
    Attribute streamed;
    // 2 is the size of the header, which is all there is to consume.
    EXPECT_EQ(streamed.streamRead(empty.data(), static_cast<int>(empty.size()), 0, nullptr), 2);

    Attribute direct;
    direct.createStreamContext();
    // The 7 stands for a count left by an earlier read. Contents of zero octets must return 1 and
    // set it back to 0, or the next read would start from 7.
    direct.streamCtx->consumed = 7;
    MemFile none;
    EXPECT_EQ(direct.streamReadContents(none, 0, nullptr), 1);
    EXPECT_EQ(direct.streamCtx->consumed, 0);
}

TEST(Attribute, StreamReadMatchesWholeRead) {
    orvalis::test::TestRandom rng;
    // The cuts are random; the trace adds the seed to a failure message so that the run can be
    // identified.
    SCOPED_TRACE(rng.seedText());
    // Definite, and an indefinite attribute with an indefinite set of values.
    const Bytes definite = unsortedAttribute();
    // 26 octets against 22 for the definite form: the set and the attribute each gain a 0000 end
    // marker.
    const Bytes indefinite = concat({fromHex("3080"), kContentTypeOid, fromHex("31800402bbbb0401aa0000"), fromHex("0000")});
    Attribute whole;
    ASSERT_EQ(readBytes(whole, definite), static_cast<int>(definite.size()));
    for (const Bytes &data : {definite, indefinite}) {
        // Up to one piece per octet lets cuts fall inside tags and lengths; at most 4 leaves
        // longer runs.
        for (std::size_t maxPieces : {data.size(), std::size_t(4)}) {
            Attribute streamed;
            ASSERT_EQ(streamInPieces(streamed, data, rng, maxPieces), static_cast<int>(data.size()));
            EXPECT_EQ(streamed.attrType, oids::contentType);
            // Values in the received order; the outer form follows the read.
            streamed.flags &= ~ASN_FLAG_INDEFINITE;
            streamed.attrValues.flags &= ~ASN_FLAG_INDEFINITE;
            EXPECT_EQ(toHex(encoded(streamed)), toHex(encoded(whole)));
        }
    }
}

TEST(Attribute, StreamReadWithoutContextAsserts) {
    Attribute attribute;
    MemFile in;
    // Calling the contents reader directly on a new object skips createStreamContext, which the
    // empty-contents test calls first.
    const std::string text = assertionText([&] { attribute.streamReadContents(in, 3, nullptr); });
    EXPECT_EQ(text.rfind(assertionPrefix("streamCtx != NULL", "radodevov/libx509/attribut.cpp"), 0), 0u) << text;
}

TEST(AttributeList, LookupsActOnTheFirstAttributeOfAType) {
    ASNsetList<Attribute> list;
    // contentType twice (values 04 01 11 | 04 01 22, 04 01 33), signingTime once.
    readList(list, {tlv(0x30, concat({kContentTypeOid, tlv(0x31, concat({octets("11"), octets("22")}))})),
                    tlv(0x30, concat({kSigningTimeOid, tlv(0x31, fromHex("170d3236313232313030303030305a"))})),
                    tlv(0x30, concat({kContentTypeOid, tlv(0x31, octets("33"))}))});
    EXPECT_EQ(findAttribute(list, oids::contentType), list.GetHead());
    EXPECT_EQ(findAttribute(list, oids::messageDigest), nullptr);
    EXPECT_EQ(findExtensionByOid(list, oids::contentType), list.GetHead());

    // Index 2 is not found although a later contentType attribute holds 33: the index counts
    // within the first attribute of the type and does not run on into the next.
    const struct {
        int index;
        bool found;
        const char *value;
    } reads[] = {{0, true, "11"}, {1, true, "22"}, {2, false, ""}, {-1, false, ""}};
    for (const auto &c : reads) {
        ASNoctstr value;
        EXPECT_EQ(getAttributeValue(list, oids::contentType, value, c.index), c.found) << c.index;
        if (c.found) {
            EXPECT_EQ(toHex(value.valueData(), value.length), c.value);
        }
    }
    // A value of another type than the target expects.
    ASNobjectId notAnOid;
    // An OCTET STRING does not read as an OID, so this fails even though the attribute and the
    // index exist.
    EXPECT_FALSE(getAttributeValue(list, oids::contentType, notAnOid, 0));
    ASNoctstr missing;
    EXPECT_FALSE(getAttributeValue(list, oids::messageDigest, missing, 0));
}

TEST(AttributeList, SetValueAddsOrReplacesOnTheFirstAttribute) {
    const Bytes three = tlv(0x30, concat({kContentTypeOid, tlv(0x31, concat({octets("01"), octets("02"), octets("03")}))}));
    for (bool replace : {true, false}) {
        ASNsetList<Attribute> list;
        // Two equal attributes show which one is touched: the head goes from 3 values to 1 or 4,
        // the tail keeps its 3.
        readList(list, {three, three});
        ASNoctstr value;
        value.setValue(fromHex("04").data(), 1);
        ASSERT_TRUE(setAttributeValue(list, oids::contentType, value, replace));
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetHead()->attrValues.GetCount(), replace ? 1 : 4);
        EXPECT_EQ(list.GetTail()->attrValues.GetCount(), 3);
    }

    // A new type becomes one attribute with one value per call.
    ASNsetList<Attribute> list;
    ASNobjectId type;
    type = oids::messageDigest;
    ASSERT_TRUE(setAttributeValue(list, oids::contentType, type, false));
    ASSERT_TRUE(setAttributeValue(list, oids::contentType, type, false));
    // The second call finds the attribute made by the first. The two values are identical and both
    // are kept, so duplicates are not merged.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->attrValues.GetCount(), 2);
    ASNobjectId back;
    ASSERT_TRUE(getAttributeValue(list, oids::contentType, back, 1));
    EXPECT_EQ(back, oids::messageDigest);
}

TEST(IssuerAndSerialNumber, ReadsExactContents) {
    // issuer CN=A, serial 5.
    const Bytes issuer = fromHex("300c310a300806035504030c0141");
    const Bytes good = tlv(0x30, concat({issuer, fromHex("020105")}));
    const Bytes extra = tlv(0x30, concat({issuer, fromHex("020105"), fromHex("00")}));
    IssuerAndSerialNumber value;
    ASSERT_EQ(readBytes(value, good), static_cast<int>(good.size()));
    EXPECT_TRUE(value.serialNumber.equalsUint64(5));
    EXPECT_EQ(value.issuer.toString(DistinguishedName::RFC4514_TEXT), "CN=A");
    EXPECT_EQ(encoded(value), good);

    IssuerAndSerialNumber longer;
    // The outer length covers the spare 00, so the element is complete; it is refused because its
    // contents go on after the serial number.
    EXPECT_EQ(readBytes(longer, extra), 0);
}
