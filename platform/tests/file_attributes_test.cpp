/*
 * Checks how permission bits, a leading dot and timestamps appear as Windows file attributes and
 * file times, on real files in a temporary folder. Files get an exact mode first, are changed
 * through the platform calls, and are then read back both through those calls and through a plain
 * stat. The second view catches a conversion that is wrong in the same way in both directions.
 */
#include "file/fileattributes.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::TempDir;

std::string makeFile(const TempDir &dir, const char *name, mode_t mode) {
    const std::string path = dir.file(name).string();
    // The unnamed stream closes at the end of this statement, so the content is on file before
    // chmod may take the write bit away; chmod also sets the mode whatever the umask is.
    std::ofstream(path) << "dane";
    ::chmod(path.c_str(), mode);
    return path;
}

mode_t modeOf(const std::string &path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(FileAttributes, ModesAndNamesGiveTheWindowsBits) {
    TempDir dir;
    struct Case {
        std::string path;
        std::uint32_t attributes;
    };
    const Case cases[] = {
        {makeFile(dir, "plain.txt", 0644), kFileAttributeNormal},
        {makeFile(dir, "locked.pdf", 0444), kFileAttributeReadOnly},
        {makeFile(dir, ".hidden", 0600), kFileAttributeHidden},
        {dir.path().string(), kFileAttributeDirectory},
    };
    for (const Case &c : cases) EXPECT_EQ(getFileAttributes(c.path.c_str()), c.attributes) << c.path;
    errno = 0;
    EXPECT_EQ(getFileAttributes(dir.file("missing").c_str()), kInvalidFileAttributes);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileAttributes, ReadOnlyComesAndGoesWithTheOwnersWriteBitAlone) {
    TempDir dir;
    const std::string path = makeFile(dir, "doc.pdf", 0664);
    const std::uint32_t before = getFileAttributes(path.c_str());
    // Normal goes in together with ReadOnly here, yet ReadOnly comes back alone: Normal stands for
    // a file with no other attribute.
    ASSERT_TRUE(setFileAttributes(path.c_str(), before | kFileAttributeReadOnly));
    // 0664 without the owner's 0200 is 0464; the group keeps its 0020.
    EXPECT_EQ(modeOf(path), 0464u);
    EXPECT_EQ(getFileAttributes(path.c_str()), kFileAttributeReadOnly);
    ASSERT_TRUE(setFileAttributes(path.c_str(), before));
    EXPECT_EQ(modeOf(path), 0664u);  // the group's bit was never touched
    EXPECT_FALSE(setFileAttributes(dir.file("missing").c_str(), kFileAttributeNormal));
}

TEST(FileTimes, WrittenTimesReadBackAndTheCreationTimeStays) {
    TempDir dir;
    const std::string path = makeFile(dir, "out.sig", 0600);
    const FileHandle h = openFile(path.c_str(), kFileRead | kFileWrite, FileDisposition::OpenExisting);
    ASSERT_NE(h, kInvalidFileHandle);
    FileTimes before;
    ASSERT_TRUE(readFileTimes(h, before));
    EXPECT_GT(before.creation, 0u);
    EXPECT_LE(before.lastWrite, currentFileTime());

    // 2001-02-03 04:05:06.7 UTC and 1999-12-31 23:59:59 UTC as Windows file times.
    FileTimes wanted = before;
    // File times count 100 ns steps from 1601: 126256467067000000 / 10^7 = 12625646706.7 s, less
    // the 11644473600 s up to 1970 gives 981173106.7, the seconds and nanoseconds checked through
    // stat below.
    wanted.lastWrite = 126256467067000000ULL;
    wanted.lastAccess = 125911583990000000ULL;
    wanted.creation = 1;
    ASSERT_TRUE(writeFileTimes(h, wanted));
    FileTimes after;
    ASSERT_TRUE(readFileTimes(h, after));
    EXPECT_EQ(after.lastWrite, wanted.lastWrite);
    EXPECT_EQ(after.lastAccess, wanted.lastAccess);
    EXPECT_NE(after.creation, 1u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
    EXPECT_EQ(st.st_mtim.tv_nsec, 700000000);
    closeFile(h);
    FileTimes none;
    EXPECT_FALSE(readFileTimes(kInvalidFileHandle, none));
}

}  // namespace
