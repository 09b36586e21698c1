/*
 * Checks FileSemaphore between processes and inside one. LockHolder forks a child that sends 'i'
 * once it has the lock and 'o' after letting it go, so the tests follow the order of holders by
 * the bytes they read. An expected report may take up to 5 s, while an expected wait is shown by
 * 300 ms without one. Outside the name checks, a fixture first points the runtime folder at a
 * temporary one, and forked children inherit that setting.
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

#include "src/base/filesemaphore.h"
#include "src/base/tests/lock_holder.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;
using namespace std::chrono_literals;

namespace {

// Members are built before SetUp runs, so the folder exists by the time its path is put in the
// environment.
class FileSemaphoreTest : public testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    TempDir runtime, dir;
};

}  // namespace

TEST(FileSemaphoreName, BaseNames) {
    EXPECT_EQ(fileSemaphoreBaseName("D:\\data\\db.lck"), "D:.data.db.lck");
    // The backslash after the leading Global stays, while the later one becomes a dot.
    EXPECT_EQ(fileSemaphoreBaseName("Global\\orvalis\\p11"), "Global\\orvalis.p11");
    EXPECT_EQ(fileSemaphoreBaseName("/var/db/x.lck"), ".var.db.x.lck");
    // An empty name throws only with false as the second argument; ReleaseDestructionAndInactive
    // passes true and gets a lock that does nothing.
    EXPECT_THROW(FileSemaphore("", false), std::runtime_error);
}

TEST_F(FileSemaphoreTest, ExclusiveHoldersTakeTurns) {
    const std::string name = dir.file("db.lck").string();
    LockHolder first(name, true);
    ASSERT_TRUE(first.reported('i', 5s));
    LockHolder second(name, true);
    // The poll times out without reading a byte, so the 'i' sent later is still there for the
    // second check.
    EXPECT_FALSE(second.reported('i', 300ms));
    first.release();
    EXPECT_TRUE(first.reported('o', 5s));
    EXPECT_TRUE(second.reported('i', 5s));
    second.release();
    EXPECT_TRUE(second.reported('o', 5s));
    // exitCode reaps the child and clears its pid, so the destructor has nothing left to kill.
    // Code 0 means that each step in the child succeeded, its v() included.
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(FileSemaphoreTest, SharedHoldersOverlapAndAWaitingWriterGetsIn) {
    const std::string name = "C:\\orvalis\\crl.db";
    LockHolder reader1(name, false);
    ASSERT_TRUE(reader1.reported('i', 5s));
    LockHolder reader2(name, false);
    ASSERT_TRUE(reader2.reported('i', 5s));  // both inside at once
    LockHolder writer(name, true);
    EXPECT_FALSE(writer.reported('i', 300ms));
    reader1.release();
    // One of two readers has left; the writer must wait for the last one too.
    EXPECT_FALSE(writer.reported('i', 300ms));
    reader2.release();
    EXPECT_TRUE(writer.reported('i', 5s));
    // While the writer holds it, this process's reader waits.
    FileSemaphore local(name, false);
    // Atomic because the thread writes it while this one may be reading it.
    std::atomic<bool> in{false};
    // p(false) blocks while the writer is inside, so it runs on its own thread and leaves this one
    // free to release the writer.
    std::thread t([&] {
        in = local.p(false);
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(in);
    writer.release();
    t.join();
    EXPECT_TRUE(in);
    EXPECT_EQ(local.mode(), 0);
    EXPECT_TRUE(local.v());
}

TEST_F(FileSemaphoreTest, AKilledHolderFreesIt) {
    // The process id keeps test runs going on at the same time from sharing a lock.
    const std::string name = "Global\\orvalis-test-" + std::to_string(::getpid());
    LockHolder holder(name, true);
    ASSERT_TRUE(holder.reported('i', 5s));
    FileSemaphore lock(name, false);
    EXPECT_NE(lock.lockFile().find("/orvalis-locks/Global\\orvalis-test-"), std::string::npos);
    // Open to every local user, as the machine-wide objects must be.
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(lock.lockFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read | fs::perms::others_write);
    // perms::mask keeps the sticky bit that perms::all would drop, so the expected mode is 01777.
    EXPECT_EQ(fs::status(fs::path(lock.lockFile()).parent_path()).permissions() & fs::perms::mask,
              fs::perms::all | fs::perms::sticky_bit);
    // SIGKILL leaves the child no chance to run v() or a destructor, and it is reaped before
    // p(true) is tried.
    holder.kill();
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
        // The mode is -1 with nothing held, 0 when shared and 1 when exclusive.
        EXPECT_EQ(idle.mode(), -1);
        FileSemaphore held(name, false);
        ASSERT_TRUE(held.p(true));
    }  // destroyed while holding
    // The child can only get in if the destructor of `held` gave the lock back.
    LockHolder next(name, true);
    EXPECT_TRUE(next.reported('i', 5s));
    next.release();

    FileSemaphore inactive("", true);
    EXPECT_TRUE(inactive.p(true));
    EXPECT_TRUE(inactive.v());
    EXPECT_EQ(inactive.lockFile(), "");
}
