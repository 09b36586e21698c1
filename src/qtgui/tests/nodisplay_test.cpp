// The window programs started as a user would start them: without a display
// each ends at once with its message and the no-display status (Qt would
// abort), and "--help" prints each program's switches without needing one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::CommandResult;
using orvalis::test::runCommand;

// `program` with `arguments`, no Qt platform named and no display at all
// (`x` the X display, empty for none); registry and runtime folder private.
CommandResult withoutDisplay(const std::string &program, const std::vector<std::string> &arguments = {},
                             const std::string &x = "")
{
    const orvalis::test::TempDir folder;
    std::vector<std::string> argv{"env", "-u", "QT_QPA_PLATFORM", "DISPLAY=" + x, "WAYLAND_DISPLAY=",
                                  "XDG_RUNTIME_DIR=" + folder.path().string(),
                                  "ORVALIS_REGISTRY_ROOT=" + folder.file("registry").string(), program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv);
}

TEST(NoDisplay, EveryWindowProgramEndsWithItsMessage)
{
    const struct {
        const char *name;
        const char *path;
    } programs[] = {
        {"orvalis_signer", SIGNER_PROGRAM},
        {"tokendesk-x64", TOKENDESK_PROGRAM},
        {"orvalis_activator", ACTIVATOR_PROGRAM},
        {"orvalis_recert", RECERT_PROGRAM},
        {"orvalis_zVeraConfiguration", ZVERA_PROGRAM},
    };
    for (const auto &program : programs) {
        SCOPED_TRACE(program.name);
        const CommandResult result = withoutDisplay(program.path);
        EXPECT_EQ(result.termSignal, 0) << result.err;
        EXPECT_EQ(result.exitCode, orvalis::platform::kNoDisplayStatus) << result.err;
        EXPECT_NE(result.err.find(std::string(program.name) + ": brak ekranu"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Reinstalling the application"), std::string::npos) << result.err;
    }
    // An X display nobody serves is no display either.
    const CommandResult dead = withoutDisplay(SIGNER_PROGRAM, {}, ":97");
    EXPECT_EQ(dead.exitCode, orvalis::platform::kNoDisplayStatus) << dead.err;
}

TEST(NoDisplay, SignerHelpListsTheSwitchesAndOpensNothing)
{
    const CommandResult result = withoutDisplay(SIGNER_PROGRAM, {"--help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_EQ(result.out.rfind("Użycie: orvalis_signer [przełącznik] [pliki...]\n", 0), 0u) << result.out;
    for (const char *line : {"  -d pliki...", "  -u pliki...", "  -p pliki...", "  -t pliki...", "  -c pliki...",
                             "  -z pliki...", "  -x pliki...", "  -e pliki...", "  --help"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    // Only as the first argument: after a file it is a file to sign, and the
    // start then needs a display.
    EXPECT_EQ(withoutDisplay(SIGNER_PROGRAM, {"a.txt", "--help"}).exitCode, orvalis::platform::kNoDisplayStatus);
}

TEST(NoDisplay, EachProgramsHelpListsItsArgumentsAndOpensNothing)
{
    const struct {
        const char *path;
        const char *usage;
        std::vector<const char *> lines;
    } programs[] = {
        {ACTIVATOR_PROGRAM, "Użycie: orvalis_activator [plik z kodem aktywacyjnym]\n",
         {"  bez argumentów   okno aktywacji karty\n", "  plik             okno aktywacji z kodem aktywacyjnym"}},
        {RECERT_PROGRAM, "Użycie: orvalis_recert\n",
         {"  bez argumentów   okno odnowienia certyfikatu\n", "Inne argumenty program pomija.\n"}},
        {ZVERA_PROGRAM, "Użycie: orvalis_zVeraConfiguration\n",
         {"  bez argumentów   okno konfiguracji", "Inne argumenty program pomija.\n"}},
    };
    for (const auto &program : programs) {
        SCOPED_TRACE(program.path);
        const CommandResult result = withoutDisplay(program.path, {"--help"});
        EXPECT_EQ(result.termSignal, 0) << result.err;
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.err.empty()) << result.err;
        EXPECT_EQ(result.out.rfind(program.usage, 0), 0u) << result.out;
        for (const char *line : program.lines)
            EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
        EXPECT_NE(result.out.find("  --help           ten opis\n"), std::string::npos) << result.out;
        // Only as the first argument: the activator takes a later one as a
        // second argument, the others ignore it, and all need a display then.
        EXPECT_EQ(withoutDisplay(program.path, {"kod.cac", "--help"}).exitCode, orvalis::platform::kNoDisplayStatus);
    }
}

}  // namespace
