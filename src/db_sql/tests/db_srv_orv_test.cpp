// The server store of a database directory: imports.dat shared by processes.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "src/base/filesemaphore.h"
#include "src/base/orvexception.h"
#include "src/db_sql/db_srv_orv.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::TempDir;

int codeOf(const std::function<void()> &f, std::string &text) {
    try {
        f();
    } catch (const OrvApiException &e) {
        text = e.what();
        return e.code;
    } catch (const std::exception &e) {
        text = e.what();
        return -1;
    }
    return 0;
}

class DbSrvOrvTest : public ::testing::Test {
protected:
    // The variable is set before the semaphore is built, so whatever its constructor takes from
    // the environment already points into this test's own directory. The last argument 1 makes
    // setenv replace a value inherited from the shell.
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        sem = std::make_unique<FileSemaphore>(dirName(), false);
    }
    std::string dirName() const { return dir.path().string() + "/"; }
    std::string imports() const {
        const auto bytes = orvalis::test::readFileBytes(dir.file("imports.dat"));
        return std::string(bytes.begin(), bytes.end());
    }
    // Members are destroyed in reverse order, so the semaphore goes first, while both directories
    // still exist.
    TempDir runtime, dir;
    std::unique_ptr<FileSemaphore> sem;
};

TEST_F(DbSrvOrvTest, ANumberSetHereIsReadByAnotherProcess) {
    DbSrvOrv db(dirName(), sem.get());
    db.create();
    EXPECT_EQ(imports(), "");
    db.set(1, "ServerA", 7);
    EXPECT_EQ(imports(), "7 servera\n");
    EXPECT_EQ(sem->mode(), -1);

    // The child builds its own semaphore and store instead of using the copies fork gave it, so
    // the number 7 can reach it only through imports.dat.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Starts as a failure and becomes 0 only after get delivered 7 and set returned; an
        // exception on the way leaves it at 1.
        int status = 1;
        try {
            FileSemaphore own(dirName(), false);
            DbSrvOrv other(dirName(), &own);
            std::int32_t number = 0;
            other.get(1, "servera", number);
            if (number == 7) {
                other.set(1, "ServerB", 3);
                status = 0;
            }
        } catch (...) {
        }
        ::_exit(status);
    }
    // Waiting first makes sure the child's change is finished before the parent reads the table.
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The change of the other process is read here, and kept by the next change.
    std::int32_t number = 0;
    db.get(1, "SERVERB", number);
    EXPECT_EQ(number, 3);
    db.set(1, "serverc", 1);
    EXPECT_EQ(imports(), "7 servera\n3 serverb\n1 serverc\n");
    db.remove(1, "ServerA");
    EXPECT_EQ(imports(), "3 serverb\n1 serverc\n");
}

TEST_F(DbSrvOrvTest, FileRules) {
    DbSrvOrv db(dirName(), sem.get());
    std::int32_t number = 0;
    std::string text;
    // No file: reading fails before the type is looked at.
    EXPECT_EQ(codeOf([&] { db.get(2, "a", number); }, text), 158);
    EXPECT_EQ(text, "Błąd otwarcia tabeli numerów importów");
    db.set(1, "a", 4);  // the file is written anew
    EXPECT_EQ(imports(), "4 a\n");
    // The same call as at the start of the test, now with a file present: type 2 itself is refused
    // with 20 instead of 158.
    EXPECT_EQ(codeOf([&] { db.get(2, "a", number); }, text), 20);

    // Two lines here are no entries, one without a number and one without a name. They must not
    // hide the entry after them, whose extra blanks are ignored. The file replaces the one holding
    // "4 a", so looking up "a" below must fail, although this same object wrote it.
    orvalis::test::writeFile(dir.file("imports.dat"), std::string("5 dup\n6 dup\nnot-a-number x\n9\n 8   spaced \n"));
    db.get(1, "dup", number);
    EXPECT_EQ(number, 5);  // the first line of a name wins
    db.get(1, "spaced", number);
    EXPECT_EQ(number, 8);
    EXPECT_EQ(codeOf([&] { db.get(1, "a", number); }, text), -1);
    EXPECT_EQ(text, "Serwer nie znaleziony: a");
    // The message shows "x" for "X", so the name is lowered before it is looked up and reported.
    EXPECT_EQ(codeOf([&] { db.get(1, "X", number); }, text), -1);
    EXPECT_EQ(text, "Serwer nie znaleziony: x");

    // A FIFO in the file's place cannot be opened as the table, at once.
    std::filesystem::remove(dir.file("imports.dat"));
    orvalis::test::FifoWatchdog fifo(dir.file("imports.dat"));
    EXPECT_EQ(codeOf([&] { db.get(1, "dup", number); }, text), 158);
    EXPECT_EQ(text, "Błąd otwarcia tabeli numerów importów");
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain blocking open
    // would hang here instead of giving 158.
    EXPECT_FALSE(fifo.fired());
}

}  // namespace
