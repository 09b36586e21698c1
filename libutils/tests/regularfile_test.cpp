#include "libutils/src/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "file/fileio.h"
#include "libutils/tests/filechecks.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/tempdir.h"

namespace {

namespace platform = orvalis::platform;
using filechecks::contentsOf;
using filechecks::permissionOf;
using orvalis::test::TempDir;

// A FIFO (with and without a reader), a device and a folder are refused at
// once and left as they are, for writing alone and for reading and writing.
TEST(RegularFileWrite, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    orvalis::test::FifoWatchdog fifo(dir.file("fifo"));
    const std::filesystem::path folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {fifo.path().string(), ENXIO}, {"/dev/null", EINVAL}, {"/dev/zero", EINVAL}, {folder.string(), EISDIR},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(writeRegularFile(c.path, "x", 1), FileWrite::NotOpened) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        for (const unsigned access : {platform::kFileWrite, platform::kFileRead | platform::kFileWrite}) {
            errno = 0;
            EXPECT_EQ(platform::openOrCreateRegularFile(c.path.c_str(), access, false), platform::kInvalidFileHandle) << c.path;
            // A FIFO opened for reading and writing never waits: refused as not regular.
            const bool both = access != platform::kFileWrite;
            EXPECT_EQ(errno, both && c.error == ENXIO ? EINVAL : c.error) << c.path;
        }
    }
    // With a reader at the other end the FIFO is still refused, and nothing reaches it.
    const int reader = ::open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    errno = 0;
    EXPECT_EQ(writeRegularFile(fifo.path().string(), "x", 1), FileWrite::NotOpened);
    EXPECT_EQ(errno, EINVAL);
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo.path()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(fifo.fired());
}

// A new file takes the permission less the umask, as fopen's do; an existing
// one is truncated (or kept whole without truncation) and keeps its own.
TEST(RegularFileWrite, CreatesUnderTheUmaskAndTruncatesExistingFiles) {
    TempDir dir;
    const std::filesystem::path path = dir.file("plik.bin");
    const mode_t umaskBefore = ::umask(022);
    const std::string text = "zawartość";
    EXPECT_EQ(writeRegularFile(path.string(), text.data(), text.size()), FileWrite::Written);
    EXPECT_EQ(permissionOf(path), 0644);
    EXPECT_EQ(writeRegularFile(dir.file("tajny").string(), "", 0, 0600), FileWrite::Written);
    EXPECT_EQ(permissionOf(dir.file("tajny")), 0600);
    ::umask(umaskBefore);
    EXPECT_EQ(contentsOf(path), text);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(writeRegularFile(path.string(), "ab", 2), FileWrite::Written);
    EXPECT_EQ(contentsOf(path), "ab");
    EXPECT_EQ(permissionOf(path), 0640);
    EXPECT_EQ(writeRegularFile(path.string(), nullptr, 0), FileWrite::Written);
    EXPECT_EQ(contentsOf(path), "");

    std::ofstream(path, std::ios::binary) << "kept";
    const platform::FileHandle kept =
        platform::openOrCreateRegularFile(path.c_str(), platform::kFileRead | platform::kFileWrite, false);
    ASSERT_NE(kept, platform::kInvalidFileHandle);
    EXPECT_EQ(platform::fileSize(kept), 4);
    platform::closeFile(kept);

    errno = 0;
    EXPECT_EQ(writeRegularFile(dir.file("brak/plik.bin").string(), "x", 1), FileWrite::NotOpened);
    EXPECT_EQ(errno, ENOENT);
}

// What the refusals above name as the program's own reason.
TEST(RegularFileKind, OnlyWhatIsThereAndNotRegularCounts) {
    TempDir dir;
    const std::filesystem::path fifo = dir.file("fifo"), regular = dir.file("plik"), link = dir.file("dowiazanie");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(regular) << "x";
    std::filesystem::create_symlink("/dev/zero", link);
    const struct {
        std::filesystem::path path;
        bool notRegular;
    } cases[] = {{fifo, true},   {"/dev/zero", true}, {link, true}, {dir.path(), true},
                 {regular, false}, {dir.file("brak"), false}};
    for (const auto &c : cases) EXPECT_EQ(isNotRegularFile(c.path.string()), c.notRegular) << c.path;
}

}  // namespace
