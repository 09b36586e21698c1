#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "src/base/filereplace.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;
using orvalis::test::namesIn;

namespace {

// The id of a process that has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void writeFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// The copies a killed writer left beside a file go when the file is replaced
// (or removeStaleTemporaries runs for it); those of running writers, of this
// process, of other files and names that only look alike stay.
TEST(FileReplace, StaleTemporariesOfTheFileAreRemoved) {
    TempDir folder;
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const std::set<std::string> kept = {
        "key.p12.tmp" + running + ".0",   // its writer runs
        "key.p12.tmp" + own + ".3",       // this process may be writing it
        "other.p12.tmp" + ended + ".0",   // another file's
        "key.p12.tmp" + ended,            // not a temporary name
        "key.p12.tmpx.0",
        "key.p12.tmp" + ended + ".0.bak",
    };
    const std::set<std::string> stale = {"key.p12.tmp" + ended + ".0", "key.p12.tmp" + ended + ".17"};
    for (const std::string &name : kept) writeFile(folder.file(name), "kopia");
    for (const std::string &name : stale) writeFile(folder.file(name), "kopia");
    // A folder of a temporary's name is not a file this code wrote.
    std::filesystem::create_directory(folder.file("key.p12.tmp" + ended + ".5"));
    writeFile(folder.file("key.p12"), "stary");

    const std::string key = folder.file("key.p12").string();
    ASSERT_EQ(replaceFileContents(key, {'n', 'o', 'w', 'y'}, 0600), FileReplaceResult::Done);
    std::set<std::string> expected = kept;
    expected.insert("key.p12");
    expected.insert("key.p12.tmp" + ended + ".5");
    EXPECT_EQ(namesIn(folder.path()), expected);

    // The same for a file only opened, and for one in the current folder.
    for (const std::string &name : stale) writeFile(folder.file(name), "kopia");
    removeStaleTemporaries(key);
    EXPECT_EQ(namesIn(folder.path()), expected);
    for (const std::string &name : stale) writeFile(folder.file(name), "kopia");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    removeStaleTemporaries("key.p12");
    std::filesystem::current_path(before);
    EXPECT_EQ(namesIn(folder.path()), expected);
}
