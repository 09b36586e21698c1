/*
 * Checks LaOctMem, an octet buffer whose length can be smaller than the block behind it. The
 * capacity is inferred by hasCapacity, which changes the length and watches whether the block
 * address moves. Contents are prepared with filled as ascending octets and compared as hexadecimal
 * text, so stale, zeroed and copied octets are easy to tell apart. The tests also separate a
 * buffer without a block from one of length 0 that has a block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

constexpr const char *FILE_NAME = "libalispp/labasic/lacommon/laoctmem.cpp";

// The non-const reference means that callers need a named buffer; a temporary will not bind.
std::string hexOf(LaOctMem &m) { return toHex(m.getBuffer(), m.getLength()); }

// The capacity, seen from outside: growing within it keeps the block, one
// octet more moves it.
bool hasCapacity(LaOctMem &m, unsigned int capacity) {
    const unsigned int length = m.getLength();
    const LaOctet *block = m.getBuffer();
    m.setLength(capacity);
    const bool kept = m.getBuffer() == block;
    m.setLength(capacity + 1);
    const bool moved = m.getBuffer() != block;
    // Only the length is put back. The block now has room for at least one octet more than was
    // asked about, so a second call with the same capacity on the same object returns false.
    m.setLength(length);
    return kept && moved;
}

LaOctMem filled(unsigned int length, LaOctet first = 1) {
    LaOctMem m(length);
    // The cast wraps the values modulo 256, so a long buffer repeats its pattern.
    for (unsigned int i = 0; i < length; ++i) m[i] = static_cast<LaOctet>(first + i);
    return m;
}

}  // namespace

TEST(LaOctMem, EmptyStateHasNoBlock) {
    LaOctMem empty;
    LaOctMem nullHex(static_cast<const char *>(nullptr));
    LaOctMem emptyHex("");
    // The cast selects the octet overload; a bare nullptr would not say which pointer type is
    // meant.
    LaOctMem noOctets(static_cast<const LaOctet *>(nullptr), 0);
    for (LaOctMem *m : {&empty, &nullHex, &emptyHex, &noOctets}) {
        EXPECT_EQ(m->getLength(), 0u);
        EXPECT_EQ(m->getBuffer(), nullptr);
    }
    LaOctMem copy(empty);
    EXPECT_EQ(copy.getBuffer(), nullptr);
}

TEST(LaOctMem, SizedConstructorRoundsCapacityToPowerOfTwo) {
    const struct {
        unsigned int length, capacity;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}, {1000, 1024}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        LaOctMem m(c.length);
        EXPECT_EQ(m.getLength(), c.length);
        EXPECT_NE(m.getBuffer(), nullptr);
        EXPECT_TRUE(hasCapacity(m, c.capacity));
    }
}

TEST(LaOctMem, HexTextIsParsedWithoutChecks) {
    // For "zz" the digit value is 25 + 10 = 35, and 35 * 17 = 595 leaves 83 modulo 256, which is
    // 0x53.
    const struct {
        const char *text, *octets;
    } cases[] = {
        {"ABC", "0abc"},    // odd count: the first character alone
        {"0a1B", "0a1b"},   // either case
        {"f", "0f"},
        {"00ff", "00ff"},
        {"zz", "53"},       // unchecked: ('z' - 'a' + 10) * 17 modulo 256
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        LaOctMem m(c.text);
        EXPECT_EQ(hexOf(m), c.octets);
        // Here the capacity is the exact octet count, without the rounding of the sized
        // constructor.
        EXPECT_TRUE(hasCapacity(m, m.getLength()));
    }
}

TEST(LaOctMem, OctetStringIsCopiedAsGivenOrReversed) {
    const LaOctet src[] = {1, 2, 3, 4};
    LaOctMem straight(src, 4);
    // Passing false stores the octets in reverse order.
    LaOctMem reversed(src, 4, false);
    EXPECT_EQ(hexOf(straight), "01020304");
    EXPECT_EQ(hexOf(reversed), "04030201");
    EXPECT_NE(straight.getBuffer(), src);
    EXPECT_TRUE(hasCapacity(straight, 4));
}

TEST(LaOctMem, CopyTakesExactlyTheSourceLength) {
    LaOctMem src = filled(5);
    LaOctMem copy(src);
    EXPECT_EQ(hexOf(copy), "0102030405");
    EXPECT_NE(copy.getBuffer(), src.getBuffer());
    // The source of length 5 has a block of 8; the copy takes 5 and does not inherit the spare
    // room.
    EXPECT_TRUE(hasCapacity(copy, 5));
}

TEST(LaOctMem, AssignmentReusesABlockThatIsLargeEnough) {
    LaOctMem target = filled(16, 0x10);
    const LaOctet *block = target.getBuffer();
    LaOctMem three = filled(3);
    target = three;
    EXPECT_EQ(target.getBuffer(), block);
    EXPECT_EQ(hexOf(target), "010203");
    // This check itself moves the contents to a larger block, so the next comparison also relies
    // on growth carrying over the octets beyond the current length.
    EXPECT_TRUE(hasCapacity(target, 16));
    target.setLength(5);  // octets past the copied ones are left as they were
    EXPECT_EQ(hexOf(target), "0102031314");

    LaOctMem small = filled(2);
    LaOctMem larger = filled(9, 0x20);
    small = larger;
    EXPECT_EQ(hexOf(small), "202122232425262728");
    // A block that is too small is replaced by one of exactly 9 octets, not 16.
    EXPECT_TRUE(hasCapacity(small, 9));

    LaOctMem empty;
    small = empty;
    EXPECT_EQ(small.getLength(), 0u);
    // Self-assignment is tried with length 0 here and with contents below, where releasing the
    // block before copying would lose them.
    small = small;
    EXPECT_EQ(small.getLength(), 0u);
    larger = larger;
    EXPECT_EQ(hexOf(larger), "202122232425262728");
}

TEST(LaOctMem, Equality) {
    LaOctMem a = filled(4), b = filled(4), shorter = filled(3), other = filled(4, 2);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == shorter);
    EXPECT_FALSE(a == other);
    // One side has no block and the other has an allocated one; equality depends on length and
    // contents alone.
    EXPECT_TRUE(LaOctMem() == LaOctMem(0u));  // both of length 0
    b[3] = 0;
    EXPECT_FALSE(a == b);
}

TEST(LaOctMem, IndexOperatorsReachEveryOctetInRange) {
    LaOctMem m = filled(3);
    // A plain literal picks the int overload and the u suffix the unsigned one, so both operators
    // are exercised.
    m[2] = 0x33;
    m[1u] = 0x22;
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[2u], 0x33);
    EXPECT_EQ(m + 1u, m.getBuffer() + 1);
    EXPECT_EQ(*(m + 2u), 0x33);
}

TEST(LaOctMem, IndexOperatorsRejectEmptyBuffersAndIndexesPastTheEnd) {
    // The reasons expected from the three operators differ in spelling and in the closing full
    // stop, so they cannot be merged into one constant.
    const char *intIndex = "LaOctet& LaOctMem::operator [](int i)";
    const char *unsignedIndex = "LaOctet& LaOctMem::operator [](unsigned int i)";
    const char *offset = "LaOctet* LaOctMem::operator +(unsigned int offset)";
    LaOctMem empty, m = filled(3);

    // Emptiness is tested before the range: index 0 is also past the end of an empty buffer, yet
    // the not-initialised exception has to win.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty[0]; }).c_str(), "LaNotInitException",
                           "Access to uninitialised bufer.", intIndex, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { m[3]; }).c_str(), "LaAccessException",
                           "To large index", intIndex, FILE_NAME));
    // A negative int index must be refused like one that is too large.
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { m[-1]; }).c_str(), "LaAccessException",
                           "To large index", intIndex, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty[0u]; }).c_str(), "LaNotInitException",
                           "Access to uninitialised bufer.", unsignedIndex, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { m[3u]; }).c_str(), "LaAccessException",
                           "To large index.", unsignedIndex, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { (void)(empty + 0u); }).c_str(),
                           "LaNotInitException", "Access to uninitialised buffer.", offset, FILE_NAME));
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { (void)(m + 3u); }).c_str(), "LaAccessException",
                           "To large index.", offset, FILE_NAME));
    // A length of 0 within an allocated block is still empty.
    LaOctMem zero(0u);
    EXPECT_THROW(zero[0u], LaNotInitException);
    EXPECT_THROW(m[0x7FFFFFFF], LaAccessException);
    EXPECT_THROW(m[0xFFFFFFFFu], LaAccessException);
}

TEST(LaOctMem, GetChecksRoomUnlessLengthIsNegative) {
    LaOctMem m = filled(5);
    std::vector<LaOctet> out(8, 0xEE);
    // Room for 4 is less than the 5 octets held, so the call returns 0 and the 0xEE filler stays
    // untouched.
    EXPECT_EQ(m.get(out.data(), 4), 0u);
    EXPECT_EQ(toHex(out), "eeeeeeeeeeeeeeee");
    EXPECT_EQ(m.get(out.data(), 5), 5u);
    EXPECT_EQ(toHex(out), "0102030405eeeeee");
    // A negative size switches the room check off, leaving it to the caller to provide enough
    // space; false reverses the order.
    EXPECT_EQ(m.get(out.data(), -1, false), 5u);
    EXPECT_EQ(toHex(out), "0504030201eeeeee");
    // The result is the number of octets copied, not the room offered.
    EXPECT_EQ(m.get(out.data(), 8), 5u);
    EXPECT_EQ(LaOctMem().get(out.data(), 0), 0u);
}

TEST(LaOctMem, SetLengthShrinksInPlaceAndGrowsWithZeroedTail) {
    LaOctMem m = filled(8);
    m.setLength(5);
    const LaOctet *block = m.getBuffer();
    m.setLength(3);
    EXPECT_EQ(m.getBuffer(), block);
    EXPECT_EQ(hexOf(m), "010203");
    m.setLength(8);  // within the capacity: the old octets are still there
    EXPECT_EQ(m.getBuffer(), block);
    EXPECT_EQ(hexOf(m), "0102030405060708");
    m.setLength(5);
    m.setLength(20);  // past the capacity: all 8 old octets kept, zeros from 8 on
    EXPECT_NE(m.getBuffer(), block);
    // Growing to 20 adds 12 zero octets, hence 24 digits, after the 8 old ones, although the
    // length was 5 just before.
    EXPECT_EQ(hexOf(m), "0102030405060708" + std::string(24, '0'));
    EXPECT_TRUE(hasCapacity(m, 20));

    LaOctMem empty;
    empty.setLength(3);
    EXPECT_EQ(hexOf(empty), "000000");
}

TEST(LaOctMem, ClearZeroesTheWholeBlockAndKeepsTheLength) {
    LaOctMem m = filled(8);
    m.setLength(2);
    m.clear();
    EXPECT_EQ(m.getLength(), 2u);
    // Going back to 8 exposes the six octets that lay beyond the length during clear; they must be
    // zero as well.
    m.setLength(8);
    EXPECT_EQ(hexOf(m), std::string(16, '0'));
    // Clearing a buffer that has no block must do nothing.
    LaOctMem().clear();
}
