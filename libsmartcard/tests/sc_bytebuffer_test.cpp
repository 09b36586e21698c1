#include "libsmartcard/sc_bytebuffer.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <utility>

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

std::string hexOf(const SCByteBuffer &buffer)
{
    return toHex(Bytes(buffer.Data(), buffer.Data() + buffer.Size()));
}

TEST(SCByteBuffer, EmptyReadsAsOneZeroByte)
{
    SCByteBuffer empty;
    EXPECT_EQ(empty.Size(), 1u);
    EXPECT_EQ(hexOf(empty), "00");
    EXPECT_TRUE(empty.IsZero());

    SCByteBuffer value;
    ASSERT_TRUE(value.Assign(fromHex("0102").data(), 2));
    EXPECT_FALSE(value.IsZero());
    value.Clear();
    EXPECT_EQ(hexOf(value), "00");
    ASSERT_TRUE(value.Assign(fromHex("0000").data(), 2));
    EXPECT_TRUE(value.IsZero());
    EXPECT_EQ(value.Size(), 2u);
}

// Shrinking keeps the storage, growing replaces it, and a source inside the
// buffer itself survives either.
TEST(SCByteBuffer, AssignInPlaceAndGrowing)
{
    SCByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign(fromHex("0102030405").data(), 5));
    ASSERT_TRUE(buffer.Assign(buffer.Data() + 2, 3));
    EXPECT_EQ(hexOf(buffer), "030405");
    ASSERT_TRUE(buffer.Assign(buffer.Data(), buffer.Size()));
    EXPECT_EQ(hexOf(buffer), "030405");
    const Bytes longer = fromHex("a1a2a3a4a5a6a7a8");
    ASSERT_TRUE(buffer.Assign(longer.data(), 8));
    EXPECT_EQ(hexOf(buffer), "a1a2a3a4a5a6a7a8");
    ASSERT_TRUE(buffer.Assign(nullptr, 0));
    EXPECT_EQ(hexOf(buffer), "00");
}

TEST(SCByteBuffer, CopyAndMove)
{
    SCByteBuffer a;
    ASSERT_TRUE(a.Assign(fromHex("c0ffee").data(), 3));
    SCByteBuffer b(a);
    EXPECT_EQ(hexOf(b), "c0ffee");
    SCByteBuffer c;
    c = b;
    EXPECT_EQ(hexOf(c), "c0ffee");
    const SCByteBuffer &alias = c;
    c = alias;
    EXPECT_EQ(hexOf(c), "c0ffee");
    SCByteBuffer d(std::move(a));
    EXPECT_EQ(hexOf(d), "c0ffee");
    EXPECT_EQ(hexOf(a), "00");
    b = std::move(d);
    EXPECT_EQ(hexOf(b), "c0ffee");
}

// Growing beyond the storage keeps the value right-aligned; within it only
// the size changes.
TEST(SCByteBuffer, Resize)
{
    SCByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign(fromHex("0102").data(), 2));
    ASSERT_TRUE(buffer.Resize(4, true));
    EXPECT_EQ(hexOf(buffer), "00000102");
    ASSERT_TRUE(buffer.Resize(2, true));
    EXPECT_EQ(hexOf(buffer), "0000");
    ASSERT_TRUE(buffer.Resize(3, true));
    EXPECT_EQ(hexOf(buffer), "000000");  // no stale bytes come back
    ASSERT_TRUE(buffer.Resize(6, false));
    EXPECT_EQ(hexOf(buffer), "000000000000");

    std::uint8_t *data = buffer.ResizeData(2, false);
    ASSERT_NE(data, nullptr);
    data[0] = 0xAB;
    data[1] = 0xCD;
    EXPECT_EQ(hexOf(buffer), "abcd");
    EXPECT_EQ(buffer.ResizeData(0, false), nullptr);
    EXPECT_EQ(hexOf(buffer), "00");
}

TEST(SCByteBuffer, StrippedForms)
{
    struct Case {
        const char *value;
        const char *stripped;
    } cases[] = {{"", "00"}, {"0000", "00"}, {"000102", "0102"}, {"8000", "8000"}, {"00000000ff", "ff"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const Bytes value = fromHex(c.value);
        SCByteBuffer buffer;
        ASSERT_TRUE(buffer.Assign(value.data(), static_cast<std::uint32_t>(value.size())));
        EXPECT_EQ(toHex(Bytes(buffer.StrippedData(), buffer.StrippedData() + buffer.StrippedSize())), c.stripped);
        EXPECT_EQ(hexOf(SCByteBuffer(buffer, true)), c.stripped);
        EXPECT_EQ(hexOf(SCByteBuffer(buffer, false)), value.empty() ? "00" : c.value);
        SCByteBuffer assigned;
        ASSERT_TRUE(assigned.AssignStripped(value.data(), static_cast<std::uint32_t>(value.size())));
        EXPECT_EQ(hexOf(assigned), c.stripped);
    }
}

}  // namespace
