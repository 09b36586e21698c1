/*
 * Checks LaWordMem, an array of machine words built from octet strings and written back to them.
 * The word count is inferred by hasWords, which looks for the first offset that the operators
 * refuse, so most tests rest on those range checks. Tests with literal word values use the
 * LaWordMem64 fixture and are skipped for other word sizes; the remaining ones do not depend on
 * the size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "labasic/lacommon/lawordmem.h"
#include "labasic/laexception.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

constexpr const char *FILE_NAME = "libalispp/labasic/lacommon/lawordmem.cpp";

// One octet more than a 64-bit word holds, so conversions have to deal with a partly filled second
// word.
const LaOctet NINE[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// Word count seen from outside: the last valid offset.
bool hasWords(const LaWordMem &w, unsigned int n) {
    try {
        // With n equal to 0 there is no last valid offset, and n - 1 would wrap to the largest
        // unsigned value.
        if (n != 0) (void)(w + (n - 1));
    } catch (const LaException &) {
        return false;
    }
    try {
        (void)(w + n);
    } catch (const LaException &) {
        // Refusing offset n confirms the count, given that n - 1 was accepted above. For n of 0
        // this refusal is the whole proof.
        return true;
    }
    return false;
}

LaWordMem words(std::initializer_list<LaWord> values) {
    LaWordMem w(static_cast<unsigned int>(values.size()));
    unsigned int i = 0;
    // List order is offset order, so the first value becomes the least significant word.
    for (LaWord v : values) *(w + i++) = v;
    return w;
}

}  // namespace

class LaWordMem64 : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps GoogleTest from running the test body at all.
        if (LA_WORD_OCTETS != 8) GTEST_SKIP() << "expected values are for 64-bit words";
    }
};

TEST_F(LaWordMem64, OctetStringBecomesWordsLeastSignificantFirst) {
    const LaWordMem big(NINE, 9);
    ASSERT_TRUE(hasWords(big, 2));
    // By default the first octet is the most significant one, so the last eight fill word 0 and
    // the leading 1 is left for word 1.
    EXPECT_EQ(*(big + 0u), LaWord{0x0203040506070809});
    EXPECT_EQ(*(big + 1u), LaWord{0x01});

    const LaWordMem little(NINE, 9, false);
    ASSERT_TRUE(hasWords(little, 2));
    // With false the string starts at the least significant octet: octet 1 ends up in the low byte
    // of word 0 and 9 in word 1.
    EXPECT_EQ(*(little + 0u), LaWord{0x0807060504030201});
    EXPECT_EQ(*(little + 1u), LaWord{0x09});

    // The count rounds up to whole words: 8 octets or 1 octet need one word, 9 need two, and 0
    // octets give an empty value.
    EXPECT_TRUE(hasWords(LaWordMem(NINE, 8), 1));
    EXPECT_TRUE(hasWords(LaWordMem(NINE, 1), 1));
    EXPECT_TRUE(hasWords(LaWordMem(NINE, 0), 0));
}

TEST_F(LaWordMem64, GetWritesRightAlignedAndDropsOrKeepsLeadingOctets) {
    const LaWordMem w(NINE, 9);
    Bytes out(12, 0xEE);
    // Two words make 16 octets. With room for 12 the four highest are dropped, which leaves three
    // zeros before the nine significant octets.
    EXPECT_EQ(w.get(out.data(), 12), 12u);
    EXPECT_EQ(toHex(out), "000000010203040506070809");

    out.assign(20, 0xEE);
    // With more room than 16 octets, the value sits at the end and the first four octets of the
    // output are not written.
    EXPECT_EQ(w.get(out.data(), 20), 16u);
    EXPECT_EQ(toHex(out), "eeeeeeee00000000000000010203040506070809");

    out.assign(4, 0xEE);
    // Too little room is not refused: the most significant octets are dropped, even nonzero ones,
    // and the lowest four are delivered.
    EXPECT_EQ(w.get(out.data(), 4), 4u);
    EXPECT_EQ(toHex(out), "06070809");

    out.assign(12, 0xEE);
    EXPECT_EQ(w.get(out.data(), 12, false), 12u);
    EXPECT_EQ(toHex(out), "090807060504030201000000");

    out.assign(20, 0xEE);
    // In this order the value starts at the front, so the unwritten octets are the last four.
    EXPECT_EQ(w.get(out.data(), 20, false), 16u);
    EXPECT_EQ(toHex(out), "09080706050403020100000000000000eeeeeeee");
}

TEST(LaWordMem, OctetsRoundTripInBothOrders) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The lengths run from nothing to one octet beyond three words, 0 to 25 for 8-octet words,
    // covering both full and partial last words.
    for (unsigned int n = 0; n <= 3 * LA_WORD_OCTETS + 1; ++n) {
        const Bytes src = rng.bytes(n);
        for (bool msbFirst : {true, false}) {
            const LaWordMem w(src.data(), n, msbFirst);
            Bytes back(n);
            EXPECT_EQ(w.get(back.data(), n, msbFirst), n);
            EXPECT_EQ(back, src) << "length " << n << (msbFirst ? " msb" : " lsb");
        }
    }
}

TEST(LaWordMem, OffsetOperatorsCheckEmptinessAndRange) {
    LaWordMem empty, w = words({1, 2, 3});
    // The const references select the const overload, which records a function text of its own.
    const LaWordMem &cw = w;
    const LaWordMem &cempty = empty;
    EXPECT_EQ(*(w + 2u), 3u);
    EXPECT_EQ(cw + 1u, &*(w + 1u));
    *(w + 0u) = 7;
    EXPECT_EQ(*(cw + 0u), 7u);

    const char *mutableFn = "LaWord* LaWordMem::operator +(unsigned int offset)";
    const char *constFn = "const LaWord* LaWordMem::operator +(unsigned int offset) const";
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { (void)(empty + 0u); }).c_str(),
                           "LaNotInitException", "Access to uninitialised buffer.", mutableFn, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { (void)(w + 3u); }).c_str(), "LaAccessException",
                           "To large index.", mutableFn, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { (void)(cempty + 0u); }).c_str(),
                           "LaNotInitException", "Access to uninitialised buffer.", constFn, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { (void)(cw + 3u); }).c_str(), "LaAccessException",
                           "To large index.", constFn, FILE_NAME));
}

TEST(LaWordMem, CopyAndAssignment) {
    const LaWordMem src = words({1, 2, 3});
    const LaWordMem copy(src);
    ASSERT_TRUE(hasWords(copy, 3));
    EXPECT_NE(copy + 0u, src + 0u);
    EXPECT_EQ(*(copy + 2u), 3u);

    LaWordMem same = words({9, 9, 9});
    // Remembered in order to tell reuse of the block from a new allocation.
    const LaWord *block = same + 0u;
    same = src;  // equal lengths: the block is reused
    EXPECT_EQ(same + 0u, block);
    EXPECT_EQ(*(same + 1u), 2u);

    LaWordMem shorter = words({9});
    shorter = src;
    ASSERT_TRUE(hasWords(shorter, 3));
    EXPECT_EQ(*(shorter + 2u), 3u);

    // Assigning an empty value really empties the target instead of keeping its old words.
    shorter = LaWordMem();
    EXPECT_TRUE(hasWords(shorter, 0));
    same = same;
    EXPECT_EQ(*(same + 2u), 3u);
}

TEST(LaWordMem, ResizeOnlyGrowsAndZeroesTheNewWords) {
    LaWordMem w = words({5, 6});
    w.resize(1);
    // A smaller size is ignored, so both words remain.
    EXPECT_TRUE(hasWords(w, 2));
    w.resize(4);
    ASSERT_TRUE(hasWords(w, 4));
    EXPECT_EQ(*(w + 0u), 5u);
    EXPECT_EQ(*(w + 1u), 6u);
    EXPECT_EQ(*(w + 2u), 0u);
    EXPECT_EQ(*(w + 3u), 0u);
    LaWordMem empty;
    empty.resize(2);
    ASSERT_TRUE(hasWords(empty, 2));
    EXPECT_EQ(*(empty + 1u), 0u);
}

TEST(LaWordMem, CopyFunctionGrowsTheTargetAndKeepsItsOtherWords) {
    const LaWordMem two = words({1, 2});
    LaWordMem dst = words({7});
    // Three words are asked of a source holding two, and the refusal must come before the target
    // is changed.
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { copy(dst, two, 3); }).c_str(),
                           "LaArgumentRangeException", "Source argument is to large.",
                           "void copy(LaWordMem &dst, const LaWordMem &src, unsigned int n)", FILE_NAME));
    EXPECT_TRUE(hasWords(dst, 1));  // unchanged by the refused copy
    EXPECT_EQ(*(dst + 0u), 7u);

    const LaWordMem four = words({1, 2, 3, 4});
    copy(dst, four, 3);
    // The target grows from one word to the 3 copied, not to the 4 that the source has.
    ASSERT_TRUE(hasWords(dst, 3));
    EXPECT_EQ(*(dst + 2u), 3u);

    LaWordMem longer = words({9, 9, 9, 9, 9});
    copy(longer, two, 2);
    // A target longer than the count keeps its size and the words behind the copied ones.
    ASSERT_TRUE(hasWords(longer, 5));
    EXPECT_EQ(*(longer + 0u), 1u);
    EXPECT_EQ(*(longer + 1u), 2u);
    EXPECT_EQ(*(longer + 2u), 9u);

    copy(longer, longer, 5);  // onto itself
    EXPECT_EQ(*(longer + 4u), 9u);
    LaWordMem none;
    // Copying nothing between two empty values has to pass without touching offset 0, which both
    // would refuse.
    copy(none, LaWordMem(), 0);
    EXPECT_TRUE(hasWords(none, 0));
}
