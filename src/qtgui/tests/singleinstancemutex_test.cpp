/*
 * Checks how a named mark in the runtime folder tells a starting program that another instance is
 * running, is finishing or cannot be ruled out. Each test gets its own temporary XDG_RUNTIME_DIR,
 * so it never meets the marks of a real session or of another test. The second instance is played
 * by a forked child, which makes its own object of the same name and hands back its answer as exit
 * status. The first instance is held by pointer where a test has to end it midway.
 */
#include "src/qtgui/singleinstancemutex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/tempdir.h"

namespace {

// The name is also the file name of the mark inside the orvalis-locks folder, which one test below
// fills by hand.
constexpr const char *kName = "ORVALIS_SIGNATURE_SINGLE_INSTANCE_MUTEX";

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    orvalis::test::TempDir runtime_;
};

// What `sees` answers about an instance started in another process.
bool secondProcessSees(bool (*sees)(const SingleInstanceMutex &)) {
    const pid_t child = ::fork();
    // The child leaves through _exit(), so neither its own object nor its copy of the parent's is
    // destroyed, and the test program's exit handlers and buffered output are not run twice.
    if (child == 0) {
        SingleInstanceMutex second(kName);
        ::_exit(sees(second) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

bool secondProcessSeesAnInstance() {
    return secondProcessSees([](const SingleInstanceMutex &second) { return second.alreadyExists(); });
}

bool secondProcessSeesFinishing() {
    // Finishing counts only together with an existing instance, so a leftover sign alone would
    // give false.
    return secondProcessSees(
        [](const SingleInstanceMutex &second) { return second.alreadyExists() && second.otherIsFinishing(); });
}

TEST_F(SingleInstance, ASecondStartFindsTheFirstUntilItEnds) {
    auto first = std::make_unique<SingleInstanceMutex>(kName);
    EXPECT_FALSE(first->alreadyExists());
    EXPECT_EQ(first->creationError(), 0u);
    EXPECT_TRUE(secondProcessSeesAnInstance());
    {
        // The mark belongs to the object and not to the process, so a second object in the same
        // process finds the first as well.
        SingleInstanceMutex sameProcess(kName);
        EXPECT_TRUE(sameProcess.alreadyExists());
        EXPECT_EQ(sameProcess.creationError(), SingleInstanceMutex::kAlreadyExists);
    }
    SingleInstanceMutex otherProgram("ORVALIS_RECERT_SINGLE_INSTANCE_MUTEX");
    EXPECT_FALSE(otherProgram.alreadyExists());

    first.reset();
    EXPECT_FALSE(secondProcessSeesAnInstance());
}

// A mark of the name that exists but may not be opened as this user's lock:
// a folder, a link (dangling or to a file) and, where permission bits bind
// (not for root), a file without access.
TEST_F(SingleInstance, AMarkThatMayNotBeOpenedCountsAsAnInstance) {
    namespace fs = std::filesystem;
    const fs::path locks = runtime_.path() / "orvalis-locks";
    const fs::path mark = locks / kName;
    const std::vector<std::pair<const char *, std::function<void()>>> marks = {
        {"folder", [&] { fs::create_directory(mark); }},
        {"dangling link", [&] { fs::create_symlink(runtime_.path() / "nowhere", mark); }},
        {"link to a file", [&] {
             std::ofstream(runtime_.path() / "elsewhere") << "";
             fs::create_symlink(runtime_.path() / "elsewhere", mark);
         }},
        {"file without access", [&] {
             std::ofstream(mark) << "";
             fs::permissions(mark, fs::perms::none);
         }},
    };
    for (const auto &[kind, make] : marks) {
        if (std::string(kind) == "file without access" && ::geteuid() == 0) continue;  // root opens it
        // Each kind starts from an empty folder. The file without access can still be removed,
        // since deleting needs rights on the folder only.
        fs::remove_all(locks);
        fs::create_directory(locks, runtime_.path());
        fs::permissions(locks, fs::perms::owner_all);
        make();
        SingleInstanceMutex denied(kName);
        EXPECT_EQ(denied.creationError(), SingleInstanceMutex::kAccessDenied) << kind;
        // A refused mark counts as an instance, although nobody may hold it.
        EXPECT_TRUE(denied.alreadyExists()) << kind;
    }
}

// A running instance is not finishing until it says so; its mark goes with it.
TEST_F(SingleInstance, ANewStartSeesThatTheFirstIsFinishing) {
    auto first = std::make_unique<SingleInstanceMutex>(kName);
    ASSERT_FALSE(first->alreadyExists());
    EXPECT_FALSE(secondProcessSeesFinishing());
    // Asked of the first instance itself, after the child has probed the mark.
    EXPECT_FALSE(first->otherIsFinishing()) << "a probe leaves no mark behind";
    first->markFinishing();
    EXPECT_TRUE(secondProcessSeesFinishing());
    EXPECT_TRUE(secondProcessSeesFinishing()) << "a probe does not take the mark away";
    first.reset();
    EXPECT_FALSE(secondProcessSeesFinishing());
    // A start after the end must find neither the instance nor its finishing sign.
    SingleInstanceMutex next(kName);
    EXPECT_FALSE(next.alreadyExists());
    EXPECT_FALSE(next.otherIsFinishing());
}

TEST_F(SingleInstance, AFailedCreationIsNoInstance) {
    // A slash cannot be part of a file name, so no mark can be made. Unlike refused access, this
    // error does not count as an instance.
    SingleInstanceMutex badName("a/b");
    EXPECT_FALSE(badName.alreadyExists());
    EXPECT_NE(badName.creationError(), 0u);
}

}  // namespace
