/*
 * Checks what the opening calls do when a path leads to a FIFO, device, folder or link instead of
 * a plain file, and that they answer without waiting. Tables pair paths with the expected outcome,
 * and errno is cleared before a call so that the value checked comes from that call. Where a
 * FifoWatchdog makes the FIFO, its fired() must still be false at the end, which tells a prompt
 * answer from one the watchdog had to bring about.
 */
#include "file/fileio.h"
#include "file/rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/fifo_watchdog.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::TempDir;

// A FIFO, folder or device in a file's place is refused without waiting for
// a writer; a link in the last component is followed only when asked.
TEST(OpenRegularFile, KeepsOnlyRegularFiles) {
    TempDir dir;
    const std::string file = dir.file("plik").string(), fifo = dir.file("fifo").string(),
                      link = dir.file("link").string(), folder = dir.path().string();
    std::ofstream(file) << "dane";
    // Nobody opens the other end, so an ordinary blocking open of this FIFO would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

    const struct {
        std::string path;
        bool followLink;
        int error;  // 0: opened
    } cases[] = {
        {file, false, 0},         {link, true, 0},       {link, false, ELOOP},
        {fifo, true, EINVAL},     {folder, true, EINVAL}, {"/dev/null", true, EINVAL},
        {dir.file("brak").string(), true, ENOENT},       {"", true, ENOENT},
    };
    for (const auto &c : cases) {
        // 99 is a marker: a refused open must leave it alone, while an opened file sets it to 4,
        // the length of "dane".
        std::uint64_t size = 99;
        errno = 0;
        const FileHandle fd = openRegularFile(c.path.c_str(), kFileRead, c.followLink, &size);
        if (c.error == 0) {
            ASSERT_NE(fd, kInvalidFileHandle) << c.path;
            EXPECT_EQ(size, 4u) << c.path;
            // Blocking again once kept.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
            closeFile(fd);
        } else {
            EXPECT_EQ(fd, kInvalidFileHandle) << c.path;
            EXPECT_EQ(errno, c.error) << c.path;
            EXPECT_EQ(size, 99u) << c.path;
        }
    }
    // The link leads to a regular file and is refused all the same; the file itself, under its own
    // name, opens for rewriting.
    EXPECT_EQ(openRegularForRewrite(link.c_str()), kInvalidFileHandle);
    const FileHandle rewrite = openRegularForRewrite(file.c_str());
    ASSERT_NE(rewrite, kInvalidFileHandle);
    EXPECT_TRUE(writeFile(rewrite, "D", 1));
    closeFile(rewrite);
}

// An existing FIFO is opened without waiting for its other end: for reading
// at once, for writing refused while nobody reads.
TEST(OpenFile, NeverWaitsForAFifosOtherEnd) {
    TempDir dir;
    orvalis::test::FifoWatchdog fifo(dir.file("fifo"));
    const FileHandle read = openFile(fifo.path().c_str(), kFileRead, FileDisposition::OpenExisting);
    ASSERT_NE(read, kInvalidFileHandle);
    // O_NONBLOCK left on would make later reads fail with EAGAIN where callers expect them to
    // wait.
    EXPECT_EQ(::fcntl(read, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_FALSE(isRegularFile(read));
    // This must come before the loop: with a reader still present, opening the FIFO for writing
    // would succeed instead of giving ENXIO.
    closeFile(read);
    // CreateNew is not in the list, since it fails on an existing path for that reason alone.
    for (const FileDisposition disposition :
         {FileDisposition::OpenExisting, FileDisposition::CreateAlways, FileDisposition::OpenAlways}) {
        errno = 0;
        EXPECT_EQ(openFile(fifo.path().c_str(), kFileWrite, disposition), kInvalidFileHandle);
        EXPECT_EQ(errno, ENXIO);
    }
    EXPECT_FALSE(fifo.fired());
}

TEST(ReadRegularFile, WholeFilesWithinTheBoundOnly) {
    TempDir dir;
    orvalis::test::FifoWatchdog fifo(dir.file("fifo"));
    const std::string file = dir.file("plik").string(), empty = dir.file("pusty").string();
    std::ofstream(file) << "dane";
    // Braces are needed here: with parentheses the statement would declare a new variable called
    // `empty` instead of making the file.
    std::ofstream{empty};
    // The limit is inclusive: the 4 bytes of "dane" pass with limit 4 and are too large with limit
    // 3.
    const struct {
        std::string path;
        std::uint64_t limit;
        WholeFileRead result;
        std::string content;
        int error;
    } cases[] = {
        {file, 4, WholeFileRead::Read, "dane", 0},
        {empty, 4, WholeFileRead::Read, "", 0},
        {file, 3, WholeFileRead::TooLarge, "", 0},
        {fifo.path().string(), 4, WholeFileRead::NotOpened, "", EINVAL},
        {"/dev/zero", 4, WholeFileRead::NotOpened, "", EINVAL},
        {dir.path().string(), 4, WholeFileRead::NotOpened, "", EINVAL},
        {dir.file("brak").string(), 4, WholeFileRead::NotOpened, "", ENOENT},
    };
    for (const auto &c : cases) {
        // Two old bytes stand in the buffer, so a result that fails to replace or clear them shows
        // as wrong content.
        std::vector<std::uint8_t> content{1, 2};
        errno = 0;
        const WholeFileRead result = readRegularFile(c.path.c_str(), c.limit, content);
        // Kept at once, because the checks and strings that follow may change errno.
        const int error = errno;
        EXPECT_EQ(result, c.result) << c.path;
        EXPECT_EQ(std::string(content.begin(), content.end()), c.content) << c.path;
        // Rows with error 0 compare 0 with 0: errno has no set meaning after a success or
        // TooLarge.
        EXPECT_EQ(c.error ? error : 0, c.error) << c.path;
    }
    EXPECT_FALSE(fifo.fired());
}


// A stream of a regular file reads it; a FIFO, device, folder or missing
// file gives no stream, at once.
TEST(OpenRegularStream, OnlyRegularFilesAndNoOpenWaits) {
    TempDir dir;
    orvalis::test::FifoWatchdog fifo(dir.file("fifo"));
    const std::string file = dir.file("plik").string();
    std::ofstream(file) << "dane\n";
    // The refusals below mean little unless a plain file really yields a usable stream, so that is
    // shown first.
    std::FILE *stream = openRegularStream(file.c_str());
    ASSERT_NE(stream, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "dane\n");
    std::fclose(stream);
    const struct {
        std::string path;
        int error;
    } refused[] = {{fifo.path().string(), EINVAL},
                   {"/dev/zero", EINVAL},
                   {dir.path().string(), EINVAL},
                   {dir.file("brak").string(), ENOENT}};
    for (const auto &c : refused) {
        errno = 0;
        EXPECT_EQ(openRegularStream(c.path.c_str()), nullptr) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_FALSE(fifo.fired());
}

}  // namespace
