/*
 * Checks how conversion values are written to files, dumped as text and read back, both by file
 * name and through an open stream. The tests share a fixture that hands out paths in a temporary
 * directory; they prepare and inspect files with standard streams, so that the code under test
 * does not check itself. Failures are compared by exception type, message, function signature and
 * source file. Changing a signature or moving the code in the library therefore means changing the
 * expected texts here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"
#include "testsupport/tempdir.h"

using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::TempDir;
using orvalis::test::thrownText;

namespace {

constexpr const char *IO_FILE = "libalispp/labasic/laconv/conv_io.cpp";
constexpr const char *WRITE_FN = "void LaConv::writeFile(const char *fileName) const";
constexpr const char *PRINT_FN =
    "void LaConv::fprintTxt(const char *fileName, const char *beginFrase, const char *endFrase, const char *format) "
    "const";

// A file that cannot be opened gives an empty string too, so a test that expects no content must
// check separately that the file exists.
std::string contentOf(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeContent(const std::filesystem::path &path, const Bytes &octets) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(octets.data()), static_cast<std::streamsize>(octets.size()));
}

// Takes the length from the value, so that NUL octets inside it are kept.
std::string valueOf(const LaConv &c) {
    return std::string(reinterpret_cast<const char *>(c.getData()), c.getLength());
}

class ConvFiles : public ::testing::Test {
protected:
    std::string path(const std::string &name) const { return dir.file(name).string(); }
    TempDir dir;
};

}  // namespace

TEST_F(ConvFiles, TextDumpOfEveryOctet) {
    const LaConvOS value("01ff");
    FILE *f = std::fopen(path("dump.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Null texts around the dump are left out, and a null format falls back to "0x%02x " with its
    // trailing space: 01ff becomes "0x01 0xff ".
    value.fprintTxt(f, nullptr, nullptr, nullptr);
    value.fprintTxt(f, "<", ">\n", "%02X");
    // The format is applied per octet, so an empty value leaves just the two surrounding texts.
    LaConvOS().fprintTxt(f, "[", "]", nullptr);
    std::fclose(f);
    EXPECT_EQ(contentOf(path("dump.txt")), "0x01 0xff <01FF>\n[]");
}

TEST_F(ConvFiles, NameWithModeIsOpenedWithItOtherwiseForAppending) {
    const LaConvOS value("0102");
    value.writeFile(path("out.bin+wb").c_str());
    // The mode wb truncates, so the second write replaces the first and the file still holds 2
    // octets.
    value.writeFile(path("out.bin+wb").c_str());
    EXPECT_EQ(contentOf(path("out.bin")), "\x01\x02");
    value.writeFile(path("out.bin").c_str());
    // print with a file name writes the raw octets as writeFile does. The 2 octets from above, 2
    // appended by the plain name and 2 by ab make the 6 expected below.
    value.print(path("out.bin+ab").c_str());
    EXPECT_EQ(contentOf(path("out.bin")), std::string("\x01\x02\x01\x02\x01\x02", 6));

    value.fprintTxt(path("dump.txt").c_str(), nullptr, "\n", nullptr);
    value.fprintTxt(path("dump.txt").c_str(), "again: ", nullptr, nullptr);
    EXPECT_EQ(contentOf(path("dump.txt")), "0x01 0x02 \nagain: 0x01 0x02 ");
    // The mode w drops the two earlier dumps, and "%u," shows the octets 01 and 02 as decimal
    // numbers.
    value.fprintTxt(path("dump.txt+w").c_str(), nullptr, nullptr, "%u,");
    EXPECT_EQ(contentOf(path("dump.txt")), "1,2,");

    LaConvOS().writeFile(path("empty.bin+wb").c_str());
    // Opening alone must create the file, even when there are no octets to write.
    EXPECT_TRUE(std::filesystem::exists(path("empty.bin")));
    EXPECT_EQ(contentOf(path("empty.bin")), "");
}

TEST_F(ConvFiles, OpenFailuresNameTheForm) {
    const LaConvOS value("01");
    const std::string missing = path("no/such/folder/out.bin");
    // The same missing folder gives a different message once a mode is part of the name, so both
    // forms are tried.
    const std::string withMode = missing + "+wb";
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value.writeFile(missing.c_str()); }).c_str(),
                           "LaAccessException", "Coudn't open file to write.", WRITE_FN, IO_FILE));
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value.writeFile(withMode.c_str()); }).c_str(),
                           "LaAccessException", "Coudn't open file.", WRITE_FN, IO_FILE));
    EXPECT_TRUE(isSiteText(
        thrownText<LaAccessException>([&] { value.fprintTxt(missing.c_str(), nullptr, nullptr, nullptr); }).c_str(),
        "LaAccessException", "Coudn't open file to write.", PRINT_FN, IO_FILE));
    EXPECT_TRUE(isSiteText(
        thrownText<LaAccessException>([&] { value.fprintTxt(withMode.c_str(), nullptr, nullptr, nullptr); }).c_str(),
        "LaAccessException", "Coudn't open file.", PRINT_FN, IO_FILE));
    // The expected signature is that of writeFile, since print with a file name reports its
    // failure from there.
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value.print(missing.c_str()); }).c_str(),
                           "LaAccessException", "Coudn't open file to write.", WRITE_FN, IO_FILE));
    // The cast picks the file name overload; a bare nullptr would fit FILE * just as well.
    EXPECT_THROW(value.writeFile(static_cast<const char *>(nullptr)), LaAccessException);
}

TEST_F(ConvFiles, OnlyPlainFopenModesAreAccepted) {
    const LaConvOS value("01");
    // Covers an empty mode, unknown letters, a repeated b, a mode that does not start with its
    // main letter, and the ccs extension some C libraries accept.
    for (const char *mode : {"", "q", "wz", "wbbbb", "w,ccs=UTF-8", "bw", "+w"}) {
        SCOPED_TRACE(mode);
        const std::string name = path("m.bin") + "+" + mode;
        EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value.writeFile(name.c_str()); }).c_str(),
                               "LaAccessException", "Coudn't open file.", WRITE_FN, IO_FILE));
        // The mode must be refused before fopen is tried, since a lenient fopen could create the
        // file despite the odd letters.
        EXPECT_FALSE(std::filesystem::exists(path("m.bin")));
    }
    // Some of these contain a plus themselves: m.bin+w+b must be split before the w, not at the
    // last plus.
    for (const char *mode : {"w", "wb", "wb+", "w+b", "wbx", "a+", "at"}) {
        SCOPED_TRACE(mode);
        // The file has to go between rounds: x refuses an existing file, and the a modes would add
        // a second octet to the old one.
        std::filesystem::remove(path("m.bin"));
        value.writeFile((path("m.bin") + "+" + mode).c_str());
        EXPECT_EQ(contentOf(path("m.bin")), "\x01");
    }
}

// The signature tells where a failure surfaced: the stream form when the write itself fails, the
// file name form when buffered data fails at the close.
TEST_F(ConvFiles, WriteFailuresAreReported) {
    const LaConvOS value("0102");
    // The file must exist beforehand, as mode r does not create it.
    writeContent(path("readonly.bin"), {7});
    // Opened for reading only: the write itself fails.
    EXPECT_TRUE(isSiteText(
        thrownText<LaAccessException>([&] { value.writeFile((path("readonly.bin") + "+r").c_str()); }).c_str(),
        "LaAccessException", "Couldn't write to file.", "void LaConv::writeFile(FILE *file) const", IO_FILE));
    EXPECT_EQ(contentOf(path("readonly.bin")), "\x07");
    // A full device: the buffered data fails when the file is closed.
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value.writeFile("/dev/full"); }).c_str(),
                           "LaAccessException", "Couldn't write to file.", WRITE_FN, IO_FILE));
    EXPECT_TRUE(isSiteText(
        thrownText<LaAccessException>([&] { value.fprintTxt("/dev/full", "x", nullptr, nullptr); }).c_str(),
        "LaAccessException", "Couldn't write to file.", PRINT_FN, IO_FILE));
    // Texts have a writeFile of their own, so their failure names another class and source file.
    const LaConvASCII text("abc");
    EXPECT_TRUE(isSiteText(
        thrownText<LaAccessException>([&] { text.writeFile((path("readonly.bin") + "+r").c_str()); }).c_str(),
        "LaAccessException", "Couldn't write to file.", "void LaConvASCII::writeFile(FILE *file) const",
        "libalispp/labasic/laconv/laconvascii_io.cpp"));
}

TEST_F(ConvFiles, ReadingStopsAtTheBoundOrTheEnd) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // A bound of 0 means no limit; otherwise the shorter of file and bound wins, so 3000 octets
    // with bound 5000 give 3000. The bounds 4095, 4096 and 4097 catch errors of one octet around a
    // block edge.
    const struct {
        std::size_t fileSize;
        unsigned int bound;
        std::size_t expected;
    } cases[] = {
        {10000, 5000, 5000}, {3000, 5000, 3000}, {10000, 0, 10000}, {10000, 4096, 4096}, {10000, 4095, 4095},
        {10000, 4097, 4097}, {8192, 0, 8192},    {8192, 8192, 8192}, {0, 0, 0},          {0, 100, 0},
        {10000, 1, 1},       {10000, 20000, 10000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " octets, bound " + std::to_string(c.bound));
        const Bytes content = rng.bytes(c.fileSize);
        writeContent(path("in.bin"), content);
        LaConvOS value("cafe");  // replaced, not appended to
        value.readFile(path("in.bin").c_str(), c.bound);
        ASSERT_EQ(value.getLength(), c.expected);
        EXPECT_EQ(valueOf(value), std::string(content.begin(), content.begin() + static_cast<long>(c.expected)));

        FILE *f = std::fopen(path("in.bin").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        LaConvOS fromStream;
        // An unbounded read goes through the one-argument stream form, so both stream forms are
        // covered.
        if (c.bound == 0)
            fromStream.readFile(f);
        else
            fromStream.readFile(f, c.bound);
        std::fclose(f);
        EXPECT_EQ(fromStream, value);
    }
    // The last case left 10000 octets in in.bin, and the read without a bound must fetch them all.
    LaConvOS whole;
    whole.readFile(path("in.bin").c_str());
    EXPECT_EQ(whole.getLength(), 10000u);
}

TEST_F(ConvFiles, ReadingAStreamAtItsEndGivesAnEmptyValue) {
    writeContent(path("in.bin"), {1, 2, 3});
    FILE *f = std::fopen(path("in.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    LaConvOS value;
    value.readFile(f);
    EXPECT_EQ(value.getLength(), 3u);
    // The unbounded read runs until the stream reports its end. The next read then finds nothing,
    // which counts as an empty value and not as an error, and it replaces the 3 octets read
    // before.
    EXPECT_TRUE(std::feof(f));
    value.readFile(f);
    EXPECT_EQ(value.getLength(), 0u);
    std::fclose(f);
}

TEST_F(ConvFiles, MissingFileCannotBeRead) {
    LaConvOS value("01");
    const std::string missing = path("missing.bin");
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { value.readFile(missing.c_str(), 10); }).c_str(),
                           "LaAccessException", "Couldn't open file to read.",
                           "void LaConv::readFile(const char *fileName, unsigned int bound)", IO_FILE));
    EXPECT_THROW(value.readFile(missing.c_str()), LaAccessException);
    // The file must be opened before the old value is given up, or a failed read would destroy it.
    EXPECT_EQ(valueOf(value), "\x01");  // unchanged
}

TEST_F(ConvFiles, TextsAreWrittenAndReadWithoutTheirNul) {
    const LaConvASCII text("line one\n");
    text.writeFile(path("text.txt+w").c_str());
    // A name without a mode appends, so the 9 characters stand in the file twice, 18 in all, with
    // no NUL between them.
    text.print(path("text.txt").c_str());
    EXPECT_EQ(contentOf(path("text.txt")), "line one\nline one\n");

    LaConvASCII back("old");
    back.readFile(path("text.txt").c_str());
    EXPECT_EQ(back.getTextLength(), 18u);
    EXPECT_TRUE(back == "line one\nline one\n");
    back.readFile(path("text.txt").c_str(), 4);
    EXPECT_TRUE(back == "line");
    // Four characters were read and a NUL was added behind them: getLength counts it,
    // getTextLength does not.
    EXPECT_EQ(back.getLength(), 5u);

    text.fprintTxt(path("dump.txt+w").c_str(), nullptr, nullptr, "%02x");  // the dump shows the NUL
    EXPECT_EQ(contentOf(path("dump.txt")), "6c696e65206f6e650a00");
}
