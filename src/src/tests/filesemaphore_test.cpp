/*
 * Checks a lock shared between processes through a file. Most tests fork Holder children that take
 * the lock, report over one pipe and wait on another for the word to release, so the parent
 * controls the order and sees who is inside. Reports that must come get 5 seconds; a wait that
 * must go on is taken as proven after 300 ms of silence. The tests cover exclusive turns, shared
 * overlap, a killed holder, release by destruction and the inactive form.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "src/src/filesemaphore.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;
using namespace std::chrono_literals;

namespace {

class FileSemaphoreTest : public testing::Test {
protected:
    // Set before a test creates a lock; the forked children inherit it, so both sides work from
    // the same directory.
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    TempDir runtime, dir;
};

// A child process that takes the lock, reports "in" on a pipe, holds it
// until told to go (one byte) and reports "out" after releasing.
class Holder {
public:
    Holder(const std::string &name, bool exclusive) {
        int up[2], down[2];
        // Created before the fork so that both processes hold the ends; each then closes the two
        // it does not use.
        if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            {
                FileSemaphore lock(name, false);
                // Each step that can fail has its own exit code, so exitCode() tells where a child
                // stopped. _exit ends the child without running the exit handlers it copied from
                // the test program.
                if (!lock.p(exclusive)) ::_exit(2);
                if (::write(up[1], "i", 1) != 1) ::_exit(3);
                char go;
                // Blocks with the lock held until release() sends a byte; end of file instead of a
                // byte ends the child with code 4.
                if (::read(down[0], &go, 1) != 1) ::_exit(4);
                if (!lock.v()) ::_exit(5);
            }
            // Written after the block has ended, so "o" arrives only once the lock was released
            // and its object destroyed.
            if (::write(up[1], "o", 1) != 1) ::_exit(6);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
    }
    ~Holder() {
        // The check matters: pid_ is -1 after a failed fork or once the child was reaped, and kill
        // with -1 would signal every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(from_);
        ::close(to_);
    }
    // True when the child reported `what` within the time.
    bool reported(char what, std::chrono::milliseconds within) {
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) != 1) return false;
        char c = 0;
        // poll also wakes when the child has closed its end; read then returns 0 and the answer is
        // false.
        return ::read(from_, &c, 1) == 1 && c == what;
    }
    void release() { ASSERT_EQ(::write(to_, "g", 1), 1); }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int exitCode() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A child ended by a signal has no exit code and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
};

}  // namespace

TEST(FileSemaphoreName, BaseNames) {
    EXPECT_EQ(fileSemaphoreBaseName("D:\\data\\db.lck"), "D:.data.db.lck");
    // The backslash after the Global prefix stays while later ones turn into dots; in a plain path
    // each separator becomes a dot.
    EXPECT_EQ(fileSemaphoreBaseName("Global\\orvalis\\p11"), "Global\\orvalis.p11");
    EXPECT_EQ(fileSemaphoreBaseName("/var/db/x.lck"), ".var.db.x.lck");
    // An empty name is refused only for an active semaphore; the inactive one in the last test
    // accepts it.
    EXPECT_THROW(FileSemaphore("", false), std::runtime_error);
}

TEST_F(FileSemaphoreTest, ExclusiveHoldersTakeTurns) {
    const std::string name = dir.file("db.lck").string();
    Holder first(name, true);
    ASSERT_TRUE(first.reported('i', 5s));
    Holder second(name, true);
    // Silence here means that the second child is blocked in p(), since it reports as soon as it
    // gets the lock.
    EXPECT_FALSE(second.reported('i', 300ms));
    first.release();
    EXPECT_TRUE(first.reported('o', 5s));
    EXPECT_TRUE(second.reported('i', 5s));
    second.release();
    EXPECT_TRUE(second.reported('o', 5s));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(FileSemaphoreTest, SharedHoldersOverlapAndAWaitingWriterGetsIn) {
    const std::string name = "C:\\orvalis\\crl.db";
    Holder reader1(name, false);
    ASSERT_TRUE(reader1.reported('i', 5s));
    Holder reader2(name, false);
    ASSERT_TRUE(reader2.reported('i', 5s));  // both inside at once
    Holder writer(name, true);
    EXPECT_FALSE(writer.reported('i', 300ms));
    reader1.release();
    // One reader is still inside, so the release of the other must not let the writer in.
    EXPECT_FALSE(writer.reported('i', 300ms));
    reader2.release();
    EXPECT_TRUE(writer.reported('i', 5s));
    // While the writer holds it, this process's reader waits.
    FileSemaphore local(name, false);
    std::atomic<bool> in{false};
    // p() blocks while the writer is inside, so it runs in a thread; called here directly it would
    // keep this thread from releasing the writer.
    std::thread t([&] {
        in = local.p(false);
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(in);
    writer.release();
    // Joined before the flag is read, so p() has returned by then.
    t.join();
    EXPECT_TRUE(in);
    // The mode is 0 for a shared hold, 1 for an exclusive one and -1 when nothing is held.
    EXPECT_EQ(local.mode(), 0);
    EXPECT_TRUE(local.v());
}

TEST_F(FileSemaphoreTest, AKilledHolderFreesIt) {
    // The process id keeps runs at the same time from meeting on one lock.
    const std::string name = "Global\\orvalis-test-" + std::to_string(::getpid());
    Holder holder(name, true);
    ASSERT_TRUE(holder.reported('i', 5s));
    FileSemaphore lock(name, false);
    EXPECT_NE(lock.lockFile().find("/orvalis-locks/Global\\orvalis-test-"), std::string::npos);
    // Open to every local user, as the machine-wide objects must be.
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(lock.lockFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read | fs::perms::others_write);
    EXPECT_EQ(fs::status(fs::path(lock.lockFile()).parent_path()).permissions() & fs::perms::mask,
              fs::perms::all | fs::perms::sticky_bit);
    holder.kill();
    // The holder was killed without calling v(), yet the lock must be free again.
    EXPECT_TRUE(lock.p(true));
    EXPECT_EQ(lock.mode(), 1);
    EXPECT_TRUE(lock.v());
    std::filesystem::remove(lock.lockFile());
}

TEST_F(FileSemaphoreTest, ReleaseDestructionAndInactive) {
    const std::string name = dir.file("x").string();
    {
        FileSemaphore idle(name, false);
        EXPECT_TRUE(idle.v());  // holds nothing
        EXPECT_EQ(idle.mode(), -1);
        FileSemaphore held(name, false);
        ASSERT_TRUE(held.p(true));
    }  // destroyed while holding
    // Gets in only if the destructor of the semaphore above released the lock, as v() was not
    // called on it.
    Holder next(name, true);
    EXPECT_TRUE(next.reported('i', 5s));
    next.release();

    // An inactive semaphore reports success for both calls and has no lock file.
    FileSemaphore inactive("", true);
    EXPECT_TRUE(inactive.p(true));
    EXPECT_TRUE(inactive.v());
    EXPECT_EQ(inactive.lockFile(), "");
}
