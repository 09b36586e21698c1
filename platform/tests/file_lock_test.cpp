/*
 * Checks that a named mutex keeps processes and threads apart, where its lock file lies, and how
 * the file calls open, resize and seek. Exclusion is shown in two ways: workers raise a number in
 * a shared file, where a lost update lowers the total, and a second descriptor probes the lock
 * file with flock. Forked children create the mutex by name themselves, so the name alone ties the
 * holders together. The fixture points XDG_RUNTIME_DIR at a temporary folder before a test body
 * runs, which keeps the lock files away from those of the real user.
 */
#include "file/fileio.h"
#include "file/namedmutex.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::TempDir;

class NamedMutexTest : public testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    TempDir runtime, dir;
};

// True when another descriptor could lock the file now.
bool lockFree(const std::string &path) {
    // A flock lock belongs to the open file description, so this fresh open conflicts even with a
    // lock held by the same process. A file that cannot be opened counts as not free.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes the probe answer at once; a lock it does get goes again with the close below.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Adds one to the number in `path` `rounds` times, each under the mutex.
void countUnderLock(const std::string &name, const std::string &path, int rounds) {
    auto mutex = NamedMutex::create(name);
    ASSERT_TRUE(mutex);
    for (int i = 0; i < rounds; ++i) {
        ASSERT_TRUE(mutex->acquire());
        // OpenAlways lets whichever worker comes first make the file; its empty text counts as 0
        // in atoi.
        const FileHandle h = openFile(path.c_str(), kFileRead | kFileWrite, FileDisposition::OpenAlways);
        ASSERT_NE(h, kInvalidFileHandle);
        char text[32] = {};
        std::size_t got = 0;
        // One byte less than the buffer is read, so the text keeps a closing zero for atoi.
        ASSERT_TRUE(readFile(h, text, sizeof text - 1, got));
        const std::string next = std::to_string(std::atoi(text) + 1);
        ASSERT_TRUE(resizeFile(h, 0));
        // Truncating leaves the position behind the digits just read. After reading "41" it stands
        // at 2, and without this seek the file would become two zero bytes and "42", which atoi
        // reads as 0.
        ASSERT_EQ(seekFile(h, 0, SeekOrigin::Begin), 0);
        ASSERT_TRUE(writeFile(h, next.data(), next.size()));
        ASSERT_TRUE(closeFile(h));
        mutex->release();
    }
}

// Takes no lock, so it may be called only after the workers have been joined or waited for.
int counterValue(const std::string &path) {
    const FileHandle h = openFile(path.c_str(), kFileRead, FileDisposition::OpenExisting);
    char text[32] = {};
    std::size_t got = 0;
    readFile(h, text, sizeof text - 1, got);
    closeFile(h);
    return std::atoi(text);
}

// A name of a path under deep folders, longer than a file name may be.
std::string deepName(char last) {
    std::string name;
    // Ten parts of 9 bytes and thirty of 10 make 390 bytes; "#data" and the last character bring
    // the name to 396, past the limit of 255.
    for (int i = 0; i < 40; ++i) name += "#folder-" + std::to_string(i);
    return name + "#data" + last;
}

// With a short name and with one longer than a file name may be.
TEST_F(NamedMutexTest, ProcessesExcludeEachOther) {
    for (const std::string &name : {std::string("shared#counter"), deepName('x')}) {
        SCOPED_TRACE(name);
        // The name's length keeps the two rounds' counters apart: counter14 and counter396.
        const std::string counter = dir.file("counter" + std::to_string(name.size())).string();
        constexpr int kRounds = 300;
        std::vector<pid_t> children;
        for (int i = 0; i < 3; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // A failed ASSERT in there merely returns from that function, so the failure is
                // carried to the parent in the exit status. _exit skips the destructors, which
                // would otherwise act on the parent's temporary folders.
                countUnderLock(name, counter, kRounds);
                ::_exit(testing::Test::HasFailure() ? 1 : 0);
            }
            children.push_back(pid);
        }
        countUnderLock(name, counter, kRounds);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Three children and this process are four workers, so 4 * 300 = 1200 is reached only if
        // no update was lost.
        EXPECT_EQ(counterValue(counter), 4 * kRounds);
    }
}

// Names up to 255 bytes are the lock file's name; a longer one gets a
// fixed-length name from its digest, the same for every creator, another
// for every other name.
TEST_F(NamedMutexTest, LongNamesGetAFixedLengthLockFile) {
    const std::string folder = runtime.path().string() + "/orvalis-locks/";
    const std::string fits(255, 'n');
    auto kept = NamedMutex::create(fits);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->lockFile(), folder + fits);

    // The two deep names differ in their last byte alone, so a name merely cut to fit would give
    // both the same lock file.
    const std::string names[] = {std::string(256, 'n'), deepName('x'), deepName('y'), std::string(5000, 'n')};
    std::vector<std::string> seen;
    for (const std::string &name : names) {
        SCOPED_TRACE(name.size());
        auto mutex = NamedMutex::create(name);
        ASSERT_TRUE(mutex);
        const std::string file = mutex->lockFile();
        ASSERT_EQ(file.compare(0, folder.size(), folder), 0) << file;
        const std::string base = file.substr(folder.size());
        // "long-" has 5 characters, which leaves 32 hexadecimal digits.
        EXPECT_EQ(base.size(), 37u);
        EXPECT_EQ(base.compare(0, 5, "long-"), 0) << base;
        EXPECT_EQ(base.find_first_not_of("0123456789abcdef", 5), std::string::npos) << base;
        EXPECT_EQ(NamedMutex::create(name)->lockFile(), file);
        for (const std::string &other : seen) EXPECT_NE(other, file);
        seen.push_back(file);
        // Shows that the reported file is the one really locked, not just a name worked out for
        // display.
        ASSERT_TRUE(mutex->acquire());
        EXPECT_FALSE(lockFree(file));
        mutex->release();
    }
}

// Without a runtime folder the locks live under the home folder, which no
// other user can create first (unlike a name in /tmp).
TEST_F(NamedMutexTest, WithoutARuntimeFolderTheLocksLiveUnderHome) {
    TempDir home;
    const char *savedHome = std::getenv("HOME");
    const std::string saved = savedHome ? savedHome : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string folder = namedMutexFolder();
    auto mutex = NamedMutex::create("C:#db#index.db");
    const std::string lockFile = mutex ? mutex->lockFile() : "";
    struct stat st {};
    const int statResult = ::stat(folder.c_str(), &st);
    // The results are collected above and HOME is put back before the first check on them, because
    // a failed ASSERT returns at once and would leave HOME pointing at a removed folder for later
    // tests.
    if (savedHome)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(folder, home.path().string() + "/.cache/orvalis-locks");
    ASSERT_EQ(statResult, 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(lockFile, folder + "/C:#db#index.db");
}

TEST_F(NamedMutexTest, ThreadsOfOneProcessExcludeEachOther) {
    const std::string counter = dir.file("counter").string();
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { countUnderLock("threads", counter, kRounds); });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(counterValue(counter), 4 * kRounds);
}

TEST_F(NamedMutexTest, HeldLockBlocksOthersUntilReleasedOrTheHolderDies) {
    auto mutex = NamedMutex::create("C:#db#index.db");
    ASSERT_TRUE(mutex);
    const std::string lockFile = mutex->lockFile();
    EXPECT_EQ(lockFile, runtime.path().string() + "/orvalis-locks/C:#db#index.db");
    EXPECT_TRUE(lockFree(lockFile));
    ASSERT_TRUE(mutex->acquire());
    EXPECT_FALSE(lockFree(lockFile));
    mutex->release();
    EXPECT_TRUE(lockFree(lockFile));

    // The child writes a byte into this pipe once it holds the lock, so the probe after the read
    // cannot run ahead of its acquire.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto held = NamedMutex::create("C:#db#index.db");
        if (held && held->acquire()) (void)!::write(ready[1], "1", 1);
        while (true) ::pause();
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_FALSE(lockFree(lockFile));
    ::kill(child, SIGKILL);
    // The kernel drops the lock when the killed child's descriptors are closed; waiting for the
    // child makes sure that has happened before the probe.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(lockFree(lockFile));
    EXPECT_TRUE(mutex->acquire());
}

TEST_F(NamedMutexTest, TryingNeverWaitsAndTellsAHeldLockFromAFailure) {
    auto first = NamedMutex::create("single");
    auto second = NamedMutex::create("single");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->tryAcquire(), NamedMutex::TryResult::Acquired);
    EXPECT_EQ(second->tryAcquire(), NamedMutex::TryResult::Held);
    EXPECT_EQ(first->tryAcquire(), NamedMutex::TryResult::Failed);  // this object holds it already
    first->release();
    EXPECT_EQ(second->tryAcquire(), NamedMutex::TryResult::Acquired);

    // A lock file that may not be opened any more fails with EACCES (root opens anything).
    if (::geteuid() != 0) {
        // The mode is taken away while the lock is held, which does not disturb the open
        // descriptor. The refusal shows at the next tryAcquire, after the release.
        ASSERT_EQ(::chmod(second->lockFile().c_str(), 0), 0);
        second->release();
        errno = 0;
        EXPECT_EQ(second->tryAcquire(), NamedMutex::TryResult::Failed);
        EXPECT_EQ(errno, EACCES);
        errno = 0;
        EXPECT_EQ(NamedMutex::create("single"), nullptr);
        EXPECT_EQ(errno, EACCES);
    }
}

TEST_F(NamedMutexTest, NamesAndFolderAreChecked) {
    for (const char *bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(NamedMutex::create(bad)) << bad;
    const std::string folder = namedMutexFolder();
    EXPECT_EQ(folder, runtime.path().string() + "/orvalis-locks");
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder others may write to is refused.
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(namedMutexFolder(), "");
    EXPECT_FALSE(NamedMutex::create("x"));
    ::chmod(folder.c_str(), 0700);
    // The folder is checked anew at each call: with 0700 back, the same folder is accepted again.
    EXPECT_TRUE(NamedMutex::create("x"));
}

TEST_F(NamedMutexTest, FileDispositionsAndPermissions) {
    const std::string path = dir.file("f").string();
    // With an empty umask the 0600 found below can come only from openFile itself. The old mask is
    // restored before the first ASSERT that could leave the test.
    const mode_t saved = ::umask(0);
    EXPECT_EQ(openFile(path.c_str(), kFileRead, FileDisposition::OpenExisting), kInvalidFileHandle);
    EXPECT_EQ(errno, ENOENT);
    FileHandle h = openFile(path.c_str(), kFileWrite, FileDisposition::CreateNew);
    ::umask(saved);
    ASSERT_NE(h, kInvalidFileHandle);
    struct stat st;
    ASSERT_EQ(::fstat(h, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(writeFile(h, "12345", 5));
    closeFile(h);
    EXPECT_EQ(openFile(path.c_str(), kFileWrite, FileDisposition::CreateNew), kInvalidFileHandle);
    EXPECT_EQ(errno, EEXIST);

    h = openFile(path.c_str(), kFileRead | kFileWrite, FileDisposition::OpenAlways);
    EXPECT_EQ(fileSize(h), 5);
    EXPECT_EQ(seekFile(h, 2, SeekOrigin::Begin), 2);
    // Growing the file must not move the position: it stays at 2 while the size goes from 5 to
    // 100.
    EXPECT_TRUE(resizeFile(h, 100));
    EXPECT_EQ(seekFile(h, 0, SeekOrigin::Current), 2);
    EXPECT_EQ(fileSize(h), 100);
    EXPECT_FALSE(resizeFile(h, -1));
    closeFile(h);

    // CreateAlways on an existing file empties it, where OpenAlways above kept its 5 bytes.
    h = openFile(path.c_str(), kFileWrite, FileDisposition::CreateAlways);
    EXPECT_EQ(fileSize(h), 0);
    closeFile(h);
}

}  // namespace
