/*
 * Checks the in-memory stream MemFile, its wiping variant, the storage-free ZeroFile, and the
 * copying and printing built on their reads and writes. A MemFile either owns a heap buffer, which
 * may grow, or works on a caller's buffer, which may not; the tests follow size, capacity and
 * position through both. Most failures come back as negative results, while broken preconditions
 * throw a VididException, whose text is compared up to the asserted expression.
 */
#include "libutils/src/memfile.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Exposes the capacity of a MemFile.
class ProbedMemFile : public MemFile {
public:
    using MemFile::MemFile;
    std::int32_t Capacity() const { return capacity; }
};

std::string assertionOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const VididException &e) {
        const std::string text = e.what();
        // Without the marker, find gives npos and the whole text is returned, so an assertion from
        // another source file fails the comparison visibly.
        return text.substr(0, text.find(" failed in libutils/src/memfile.cpp:"));
    }
    return "(nothing thrown)";
}

TEST(MemFile, WritesGrowToPowersOfTwoFromThirtyTwo) {
    const std::vector<std::uint8_t> data(100, 0xAB);
    struct Case {
        std::vector<std::int32_t> writes;
        std::int32_t capacity;
    };
    // The capacity doubles from 32 until the total fits: 40 needs 64, and 60 + 10 = 70 needs 128.
    // Exactly 32 stays at 32, and one byte more makes it 64.
    for (const Case &c : {Case{{1}, 32}, Case{{40}, 64}, Case{{32, 1}, 64}, Case{{32}, 32}, Case{{60, 10}, 128}}) {
        ProbedMemFile file;
        std::int32_t total = 0;
        for (std::int32_t n : c.writes) {
            ASSERT_EQ(file.Write(n, data.data()), 0);
            total += n;
        }
        EXPECT_EQ(file.Capacity(), c.capacity) << c.writes.size();
        EXPECT_EQ(file.GetSize(), total);
        EXPECT_EQ(file.Tell(), total);
        EXPECT_EQ(std::memcmp(file.GetPointer(0), data.data(), static_cast<std::size_t>(total)), 0);
    }
}

TEST(MemFile, ForeignBufferOfKnownLengthDoesNotGrow) {
    std::uint8_t buffer[16];
    std::memset(buffer, 0x11, sizeof buffer);
    const std::uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    MemFile file(buffer, 16, false);
    ASSERT_EQ(file.Seek(8), 0);
    // 8 + 10 = 18 exceeds the 16 bytes, so the write is refused as a whole. No byte is stored and
    // the position stays at 8, where the next write lands.
    EXPECT_EQ(file.Write(10, ten), -1);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0x11);
    EXPECT_EQ(file.Write(8, ten), 0);
    EXPECT_EQ(std::memcmp(buffer + 8, ten, 8), 0);
    EXPECT_EQ(file.Tell(), 16);
}

TEST(MemFile, SeekAndReadAtTheEnd) {
    MemFile file;
    ASSERT_EQ(file.Write(5, "hello"), 0);
    // The position may equal the size but not pass it. Reading there succeeds with 0 bytes, so
    // callers recognise the end by the count and not by the result.
    EXPECT_EQ(file.Seek(file.GetSize()), 0);
    char out[4];
    std::int32_t got = -1;
    EXPECT_EQ(file.Read(4, out, &got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(file.Seek(file.GetSize() + 1), -1);
    EXPECT_EQ(file.Seek(-1), -1);
    // Two of the five bytes remain after position 3, so a request for four is cut to two.
    ASSERT_EQ(file.Seek(3), 0);
    EXPECT_EQ(file.Read(4, out, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(std::string(out, 2), "lo");
}

TEST(MemFile, UnknownLengthHasNoBoundsUntilSetSize) {
    char buffer[64] = "0123456789";
    // With a pointer alone the size is unknown and reported as -1. Nothing stops a seek or write
    // then, so staying within the 64 bytes is up to the caller.
    MemFile file(buffer);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Seek(40), 0);
    EXPECT_EQ(file.Write(3, "xyz"), 0);
    EXPECT_EQ(std::string(buffer + 40, 3), "xyz");
    EXPECT_NO_THROW(file.GetPointer(50));
    // Setting a size switches the bounds on. The position was 40 + 3 = 43 and is pulled back to
    // the new end, 10.
    ASSERT_TRUE(file.SetSize(10));
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Seek(11), -1);
    EXPECT_EQ(assertionOf([&] { file.GetPointer(10); }), "Assertion p < len || bUnknLen");
}

TEST(MemFile, AssertionTexts) {
    MemFile file(4, false);
    EXPECT_EQ(assertionOf([&] { file.GetPointer(4); }), "Assertion p < len || bUnknLen");
    // A negative position trips the same assertion as one past the end.
    EXPECT_EQ(assertionOf([&] { file.GetPointer(-1); }), "Assertion p < len || bUnknLen");
    EXPECT_EQ(assertionOf([&] { file.Read(1, nullptr, nullptr); }), "Assertion buff != NULL");
    std::uint8_t foreign[4];
    MemFile view(foreign, 4, false);
    // Growing a caller's buffer through Extend throws, whereas Write reports the lack of room with
    // -1.
    EXPECT_EQ(assertionOf([&] { view.Extend(1); }), "Assertion bHeap");
}

TEST(MemFile, ExtendReserveAndSetSize) {
    ProbedMemFile file(8, false);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(*file.GetPointer(i), 0);
    // Extend returns the old size, which is the offset of the added bytes. The capacity becomes
    // exactly 12, with no rounding to a power of two, and the position doesn't move.
    EXPECT_EQ(file.Extend(4), 8);
    EXPECT_EQ(file.GetSize(), 12);
    EXPECT_EQ(file.Capacity(), 12);
    EXPECT_EQ(file.Tell(), 0);
    file.Reserve(100);
    EXPECT_EQ(file.Capacity(), 100);
    EXPECT_EQ(file.GetSize(), 12);
    // Reserve never shrinks: asking for 50 leaves the 100 in place.
    file.Reserve(50);
    EXPECT_EQ(file.Capacity(), 100);
    ASSERT_EQ(file.Seek(12), 0);
    // Shrinking takes the position along, from 12 to 5.
    EXPECT_TRUE(file.SetSize(5));
    EXPECT_EQ(file.Tell(), 5);
    // Growing past the capacity of 100 allocates exactly 200, and the added space reads as zero.
    EXPECT_TRUE(file.SetSize(200));
    EXPECT_EQ(file.Capacity(), 200);
    EXPECT_EQ(*file.GetPointer(199), 0);
    EXPECT_EQ(file.Extend(-1), -1);

    std::uint8_t foreign[4] = {};
    MemFile view(foreign, 4, false);
    // A caller's buffer can be given a smaller size but not a larger one.
    EXPECT_FALSE(view.SetSize(5));
    EXPECT_TRUE(view.SetSize(2));
}

TEST(MemFile, DetachAttachAndClear) {
    MemFile file;
    ASSERT_EQ(file.Write(3, "abc"), 0);
    // Detach passes the buffer to the caller and leaves an empty file. Attach below hands it back
    // as owned, so the test doesn't free it.
    std::uint8_t *bytes = file.Detach();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 3), "abc");
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Tell(), 0);

    file.Attach(bytes, 3, true, true);  // owned again
    EXPECT_EQ(file.GetSize(), 3);
    ASSERT_EQ(file.Seek(3), 0);
    EXPECT_EQ(file.Write(2, "de"), 0);  // owned: may grow
    EXPECT_EQ(std::string(reinterpret_cast<char *>(file.GetPointer(0)), 5), "abcde");
    file.Clear();
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Write(1, "z"), 0);
}

// The wiping variant clears the buffer on destruction even though the caller owns it; a plain
// MemFile leaves the bytes as they were.
TEST(MemFile, ZeroizingReleaseWipesTheCallersBuffer) {
    std::uint8_t buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    { ZeroizedMemFile file(buffer, 16); }
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0);

    std::memset(buffer, 0x5A, sizeof buffer);
    { MemFile file(buffer, 16, false); }
    EXPECT_EQ(buffer[0], 0x5A);

    // The result is the number of bytes wiped; a null pointer or a negative length wipes nothing
    // and gives 0.
    EXPECT_EQ(wipeMemory(buffer, 16), 16);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0);
    EXPECT_EQ(wipeMemory(nullptr, 16), 0);
    EXPECT_EQ(wipeMemory(buffer, -1), 0);
}

TEST(MemFile, HostileLengthsFailCleanly) {
    MemFile file;
    EXPECT_EQ(file.Write(-1, "x"), -1);
    ASSERT_EQ(file.Write(1, "x"), 0);
    char big[1];
    MemFile unknown(big);
    // Seeking touches no memory. 0x7FFFFFF0 + 0x20 = 0x80000010 no longer fits a signed 32-bit
    // position, so the write must fail before it reaches the one-byte buffer.
    ASSERT_EQ(unknown.Seek(0x7FFFFFF0), 0);
    EXPECT_EQ(unknown.Write(0x20, big), -1);  // beyond 2 GiB
    // The file holds one byte, so this sum would overflow as well.
    EXPECT_EQ(file.Extend(0x7FFFFFFF), -1);
}

TEST(ZeroFile, CountsWritesAndReadsFillBytes) {
    ZeroFile sink;
    const std::vector<std::uint8_t> data(100);
    EXPECT_EQ(sink.Write(100, data.data()), 0);
    EXPECT_EQ(sink.Write(28, data.data()), 0);
    EXPECT_EQ(sink.Tell(), 128);
    EXPECT_EQ(sink.GetSize(), 128);
    std::uint8_t four[4] = {9, 9, 9, 9};
    std::int32_t got = 0;
    // Reading yields zeros and moves the position like a write, 128 + 4 = 132. Printf, in
    // contrast, returns 0 and leaves it alone.
    EXPECT_EQ(sink.Read(4, four, &got), 0);
    EXPECT_EQ(got, 4);
    for (std::uint8_t b : four) EXPECT_EQ(b, 0);
    EXPECT_EQ(sink.Tell(), 132);
    EXPECT_EQ(sink.Printf("%s", "ignored"), 0);
    EXPECT_EQ(sink.Tell(), 132);
    EXPECT_EQ(sink.Seek(7), 0);
    EXPECT_EQ(sink.Tell(), 7);
}

// A discarding sink takes any amount: past 2 GiB the writes still succeed
// and only the position can no longer be told.
TEST(ZeroFile, TakesMoreThanTwoGibibytes) {
    ZeroFile sink;
    const std::uint8_t byte = 1;
    ASSERT_EQ(sink.Seek(0x7FFFFFFF), 0);
    EXPECT_EQ(sink.Tell(), 0x7FFFFFFF);
    EXPECT_EQ(sink.Write(1, &byte), 0);
    // The length is far larger than the one byte behind the pointer, so the sink must not read its
    // source. The position reaches 0xFFFFFFFF, more than Tell can return.
    EXPECT_EQ(sink.Write(0x7FFFFFFF, &byte), 0);
    EXPECT_EQ(sink.Tell(), -1);
    EXPECT_EQ(sink.GetSize(), -1);
    EXPECT_EQ(sink.Write(-1, &byte), -1);
    // An absolute seek brings the position back into the range that can be told.
    ASSERT_EQ(sink.Seek(5), 0);
    EXPECT_EQ(sink.Tell(), 5);
}

// In-place reads hand out the bytes Read would copy and move as it does.
TEST(MemFile, ReadsInPlace) {
    std::uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemFile file(bytes, 10, false);
    std::int32_t got = -1;
    EXPECT_EQ(file.ReadInPlace(4, &got), bytes);
    EXPECT_EQ(got, 4);
    // Four bytes are taken, so 100 is cut to the remaining six and the pointer continues at offset
    // 4.
    EXPECT_EQ(file.ReadInPlace(100, &got), bytes + 4);
    EXPECT_EQ(got, 6);
    // Null means that no bytes were handed out, be it at the end or for a zero or negative length;
    // the position then stays put.
    EXPECT_EQ(file.ReadInPlace(1, &got), nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(file.Tell(), 10);
    ASSERT_EQ(file.Seek(8), 0);
    EXPECT_EQ(file.ReadInPlace(0, &got), nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(file.ReadInPlace(-3, &got), nullptr);
    EXPECT_EQ(file.Tell(), 8);

    MemFile unknown(bytes);  // no bounds: what is asked
    EXPECT_EQ(unknown.ReadInPlace(7, &got), bytes);
    EXPECT_EQ(got, 7);
    MemFile empty;
    EXPECT_EQ(empty.ReadInPlace(7, &got), nullptr);
    EXPECT_EQ(got, 0);
}

// A stream whose reads or writes fail after a number of bytes.
class FailingFile : public MemFile {
public:
    // At their highest value the limits have no effect, so a test can fill the stream first and
    // lower one afterwards.
    std::int32_t readLimit = 0x7FFFFFFF, writeLimit = 0x7FFFFFFF;
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        // A call that would cross the limit fails as a whole, with nothing transferred.
        if (Tell() + len > readLimit) return -1;
        return MemFile::Read(len, buf, got);
    }
    std::int16_t Write(std::int32_t len, const void *buf) override {
        if (GetSize() + len > writeLimit) return -1;
        return MemFile::Write(len, buf);
    }
};

TEST(GenericFile, CopyToCopiesInChunksAndReportsFailures) {
    std::vector<std::uint8_t> data(3000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    MemFile source(data.data(), 3000, false);
    MemFile dest;
    std::int32_t copied = -1;
    // Asking for more than is left is no error: copied tells that 3000 of the 5000 arrived.
    EXPECT_EQ(source.CopyTo(dest, 5000, &copied), 0);
    EXPECT_EQ(copied, 3000);
    ASSERT_EQ(dest.GetSize(), 3000);
    EXPECT_EQ(std::memcmp(dest.GetPointer(0), data.data(), 3000), 0);

    // Copying starts at the source's current position, not at its beginning.
    source.Seek(1000);
    MemFile part;
    EXPECT_EQ(source.CopyTo(part, 100, &copied), 0);
    EXPECT_EQ(copied, 100);
    EXPECT_EQ(std::memcmp(part.GetPointer(0), data.data() + 1000, 100), 0);
    EXPECT_EQ(source.CopyTo(part, 0, &copied), 0);
    EXPECT_EQ(copied, 0);

    source.Seek(0);
    FailingFile failingDest;
    failingDest.writeLimit = 2500;
    // A length of -1 means up to the end. A failing destination gives -2 and a failing source -1,
    // and copied is 0 in both cases.
    EXPECT_EQ(source.CopyTo(failingDest, -1, &copied), -2);
    EXPECT_EQ(copied, 0);

    FailingFile failingSource;
    failingSource.Write(3000, data.data());
    failingSource.Seek(0);
    failingSource.readLimit = 2100;
    MemFile sink;
    EXPECT_EQ(failingSource.CopyTo(sink, -1, &copied), -1);
    EXPECT_EQ(copied, 0);
}

TEST(GenericFile, PrintfFormatsLongTextsWhole) {
    MemFile out;
    const std::string text(5000, 'q');
    EXPECT_EQ(out.Printf("%s", text.c_str()), 5000);
    EXPECT_EQ(out.GetSize(), 5000);
    // The result counts the characters written, without a terminator, so the second text follows
    // the first directly: 5000 + 4 = 5004.
    EXPECT_EQ(out.Printf("%d-%s", 42, "x"), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.GetPointer(0)), 5004), text + "42-x");
    EXPECT_EQ(out.Printf("%s", ""), 0);

    std::uint8_t small[2];
    MemFile full(small, 2, false);
    // Three characters don't fit the caller's two bytes; this failed write gives -2, while a text
    // too long to format gives -1.
    EXPECT_EQ(full.Printf("abc"), -2);
    const std::string tooLong(16 * 1024 * 1024, 'z');
    EXPECT_EQ(out.Printf("%s", tooLong.c_str()), -1);
}

}  // namespace
