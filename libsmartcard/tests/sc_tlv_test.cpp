/*
 * Exercises the BER-TLV functions in both directions, measuring, searching and reading encoded
 * bytes and then building tags, lengths and whole objects, and ends with the compact form used in
 * historical bytes. Inputs are written as hex text and turned into byte vectors, and most
 * expectations are sizes or pointers into those vectors. A returned size of 0 stands for refusal
 * throughout the BER calls. Malformed, truncated, deeply nested and random inputs check that
 * refusal and the bounds of what is reported.
 */
#include "libsmartcard/sc_tlv.h"

#include "testsupport/hex.h"
#include "testsupport/random_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include <cstdint>
#include <vector>

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// Hex texts here may carry spaces between groups; shown hex is upper case.
Bytes hex(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    return fromHex(digits);
}

std::string hexOf(const Bytes &b)
{
    std::string s = toHex(b);
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gathers the outputs of one berMeasureTlv call, so a test can check them by name. The total is
// the return value and is 0 when the object is refused.
struct Measured {
    std::size_t total = 0, header = 0, value = 0;
    std::uint32_t tag = 0;
    int form = -1;
};

Measured measure(const Bytes &b, int depth = 20)
{
    Measured m;
    m.total = berMeasureTlv(b.data(), b.size(), &m.tag, &m.header, &m.value, &m.form, depth);
    return m;
}

TEST(BerTlv, MeasuresDefiniteObjects)
{
    Measured m = measure(hex("5F2003414243"));
    EXPECT_EQ(m.tag, 0x5F20u);
    EXPECT_EQ(m.header, 3u);
    EXPECT_EQ(m.value, 3u);
    EXPECT_EQ(m.total, 6u);
    EXPECT_EQ(m.form, SC_BER_FORM_DEFINITE);

    // Byte 81 says that one length byte follows, and 80 is the length 128. The header takes 3
    // bytes, so the object needs 131, and removing the last one must make it fail.
    Bytes longForm = hex("828180");
    longForm.resize(3 + 128, 0x55);
    m = measure(longForm);
    EXPECT_EQ(m.tag, 0x82u);
    EXPECT_EQ(m.value, 128u);
    EXPECT_EQ(m.total, 131u);
    longForm.pop_back();
    EXPECT_EQ(measure(longForm).total, 0u);

    // Leading zero length bytes are skipped.
    m = measure(hex("048500000000 02AABB"));
    // Byte 85 announces five length bytes, 00 00 00 00 02, which reduce to the length 2. The
    // header is 1 + 1 + 5 = 7 bytes and the total 9.
    EXPECT_EQ(m.value, 2u);
    EXPECT_EQ(m.total, 9u);

    // A four-byte tag.
    m = measure(hex("1F81810100"));
    // The tag is 1F 81 81 01: a set top bit in a later tag byte means that another follows. The
    // length byte 00 comes last, which makes five bytes without any value.
    EXPECT_EQ(m.tag, 0x1F818101u);
    EXPECT_EQ(m.total, 5u);
}

TEST(BerTlv, MeasuresIndefiniteObjects)
{
    Measured m = measure(hex("A08004014100 00"));
    // The total counts the two closing zero bytes, but the value doesn't: 2 header bytes + 3 value
    // bytes + 2 closing bytes = 7.
    EXPECT_EQ(m.total, 7u);
    EXPECT_EQ(m.header, 2u);
    EXPECT_EQ(m.value, 3u);
    EXPECT_EQ(m.form, SC_BER_FORM_INDEFINITE);

    // The depth limit counts levels below the outermost object. One indefinite object inside
    // another therefore needs a limit of 1, and a limit of 0 refuses the same bytes.
    const Bytes nested = hex("A080 A080 0000 0000");
    EXPECT_EQ(measure(nested, 1).total, 8u);
    EXPECT_EQ(measure(nested, 0).total, 0u);
}

TEST(BerTlv, RefusesMalformedAndTruncatedInput)
{
    const char *bad[] = {
        "",                         // nothing
        "00",                       // tag 00
        "5F",                       // tag without length
        "5F20",                     // no length byte
        "5F2004414243",             // value shorter than announced
        "1F8181818101 00",          // five tag bytes
        "04850100000000",           // five significant length bytes
        "0482 01",                  // announced length bytes missing
        "048400000001",             // length byte count fine, value missing
        "0484FFFFFFFF",             // all-ones length
        "80800401410000",           // indefinite length of a primitive tag
        "A080040141 00",            // single end-of-contents byte
        "A080040141 0001",          // 00 not followed by 00
        "A080040141",               // no end-of-contents
        "A080 0402 41",             // truncated inner object
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        const Bytes b = hex(text);
        EXPECT_EQ(measure(b).total, 0u);
        std::uint32_t tag = 0, length = 0;
        // Several longer entries have a sound header and fail only on their value, such as 5F20
        // 04, which announces four bytes where three follow. The header parser alone is therefore
        // checked just for inputs under two bytes.
        if (b.size() < 2) {
            EXPECT_EQ(berParseHeader(b.data(), b.size(), &tag, &length), 0u);
        }
    }
    EXPECT_EQ(berParseHeader(nullptr, 4, nullptr, nullptr), 0u);
}

TEST(BerTlv, DeepIndefiniteNestingIsBounded)
{
    Bytes deep;
    for (int i = 0; i < 5000; ++i) {
        deep.push_back(0x30);
        deep.push_back(0x80);
    }
    // Every opened level gets its own pair of zero bytes, so the input is well formed, and the
    // depth limit of 20 is what refuses it.
    deep.insert(deep.end(), 2 * 5000, 0x00);
    EXPECT_EQ(berMeasureTlv20(deep.data(), deep.size(), nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(berFindTlv(deep.data(), deep.size(), 0x04, nullptr, nullptr, nullptr, 20), nullptr);
}

TEST(BerTlv, GetValue)
{
    const Bytes b = hex("5F2003414243");
    std::uint32_t tag = 0;
    const std::uint8_t *value = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(berGetValue(b.data(), b.size(), &tag, &value, &length), 6u);
    EXPECT_EQ(tag, 0x5F20u);
    // The value is reported as a pointer into the caller's bytes, not as a copy, so it stays
    // usable only as long as the input does.
    EXPECT_EQ(value, b.data() + 3);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(berGetValue(b.data(), 5, &tag, &value, &length), 0u);
}

TEST(BerTlv, FindsNestedObjectsByClassAndNumber)
{
    // FCI: 6F { 84 AID, A5 { BF0C { 5F50 "ABC" } } }
    const Bytes fci = hex("6F10 8403A00001 A509 BF0C06 5F5003414243");
    std::size_t header = 0, value = 0;
    int form = -1;
    // The offsets add up as 6F10 at 0, the 84 object at 2, A509 at 7, BF0C06 at 9 and 5F50 at 12.
    // The target lies inside three constructed objects, so a limit of 3 reaches it and a limit of
    // 2 doesn't.
    const std::uint8_t *found = berFindTlv(fci.data(), fci.size(), 0x5F50, &header, &value, &form, 3);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, fci.data() + 12);
    EXPECT_EQ(header, 3u);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(form, SC_BER_FORM_DEFINITE);
    EXPECT_EQ(berFindTlv(fci.data(), fci.size(), 0x5F50, nullptr, nullptr, nullptr, 2), nullptr);
    EXPECT_EQ(berFindTlv(fci.data(), fci.size(), 0x84, nullptr, nullptr, nullptr, 1), fci.data() + 2);
    EXPECT_EQ(berFindTlv(fci.data(), fci.size(), 0x84, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(berFindTlv(fci.data(), fci.size(), 0x88, nullptr, nullptr, nullptr, 5), nullptr);

    // A tag number written with more bytes than needed still matches.
    const Bytes longTag = hex("9F0401AA");
    // 9F says context class with the number in the next byte, here 4. 0x84 holds the same class
    // and number in a single byte, so comparing raw tag values would miss this object.
    EXPECT_EQ(berFindTlv(longTag.data(), longTag.size(), 0x84, nullptr, nullptr, nullptr, 0),
              longTag.data());

    // A malformed object ends the search.
    const Bytes broken = hex("8401AA 8505 01");
    // The search steps over 8401AA and reaches tag 85, but that object announces five bytes and
    // only one is left. A matching tag isn't enough: the whole object must fit.
    EXPECT_EQ(berFindTlv(broken.data(), broken.size(), 0x85, nullptr, nullptr, nullptr, 0), nullptr);
}

TEST(BerTlv, ReadsIntegers)
{
    const Bytes b = hex("0203000005");
    const std::uint8_t *value = nullptr;
    std::size_t length = 0;
    // The result is the size of the whole object, while value and length skip the leading zeros:
    // of 00 00 05 only the last byte, at offset 4, is reported.
    EXPECT_EQ(berReadInteger(b.data(), b.size(), nullptr, &value, &length), 5u);
    EXPECT_EQ(value, b.data() + 4);
    EXPECT_EQ(length, 1u);

    const Bytes zero = hex("020100");
    EXPECT_EQ(berReadInteger(zero.data(), zero.size(), nullptr, &value, &length), 3u);
    // A value made only of zeros keeps its last byte, so a successful read never reports an empty
    // integer here.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(*value, 0);

    // With a null tag pointer only the INTEGER tag 02 is accepted. Passing a pointer lifts that
    // limit, and the tag found, here 81, is handed back for the caller to check.
    const Bytes other = hex("810200FF");
    EXPECT_EQ(berReadInteger(other.data(), other.size(), nullptr, &value, &length), 0u);
    std::uint32_t tag = 0;
    EXPECT_EQ(berReadInteger(other.data(), other.size(), &tag, &value, &length), 4u);
    EXPECT_EQ(tag, 0x81u);
    EXPECT_EQ(length, 1u);

    const Bytes constructed = hex("3000");
    // A constructed tag gives 1, which can't be mistaken for a size because the smallest object
    // has a tag byte and a length byte. Callers must therefore test for a result above 1, not just
    // for a nonzero one.
    EXPECT_EQ(berReadInteger(constructed.data(), constructed.size(), &tag, &value, &length), 1u);
}

TEST(BerTlv, TagParts)
{
    EXPECT_EQ(berTagClass(0x5F20), SC_BER_CLASS_APPLICATION);
    EXPECT_EQ(berTagNumber(0x5F20), 0x20u);
    EXPECT_FALSE(berTagIsConstructed(0x5F20));
    EXPECT_EQ(berTagClass(0xBF0C), SC_BER_CLASS_CONTEXT);
    EXPECT_TRUE(berTagIsConstructed(0xBF0C));
    EXPECT_EQ(berTagNumber(0x84), 4u);
    EXPECT_EQ(berTagClass(0xE1), SC_BER_CLASS_PRIVATE);
    // Each byte after the first gives seven bits of the number: 81 81 01 contributes 1, 1 and 1,
    // which makes 16384 + 128 + 1 = 16513.
    EXPECT_EQ(berTagNumber(0x1F818101), (1u << 14) | (1u << 7) | 1u);
}

TEST(BerTlv, MakesTags)
{
    // The cases sit on both sides of each size step. Numbers up to 30 fit in the first byte, 127
    // is the last to need one further byte, 16383 the last to need two and 2097151 the last to
    // need three. 2097152 would need a fifth tag byte, which a 32-bit tag can't hold, so the
    // result is 0.
    struct Case {
        std::uint32_t number, tagClass;
        bool constructed;
        std::uint32_t tag;
    } cases[] = {
        {4, SC_BER_CLASS_CONTEXT, false, 0x84},
        {30, SC_BER_CLASS_APPLICATION, true, 0x7E},
        {31, SC_BER_CLASS_UNIVERSAL, false, 0x1F1F},
        {127, SC_BER_CLASS_CONTEXT, true, 0xBF7F},
        {128, SC_BER_CLASS_CONTEXT, true, 0xBF8100},
        {16383, SC_BER_CLASS_PRIVATE, false, 0xDFFF7F},
        {16384, SC_BER_CLASS_PRIVATE, false, 0xDF818000},
        {2097151, SC_BER_CLASS_UNIVERSAL, false, 0x1FFFFF7F},
        {2097152, SC_BER_CLASS_UNIVERSAL, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(berMakeTag(c.number, c.tagClass, c.constructed), c.tag);
        // A refused number has no tag whose parts could be read back.
        if (c.tag == 0)
            continue;
        EXPECT_EQ(berTagNumber(c.tag), c.number);
        EXPECT_EQ(berTagClass(c.tag), c.tagClass);
        EXPECT_EQ(berTagIsConstructed(c.tag), c.constructed);
        EXPECT_NE(berEncodeTag(c.tag, nullptr, 0), 0u);
    }
}

TEST(BerTlv, EncodesLengthsAndTags)
{
    struct Case {
        std::uint32_t length;
        const char *hex;
    } lengths[] = {
        {0, "00"}, {0x7F, "7F"}, {0x80, "8180"}, {0xFF, "81FF"}, {0x100, "820100"},
        {0xFFFF, "82FFFF"}, {0x10000, "83010000"}, {0x1000000, "8401000000"},
        {SC_BER_INDEFINITE, "80"},
    };
    for (const Case &c : lengths) {
        SCOPED_TRACE(c.hex);
        std::uint8_t out[8] = {};
        const std::size_t n = berEncodeLength(c.length, out, sizeof out);
        EXPECT_EQ(hexOf(Bytes(out, out + n)), c.hex);
        // A null buffer asks for the needed size, but a real buffer that is too small gives 0. For
        // the one-byte lengths n - 1 is 0, so the pointer, and not the size, tells the two
        // requests apart.
        EXPECT_EQ(berEncodeLength(c.length, nullptr, 0), n);
        EXPECT_EQ(berEncodeLength(c.length, out, n - 1), 0u);
    }
    std::uint8_t out[8];
    // Tag 0 is refused, as are tags whose bytes contradict each other: 1F promises a further byte
    // that isn't there, 5F80 and 1F8080 end in a byte that announces another, and 4120 has a
    // second byte although 41 is complete by itself.
    for (std::uint32_t badTag : {0u, 0x1Fu, 0x5F80u, 0x4120u, 0x1F8080u})
        EXPECT_EQ(berEncodeTag(badTag, out, sizeof out), 0u) << std::hex << badTag;
    EXPECT_EQ(berEncodeTag(0x5F20, out, 1), 0u);
    // An indefinite length needs a constructed tag, so 84 is refused while A0 gives the two bytes
    // A0 80.
    EXPECT_EQ(berEncodeHeader(0x84, SC_BER_INDEFINITE, out, sizeof out), 0u);
    EXPECT_EQ(berEncodeHeader(0xA0, SC_BER_INDEFINITE, out, sizeof out), 2u);
}

TEST(BerTlv, EncodesObjectsThatReadBack)
{
    const Bytes abc = hex("414243");
    std::uint8_t out[16];
    EXPECT_EQ(berTlvSize(0x5F20, 3), 6u);
    EXPECT_EQ(berHeaderSize(0x5F20, 3), 3u);
    // The size of an object with indefinite length can't be computed from its header, so the
    // answer is 0.
    EXPECT_EQ(berTlvSize(0xA0, SC_BER_INDEFINITE), 0u);
    EXPECT_EQ(berEncodeTlv(0x5F20, abc.data(), 3, nullptr, 0), 6u);
    EXPECT_EQ(berEncodeTlv(0x5F20, abc.data(), 3, out, 5), 0u);
    ASSERT_EQ(berEncodeTlv(0x5F20, abc.data(), 3, out, sizeof out), 6u);
    EXPECT_EQ(hexOf(Bytes(out, out + 6)), "5F2003414243");

    Bytes big(300, 0xA5);
    // 300 is 012C in hex, so the length is written as 82 01 2C. With one tag byte the header takes
    // 4 bytes and the object 304.
    std::vector<std::uint8_t> buffer(berTlvSize(0x04, 300));
    ASSERT_EQ(berEncodeTlv(0x04, big.data(), 300, buffer.data(), buffer.size()), 304u);
    const std::uint8_t *value = nullptr;
    std::size_t length = 0;
    std::uint32_t tag = 0;
    EXPECT_EQ(berGetValue(buffer.data(), buffer.size(), &tag, &value, &length), 304u);
    EXPECT_EQ(length, 300u);
    EXPECT_EQ(value, buffer.data() + 4);
}

TEST(BerTlv, EveryTruncationIsRefused)
{
    const Bytes objects[] = {hex("6F10 8403A00001 A509 BF0C06 5F5003414243"),
                             hex("A080 A0800401410000 0000"), hex("5F2082000341 4243")};
    for (const Bytes &full : objects) {
        SCOPED_TRACE(hexOf(full));
        // The full object has to be accepted first, otherwise the refusals below could come from a
        // bad sample instead of the missing bytes.
        ASSERT_EQ(berMeasureTlv20(full.data(), full.size(), nullptr, nullptr, nullptr, nullptr),
                  full.size());
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(berMeasureTlv20(cut.data(), cut.size(), nullptr, nullptr, nullptr, nullptr), 0u)
                << n;
        }
    }
}

// Random input built from the bytes that steer the parsers; each buffer has
// its exact size on the heap so that the sanitizer sees any read past it.
TEST(BerTlv, HostileInputStaysInBounds)
{
    orvalis::test::TestRandom rng;
    // The seed text is printed with any failure below, which ties the failure to its random
    // sequence.
    SCOPED_TRACE(rng.seedText());
    const std::uint8_t steering[] = {0x00, 0x1F, 0x3F, 0x80, 0x81, 0x82, 0x84, 0x85, 0xA0,
                                     0xBF, 0xFF, 0x02, 0x04, 0x30, 0x3B, 0xF8, 0x7F};
    for (int round = 0; round < 20000; ++round) {
        Bytes input(rng.uniform(0, 24));
        for (std::uint8_t &b : input)
            b = rng.uniform(0, 1) != 0 ? steering[rng.uniform(0, sizeof steering - 1)]
                                       : static_cast<std::uint8_t>(rng.uniform(0, 255));
        std::uint32_t tag = 0;
        std::size_t header = 0, value = 0;
        int form = 0;
        const std::size_t total =
            berMeasureTlv(input.data(), input.size(), &tag, &header, &value, &form, 3);
        ASSERT_LE(total, input.size());
        // A total of 0 means refusal, so the header, value and tag outputs are checked only after
        // a success.
        if (total != 0) {
            ASSERT_LE(header + value, total);
            ASSERT_NE(tag, 0u);
        }
        const std::uint8_t *found =
            berFindTlv(input.data(), input.size(), 0x84, &header, &value, &form, 5);
        if (found != nullptr) {
            ASSERT_LE(found + header + value, input.data() + input.size());
        }
        const std::uint8_t *integer = nullptr;
        // The results 0 and 1 both mean that no integer was read, so integer and value are used
        // only above that.
        if (berReadInteger(input.data(), input.size(), &tag, &integer, &value) > 1) {
            ASSERT_LE(integer + value, input.data() + input.size());
        }
        if (const std::uint8_t *v = compactTlvFind(input.data(), input.size(), 6, &value)) {
            ASSERT_LE(v + value, input.data() + input.size());
        }
    }
}

TEST(CompactTlv, FindsObjectsOfHistoricalBytes)
{
    // Historical bytes behind the category indicator 80.
    const Bytes hist = hex("3180 66B0840C016E01 83009000");
    // A header byte holds the tag in its high four bits and the length in its low four: 66 at
    // offset 2 is tag 6 with six bytes, and 83 at offset 9 is tag 8 with three. The values
    // therefore start at offsets 3 and 10.
    std::size_t length = 0;
    const std::uint8_t *v = compactTlvFind(hist.data(), hist.size(), 6, &length);
    EXPECT_EQ(v, hist.data() + 3);
    EXPECT_EQ(length, 6u);
    v = compactTlvFind(hist.data(), hist.size(), 8, &length);
    EXPECT_EQ(v, hist.data() + 10);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(compactTlvFind(hist.data(), hist.size(), 5, &length), nullptr);
    // A length running past the end, and a header byte 00, stop the search.
    EXPECT_EQ(compactTlvFind(hist.data(), 7, 6, &length), nullptr);
    const Bytes zero = hex("00 3180");
    EXPECT_EQ(compactTlvFind(zero.data(), zero.size(), 3, &length), nullptr);

    unsigned tag = 0;
    // One byte is enough here, because only the header is decoded and the six value bytes it
    // announces aren't required to be present.
    EXPECT_TRUE(compactTlvHeader(hist.data() + 2, 1, &tag, &length));
    EXPECT_EQ(tag, 6u);
    EXPECT_EQ(length, 6u);
    EXPECT_FALSE(compactTlvHeader(hist.data(), 0, &tag, &length));
}

} // namespace
