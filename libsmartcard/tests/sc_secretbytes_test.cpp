/*
 * Checks the byte container for secrets: how it copies, zero-fills, resizes, moves and refuses
 * lengths it cannot hold. Length counts the content alone, while the storage has one further zero
 * byte behind it, so several tests read Data()[Length()] on purpose. Pointer comparisons show when
 * storage is reused and when it is replaced.
 */
#include "libsmartcard/sc_secretbytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(SCSecretBytes, ConstructCopiesOrZeroFills)
{
    const std::uint8_t key[] = {1, 2, 3};
    SCSecretBytes s(key, 3);
    ASSERT_NE(s.Data(), nullptr);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Data()[2], 3);
    EXPECT_EQ(s.Data()[3], 0); // the extra byte
    // A null source with a length asks for that many zero bytes.
    SCSecretBytes z(nullptr, 4);
    EXPECT_EQ(z.Data()[0] | z.Data()[1] | z.Data()[2] | z.Data()[3], 0);
    SCSecretBytes empty;
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_EQ(empty.Length(), 0u);
}

TEST(SCSecretBytes, AssignReusesStorageOfTheSameLength)
{
    const std::uint8_t a[] = {1, 2}, b[] = {7, 8}, c[] = {9, 9, 9};
    SCSecretBytes s(a, 2);
    std::uint8_t *storage = s.Data();
    ASSERT_TRUE(s.Assign(b, 2));
    EXPECT_EQ(s.Data(), storage);
    EXPECT_EQ(s.Data()[0], 7);
    ASSERT_TRUE(s.Assign(c, 3));
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Data()[3], 0);
    // A null source must clear the old content even when the storage is reused.
    ASSERT_TRUE(s.Assign(nullptr, 3));
    EXPECT_EQ(s.Data()[0], 0);
}

// Its own bytes as the source: a shorter length takes new storage, the
// same length reuses it.
TEST(SCSecretBytes, AssignFromItsOwnBytes)
{
    const std::uint8_t a[] = {1, 2, 3, 4, 5, 6};
    SCSecretBytes s(a, 6);
    // Source and target overlap, so the bytes have to be copied before the old storage is given
    // up.
    ASSERT_TRUE(s.Assign(s.Data(), 4));
    ASSERT_EQ(s.Length(), 4u);
    // From 1 2 3 4, three bytes starting at the second give 2 3 4.
    ASSERT_TRUE(s.Assign(s.Data() + 1, 3));
    ASSERT_EQ(s.Length(), 3u);
    std::uint8_t *storage = s.Data();
    ASSERT_TRUE(s.Assign(s.Data(), 3));
    EXPECT_EQ(s.Data(), storage);
    const std::uint8_t expected[] = {2, 3, 4, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.Data()[i], expected[i]) << i;
}

TEST(SCSecretBytes, ResizeKeepsAndZeroFills)
{
    const std::uint8_t a[] = {1, 2};
    SCSecretBytes s(a, 2);
    std::uint8_t *same = s.Data();
    EXPECT_EQ(s.Resize(2, true), same);
    std::uint8_t *grown = s.Resize(4, true);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(s.Length(), 4u);
    // The last entry is the byte behind the four of the content.
    const std::uint8_t expected[] = {1, 2, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(grown[i], expected[i]) << i;
    std::uint8_t *shrunk = s.Resize(1, true);
    EXPECT_EQ(shrunk[0], 1);
    EXPECT_EQ(shrunk[1], 0);
    EXPECT_NE(s.Resize(8, false), nullptr);
    EXPECT_EQ(s.Data()[8], 0);
}

TEST(SCSecretBytes, CopyIsDeepAndMoveEmptiesTheSource)
{
    const std::uint8_t a[] = {5, 6};
    SCSecretBytes s(a, 2);
    SCSecretBytes copy(s);
    EXPECT_NE(copy.Data(), s.Data());
    EXPECT_EQ(copy.Data()[1], 6);
    SCSecretBytes moved(std::move(s));
    // The moved-from object is read on purpose: it must be empty, not merely valid.
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(moved.Data()[0], 5);
    copy.Clear();
    EXPECT_EQ(copy.Data(), nullptr);
    EXPECT_EQ(copy.Length(), 0u);
    copy = moved;
    EXPECT_EQ(copy.Data()[0], 5);
}

TEST(SCSecretBytes, ImpossibleLengthLeavesItEmpty)
{
    // Adding the extra byte to UINT64_MAX wraps to 0 in 64 bits, so the length has to be refused
    // before it can lead to a tiny allocation.
    SCSecretBytes s(nullptr, UINT64_MAX);
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_FALSE(s.Assign(nullptr, UINT64_MAX));
    EXPECT_EQ(s.Resize(UINT64_MAX, true), nullptr);
}

} // namespace
