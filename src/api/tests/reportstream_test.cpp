/*
 * Feeds whole statements to a ReportStream and compares the exact text its MemFile sink holds
 * after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "libutils/src/memfile.h"
#include "src/api/reportstream.h"

namespace {

// The size is tested first, so an empty file gives "" without asking for a pointer into it.
std::string contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

}  // namespace

TEST(ReportStream, StatementsReachTheSinkAtTheirEnd) {
    MemFile sink;
    ReportStream report(&sink);
    report << "   ";  // only blanks: nothing but the declaration
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?>");
    // Only the literals " a " and "p" get the element; the std::string, the number and the
    // character go out bare.
    report << " a " << std::string("s") << 12 << 'x' << "p";
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?><I> a </I>s12x<I>p</I>");
    report << "q";
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?><I> a </I>s12x<I>p</I><I>q</I>");
}

TEST(ReportStream, RawHandleWritesTextUnwrapped) {
    MemFile sink;
    ReportStream report(&sink);
    // The raw mode covers the first text alone: the literal after it in the same statement is
    // wrapped again.
    ReportStream(&report, true) << "raw" << "wrapped";
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?>raw<I>wrapped</I>");
}
