#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/run_command.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;

namespace {

std::string runSteps(const std::vector<std::string> &steps) {
    std::vector<std::string> argv{BUILD_PROBE};
    argv.insert(argv.end(), steps.begin(), steps.end());
    const CommandResult r = runCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

struct StepCase {
    std::vector<std::string> steps;
    const char *output;
};

// Every row is its own process: the value is fixed once per process.
TEST(EngineBuild, SetOnceAndFixedByFirstRead) {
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
TEST(EngineBuild, LoadingTheModuleSelectsItsBuild) {
    EXPECT_EQ(runSteps({"load:" MODULE_FILE, "read", "set-app"}), "load ok\nread module\nset-app refused\n");
    // Loaded after the application's first engine use, it changes nothing.
    EXPECT_EQ(runSteps({"read", "load:" MODULE_FILE, "read"}), "read application\nload ok\nread application\n");
}
#endif

}  // namespace
