#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;

namespace {

// The probe's engine keeps its registry in a folder of the test.
class EngineBuildTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1); }

    static std::string runSteps(const std::vector<std::string> &steps) {
        std::vector<std::string> argv{BUILD_PROBE};
        argv.insert(argv.end(), steps.begin(), steps.end());
        const CommandResult r = runCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

private:
    orvalis::test::TempDir registry_;
};

struct StepCase {
    std::vector<std::string> steps;
    const char *output;
};

// Every row is its own process: the value is fixed once per process.
TEST_F(EngineBuildTest, SetOnceAndFixedByFirstRead) {
    const StepCase cases[] = {
        {{"read"}, "read application\n"},
        {{"set-module", "read"}, "set-module ok\nread module\n"},
        {{"set-module", "set-app", "set-module", "read"},
         "set-module ok\nset-app refused\nset-module ok\nread module\n"},
        {{"set-app", "set-module", "read"}, "set-app ok\nset-module refused\nread application\n"},
        // An engine that already ran as the application stays it.
        {{"read", "set-module", "read"}, "read application\nset-module refused\nread application\n"},
    };
    for (const StepCase &c : cases) {
        std::string label;
        for (const std::string &s : c.steps) label += s + " ";
        EXPECT_EQ(runSteps(c.steps), c.output) << label;
    }
}

#ifdef MODULE_FILE
// The module's constructor fixes the module build in the process loading it.
TEST_F(EngineBuildTest, LoadingTheModuleSelectsItsBuild) {
    EXPECT_EQ(runSteps({"load:" MODULE_FILE, "read", "set-app", "throw:get:foreign"}),
              "load ok\nread module\nset-app refused\nthrow:get:foreign 161 catched unknown exception\n");
    // Loaded after the application's first engine use, it changes nothing.
    EXPECT_EQ(runSteps({"read", "load:" MODULE_FILE, "read"}), "read application\nload ok\nread application\n");
}
#endif

struct BuildRow {
    const char *step;
    const char *application;  // "<result> <last-error text>", "-" for unchanged, '*' for any rest
    const char *module;
};

// Each step in a process of either build; a row shows both.
void expectBothBuilds(const std::vector<BuildRow> &rows,
                      const std::function<std::string(const std::vector<std::string> &)> &run) {
    for (const bool module : {false, true}) {
        std::vector<std::string> steps{module ? "set-module" : "set-app"};
        for (const BuildRow &row : rows) steps.push_back(row.step);
        const std::string out = run(steps);
        std::istringstream in(out);
        std::string line;
        std::getline(in, line);
        ASSERT_EQ(line, steps[0] + " ok");
        for (const BuildRow &row : rows) {
            ASSERT_TRUE(std::getline(in, line)) << row.step;
            std::string expected = std::string(row.step) + " " + (module ? row.module : row.application);
            // A trailing '*' stands for the rest of the line.
            if (expected.back() == '*') {
                expected.pop_back();
                line = line.substr(0, expected.size());
            }
            EXPECT_EQ(line, expected) << (module ? "module build" : "application build");
        }
    }
}

TEST_F(EngineBuildTest, ExceptionsInsideProfileAndProxyFunctions) {
    expectBothBuilds(
        {
            {"throw:get:api", "57 probe: api failure", "57 probe: api failure"},
            {"throw:get:api-silent", "58 -", "58 -"},
            {"throw:get:vidid", "141 probe: assertion", "141 probe: assertion"},
            {"throw:get:alloc", "141 std::bad_alloc", "100 std::bad_alloc"},
            {"throw:get:std", "141 probe: standard failure", "141 probe: standard failure"},
            {"throw:get:foreign", "161 -", "161 catched unknown exception"},
            // An unknown code from the getter is an assertion failure of the function.
            {"throw:get:code99", "141 Assertion getAttr result failed in src/api/profileapi.cpp*",
             "141 Assertion getAttr result failed in src/api/profileapi.cpp*"},
            {"throw:set:api", "57 probe: api failure", "57 probe: api failure"},
            {"throw:set:alloc", "141 std::bad_alloc", "100 std::bad_alloc"},
            {"throw:set:foreign", "161 -", "161 catched unknown exception"},
            {"nomem:addproxy", "141 std::bad_alloc", "100 std::bad_alloc"},
            {"nomem:getproxy", "141 std::bad_alloc", "100 std::bad_alloc"},
            {"nomem:proxyforurl", "141 std::bad_alloc", "100 std::bad_alloc"},
            {"nomem:configlib", "141 std::bad_alloc", "100 std::bad_alloc"},
            {"context:reload", "141 Assertion getDevType() != KDEV_NOT_DEF failed in*",
             "141 Assertion getDevType() != KDEV_NOT_DEF failed in*"},
            {"context:installroot", "21 -", "21 -"},
        },
        runSteps);
}

TEST_F(EngineBuildTest, CreateProfileGivesNoProfileOnFailure) {
    expectBothBuilds(
        {
            {"create:7", "profile -", "profile -"},
            {"create:7:nomem", "null -", "null std::bad_alloc"},
            // An unknown kind raises nothing: the text stays.
            {"create:2", "null -", "null -"},
        },
        runSteps);
}

TEST_F(EngineBuildTest, LibraryInfoTextAndBufferBounds) {
    // Results with buffers large, exactly the text's length (no room for the
    // zero), one byte longer, null and of size 0; then the text.
    expectBothBuilds({{"libinfo",
                       "0 20 untouched 0 same 20 20 [Orvalis 3.9.26.71 (K.2026052201, 0000-00-00#000000000) "
                       "Copyright (C) Quenzel. Wszelkie prawa zastrzeżone.]",
                       "0 20 untouched 0 same 20 20 [Orvalis 3.9.27.7 (K.2026052201) "
                       "Copyright (C) Quenzel. Wszelkie prawa zastrzeżone.]"}},
                     runSteps);
}

}  // namespace
