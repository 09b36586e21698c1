/*
 * Fixes how conversion values behave in memory: building them from hex text or octets, access by
 * index, comparison, copying and appending. Values are mostly compared as hex text, so a failure
 * prints readable octets. The tests keep apart the octets that form the value and storage that is
 * merely reserved, because length, index, equality and append must go by the value alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

std::string hexOf(const LaConv &c) { return toHex(c.getData(), c.getLength()); }

const LaOctet OCTETS[] = {0x01, 0x02, 0x03, 0xfe, 0xff};

}  // namespace

TEST(LaConvOS, HexTextOfEitherCase) {
    // Two digits make one octet in either case: "0a1B" gives 0a and 1b, which toHex prints in
    // lower case.
    const struct {
        const char *text, *octets;
    } cases[] = {{"0a1B", "0a1b"}, {"", ""}, {"00", "00"}, {"0123456789abcdefABCDEF", "0123456789abcdefabcdef"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const LaConvOS value(c.text);
        EXPECT_EQ(hexOf(value), c.octets);
    }
    // A null pointer counts as empty text and does not throw; the cast selects the hex text
    // constructor.
    EXPECT_EQ(LaConvOS(static_cast<const char *>(nullptr)).getLength(), 0u);
}

TEST(LaConvOS, HexTextWithOddLengthOrWrongCharacterIsRefused) {
    const char *file = "libalispp/labasic/laconv/laconvos.cpp";
    const char *function = "LaConvOS::LaConvOS(const char *str)";
    const char *wrongCharacter =
        "Wrong character in converted string (const char *str). Function accepts only characters from set "
        "{0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,a,b,c,d,e,f}.";
    EXPECT_TRUE(isSiteText(thrownText<LaWrongSyntaxException>([] { LaConvOS v("abc"); }).c_str(),
                           "LaWrongSyntaxException",
                           "Wrong syntax of input string (const char *str). Converted string should have even "
                           "number of characters.",
                           function, file));
    // These texts have an even length, so they pass the length check and fail on a character, in
    // the first or second place of a pair. The literal "\xff" "0" is split because the hex escape
    // would otherwise take in the 0.
    for (const char *text : {"0g", "g0", "00 1", "0x00", "12:3", "\xff" "0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isSiteText(thrownText<LaWrongSyntaxException>([&] { LaConvOS v(text); }).c_str(),
                               "LaWrongSyntaxException", wrongCharacter, function, file));
    }
}

TEST(LaConv, ConstructionAndAccessors) {
    const LaConv empty;
    EXPECT_EQ(empty.getLength(), 0u);
    EXPECT_EQ(empty.getData(), nullptr);

    LaConv reserved(100);
    EXPECT_EQ(reserved.getLength(), 0u);
    // Reserving 100 octets gives storage but no value, so the pointer is set while the length
    // stays 0.
    EXPECT_NE(reserved.getData(), nullptr);

    LaConvOS value(OCTETS, 5);
    EXPECT_EQ(hexOf(value), "010203feff");
    // The constructor copies the octets, so the value does not depend on the caller's array.
    EXPECT_NE(value.getData(), OCTETS);
    EXPECT_EQ(value.getSize(), 5u);
    const LaConvOS &constValue = value;
    EXPECT_EQ(constValue.getData(), value.getData());
    EXPECT_EQ(static_cast<const void *>(value.getChars()), value.getData());
    EXPECT_EQ(static_cast<const void *>(constValue.getChars()), value.getData());
}

TEST(LaConv, IndexReachesTheValueOnly) {
    LaConvOS value(OCTETS, 5);
    EXPECT_EQ(value[0], 0x01);
    value[4] = 'x';
    EXPECT_EQ(value.getData()[4], 'x');

    LaConv reserved(8);  // storage without a value
    // Index 5 lies within the 8 reserved octets but past the empty value. The largest index
    // catches a check written as idx + 1 > length, where the sum wraps to 0.
    for (unsigned int idx : {5u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value[idx]; }).c_str(), "LaAccessException",
                               "To large index.", "char& LaConv::operator [](unsigned int idx)",
                               "libalispp/labasic/laconv/conv_access.cpp"));
    }
    EXPECT_THROW(reserved[0], LaAccessException);
}

TEST(LaConv, EqualityNeedsEqualLengthAndOctets) {
    const LaConvOS a(OCTETS, 5), b(OCTETS, 5), prefix(OCTETS, 4);
    LaConvOS changed(OCTETS, 5);
    changed[2] = 0;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // The first 4 octets agree, so comparing up to the shorter length would wrongly find the two
    // equal.
    EXPECT_TRUE(a != prefix);
    EXPECT_TRUE(a != changed);
    EXPECT_TRUE(LaConv() == LaConv(16));  // both empty
    const LaConvASCII text("ab");
    const LaConvOS sameOctets("616200");
    EXPECT_TRUE(text == sameOctets);  // the NUL is part of the value
}

TEST(LaConv, CopyAndAssignment) {
    const LaConvOS source(OCTETS, 5);
    LaConvOS copy(source);
    EXPECT_EQ(copy, source);
    // The copy has storage of its own, so changing or destroying one value leaves the other
    // intact.
    EXPECT_NE(copy.getData(), source.getData());

    LaConvOS target(OCTETS, 2);
    target = source;
    EXPECT_EQ(hexOf(target), "010203feff");
    target = LaConvOS();
    EXPECT_EQ(target.getLength(), 0u);
    // Assigning a value to itself must not release the storage before reading from it.
    copy = copy;
    EXPECT_EQ(hexOf(copy), "010203feff");
}

TEST(LaConv, AppendingGrowsTheValue) {
    LaConvOS value(OCTETS, 2);
    value += LaConvOS(OCTETS + 2, 3);
    EXPECT_EQ(hexOf(value), "010203feff");
    value += LaConvOS();
    EXPECT_EQ(hexOf(value), "010203feff");
    // Source and target are one object: growth may replace the storage while its octets are still
    // to be read, and the length to append must be the 5 from before the call.
    value += value;
    EXPECT_EQ(hexOf(value), "010203feff010203feff");

    LaConvOS fromEmpty;
    fromEmpty += value;
    EXPECT_EQ(fromEmpty, value);

    LaConv reserved(64);  // appending uses the reserved storage from its start
    reserved += LaConvOS("abcd");
    EXPECT_EQ(hexOf(reserved), "abcd");

    // Many small appends (the storage grows geometrically).
    LaConvOS many;
    const LaConvOS one("5a");
    for (int i = 0; i < 100000; ++i) many += one;
    EXPECT_EQ(many.getLength(), 100000u);
    // Index 99999 is the last octet of the value, so the final append is checked too.
    EXPECT_EQ(many[99999], 0x5a);
}

TEST(LaConvOS, SumIsANewValue) {
    const LaConvOS a("0102"), b("0304");
    const LaConvOS sum = a + b;
    EXPECT_EQ(hexOf(sum), "01020304");
    // The sum must be built in a new value; appending into the left operand would turn a into
    // 01020304.
    EXPECT_EQ(hexOf(a), "0102");
    EXPECT_EQ(hexOf(LaConvOS() + LaConvOS()), "");
    EXPECT_EQ(hexOf(a + a), "01020102");
}
