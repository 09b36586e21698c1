#include "src/qtgui/singleinstancemutex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "testsupport/tempdir.h"

namespace {

constexpr const char *kName = "ORVALIS_SIGNATURE_SINGLE_INSTANCE_MUTEX";

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    orvalis::test::TempDir runtime_;
};

// alreadyExists of an instance started in another process.
bool secondProcessSeesAnInstance() {
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstanceMutex second(kName);
        ::_exit(second.alreadyExists() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(SingleInstance, ASecondStartFindsTheFirstUntilItEnds) {
    auto first = std::make_unique<SingleInstanceMutex>(kName);
    EXPECT_FALSE(first->alreadyExists());
    EXPECT_EQ(first->creationError(), 0u);
    EXPECT_TRUE(secondProcessSeesAnInstance());
    {
        SingleInstanceMutex sameProcess(kName);
        EXPECT_TRUE(sameProcess.alreadyExists());
        EXPECT_EQ(sameProcess.creationError(), SingleInstanceMutex::kAlreadyExists);
    }
    SingleInstanceMutex otherProgram("ORVALIS_RECERT_SINGLE_INSTANCE_MUTEX");
    EXPECT_FALSE(otherProgram.alreadyExists());

    first.reset();
    EXPECT_FALSE(secondProcessSeesAnInstance());
}

TEST_F(SingleInstance, AMarkThatMayNotBeOpenedCountsAsAnInstance) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens every lock file";
    { SingleInstanceMutex made(kName); }
    const std::string lockFile = runtime_.path().string() + "/orvalis-locks/" + kName;
    ASSERT_EQ(::chmod(lockFile.c_str(), 0), 0);
    SingleInstanceMutex denied(kName);
    EXPECT_EQ(denied.creationError(), SingleInstanceMutex::kAccessDenied);
    EXPECT_TRUE(denied.alreadyExists());
}

TEST_F(SingleInstance, AFailedCreationIsNoInstance) {
    SingleInstanceMutex badName("a/b");
    EXPECT_FALSE(badName.alreadyExists());
    EXPECT_NE(badName.creationError(), 0u);
}

}  // namespace
