// Primitive types: values, encodings (against OpenSSL's DER) and the
// refusal of invalid contents.

#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "asntest.h"
#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnu8str.h"

using namespace asntest;

namespace {

// The element of `tag` with `contents` (short form length).
Bytes element(std::uint8_t tag, const std::string &contents) {
    const std::string encoding = std::string{static_cast<char>(tag), static_cast<char>(contents.size())} + contents;
    return Bytes(encoding.begin(), encoding.end());
}

std::string valueText(ASNoctstr &octets) {
    return std::string(reinterpret_cast<const char *>(octets.valueData()), octets.length);
}

// The encoding of `object` equals OpenSSL's for `genstr`.
void expectSameAsOpenSsl(ASNobject &object, const std::string &genstr) {
    SCOPED_TRACE(genstr);
    EXPECT_EQ(encodedHex(object), toHex(opensslGenstr(genstr)));
}

}  // namespace

// ---------------------------------------------------------------- OCTET STRING

TEST(AsnOctetString, PrimitiveAndConstructedEncodings) {
    ASNoctstr empty;
    ASSERT_EQ(empty.readFrom(fromHex("0400"), 0), 2);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(encodedHex(empty), "0400");

    const struct {
        const char *hex;
        int segments;
        bool indefinite;
    } constructed[] = {
        {"24800402616204016300 00", 2, true},
        {"2407040261620401 63", 2, false},
        {"2480248004026162000004016300 00", 2, true},  // a constructed segment
    };
    for (const auto &c : constructed) {
        std::string hex = c.hex;
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        SCOPED_TRACE(hex);
        const Bytes input = fromHex(hex);
        for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST)}) {
            ASNoctstr octets;
            ASSERT_EQ(octets.readFrom(input, flags), static_cast<int>(input.size()));
            EXPECT_EQ(valueText(octets), "abc");
            EXPECT_EQ(octets.segments.GetCount(), c.segments);
            EXPECT_EQ((octets.flags & ASN_FLAG_INDEFINITE) != 0, c.indefinite);
            EXPECT_EQ(encodedHex(octets), hex);  // the segments are written back
        }
    }
    ASNoctstr octets;
    EXPECT_EQ(octets.readFrom(fromHex("240604026162040163"), 0), 0);  // segments overrun the length
    EXPECT_EQ(octets.readFrom(fromHex("2480040261620401"), 0), 0);     // no end-of-contents
    EXPECT_EQ(octets.readFrom(fromHex("2480040261620201630000"), 0), 0);  // an INTEGER segment
}

TEST(AsnOctetString, ValueOperations) {
    ASNoctstr octets(0x81);
    EXPECT_EQ(octets.tag, 0x81);
    EXPECT_EQ(octets.defaultTag(), 4);
    ASSERT_EQ(octets.setValue(std::string("hello")), 1);
    EXPECT_EQ(octets.flags, 0u);
    EXPECT_EQ(octets.valueData()[5], 0);  // followed by two zero octets
    EXPECT_EQ(octets.valueData()[6], 0);
    EXPECT_EQ(encodedHex(octets), "810568656c6c6f");
    ASSERT_EQ(octets.setValue(reinterpret_cast<const std::uint8_t *>("zt"), -1), 1);
    EXPECT_EQ(valueText(octets), "zt");

    ASNoctstr longer, shorter, same;
    longer.setValue(std::string("ab"));
    shorter.setValue(std::string("z"));
    same.setValue(std::string("ab"));
    EXPECT_EQ(longer.compare(shorter), 1);
    EXPECT_EQ(shorter.compare(longer), -1);
    EXPECT_EQ(longer.compare(same), 0);
    EXPECT_TRUE(longer.equals(same));
    EXPECT_TRUE(longer.notEquals(shorter));

    std::uint8_t *reserved = octets.reserveValue(3);
    ASSERT_NE(reserved, nullptr);
    std::memcpy(reserved, "xyz", 3);
    EXPECT_EQ(encodedHex(octets), "810378797a");
    EXPECT_EQ(octets.reserveValue(0), nullptr);
    EXPECT_EQ(octets.length, 0);

    MemFile out;
    same.appendValueTo(out);
    EXPECT_EQ(toHex(out.GetPointer(0), out.GetSize()), "6162");
}

TEST(AsnOctetString, CopyKeepsSegmentsAndForm) {
    const Bytes clean = fromHex("2480040261620401630000");
    ASNoctstr source;
    ASSERT_EQ(source.readFrom(clean, ASN_FLAG_CONST), 11);
    ASNoctstr copy;
    copy.copyFrom(source);
    EXPECT_EQ(copy.flags, ASN_FLAG_INDEFINITE);
    EXPECT_EQ(copy.segments.GetCount(), 2);
    EXPECT_EQ(valueText(copy), "abc");
    EXPECT_EQ(encodedHex(copy), "2480040261620401630000");
    EXPECT_TRUE(copy.equals(source));

    ASNoctstr primitive;
    primitive.copyFrom(*copy.segments.GetHead());
    EXPECT_EQ(encodedHex(primitive), "04026162");
}

TEST(AsnOctetString, StreamDeliverySetting) {
    ASNoctstr octets;
    EXPECT_FALSE(octets.streamDelivery());
    EXPECT_EQ(octets.setStreamDelivery(true, 1000), 1);
    EXPECT_TRUE(octets.streamDelivery());
    EXPECT_EQ(octets.length, 1000);
    EXPECT_EQ(octets.setStreamDelivery(false, -1), 1);
    EXPECT_FALSE(octets.streamDelivery());
    EXPECT_EQ(octets.length, 1000);
}

TEST(AsnOctetString, SameDerAsOpenSsl) {
    ASNoctstr octets;
    octets.setValue(std::string(300, 'x'));
    expectSameAsOpenSsl(octets, "OCTETSTRING:" + std::string(300, 'x'));
    octets.setValue(fromHex("00ff10").data(), 3);
    expectSameAsOpenSsl(octets, "FORMAT:HEX,OCTETSTRING:00FF10");
    ASNoctstr tagged(0x85);
    tagged.setValue(std::string("ab"));
    expectSameAsOpenSsl(tagged, "IMPLICIT:5C,OCTETSTRING:ab");
}

// ---------------------------------------------------------------- INTEGER

TEST(AsnInteger, SettersGiveMinimalPositiveEncodings) {
    const struct {
        std::uint64_t value;
        const char *hex;
    } cases[] = {{0, "020100"},
                 {127, "02017f"},
                 {128, "02020080"},
                 {256, "02020100"},
                 {0x8000000000000000ull, "0209008000000000000000"},
                 {0xFFFFFFFFFFFFFFFFull, "020900ffffffffffffffff"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        ASNinteger integer;
        integer.setUint64(c.value);
        EXPECT_EQ(encodedHex(integer), c.hex);
        EXPECT_EQ(integer.toUint64(), c.value);
        EXPECT_TRUE(integer.equalsUint64(c.value));
        EXPECT_FALSE(integer.equalsUint64(c.value + 1));
        expectSameAsOpenSsl(integer, "INTEGER:" + std::to_string(c.value));
    }
    ASNinteger magnitude;
    ASSERT_EQ(magnitude.setUnsigned(fromHex("0000ff01").data(), 4), 1);
    EXPECT_EQ(encodedHex(magnitude), "020300ff01");
    const Bytes big(40, 0xEE);
    ASSERT_EQ(magnitude.setUnsigned(big.data(), 40), 1);
    expectSameAsOpenSsl(magnitude, "INTEGER:0x" + std::string(80, 'E'));
    ASSERT_EQ(magnitude.setUnsigned(nullptr, 0), 1);
    EXPECT_EQ(encodedHex(magnitude), "020100");
    ASSERT_EQ(magnitude.setUnsigned(magnitude.valueData(), magnitude.length), 1);  // from its own value
    EXPECT_EQ(encodedHex(magnitude), "020100");
}

TEST(AsnInteger, ConversionsOfReceivedValues) {
    ASNinteger integer;
    ASSERT_EQ(integer.readFrom(fromHex("020900ffffffffffffffff"), 0), 11);
    EXPECT_EQ(integer.toUint64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(integer.significantLength(), 8);
    ASSERT_EQ(integer.readFrom(fromHex("0209010000000000000000"), 0), 11);
    EXPECT_EQ(orvalis::test::thrownText<std::overflow_error>([&] { integer.toUint64(); }), "ASNinteger overflow");
    EXPECT_FALSE(integer.equalsUint64(0));

    const Bytes zeros = fromHex("02020000");
    ASSERT_EQ(integer.readFrom(zeros, ASN_FLAG_CONST), 4);
    std::string hex;
    integer.getHex(hex, true);
    EXPECT_EQ(hex, "0");
    integer.getHex(hex, false);
    EXPECT_EQ(hex, "0000");
    char buffer[5];
    EXPECT_EQ(integer.getHex(buffer, 4, false), 0);
    EXPECT_EQ(integer.getHex(buffer, 5, false), 4);
    EXPECT_STREQ(buffer, "0000");
    EXPECT_EQ(integer.getHex(buffer, 2, true), 1);
    EXPECT_STREQ(buffer, "0");
    integer.updateText();
    EXPECT_EQ(integer.text, "0");

    ASSERT_EQ(integer.readFrom(fromHex("0203007fab"), 0), 5);
    integer.getHex(hex, true);
    EXPECT_EQ(hex, "7FAB");
    ASNinteger empty;
    empty.getHex(hex, true);
    EXPECT_EQ(hex, "empty");

    EXPECT_EQ(integer.readFrom(fromHex("220302017f"), 0), 0);  // constructed
    ASNenum enumerated;
    ASSERT_EQ(enumerated.readFrom(fromHex("0a0103"), 0), 3);
    EXPECT_EQ(enumerated.toUint64(), 3u);
    EXPECT_EQ(enumerated.readFrom(fromHex("020103"), 0), 0);
    enumerated.setUint64(5);
    expectSameAsOpenSsl(enumerated, "ENUMERATED:5");
}

TEST(AsnInteger, KeptValuesRefuseSetters) {
    const Bytes input = fromHex("020105");
    ASNinteger integer;
    ASSERT_EQ(integer.readFrom(input, ASN_FLAG_CONST), 3);
    const std::string prefix = assertionPrefix("!( flags & ASN_FLAG_CONST )", "radodevov/libasn/asnint.cpp");
    EXPECT_EQ(assertionText([&] { integer.setUint64(1); }).rfind(prefix, 0), 0u);
    EXPECT_EQ(assertionText([&] { integer.setUnsigned(input.data(), 1); }).rfind(prefix, 0), 0u);
    EXPECT_EQ(integer.toUint64(), 5u);
}

// ---------------------------------------------------------------- BIT STRING

TEST(AsnBitString, NamedBitLists) {
    const struct {
        std::uint32_t value;
        const char *contents;
        const char *bitlist;
    } cases[] = {{0x01, "0780", "0"}, {0x0102, "074080", "1,8"}, {0x80, "0001", "7"}, {0x100, "070080", "8"},
                 {0x80000001, "0080000001", "0,31"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contents);
        ASNbitstr bits;
        bits.setFromUint(c.value);
        const Bytes encoding = encoded(bits);
        EXPECT_EQ(toHex(Bytes(encoding.begin() + 2, encoding.end())), c.contents);
        EXPECT_EQ(bits.toUint(), c.value);
        expectSameAsOpenSsl(bits, std::string("FORMAT:BITLIST,BITSTRING:") + c.bitlist);
    }
    ASNbitstr none;
    none.setFromUint(0);
    EXPECT_EQ(encodedHex(none), "030100");
    EXPECT_EQ(none.toUint(), 0u);
    EXPECT_EQ(none.bitCount(), 0);
}

TEST(AsnBitString, ReadRefusesInvalidContents) {
    ASNbitstr bits;
    EXPECT_EQ(bits.readFrom(fromHex("0300"), 0), 0);
    EXPECT_EQ(bits.readFrom(fromHex("03020800"), 0), 0);
    EXPECT_EQ(bits.readFrom(fromHex("03020800"), ASN_FLAG_CONST), 0);
    EXPECT_EQ(bits.readFrom(fromHex("2304030200ff"), 0), 0);  // constructed
    const Bytes input = fromHex("030306ffc0");
    for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST)}) {
        ASSERT_EQ(bits.readFrom(input, flags), 5);
        EXPECT_EQ(bits.bitCount(), 10);
        EXPECT_EQ(bits.getBit(0), 1);
        EXPECT_EQ(bits.getBit(9), 1);
        EXPECT_EQ(bits.getBit(10), 0);  // beyond the bit count
        EXPECT_EQ(encodedHex(bits), "030306ffc0");
    }
    EXPECT_EQ(assertionText([&] { bits.getBit(-1); })
                  .rfind(assertionPrefix("pos >= 0", "radodevov/libasn/asnbitst.cpp"), 0),
              0u);
}

TEST(AsnBitString, BitOperations) {
    ASNbitstr bits;
    ASSERT_EQ(bits.setBitCount(9), 1);
    EXPECT_EQ(encodedHex(bits), "0303070000");
    bits.setBit(0, true);
    bits.setBit(8, true);
    EXPECT_EQ(encodedHex(bits), "0303078080");
    bits.setBit(8, false);
    EXPECT_EQ(assertionText([&] { bits.setBit(16, true); })
                  .rfind(assertionPrefix("pos < ( length - 1 ) * 8", "radodevov/libasn/asnbitst.cpp"), 0),
              0u);
    bits.trimTrailingZeros();
    EXPECT_EQ(encodedHex(bits), "03020780");
    ASSERT_EQ(bits.setBits(fromHex("ffff").data(), 2, 3), 1);  // unused low bits cleared
    EXPECT_EQ(encodedHex(bits), "030303fff8");
    EXPECT_EQ(bits.setBits(fromHex("ff").data(), 1, 8), 0);
    ASSERT_EQ(bits.setBits(nullptr, 0, 0), 1);
    EXPECT_EQ(encodedHex(bits), "030100");

    ASNbitstr a, b;
    a.setBits(fromHex("ab").data(), 1, 4);
    ASSERT_EQ(b.readFrom(fromHex("030204af"), 0), 4);  // differs only in unused bits
    EXPECT_TRUE(a.equals(b));
    ASNbitstr copy;
    copy.copyFrom(b);
    EXPECT_EQ(encodedHex(copy), "030204af");

    ASNinteger key;
    key.setUint64(65537);
    ASNbitstr wrapped;
    ASSERT_EQ(wrapped.setFromObject(key), 1);
    EXPECT_EQ(encodedHex(wrapped), "030600" "0203010001");
    expectSameAsOpenSsl(wrapped, "FORMAT:HEX,BITSTRING:0203010001");
}

// ---------------------------------------------------------------- BOOLEAN, NULL

TEST(AsnBoolean, StoredAsReceived) {
    ASNbool fresh;
    EXPECT_EQ(encodedHex(fresh), "0101ff");
    EXPECT_EQ(fresh.value(), -1);
    expectSameAsOpenSsl(fresh, "BOOLEAN:TRUE");
    fresh.set(false);
    expectSameAsOpenSsl(fresh, "BOOLEAN:FALSE");
    EXPECT_TRUE(fresh.equals(0));

    ASNbool received;
    ASSERT_EQ(received.readFrom(fromHex("010101"), 0), 3);
    EXPECT_EQ(received.value(), 1);
    EXPECT_EQ(encodedHex(received), "010101");
    EXPECT_EQ(received.readFrom(fromHex("01020101"), 0), 0);
    EXPECT_EQ(received.readFrom(fromHex("0100"), 0), 0);
    const Bytes one = fromHex("010101");
    ASSERT_EQ(received.readFrom(one, ASN_FLAG_CONST), 3);
    EXPECT_EQ(assertionText([&] { received.set(true); })
                  .rfind(assertionPrefix("!( flags & ASN_FLAG_CONST )", "radodevov/libasn/asnbool.cpp"), 0),
              0u);
}

TEST(AsnNull, OnlyEmptyContents) {
    ASNnull null;
    EXPECT_EQ(null.readFrom(fromHex("0500"), 0), 2);
    EXPECT_EQ(null.readFrom(fromHex("050100"), 0), 0);
    expectSameAsOpenSsl(null, "NULL");
}

// ---------------------------------------------------------------- character strings

TEST(AsnStrings, CharacterSetChecks) {
    ASNUtf8String utf8;
    EXPECT_TRUE(utf8.setString("zażółć"));
    expectSameAsOpenSsl(utf8, "FORMAT:UTF8,UTF8String:zażółć");
    EXPECT_TRUE(utf8.setString("abcdef", 3));
    EXPECT_EQ(valueText(utf8), "abc");

    IA5String ia5(0x16);
    EXPECT_EQ(ia5.setValue(std::string("mail@example.org")), 1);
    expectSameAsOpenSsl(ia5, "IA5:mail@example.org");
    EXPECT_EQ(ia5.setValue(std::string("bad\x80")), -1);
    EXPECT_EQ(valueText(ia5), "mail@example.org");  // unchanged
    IA5String tagged(0x82);
    EXPECT_EQ(tagged.defaultTag(), 4);
    IA5String universal(0x16);
    EXPECT_EQ(universal.tag, 0x16);

    // Reading does not check; writing the value does.
    IA5String received(0x16);
    ASSERT_EQ(received.readFrom(fromHex("1602c3b3"), 0), 4);
    EXPECT_EQ(orvalis::test::thrownText<ASNexception>([&] {
                  MemFile out;
                  received.write(out);
              }),
              "Przekazany ciąg znaków nie spełnia wymagań IA5String");

    ASNprintableString printable;
    EXPECT_EQ(printable.setValue(std::string("Ab 1'()+,-./:=?")), 1);
    expectSameAsOpenSsl(printable, "PRINTABLE:Ab 1'()+,-./:=?");
    EXPECT_EQ(printable.setValue(std::string("a*b")), 0);
    EXPECT_EQ(printable.setValue(std::string("a@b")), 0);
    EXPECT_EQ(printable.setValue(nullptr, -1), 1);
    EXPECT_EQ(printable.setValue(nullptr, 3), 0);
    EXPECT_EQ(printable.readFrom(fromHex("1303612a62"), 0), 0);
    EXPECT_EQ(printable.readFrom(fromHex("1303616262"), ASN_FLAG_CONST), 5);
    EXPECT_EQ(printable.readFrom(fromHex("33800401610401400000"), 0), 0);  // constructed, '@'
}

// ---------------------------------------------------------------- GeneralizedTime

TEST(AsnGeneralizedTime, Parsing) {
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"20240229235959Z", true},         {"20240229235959.5+0130", true}, {"20240229235959", true},
        {"20240229235959.123", true},      {"20240229235959-0130", true},   {"2024022923595Z", false},
        {"20241329235959Z", false},        {"20240229245959Z", false},      {"2024022923595aZ", false},
        {"20240229235959.Z", true},        {"20240229235959.", false},      {"20240229235959.1.2Z", false},
        {"20240229235959Z0", false},       {"20240229235959+013", false},   {"20240229235959+2400", false},
        {"20240229235959+0160", false},    {"20240229235959x", false},      {"20240229235959.1234567890Z", false},
        {"20240200235959Z", false},        {"20240229236059Z", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASNgenTime time;
        EXPECT_EQ(time.readFrom(element(TAG_GENERAL_TIME, c.text), 0) > 0, c.valid);
    }
    ASNgenTime time;
    EXPECT_EQ(time.readFrom(element(TAG_GENERAL_TIME, std::string(51, '0')), 0), 0);
}

TEST(AsnGeneralizedTime, TextRoundTripsAndMatchesOpenSsl) {
    for (const char *text : {"20240229235959Z", "20240229235959.5+0130", "20240229235959-0130",
                             "20240229235959.0050Z", "19500101000000Z"}) {
        SCOPED_TRACE(text);
        const Bytes der = opensslGenstr(std::string("GENTIME:") + text);
        ASNgenTime time;
        ASSERT_EQ(time.readFrom(der, 0), static_cast<int>(der.size()));
        char formatted[ASNgenTime::TEXT_SIZE];
        time.format(formatted);
        EXPECT_STREQ(formatted, text);
        EXPECT_EQ(encodedHex(time), toHex(der));
    }
    ASNgenTime zone;
    ASSERT_EQ(zone.readFrom(opensslGenstr("GENTIME:20240229235959-0130"), 0), 21);
    EXPECT_EQ(zone.zoneHours, -1);
    EXPECT_EQ(zone.zoneMinutes, -30);
    ASSERT_EQ(zone.readFrom(opensslGenstr("GENTIME:20240229235959+0000"), 0), 21);
    char formatted[ASNgenTime::TEXT_SIZE];
    zone.format(formatted);
    EXPECT_STREQ(formatted, "20240229235959Z");
    ASSERT_EQ(zone.readFrom(element(TAG_GENERAL_TIME, "20240229235959123"), 0), 19);
    zone.format(formatted);
    EXPECT_STREQ(formatted, "20240229235959Z");  // digits without a point are no fraction
}

TEST(AsnGeneralizedTime, SettersAndComparison) {
    ASNgenTime time;
    EXPECT_EQ(encodedHex(time), toHex(Bytes{0x18, 0x0f}) + toHex(Bytes(14, '0')) + "5a");
    EXPECT_EQ(time.setTime(49, 12, 31, 23, 59, 58), 1);
    EXPECT_EQ(time.year, 2049);
    time.setTime(50, 1, 1, 0, 0, 0, 5, 3);
    char formatted[ASNgenTime::TEXT_SIZE];
    time.format(formatted);
    EXPECT_STREQ(formatted, "19500101000000.005Z");
    expectSameAsOpenSsl(time, "GENTIME:19500101000000.005Z");

    ASNgenTime a, b;
    a.setTime(2024, 2, 29, 23, 59, 59, 5, 1);   // .5
    b.setTime(2024, 2, 29, 23, 59, 59, 50, 2);  // .50
    EXPECT_TRUE(a.equals(b));
    b.setTime(2024, 2, 29, 23, 59, 59, 51, 2);
    EXPECT_TRUE(a.lessThan(b));
    EXPECT_FALSE(b.lessThan(a));
    b.setTime(2024, 2, 29, 23, 59, 59);  // no fraction counts as .0
    EXPECT_TRUE(b.lessThan(a));
    ASNgenTime holder(a);
    EXPECT_EQ(holder.tag, 0);
    EXPECT_EQ(holder.flags, 0u);
    EXPECT_TRUE(holder.equals(a));

    ASNgenTime now;
    now.setNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_FALSE(now.fractionPresent);

    // Out-of-range values still give a length that matches the text written.
    ASNgenTime odd;
    odd.setTime(12345, 123, -1, 0, 0, 0);
    const Bytes written = encoded(odd);
    EXPECT_EQ(static_cast<int>(written.size()), 2 + odd.lenOfBody());
}

TEST(AsnGeneralizedTime, KeptValuesRefuseSetters) {
    ASNgenTime time;
    const Bytes input = opensslGenstr("GENTIME:20240229235959Z");
    ASSERT_EQ(time.readFrom(input, ASN_FLAG_CONST), 17);
    EXPECT_EQ(assertionText([&] { time.setNow(); })
                  .rfind(assertionPrefix("!( flags & ASN_FLAG_CONST )", "radodevov/libasn/asngent.cpp"), 0),
              0u);
    EXPECT_EQ(encodedHex(time), toHex(input));
}
