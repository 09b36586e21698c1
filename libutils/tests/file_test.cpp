/*
 * Exercises the file wrapper on real files in temporary folders: its mode strings, permissions,
 * name checks, per-path locks between processes, and the read-ahead buffer behind its position. A
 * file built with true takes a lock named after its path, and the locking tests hold that same
 * lock from another process or kill its holder. The read-ahead tests keep their own idea of
 * position and content and compare it after reads, seeks, writes and resizes. The last test covers
 * the wrapper around stdio streams, whose stream can be detached.
 */
#include "libutils/src/file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "libutils/tests/filechecks.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/tempdir.h"

namespace {

using filechecks::contentsOf;
using filechecks::permissionOf;
using orvalis::test::TempDir;

// Runs f and returns the asserted expression, cutting the message before the source position so
// that the tests don't depend on line numbers. A message without that marker comes back whole,
// since substr then runs to the end.
std::string assertionOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const VididException &e) {
        const std::string text = e.what();
        return text.substr(0, text.find(" failed in libutils/src/file.cpp:"));
    }
    return "(nothing thrown)";
}

// Keeps the lock files of a test in its own folder.
class FileTest : public testing::Test {
protected:
    // The variable is set for the whole process before the test body builds a file, and forked
    // children inherit it, so parent and child look for locks in the same folder.
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    // The switch is global. Resetting it here also covers a test that an ASSERT ends early, which
    // would otherwise leave the next test with UTF-8 checks on.
    void TearDown() override { setUtf8FileNames(false); }
    TempDir dir, runtime;
};

// Both kinds of separator turn into the same character, while the drive colon and the letter case
// stay as they are.
TEST(FileLockName, SlashesAndBackslashesBecomeHashes) {
    EXPECT_EQ(File::LockName("D:\\Data\\certs\\index.db"), "D:#Data#certs#index.db");
    EXPECT_EQ(File::LockName("a/b\\c"), "a#b#c");
    EXPECT_EQ(File::LockName("Same.DB"), "Same.DB");
}

TEST_F(FileTest, OpenModes) {
    const std::string path = dir.file("data.bin").string();
    File file;
    // A plain read mode doesn't create the file; the append mode on the next line does.
    EXPECT_EQ(file.Open(path.c_str(), "rb"), -1);
    EXPECT_EQ(file.Open(path.c_str(), "ab"), 0);
    EXPECT_EQ(file.Write(3, "abc"), 0);
    EXPECT_EQ(file.Close(), 0);
    // Reopening for append starts at the end, here 3.
    EXPECT_EQ(file.Open(path.c_str(), "ab"), 0);
    EXPECT_EQ(file.Tell(), 3);
    // "a" positions once: a later write after a seek lands there.
    ASSERT_EQ(file.Seek(1), 0);
    EXPECT_EQ(file.Write(1, "X"), 0);
    file.Close();
    EXPECT_EQ(contentsOf(path), "aXc");

    EXPECT_EQ(file.Open(path.c_str(), "r+b"), 0);
    char buf[8];
    std::int32_t got = 0;
    EXPECT_EQ(file.Read(8, buf, &got), 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), "aXc");
    // Reading at the end of the file is a success with a count of 0, not an error, so callers have
    // to look at the count.
    EXPECT_EQ(file.Read(8, buf, &got), 0);
    EXPECT_EQ(got, 0);
    // The read left the position at 3, so this byte is appended and the size becomes 4.
    EXPECT_EQ(file.Write(1, "d"), 0);
    EXPECT_EQ(file.GetSize(), 4);

    // The file is still open here: Open may be called again without a Close. A plus sign ahead of
    // the letter doesn't add write access.
    EXPECT_EQ(file.Open(path.c_str(), "+r"), 0);  // read only
    EXPECT_EQ(file.Write(1, "e"), -1);
    EXPECT_EQ(file.Open(path.c_str(), "rw"), 0);  // the later letter rules: write, truncated
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Read(1, buf, &got), -1);
    EXPECT_EQ(file.Open(path.c_str(), "w+t"), 0);
    EXPECT_EQ(file.Write(2, "hi"), 0);
    ASSERT_EQ(file.Seek(0), 0);
    EXPECT_EQ(file.Read(8, buf, &got), 0);
    EXPECT_EQ(got, 2);
    file.Close();

    // An unknown mode letter is a programming error and throws instead of returning -1.
    EXPECT_EQ(assertionOf([&] { file.Open(path.c_str(), "rx"); }), "Assertion 0");
    // Seek on a file that isn't open throws as well, unlike Close and Extend, which report through
    // their return value.
    EXPECT_EQ(assertionOf([&] { file.Seek(0); }), "Assertion handle != InvalidFileHandleValue");
}

// No open waits for a FIFO's other end; a mode that reads takes only a
// regular file (a FIFO, device or folder could block or never end), a mode
// that only writes still reaches a device.
TEST_F(FileTest, ReadingModesTakeOnlyRegularFilesAndNoOpenWaits) {
    orvalis::test::FifoWatchdog fifo(dir.file("fifo"));
    const std::string folder = dir.path().string();
    // Opening a FIFO for writing without a reader fails with ENXIO when the open doesn't wait.
    // EINVAL marks the paths refused because the mode reads and the target isn't a regular file;
    // even w+b falls under that.
    const struct {
        std::string path;
        const char *mode;
        int error;  // 0: opened
    } cases[] = {
        {fifo.path().string(), "rb", EINVAL},  {fifo.path().string(), "r+b", EINVAL},
        {fifo.path().string(), "w+b", EINVAL}, {fifo.path().string(), "wb", ENXIO},
        {fifo.path().string(), "ab", ENXIO},   {"/dev/zero", "rb", EINVAL},
        {"/dev/null", "a+", EINVAL},           {folder, "rb", EINVAL},
        {"/dev/null", "wb", 0},
    };
    for (const bool locked : {false, true}) {
        for (const auto &c : cases) {
            File file(locked);
            // Cleared so that a code left by an earlier row can't pass for this one's.
            errno = 0;
            const int opened = file.Open(c.path.c_str(), c.mode);
            // Saved at once, because the checks and their messages may change errno before it is
            // compared.
            const int error = errno;
            EXPECT_EQ(opened, c.error ? -1 : 0) << c.path << " " << c.mode;
            // For a row that should open, both sides become 0, as errno means nothing after a
            // success.
            EXPECT_EQ(c.error ? error : 0, c.error) << c.path << " " << c.mode;
        }
    }
    EXPECT_FALSE(fifo.fired());
}

TEST_F(FileTest, CreateNewCloseAndExtend) {
    const std::string path = dir.file("new.bin").string();
    File file;
    EXPECT_EQ(file.Close(), 0);  // never opened
    EXPECT_EQ(file.CreateNew(path.c_str()), 0);
    EXPECT_EQ(file.Write(3, "xyz"), 0);
    ASSERT_EQ(file.Seek(1), 0);
    // Extend returns the size before the change, 3, and takes a difference: 3 + 2045 = 2048. The
    // position stays at 1.
    EXPECT_EQ(file.Extend(2045), 3);
    EXPECT_EQ(file.GetSize(), 2048);
    EXPECT_EQ(file.Tell(), 1);
    // A negative difference shrinks: 2048 - 2000 = 48. Taking 49 more would make the size negative
    // and is refused.
    EXPECT_EQ(file.Extend(-2000), 2048);
    EXPECT_EQ(file.GetSize(), 48);
    EXPECT_EQ(file.Extend(-49), -1);
    EXPECT_EQ(file.Close(), 0);
    // CreateNew never takes over an existing file. After this failure no file is open, so the
    // Extend below fails too.
    EXPECT_EQ(file.CreateNew(path.c_str()), -1);
    EXPECT_EQ(file.Extend(1), -1);

    File empty;
    const std::string second = dir.file("empty.bin").string();
    ASSERT_EQ(empty.CreateNew(second.c_str()), 0);
    // The 0 is the former size of an empty file, so callers can't read it as a plain success code;
    // failure is -1.
    EXPECT_EQ(empty.Extend(2048), 0);
    EXPECT_EQ(empty.GetSize(), 2048);
    EXPECT_EQ(empty.Tell(), 0);
}

TEST_F(FileTest, CreatedFilesGetThePermissionPassedNotTheUmask) {
    // The umask belongs to the whole process, so it is saved here and put back before the checks.
    const mode_t saved = ::umask(022);
    File file;
    ASSERT_EQ(file.CreateNew(dir.file("a").c_str()), 0);
    ASSERT_EQ(file.Open(dir.file("b").c_str(), "wb"), 0);
    ::umask(077);
    // Under umask 077 a plain open with 0640 would create the file as 0600. The 0640 expected
    // below therefore shows that the permission is applied in spite of the umask.
    ASSERT_EQ(file.Open(dir.file("c").c_str(), "ab", 0640), 0);
    file.Close();
    ::umask(saved);
    EXPECT_EQ(permissionOf(dir.file("a")), 0600);
    EXPECT_EQ(permissionOf(dir.file("b")), 0600);
    EXPECT_EQ(permissionOf(dir.file("c")), 0640);
    // An existing file keeps its permission.
    ::chmod(dir.file("b").c_str(), 0644);
    ASSERT_EQ(file.Open(dir.file("b").c_str(), "wb", 0600), 0);
    EXPECT_EQ(permissionOf(dir.file("b")), 0644);
}

TEST_F(FileTest, Utf8FileNameSwitch) {
    const std::string polish = dir.file("zażółć.txt").string();
    // 0xC3 opens a two-byte sequence, but a dot follows, so the name isn't valid UTF-8.
    const std::string invalid = dir.file("bad\xC3.txt").string();
    // Valid UTF-8 for U+1F600, a character of four bytes beyond the 16-bit range; the switch
    // refuses it nonetheless.
    const std::string beyondBmp = dir.file("\xF0\x9F\x98\x80.txt").string();
    File file;
    EXPECT_EQ(file.Open(invalid.c_str(), "wb"), 0);  // off: bytes passed unchanged
    EXPECT_EQ(file.Open(beyondBmp.c_str(), "wb"), 0);
    setUtf8FileNames(true);
    EXPECT_EQ(file.Open(polish.c_str(), "wb"), 0);
    // Both files were created above while the switch was off, so these failures come from the
    // names and not from missing files.
    EXPECT_EQ(file.Open(invalid.c_str(), "rb"), -1);
    EXPECT_EQ(file.Open(beyondBmp.c_str(), "rb"), -1);
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(polish));
}

// Waits up to `ms` for a byte on `fd`.
bool byteArrives(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // A closed write end also makes poll return 1, so the caller has to read to tell a byte from a
    // child that died.
    return ::poll(&p, 1, ms) == 1;
}

TEST_F(FileTest, LockedOpenWaitsForAnotherProcessHoldingThePath) {
    const std::string path = dir.file("index.db").string();
    auto mutex = orvalis::platform::NamedMutex::create(File::LockName(path.c_str()));
    ASSERT_TRUE(mutex);
    // Taken before the fork, so the child can't get to the path first. The name is built by
    // LockName, as a locked file would do for this path.
    ASSERT_TRUE(mutex->acquire());
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors, so the temporary folders remain
    // for the parent to use and remove.
    if (child == 0) {
        File file(true);
        // Reports y only if both the open and the close under the lock succeeded.
        const char ok = file.Open(path.c_str(), "wb") == 0 && file.Close() == 0 ? 'y' : 'n';
        (void)!::write(done[1], &ok, 1);
        ::_exit(0);
    }
    ::close(done[1]);
    EXPECT_FALSE(byteArrives(done[0], 300));  // blocked by our lock
    // Only this release lets the child proceed; its answer then has ten seconds to arrive.
    mutex->release();
    ASSERT_TRUE(byteArrives(done[0], 10000));
    char ok = 0;
    EXPECT_EQ(::read(done[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(done[0]);
}

TEST_F(FileTest, KilledHolderReleasesThePath) {
    const std::string path = dir.file("crl.db").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mutex = orvalis::platform::NamedMutex::create(File::LockName(path.c_str()));
        // The byte is sent only once the lock is held, and the child then sleeps without ever
        // releasing it.
        if (mutex && mutex->acquire()) (void)!::write(ready[1], "1", 1);
        while (true) ::pause();
    }
    ::close(ready[1]);
    char c;
    // Waits for that byte, so the kill can't come before the lock was taken.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is gone before the path is opened. SIGKILL lets it run
    // no cleanup, so the lock has to become free by the death of its holder alone.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    File file(true);
    EXPECT_EQ(file.Open(path.c_str(), "wb"), 0);
    EXPECT_EQ(file.Close(), 0);
}

// A path whose lock name is longer than a file name may be (deep folders)
// opens, creates and closes under its lock like any other.
TEST_F(FileTest, LockedFilesUnderDeepFoldersOpen) {
    std::filesystem::path folder = dir.path();
    while (folder.string().size() < 600) folder /= "a-folder-of-the-certificate-store";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "index.db").string();
    // 255 bytes is the usual limit for a single file name. LockName flattens the whole path into
    // one name, so it exceeds that limit although each folder on the way is short.
    ASSERT_GT(File::LockName(path.c_str()).size(), 255u);
    File file(true);
    EXPECT_EQ(file.CreateNew(path.c_str()), 0);
    EXPECT_EQ(file.Write(3, "abc"), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Open(path.c_str(), "rb"), 0);
    char got[4] = {};
    std::int32_t n = 0;
    EXPECT_EQ(file.Read(3, got, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    EXPECT_EQ(file.Close(), 0);
}

// The bytes of a file of `size` bytes whose octets differ from their neighbours'.
std::string patterned(std::size_t size) {
    // Neighbours differ by 7 or 8. The i / 251 term keeps the pattern from repeating every 256
    // bytes: offset 0 holds 0, offset 256 holds 1. A read from the wrong block therefore doesn't
    // match by chance.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string readOf(File &file, std::int32_t len) {
    std::string out(static_cast<std::size_t>(len), '\0');
    // Starts at -1 so that a Read that fails without setting the count ends up as an empty string
    // through the max below.
    std::int32_t got = -1;
    EXPECT_EQ(file.Read(len, out.data(), &got), 0);
    out.resize(static_cast<std::size_t>(std::max(got, 0)));
    return out;
}

TEST_F(FileTest, ReadAheadKeepsPositionsAndBytes) {
    // Two and a half buffers, so that reads and seeks cross buffer ends.
    const std::int32_t size = 2 * File::kReadAhead + File::kReadAhead / 2;
    const std::string bytes = patterned(static_cast<std::size_t>(size));
    const std::string path = dir.file("ahead.bin").string();
    std::ofstream(path, std::ios::binary) << bytes;
    const std::int32_t edge = File::kReadAhead;
    // The order of the rows matters, since each one starts with the buffer and position the
    // previous one left. The row at edge - 3, for example, takes 3 bytes before the offset
    // kReadAhead and 5 after it.
    const struct {
        const char *name;
        std::int32_t seek;  // -1: read on from where the last row left
        std::int32_t len;
    } rows[] = {
        {"small read at the start", 0, 100},
        {"on within the buffer", -1, 4096},
        {"backward within the buffer", 50, 10},
        {"forward within the buffer", 60000, 10},
        {"across the buffer's end", edge - 3, 8},
        {"on past the end into the next buffer", -1, 4096},
        {"back into an earlier buffer", 5, 5},
        {"to the buffer's exact end", edge - 4096, 4096},
        {"from the exact end", -1, 1},
        {"a read of a whole buffer and more", 17, edge + 5},
        {"a small read after the long one", -1, 3},
        {"ends at the end of the file", size - 10, 10},
        {"at the end of the file", -1, 5},
        {"across the end of the file", size - 4, 4096},
        {"past the end of the file", size + 100, 4},
        {"back to the start", 0, 3},
    };
    File file;
    ASSERT_EQ(file.Open(path.c_str(), "rb"), 0);
    std::int32_t position = 0;
    for (const auto &row : rows) {
        if (row.seek >= 0) {
            ASSERT_EQ(file.Seek(row.seek), 0) << row.name;
            position = row.seek;
        }
        EXPECT_EQ(file.Tell(), position) << row.name;
        // At or past the end nothing is expected; the test also keeps substr from throwing on a
        // start beyond the string. Near the end substr shortens the result itself: from size - 4 a
        // request for 4096 gives 4 bytes.
        const std::string expected =
            position >= size ? std::string() : bytes.substr(static_cast<std::size_t>(position),
                                                             static_cast<std::size_t>(row.len));
        EXPECT_EQ(readOf(file, row.len), expected) << row.name;
        position += static_cast<std::int32_t>(expected.size());
        // Tell has to report where the caller stands, not how far the system has read ahead.
        EXPECT_EQ(file.Tell(), position) << row.name;
        // Asking for the size must not disturb the position, or the next row that reads on would
        // fail.
        EXPECT_EQ(file.GetSize(), size) << row.name;
    }
    // 4096-byte passes read the file as it is.
    ASSERT_EQ(file.Seek(0), 0);
    std::string passes;
    for (std::string pass = readOf(file, 4096); !pass.empty(); pass = readOf(file, 4096)) passes += pass;
    EXPECT_EQ(passes, bytes);
    EXPECT_EQ(file.Tell(), size);
}

TEST_F(FileTest, WritesAndExtendAfterReadsLandWhereTheReaderStands) {
    const std::string bytes = patterned(10000);
    const std::string path = dir.file("rw.bin").string();
    std::ofstream(path, std::ios::binary) << bytes;
    File file;
    ASSERT_EQ(file.Open(path.c_str(), "r+b"), 0);
    EXPECT_EQ(readOf(file, 10), bytes.substr(0, 10));
    // The system stands past the buffered bytes; the write goes to 10.
    EXPECT_EQ(file.Write(3, "ABC"), 0);
    EXPECT_EQ(file.Tell(), 13);
    EXPECT_EQ(readOf(file, 4), bytes.substr(13, 4));
    // A write is read back after a seek into bytes read before it.
    ASSERT_EQ(file.Seek(100), 0);
    EXPECT_EQ(file.Write(2, "xy"), 0);
    ASSERT_EQ(file.Seek(8), 0);
    EXPECT_EQ(readOf(file, 8), bytes.substr(8, 2) + "ABC" + bytes.substr(13, 3));
    ASSERT_EQ(file.Seek(99), 0);
    EXPECT_EQ(readOf(file, 4), bytes.substr(99, 1) + "xy" + bytes.substr(102, 1));
    // Extend keeps the reader's position; a shrink drops bytes read ahead.
    EXPECT_EQ(file.Extend(-9000), 10000);
    EXPECT_EQ(file.Tell(), 103);
    EXPECT_EQ(readOf(file, 4096).size(), 1000u - 103u);
    EXPECT_EQ(readOf(file, 1), "");
    // Reopening starts afresh.
    ASSERT_EQ(file.Open(path.c_str(), "rb"), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(readOf(file, 3), bytes.substr(0, 3));
    file.Close();
    // The pieces add up to the shrunken size: 10 + 3 + 87 + 2 + 898 = 1000.
    EXPECT_EQ(contentsOf(path), bytes.substr(0, 10) + "ABC" + bytes.substr(13, 87) + "xy" + bytes.substr(102, 898));
}

TEST_F(FileTest, LockedFilesReadWhatOthersWrote) {
    // A locked file is shared with other processes: no byte is read ahead.
    const std::string path = dir.file("shared.bin").string();
    std::ofstream(path, std::ios::binary) << patterned(8192);
    File reader(true);
    // Built without the lock, so it can open the path while the reader holds it.
    File writer;
    ASSERT_EQ(reader.Open(path.c_str(), "rb"), 0);
    ASSERT_EQ(writer.Open(path.c_str(), "r+b"), 0);
    // Had this read fetched more than its four bytes, the next one would return the old content of
    // offsets 4 to 7.
    EXPECT_EQ(readOf(reader, 4).size(), 4u);
    ASSERT_EQ(writer.Seek(4), 0);
    ASSERT_EQ(writer.Write(4, "NEW!"), 0);
    EXPECT_EQ(readOf(reader, 4), "NEW!");
}

TEST(StdioFile, WrapsStreams) {
    std::FILE *tmp = std::tmpfile();
    ASSERT_NE(tmp, nullptr);
    {
        StdioFile file(tmp);
        EXPECT_EQ(file.Write(5, "hello"), 0);
        EXPECT_EQ(file.Printf("%d", 42), 2);
        EXPECT_EQ(file.Tell(), 7);
        // Pushes the seven characters out of the stdio buffer, so that the size of the underlying
        // file includes them.
        std::fflush(tmp);
        EXPECT_EQ(file.GetSize(), 7);
        EXPECT_EQ(file.Seek(1), 0);
        char buf[8];
        std::int32_t got = 0;
        EXPECT_EQ(file.Read(8, buf, &got), 0);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), "ello42");
        EXPECT_EQ(file.Read(8, buf, &got), 0);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(file.Detach(), tmp);
        // After Detach the wrapper has no stream: Write and Tell report -1, Printf 0 characters.
        EXPECT_EQ(file.Write(1, "x"), -1);
        EXPECT_EQ(file.Tell(), -1);
        EXPECT_EQ(file.Printf("x"), 0);
    }
    EXPECT_EQ(std::fseek(tmp, 0, SEEK_SET), 0);  // still open after Detach
    std::fclose(tmp);

    // The descriptor number is taken first. A wrapper around stdout that goes out of scope without
    // Detach must leave that descriptor open.
    const int out = ::fileno(stdout);
    { StdioFile file(stdout); }
    EXPECT_NE(::fcntl(out, F_GETFD), -1);
    EXPECT_EQ(std::fflush(stdout), 0);
}

}  // namespace
