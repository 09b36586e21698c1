#pragma once

// Tests that compare the engine's two builds. Such a test starts with
// ORV_IN_EACH_BUILD(): in the test program it runs the same test again in a
// child process of each build, whose failures become its own; in a child it
// goes on with the build fixed before main, as the module's constructor
// fixes it. A table row then holds the application's and the module's
// expectation side by side (`pick`).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/core/enginebuild.h"
#include "testsupport/run_command.h"

namespace buildchild {

inline constexpr const char *kVariable = "ORVALIS_TEST_ENGINE_BUILD";

// Set during static initialisation, before any engine code runs.
inline const bool kInChild = [] {
    const char *value = std::getenv(kVariable);
    if (!value) return false;
    setEngineBuild(std::string(value) == "module" ? EngineBuild::Module : EngineBuild::Application);
    return true;
}();

inline const char *buildName() { return isModuleBuild() ? "module build" : "application build"; }

// The column of the build in force.
template <class T>
const T &pick(const T &application, const T &module) {
    return isModuleBuild() ? module : application;
}

// The current test in a child of each build.
inline void runInEachBuild() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char *build : {"application", "module"}) {
        ::setenv(kVariable, build, 1);
        const orvalis::test::CommandResult run =
            orvalis::test::runCommand({self, filter, "--gtest_brief=1"}, {}, std::chrono::minutes(5));
        ::unsetenv(kVariable);
        EXPECT_EQ(run.exitCode, 0) << build << " build:\n" << run.out << run.err;
    }
}

}  // namespace buildchild

#define ORV_IN_EACH_BUILD()                 \
    do {                                    \
        if (!buildchild::kInChild) {        \
            buildchild::runInEachBuild();   \
            return;                         \
        }                                   \
    } while (0)
