// The self-tracing API functions, each build in a child process of its own
// (traceprobe): the module build writes "orvapi" lines to the Logger and no
// API call log records; the application build the reverse.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

namespace {

// A file that does not exist gives an empty string and no error. The tests rely on this: an empty
// result means that a log was either never created or has nothing in it.
std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// All that is kept of one child process. The texts are copied out of its folder, so they outlive
// it.
struct ProbeRun {
    std::string out;
    std::vector<std::string> lines;  // "<LEVEL> <message>" of the "orvapi" channel
    // The whole API call log, empty when the child wrote none.
    std::string apiLog;
};

// The traced build and the logger are states of a whole process, so run() starts a new child for
// each scenario and the tests compare only what it printed and logged.
class CallTrace : public ::testing::Test {
protected:
    // `logger`: a logger.conf that enables the Logger at TRACE.
    ProbeRun run(const char *build, const char *scenario, bool logger = true) {
        // A new folder for each run, so the logs of two runs in one test can't mix. Everything
        // needed from it is read before the function returns.
        TempDir dir;
        // In the user's settings folder: the logger may be made before main.
        std::filesystem::create_directories(dir.file("data/orvalis_signer"));
        // The stream is a temporary that is closed at the end of this statement, so the settings
        // are on disk before the child starts.
        if (logger)
            std::ofstream(dir.file("data/orvalis_signer/logger.conf"))
                << "file = " << dir.file("trace.log").string() << "\nseverity = 5\n";
        // Set through env, so the changed settings folder applies to the child alone and not to
        // the test process.
        const CommandResult r = runCommand({"env", "XDG_DATA_HOME=" + dir.file("data").string(), TRACE_PROBE,
                                            dir.path().string(), build, scenario});
        // Has to be an EXPECT: the ASSERT macros return without a value, which does not compile in
        // a function that returns a ProbeRun. After a failure the logs are still read and
        // returned.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ProbeRun result{r.out, {}, readFile(dir.file("api.log"))};
        std::istringstream log(readFile(dir.file("trace.log")));
        for (std::string line; std::getline(log, line);) {
            // "YYYY-MM-DD hh:mm:ss [LEVEL] [orvapi] message"
            const std::size_t level = line.find(" [");
            const std::size_t channel = line.find("] [orvapi] ");
            // Lines of other channels, and lines without this layout, are skipped.
            if (level == std::string::npos || channel == std::string::npos) continue;
            // The time stamp takes 19 characters, so for an INFO line level is 19 and channel 25:
            // the level is the 25 - 19 - 2 = 4 characters from position 21. The separator "]
            // [orvapi] " is 11 long, so the message starts at 36.
            result.lines.push_back(line.substr(level + 2, channel - level - 2) + " " + line.substr(channel + 11));
        }
        return result;
    }

    // Compares whole lines, so an expected line has to match in its level and in every parameter.
    static bool contains(const std::vector<std::string> &lines, const std::string &line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(CallTrace, RenderingsOfEveryDeclaredKind) {
    const ProbeRun module = run("module", "renderings");
    // Each line is looked up on its own, so neither the order nor further lines matter here.
    // Lengths are in bytes: "Profil Łódź" has 11 characters, but three of them take two bytes in
    // UTF-8, hence bufflen 14. The values 4294967295 and 4000000000 don't fit a signed 32-bit
    // integer, so they show that unsigned parameters are not printed as negative numbers.
    const std::vector<std::string> expected = {
        "INFO orvDeleteBuffer BEGIN. Parametry: ( buff: <data>, len: 32, )",
        "INFO orvDeleteBuffer END. Wynik: 0",
        "INFO orvDeleteBuffer BEGIN. Parametry: ( buff: nullptr, len: -1, )",
        "ERROR orvDeleteBuffer END. Wynik: 20",
        "INFO orvCreateProfile BEGIN. Parametry: ( profType: 2, )",
        "INFO orvCreateProfile END. Wynik: nullptr",
        "INFO orvCreateProfile BEGIN. Parametry: ( profType: 7, )",
        "INFO orvCreateProfile END. Wynik: <profile>",
        // A new profile's name is empty.
        "INFO orvSetProfileAttr BEGIN. Parametry: ( profile: , type: 0, buff: Profil Łódź, bufflen: 14, )",
        "INFO orvSetProfileAttr END. Wynik: 0",
        "INFO orvSetProfileAttr BEGIN. Parametry: ( profile: Profil Łódź, type: 47, buff: abc, bufflen: 3, )",
        "INFO orvSetProfileAttr END. Wynik: 0",
        "INFO orvSetProfileAttr BEGIN. Parametry: ( profile: Profil Łódź, type: 20, buff: <data>, bufflen: 8, )",
        "INFO orvSetProfileAttr END. Wynik: 0",
        "INFO orvSetProfileAttr BEGIN. Parametry: ( profile: Profil Łódź, type: 32788, buff: <data>, bufflen: 8, )",
        "INFO orvSetProfileAttr BEGIN. Parametry: ( profile: Profil Łódź, type: 30, buff: <data>, bufflen: 7, )",
        "INFO orvAddProxy BEGIN. Parametry: ( profile: Profil Łódź, proxyAddr: proxy.local, proxyPort: 3128, "
        "proxyUser: jan, proxyPass: <data>, )",
        "INFO orvAddProxy END. Wynik: 0",
        "INFO orvAddProxy BEGIN. Parametry: ( profile: nullptr, proxyAddr: nullptr, proxyPort: -1, proxyUser: "
        "nullptr, proxyPass: nullptr, )",
        "ERROR orvAddProxy END. Wynik: 20",
        "INFO orvSetUseSystemProxySettings BEGIN. Parametry: ( profile: Profil Łódź, useProxyFromSystemSettings: 1, )",
        "INFO orvGetProxy BEGIN. Parametry: ( profile: <data>, proxyAddr: <pointer_to_data>, proxyPort: <data>, "
        "proxyUser: <pointer_to_data>, proxyPass: <pointer_to_data>, useProxyFromSystemSettings: true, )",
        "INFO orvGetProxy END. Wynik: 0",
        "INFO orvGetProxy BEGIN. Parametry: ( profile: <data>, proxyAddr: nullptr, proxyPort: nullptr, proxyUser: "
        "nullptr, proxyPass: nullptr, useProxyFromSystemSettings: false, )",
        // Pointed-to integers as they were before the call.
        "INFO orvSignatureStatus BEGIN. Parametry: ( sigInfo: nullptr, status: -5, qual: nullptr, reason: 123456, )",
        "ERROR orvSignatureStatus END. Wynik: 20",
        "INFO orvInstallRoot BEGIN. Parametry: ( orvCtx: nullptr, cert: nullptr, location: 3, qual: 4294967295, )",
        "INFO orvGetProfileAttr BEGIN. Parametry: ( profile: <data>, type: 0, buff: nullptr, buffLen: 4000000000, )",
        "INFO orvGetProxyForUrl BEGIN. Parametry: ( profile: <data>, url: http://ocsp.local/, proxyAddr: nullptr, "
        "proxyPort: <data>, proxyUser: nullptr, proxyPass: nullptr, )",
        "INFO orvGetProxyForUrl END. Wynik: 0",
        // One implementation behind two counts, traced under the signature count's name.
        "INFO orvGetMessageSignatureCount BEGIN. Parametry: ( msgInfo: nullptr, count: 3, )",
        "ERROR orvGetMessageSignatureCount END. Wynik: 20",
        "INFO orvReasonText BEGIN. Parametry: ( reason: -12345, )",
        "INFO orvErrorText BEGIN. Parametry: ( orvCtx: nullptr, kod: 20, )",
        "INFO orvErrorText END. Wynik: <pointer_to_data>",
        "INFO orvGetProfileFromCtx BEGIN. Parametry: ( orvCtx: nullptr, )",
        "INFO orvGetProfileFromCtx END. Wynik: nullptr",
        "INFO orvSetUseSystemProxySettings BEGIN. Parametry: ( profile: <profile_without_name>, "
        "useProxyFromSystemSettings: 0, )",
        "INFO orvDeleteObject BEGIN. Parametry: ( obj: <data>, )",
        "INFO orvDeleteObject BEGIN. Parametry: ( obj: nullptr, )",
        "ERROR orvDeleteObject END. Wynik: 20",
    };
    for (const std::string &line : expected) EXPECT_TRUE(contains(module.lines, line)) << line;
    // Every call has its pair of lines; no secret reaches a line.
    EXPECT_EQ(std::count_if(module.lines.begin(), module.lines.end(),
                            [](const std::string &l) { return l.find(" BEGIN. Parametry: ( ") != std::string::npos; }),
              std::count_if(module.lines.begin(), module.lines.end(),
                            [](const std::string &l) { return l.find(" END. Wynik: ") != std::string::npos; }));
    for (const std::string &line : module.lines)
        for (const char *secret : {"dbsecret", "proxysecret", "keyfile"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_EQ(module.apiLog, "");

    // The application build runs the same calls untraced.
    const ProbeRun application = run("app", "renderings");
    // The message after << is evaluated only when the check fails, and then the list has a first
    // element, so front() is never called on an empty vector.
    EXPECT_TRUE(application.lines.empty()) << application.lines.front();
}

TEST_F(CallTrace, ContextStates) {
    const ProbeRun module = run("module", "context");
    // The later states exist only if the authentication in the child succeeded, so the test stops
    // here otherwise.
    ASSERT_EQ(module.out, "authenticate 0\n");
    std::vector<std::string> texts;
    // Keeps the order of the log. The comparison below therefore checks the sequence of the three
    // states, and also that no further orvErrorText call was traced.
    for (const std::string &line : module.lines)
        if (line.rfind("INFO orvErrorText BEGIN", 0) == 0) texts.push_back(line);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "INFO orvErrorText BEGIN. Parametry: ( orvCtx: not_started, kod: 20, )",
                         "INFO orvErrorText BEGIN. Parametry: ( orvCtx: started, kod: 20, )",
                         "INFO orvErrorText BEGIN. Parametry: ( orvCtx: inited, kod: 20, )",
                     }));
    // The entry line is written before the call does its work, so it shows the state the context
    // had on entry: authentication still sees "started", and orvDeinit still sees "inited".
    EXPECT_TRUE(contains(module.lines, "INFO orvAuthenticateEx BEGIN. Parametry: ( orvCtx: started, serwerMode: 0, )"));
    EXPECT_TRUE(contains(module.lines, "INFO orvDeinit BEGIN. Parametry: ( orvCtx: inited, )"));
}

TEST_F(CallTrace, ResultLevelsAndDisplayName) {
    const ProbeRun module = run("module", "levels");
    // Compares the complete log. The level of the END line depends on the result: -1, 0 and 10 are
    // logged as INFO, and 11 is the first value here logged as ERROR. The BEGIN line is INFO in
    // each case.
    EXPECT_EQ(module.lines, (std::vector<std::string>{
                                "INFO orvProbeLevels BEGIN. Parametry: ( kod: -1, )",
                                "INFO orvProbeLevels END. Wynik: -1",
                                "INFO orvProbeLevels BEGIN. Parametry: ( kod: 10, )",
                                "INFO orvProbeLevels END. Wynik: 10",
                                "INFO orvProbeLevels BEGIN. Parametry: ( kod: 11, )",
                                "ERROR orvProbeLevels END. Wynik: 11",
                                "INFO orvProbe BEGIN. Parametry: ( )",
                                "INFO orvProbe END. Wynik: 0",
                            }));
    EXPECT_TRUE(run("app", "levels").lines.empty());
}

TEST_F(CallTrace, NestedCallsStandBetweenTheOuterLines) {
    const ProbeRun module = run("module", "nested");
    ASSERT_EQ(module.out, "init 0\n");
    // Searched by prefix, because the rest of the line depends on the profile. The END line below
    // is known in full and is matched exactly.
    const auto begin = std::find_if(module.lines.begin(), module.lines.end(), [](const std::string &l) {
        return l.rfind("INFO orvInitEx BEGIN. Parametry: ( orvCtx: <pointer_to_data>, profile: ", 0) == 0;
    });
    const auto end = std::find(module.lines.begin(), module.lines.end(), "INFO orvInitEx END. Wynik: 0");
    ASSERT_NE(begin, module.lines.end());
    ASSERT_NE(end, module.lines.end());
    // The search below runs from begin to end, which is a valid range only in this order.
    ASSERT_LT(begin, end);
    // The set-up reads the library information through its traced function.
    EXPECT_NE(std::find_if(begin, end, [](const std::string &l) { return l.rfind("INFO orvLibraryInfo BEGIN", 0) == 0; }),
              end);
}

TEST_F(CallTrace, DisabledLoggerRendersNothing) {
    // With the logger on, the entry lines read the profile's name.
    const ProbeRun on = run("module", "lazy");
    // Only requires that the name was read at least once; the exact number is left open.
    EXPECT_NE(on.out, "reads 0\n");
    EXPECT_TRUE(contains(on.lines, "INFO orvSetUseSystemProxySettings BEGIN. Parametry: ( profile: Liczony, "
                                   "useProxyFromSystemSettings: 1, )"));
    // No logger.conf is written for this run. The count has to stay at 0, so the parameters may be
    // rendered only after the check that the logger is enabled.
    const ProbeRun off = run("module", "lazy", false);
    EXPECT_EQ(off.out, "reads 0\n");
    EXPECT_TRUE(off.lines.empty());
    // The logger is enabled in this run, but the application build does not trace and so must not
    // read the name either.
    EXPECT_EQ(run("app", "lazy").out, "reads 0\n");
}

TEST_F(CallTrace, FrontsWriteTheApiLogOnlyInTheApplicationBuild) {
    const ProbeRun application = run("app", "fronts");
    EXPECT_TRUE(application.lines.empty());
    // Only the function names are looked for, so the layout of the log records can change without
    // breaking the test.
    EXPECT_NE(application.apiLog.find("orvDeleteBuffer"), std::string::npos) << application.apiLog;
    EXPECT_NE(application.apiLog.find("orvReasonText"), std::string::npos) << application.apiLog;

    const ProbeRun module = run("module", "fronts");
    EXPECT_EQ(module.apiLog, "");
    // The complete list, so a front that traced its call twice, or also traced a function it calls
    // inside, would fail here.
    EXPECT_EQ(module.lines, (std::vector<std::string>{
                                "INFO orvDeleteBuffer BEGIN. Parametry: ( buff: <data>, len: 16, )",
                                "INFO orvDeleteBuffer END. Wynik: 0",
                                "INFO orvReasonText BEGIN. Parametry: ( reason: 1, )",
                                "INFO orvReasonText END. Wynik: <pointer_to_data>",
                            }));
}

#ifdef MODULE_FILE
// Loading the PKCS#11 module selects the traced build.
TEST_F(CallTrace, TheModuleTracesTheEngineItLoads) {
    // The two literals are joined at compile time, so MODULE_FILE has to be defined as a quoted
    // string. The scenario is the same as above, hence the same line with length 16.
    const ProbeRun loaded = run("load:" MODULE_FILE, "fronts");
    EXPECT_TRUE(contains(loaded.lines, "INFO orvDeleteBuffer BEGIN. Parametry: ( buff: <data>, len: 16, )"));
    EXPECT_EQ(loaded.apiLog, "");
}
#endif

TEST_F(CallTrace, FourThreadsMakingFirstCalls) {
    const ProbeRun module = run("module", "threads");
    // The threads can interleave in any order, so the lines are sorted before they are compared.
    // Sorting keeps duplicates: four calls with two lines each must give exactly eight, and a line
    // lost or written twice in the race of the first calls would show.
    std::vector<std::string> sorted = module.lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{
                          "INFO orvDeleteBuffer BEGIN. Parametry: ( buff: <data>, len: 8, )",
                          "INFO orvDeleteBuffer BEGIN. Parametry: ( buff: <data>, len: 8, )",
                          "INFO orvDeleteBuffer END. Wynik: 0",
                          "INFO orvDeleteBuffer END. Wynik: 0",
                          "INFO orvReasonText BEGIN. Parametry: ( reason: 1, )",
                          "INFO orvReasonText BEGIN. Parametry: ( reason: 1, )",
                          "INFO orvReasonText END. Wynik: <pointer_to_data>",
                          "INFO orvReasonText END. Wynik: <pointer_to_data>",
                      }));
}

}  // namespace
