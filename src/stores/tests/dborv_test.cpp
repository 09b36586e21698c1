/*
 * Tests DbOrv on real files in temporary directories: how names become directories, how the lock
 * is named, what checkDb reports, what copyDb copies and which errors are raised. The fixture
 * points XDG_DATA_HOME at a temporary directory, so relative database names resolve there, and
 * restores the variable afterwards. Most tests connect through connectTo, which swallows a
 * failure, and then examine the connection. The lock name test also starts this same program again
 * as a child process and passes it the directory in an environment variable.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "src/stores/dborv.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path &path, const std::string &bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class F>
std::string errorOf(F &&f) {
    try {
        f();
    } catch (const std::runtime_error &e) {
        // Only runtime_error is caught; an exception of another kind escapes and fails the test.
        return e.what();
    }
    return "(no exception)";
}

// Connects; the directory and the lock are set before the stores are made,
// so a build without the stores still leaves a connection to examine.
void connectTo(DbOrv &db, const std::string &name) {
    try {
        db.connect(name);
    } catch (const std::runtime_error &) {
    }
}

class DbOrvTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char *xdg = std::getenv("XDG_DATA_HOME");
        // Copied at once, because setenv may invalidate the pointer that getenv returned. The flag
        // below tells an unset variable from an empty one.
        savedXdg_ = xdg ? xdg : "";
        hadXdg_ = xdg != nullptr;
        ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadXdg_) ::setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    // A directory holding the files of the table whose positions (1-based) are in `files`.
    fs::path makeDb(const std::string &name, std::initializer_list<int> files, const std::string &version = "7") {
        const fs::path dir = work_.path() / name;
        fs::create_directories(dir);
        for (int i : files) {
            const std::string file = kDbOrvFiles[static_cast<std::size_t>(i - 1)];
            // Each file holds its own name, so a copy that ends up in the wrong file is noticed.
            // The version file holds the version text instead.
            writeFile(dir / file, file == "version.txt" ? version : file);
        }
        return dir;
    }
    int check(const fs::path &dir) {
        // A new connection for each check keeps state from one case out of the next.
        DbOrv db;
        connectTo(db, dir.string());
        return db.checkDb();
    }

    orvalis::test::TempDir data_, work_;
    std::string savedXdg_;
    bool hadXdg_ = false;
};

TEST_F(DbOrvTest, NamesBecomeDirectories) {
    const std::string product = data_.path().string() + "/Orvalis/";
    // A relative name goes below the data directory, with a leading backslash dropped. An absolute
    // one stays where it is, with its dot parts resolved. Each result ends in one slash.
    const struct {
        std::string name, directory;
    } cases[] = {
        {"certs", product + "certs/"},
        {"\\certs", product + "certs/"},
        {"sub/db/", product + "sub/db/"},
        {"/srv/orvalis/certs", "/srv/orvalis/certs/"},
        {"/srv/./orvalis/../db/", "/srv/db/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DbOrv db;
        connectTo(db, c.name);
        EXPECT_EQ(db.directory(), c.directory);
    }
    // This path has 301 characters. connect is called directly here, since connectTo would swallow
    // the exception.
    DbOrv tooLong;
    EXPECT_EQ(errorOf([&] { tooLong.connect("/" + std::string(300, 'x')); }),
              "DbOrv::connect. Blad wywolania funkcji: buildDBDirectory");
}

TEST_F(DbOrvTest, TheLockNameIsTheDigestOfTheDirectoryText) {
    // The name has letters outside ASCII, written as UTF-8 bytes, so the digest is checked over
    // the raw bytes of the text.
    const std::string dir = "/var/lib/orvalis/Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87/";
    // With -r openssl prints the digest first: 20 bytes as 40 hex digits, which substr cuts out.
    std::string digest = orvalis::test::runChecked({"openssl", "dgst", "-sha1", "-r"}, dir).substr(0, 40);
    for (char &c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string expected = "Global\\" + digest;
    EXPECT_EQ(DbOrv::createSemaforeName(dir), expected);
    // A directory that differs only in the case of one letter must get another lock.
    EXPECT_NE(DbOrv::createSemaforeName("/var/lib/orvalis/za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87/"), expected);

    // Another process names the lock of the same directory alike.
    ::setenv("DBORV_CHILD_DIR", dir.c_str(), 1);
    // On Linux this path names the running program, so the child has the same code but a fresh
    // process.
    const auto child = orvalis::test::runCommand({"/proc/self/exe", "--gtest_filter=DbOrvChild.PrintsTheLockName"});
    ::unsetenv("DBORV_CHILD_DIR");
    ASSERT_TRUE(child.ok()) << child.err;
    // The test framework prints lines of its own around it, so the output is searched for the
    // complete line.
    EXPECT_NE(child.out.find("lock:" + expected + "\n"), std::string::npos) << child.out;
}

// Run by the test above in a process of its own.
TEST(DbOrvChild, PrintsTheLockName) {
    const char *dir = std::getenv("DBORV_CHILD_DIR");
    // The variable is unset in an ordinary run, and the test then skips itself.
    if (!dir) GTEST_SKIP() << "started by TheLockNameIsTheDigestOfTheDirectoryText";
    std::printf("lock:%s\n", DbOrv::createSemaforeName(dir).c_str());
}

TEST_F(DbOrvTest, CheckDbTellsTheStateOfTheDirectory) {
    // Without file 1 the result is kMissing, whatever else is there. With it, the first six files
    // alone, or a full set whose version is not "7", give kOldLayout, and the other gaps give 2.
    // The version text ends at a zero byte, but a line end counts as part of it.
    const struct {
        const char *name;
        std::initializer_list<int> files;
        std::string version;
        int result;
    } cases[] = {
        {"complete", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "7", 0},
        {"zero-ends-the-version", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, std::string("7\0x", 3), 0},
        {"old-layout", {1, 2, 3, 4, 5, 6}, "7", DbOrv::kOldLayout},
        {"old-without-ca-idx", {1, 3, 4, 5, 6}, "7", 2},
        {"without-ca-dta", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "7", DbOrv::kMissing},
        {"empty-directory", {}, "7", DbOrv::kMissing},
        {"version-with-line-end", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "7\n", DbOrv::kOldLayout},
        {"empty-version", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "", DbOrv::kOldLayout},
        {"other-version", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "6", DbOrv::kOldLayout},
        {"without-imports", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, "7", 2},
        {"without-ca-idx", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "7", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(makeDb(c.name, c.files, c.version)), c.result);
    }
    EXPECT_EQ(check(work_.path() / "absent"), DbOrv::kMissing);
    {
        // A FIFO as the version file is no version, read without waiting.
        const fs::path dir = makeDb("fifo-version", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11});
        // The list above leaves out position 7, the version file, and a FIFO takes its place.
        // Opening a FIFO for reading normally blocks until a writer comes; the watchdog tells
        // whether that happened.
        orvalis::test::FifoWatchdog fifo(dir / "version.txt");
        EXPECT_EQ(check(dir), 2);
        EXPECT_FALSE(fifo.fired());
    }
    writeFile(work_.path() / "plain", "x");
    EXPECT_EQ(check(work_.path() / "plain" / "db"), DbOrv::kMissing);
}

TEST_F(DbOrvTest, CopyDbCopiesTheTableUpToTheFirstMissingFile) {
    const fs::path full = makeDb("full", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // File 6 is missing. Copying must stop there, so five files arrive and 7 and 8 do not,
    // although the source has them.
    const fs::path partial = makeDb("partial", {1, 2, 3, 4, 5, 7, 8});
    const fs::path target = work_.path() / "new" / "db";

    DbOrv db;
    connectTo(db, target.string());
    EXPECT_FALSE(db.copyDb(partial.string()));
    std::size_t copied = 0;
    for (const auto &entry : fs::directory_iterator(target)) {
        ++copied;
        EXPECT_EQ(readFile(entry.path()), readFile(partial / entry.path().filename()));
    }
    EXPECT_EQ(copied, 5u);
    EXPECT_FALSE(fs::exists(target / "version.txt"));

    // A file already in the target must be overwritten. The source is now given with a closing
    // slash, which the first call did without.
    writeFile(target / "ca.dta", "stale");
    EXPECT_TRUE(db.copyDb(full.string() + "/"));
    for (const char *file : kDbOrvFiles) EXPECT_EQ(readFile(target / file), readFile(full / file)) << file;
    EXPECT_EQ(db.checkDb(), 0);
}

TEST_F(DbOrvTest, DirectoriesThatCannotBeMadeAreReported) {
    // A plain file where a parent directory is needed makes creation fail for any user, which
    // missing permissions would not do for root.
    writeFile(work_.path() / "plain", "x");
    DbOrv db;
    connectTo(db, (work_.path() / "plain" / "db").string());
    EXPECT_EQ(errorOf([&] { db.create(); }), "DbOrv::create. Blad tworzenia katalogu baz danych");
    // The source directory exists, and missing files would only make copyDb return false, so the
    // exception points to the target.
    EXPECT_EQ(errorOf([&] { db.copyDb(work_.path().string()); }), "DbOrv::copyDb");
}

}  // namespace
