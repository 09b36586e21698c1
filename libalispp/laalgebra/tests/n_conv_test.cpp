// Natural numbers: construction, text and octet conversion, accessors and
// random generation, against OpenSSL's BIGNUM.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "larbg/larbgdss.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::isNormal;
using orvalis::test::isSiteText;
using orvalis::test::operand;
using orvalis::test::ScriptedRbg;
using orvalis::test::sizeClasses;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toBn;

// Checks on the way that the reported length counts the terminating zero character. The conversion
// to std::string copies the characters before the local ascii is destroyed.
std::string text(const LaN &n) {
    const LaConvASCII ascii = n.asConvASCII();
    EXPECT_EQ(ascii.getLength(), std::strlen(ascii.getChars()) + 1);
    return ascii.getChars();
}

// Takes the low three bits as a digit, puts it in front and shifts right by three: 255 gives 7,
// then 31 gives 7, then 3 gives 3, so "377". Zero is handled first, as the loop would return no
// digits for it.
std::string octalText(const Bn &b) {
    if (b.isZero()) return "0";
    std::string digits;
    for (Bn x = b; !x.isZero(); x = x >> 3) digits.insert(digits.begin(), static_cast<char>('0' + (x.lowWord() & 7)));
    return digits;
}

TEST(LaNText, FixedForms) {
    struct Case {
        const char *text;
        const char *decimal;
    };
    // 0x selects hexadecimal, another leading 0 octal, the rest is decimal. An upper-case 0X is no
    // prefix: 2726 fits an octal reading that takes each character's code minus '0' (X is 40, F is
    // 22), shifts by 3 and xors, giving 40, 342, 2726. In the long octal cases the 22nd digit from
    // the right starts at bit 63, so a 1 there stays in word 0 and a 2 lands in word 1.
    const Case cases[] = {
        {"", "0"},       {"0", "0"},        {"00", "0"},        {"0x", "0"},          {"0x000", "0"},
        {"255", "255"},  {"0xff", "255"},   {"0xFF", "255"},    {"0377", "255"},      {"0XFF", "2726"},
        {"7", "7"},      {"0x0001", "1"},   {"0007", "7"},      {"X", "40"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"0x1ffffffffffffffff", "36893488147419103231"},
        {"02000000000000000000000", "18446744073709551616"},
        {"01000000000000000000000", "9223372036854775808"},
        {"01777777777777777777777", "18446744073709551615"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const LaN n(c.text);
        EXPECT_TRUE(isNormal(n));
        EXPECT_EQ(toBn(n), Bn::fromDecimal(c.decimal));
    }
    // Text without any digits still gives a number of one word, with value 0.
    EXPECT_EQ(LaN("").getWordLen(), 1u);
    EXPECT_EQ(LaN("0x").getWordLen(), 1u);
    const LaN two64("18446744073709551616");
    ASSERT_EQ(two64.getWordLen(), 2u);
    EXPECT_EQ(two64.getWords()[1], 1u);
    EXPECT_EQ(two64.getWords()[0], 0u);
    // A null pointer is accepted as text and reads as 0. The cast selects the text constructor.
    EXPECT_EQ(LaN(static_cast<const char *>(nullptr)), 0u);
}

TEST(LaNText, AllBasesAgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : sizeClasses()) {
        SCOPED_TRACE(bits);
        for (int i = 0; i < 6; ++i) {
            const Bn x = operand(rng, bits);
            EXPECT_EQ(toBn(LaN(x.decimal().c_str())), x);
            std::string hex = "0x";
            // Odd rounds write the hex digits in upper case while the prefix stays lower case.
            // toupper is undefined for negative values other than EOF, hence the cast to unsigned
            // char.
            for (char c : x.hex()) hex += i % 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            EXPECT_EQ(toBn(LaN(hex.c_str())), x);
            // The added 0 is what makes the reader take the digits as octal; without it they would
            // be read as decimal.
            std::string octal = "0";
            octal += octalText(x);
            EXPECT_EQ(toBn(LaN(octal.c_str())), x);
            const LaN n(x.decimal().c_str());
            EXPECT_TRUE(isNormal(n));
            EXPECT_EQ(text(n), x.decimal());
        }
    }
}

TEST(LaNText, DecimalOutput) {
    EXPECT_EQ(text(LaN()), "0");
    EXPECT_EQ(text(LaN(0, 5)), "0");
    EXPECT_EQ(text(LaN("0x10000000000000000")), "18446744073709551616");
    EXPECT_EQ(text(LaN("0xffffffffffffffff")), "18446744073709551615");
    // 10^19 is the largest power of ten that fits in a 64-bit word. The values at it and just
    // below it, and the long runs of zeros that follow, fail if a conversion in digit groups loses
    // the zeros inside a group.
    EXPECT_EQ(text(LaN("10000000000000000000")), "10000000000000000000");
    EXPECT_EQ(text(LaN("9999999999999999999")), "9999999999999999999");
    EXPECT_EQ(text(LaN(("1" + std::string(40, '0')).c_str())), "1" + std::string(40, '0'));
    EXPECT_EQ(text(LaN(("1" + std::string(400, '0')).c_str())), "1" + std::string(400, '0'));
    const LaConvASCII ascii = LaN("12345").asConvASCII();
    // getTextLength leaves out the terminating zero that getLength counts, so this is 5 and not 6.
    EXPECT_EQ(ascii.getTextLength(), 5u);
}

TEST(LaNOctets, RoundTripAgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : sizeClasses()) {
        SCOPED_TRACE(bits);
        for (int i = 0; i < 8; ++i) {
            const Bn x = operand(rng, bits);
            Bytes be = x.bytes();
            const LaN n(be.data(), static_cast<unsigned int>(be.size()), 0);
            EXPECT_TRUE(isNormal(n));
            EXPECT_EQ(toBn(n), x);
            EXPECT_EQ(n.getBitLen(), static_cast<unsigned int>(x.bitLength()));
            EXPECT_EQ(n.getOctetLen(), be.size());
            EXPECT_EQ(n.getUInt(), static_cast<unsigned int>(x.lowWord()));
            EXPECT_EQ(n.isEven(), !x.isOdd());

            // The buffer has three octets to spare, filled with 0xEE. Without padding the number
            // stands at the front and the last octet keeps its filler; with true the whole field
            // is used, with zeros in front and the number at the end.
            Bytes out(be.size() + 3, 0xEE);
            ASSERT_EQ(n.getOctets(out.data(), static_cast<unsigned int>(out.size())), be.size());
            EXPECT_EQ(Bytes(out.begin(), out.begin() + be.size()), be);
            EXPECT_EQ(out.back(), 0xEE);
            ASSERT_EQ(n.getOctets(out.data(), static_cast<unsigned int>(out.size()), true), out.size());
            EXPECT_EQ(out, x.bytes(out.size()));

            // Leading zero octets are dropped by the reading.
            Bytes padded = x.bytes(be.size() + 9);
            LaN m;
            m.setOctets(padded.data(), static_cast<unsigned int>(padded.size()));
            EXPECT_TRUE(isNormal(m));
            EXPECT_EQ(toBn(m), x);
        }
    }
}

TEST(LaNOctets, FieldTooSmallWritesNothing) {
    const LaN n("0x0102");
    LaOctet out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // 0x0102 needs two octets. A field of one is refused with 0 in both modes, and out[0] shows
    // that no truncated number was written.
    EXPECT_EQ(n.getOctets(out, 1), 0u);
    EXPECT_EQ(n.getOctets(out, 1, true), 0u);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(n.getOctets(out, 2), 2u);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x02);
    EXPECT_EQ(out[2], 0xEE);
    EXPECT_EQ(n.getOctets(out, 4, true), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 1, 2}));
}

TEST(LaNOctets, ZeroAndLeadingZeros) {
    const LaN zero;
    // Zero is a special case in each length: one bit, no octets, and yet getOctets writes a single
    // 0x00 if there is room. A buffer sized by getOctetLen therefore has no room for it, and the
    // call returns 0.
    EXPECT_EQ(zero.getBitLen(), 1u);
    EXPECT_EQ(zero.getOctetLen(), 0u);
    LaOctet out[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(zero.getOctets(out, 3), 1u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_EQ(zero.getOctets(out, 0), 0u);
    EXPECT_EQ(zero.getOctets(out, 3, true), 3u);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0, 0, 0}));

    // Ten octets would fill more than one word, but the nine leading zeros are dropped, so the
    // value 1 takes a single word.
    const LaOctet ten[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const LaN one(ten, 10, 0);
    EXPECT_EQ(one.getWordLen(), 1u);
    EXPECT_EQ(one.getBitLen(), 1u);
    EXPECT_EQ(one, 1u);
    // With length 0 no octet counts, and the result is zero in one word.
    EXPECT_EQ(LaN(ten, 0, 0).getWordLen(), 1u);
    EXPECT_EQ(LaN(ten, 0, 0), 0u);

    // Zero top words kept by the sized constructor do not count in the lengths.
    const LaN wide(5, 3);
    EXPECT_EQ(wide.getWordLen(), 3u);
    EXPECT_EQ(wide.getBitLen(), 3u);
    EXPECT_EQ(wide.getOctetLen(), 1u);
}

TEST(LaNConstruction, WordForms) {
    // Words are given lowest first, so this is 7 with three zero words on top. Unlike the sized
    // constructor, this one drops them.
    const LaWord words[4] = {7, 0, 0, 0};
    const LaN fromWords(words, 4);
    EXPECT_EQ(fromWords.getWordLen(), 1u);
    EXPECT_EQ(fromWords, 7u);
    EXPECT_EQ(LaN(words, 0), 0u);
    EXPECT_EQ(LaN(words, 0).getWordLen(), 1u);

    LaN sized(9, 4);
    EXPECT_EQ(sized.getWordLen(), 4u);
    // Setting word 3 makes the top word nonzero, so normalise must keep all four, including the
    // zero words 1 and 2. The value is 5 * 2^192 + 9.
    sized[3] = 5;
    sized.normalise();
    EXPECT_EQ(sized.getWordLen(), 4u);
    EXPECT_EQ(toBn(sized), (Bn(5) << 192) + Bn(9));
    // A requested length of 0 is raised to 1, as even zero is stored in one word.
    LaN zeroWords(0, 0);
    EXPECT_EQ(zeroWords.getWordLen(), 1u);
    LaN padded(3, 6);
    padded.normalise();
    EXPECT_EQ(padded.getWordLen(), 1u);
    EXPECT_EQ(padded, 3u);

    // Nine octets 01..09 give two words; the word buffer's zero top words are dropped.
    const LaOctet nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const LaN fromMem{LaWordMem(nine, 9)};
    ASSERT_EQ(fromMem.getWordLen(), 2u);
    EXPECT_EQ(fromMem.getWords()[0], 0x0203040506070809u);
    EXPECT_EQ(fromMem.getWords()[1], 1u);
    LaWordMem mostlyZero(200);
    // Words 0 to 149 hold 1 to 150 and the remaining 50 are zero, so exactly those 50 must go.
    for (unsigned int i = 0; i < 200; ++i) *(mostlyZero + i) = i < 150 ? i + 1 : 0;
    const LaN big(mostlyZero);
    EXPECT_EQ(big.getWordLen(), 150u);
    EXPECT_EQ(big.getWords()[149], 150u);
    // An empty word buffer gives zero in one word, like the other empty inputs.
    EXPECT_EQ(LaN(LaWordMem()), 0u);
    EXPECT_EQ(LaN(LaWordMem()).getWordLen(), 1u);
}

TEST(LaNConstruction, CopiesAreDeep) {
    LaN a("0x123456789abcdef0123456789abcdef");
    LaN b(a);
    // Writing through b must not reach a, whose low word is checked below. Shared storage would
    // change both.
    b[0] = 1;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.getWords()[0], 0x0123456789abcdefu);
    LaN c;
    c = a;
    EXPECT_EQ(c, a);
    c[1] = 0;
    EXPECT_NE(c, a);
    // Self-assignment must not release or clear the words before copying them.
    c = c;
    EXPECT_EQ(c.getWords()[1], 0u);
    c = 42u;
    EXPECT_EQ(c.getWordLen(), 1u);
    EXPECT_EQ(c, 42u);
    LaN *asBase = new LaN(a);
    delete asBase;
}

TEST(LaNAccess, IndexChecked) {
    LaN n("0x10000000000000002");
    ASSERT_EQ(n.getWordLen(), 2u);
    EXPECT_EQ(n[1], 1u);
    n[0] = 9;
    EXPECT_EQ(n.getWords()[0], 9u);
    const Bn before = toBn(n);
    // Two words make 1 the last valid index. The index is checked against the word count, and the
    // failed access neither grows nor changes the number.
    const std::string what = thrownText<LaAccessException>([&] { n[2]; });
    EXPECT_TRUE(isSiteText(what.c_str(), "LaAccessException", "To large index.",
                           "LaWord& LaN::operator [](unsigned int i)", "libalispp/laalgebra/lanumbers/n_access.cpp"));
    EXPECT_EQ(toBn(n), before);
    LaN zero;
    // Zero has one word, so index 0 is valid and index 1 is not.
    EXPECT_THROW(zero[1], LaAccessException);
    EXPECT_NO_THROW(zero[0]);
}

TEST(LaNRandom, BitsFollowTheOctetOrder) {
    ScriptedRbg rbg(Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6,
                          0xF7, 0xF8});
    LaN n;
    // Octets are drawn one per call. The first eight fill word 0, the lowest, with the first octet
    // as its most significant; the next eight fill word 1.
    n.setRandomBits(128, rbg);
    EXPECT_EQ(rbg.calls, 16u);
    ASSERT_EQ(n.getWordLen(), 2u);
    EXPECT_EQ(n.getWords()[0], 0x0102030405060708u);
    EXPECT_EQ(n.getWords()[1], 0xF1F2F3F4F5F6F7F8u);

    n.setRandomBits(68, rbg);  // words from the script again: word 1 masked to 4 bits
    // 68 bits are one word and 4 bits, but the second word is still drawn in full, so 16 more
    // octets are used and the total is 32. Of the last octet 0xF8 only the low 4 bits, 8, remain.
    EXPECT_EQ(rbg.octets, 32u);
    ASSERT_EQ(n.getWordLen(), 2u);
    EXPECT_EQ(n.getWords()[0], 0x0102030405060708u);
    EXPECT_EQ(n.getWords()[1], 0x8u);

    const std::size_t before = rbg.calls;
    // Zero bits give 0 without touching the generator.
    n.setRandomBits(0, rbg);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(rbg.calls, before);

    ScriptedRbg zeros(Bytes{0});
    // 300 bits span five words. When they all come out zero, the number must still shrink to its
    // normal form.
    n.setRandomBits(300, zeros);
    EXPECT_TRUE(isNormal(n));
    EXPECT_EQ(n, 0u);
}

TEST(LaNRandom, BoundedByRejection) {
    ScriptedRbg rbg(Bytes{0xAB});
    LaN n(5, 1);
    // Below 1 only 0 is possible, so no octets are drawn. A bound of 0 gives 0 in the same way and
    // does not throw.
    n.setRandom(LaN(1, 1), rbg);
    EXPECT_EQ(n, 0u);
    n.setRandom(LaN(), rbg);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(rbg.calls, 0u);

    // Bound 2: one bit per attempt, eight octets drawn each time.
    ScriptedRbg bit(Bytes{0, 0, 0, 0, 0, 0, 0, 1});
    n.setRandom(LaN(2, 1), bit);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(bit.octets, 8u);

    // Bound 5 (3 bits): the candidates 7 and 6 are rejected, 4 is taken.
    ScriptedRbg rejecting(Bytes{0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 4});
    n.setRandom(LaN(5, 1), rejecting);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(rejecting.octets, 24u);

    // The bound may be the target itself.
    LaN self("0x100000000000000000000");
    ScriptedRbg any(Bytes{0x5A, 0xC3, 0x11});
    // The bound is still needed to judge candidates, so the target must not be overwritten before
    // one has been accepted.
    self.setRandom(self, any);
    EXPECT_TRUE(isNormal(self));
    EXPECT_TRUE(self < LaN("0x100000000000000000000"));
}

TEST(LaNRandom, UniformValuesStayBelowTheBound) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // 4099 is three more than a multiple of eight. When the script first wraps, a word takes its
    // last three octets and the first five, so the second pass yields different words from the
    // first.
    ScriptedRbg rbg(rng.bytes(4099));
    for (int bits : {2, 63, 64, 65, 200, 1024}) {
        const LaN bound = orvalis::test::toLaN(operand(rng, bits));
        for (int i = 0; i < 20; ++i) {
            LaN n;
            n.setRandom(bound, rbg);
            EXPECT_TRUE(isNormal(n));
            // The result must be strictly below the bound; the bound itself is not a permitted
            // value.
            EXPECT_TRUE(n < bound);
        }
    }
}

TEST(LaNRandom, GeneratorFailureLeavesTheNumber) {
    LaRbgDss31 unseeded;
    LaN n("123456789012345678901234567890");
    const Bn before = toBn(n);
    // The generator throws because it was not initialised. The number must keep its old value, so
    // drawn words may only replace it once the drawing has succeeded.
    EXPECT_THROW(n.setRandomBits(256, unseeded), LaRbgNotInitialisedException);
    EXPECT_EQ(toBn(n), before);
    EXPECT_THROW(n.setRandom(LaN("0x10000000000000000000"), unseeded), LaRbgNotInitialisedException);
    EXPECT_EQ(toBn(n), before);

    const LaOctet seed[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    LaRbgDss31 seeded;
    // After init with 20 seed octets the same request succeeds.
    seeded.init(seed, sizeof seed);
    n.setRandomBits(256, seeded);
    // The top bits may come out zero, so the length can only be bounded by 256 and not expected to
    // equal it.
    EXPECT_TRUE(n.getBitLen() <= 256u);
}

}  // namespace
