#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/qtgui/commandline.h"
#include "src/qtgui/guiaction.h"

namespace {

struct Case {
    std::vector<std::string> arguments;  // after the program name
    int action;
    std::vector<std::string> files;
};

CommandLine parse(const std::vector<std::string> &arguments)
{
    std::vector<const char *> argv{"orvalis_signer"};
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), ActionMainWindow);
}

TEST(CommandLine, ActionsAndFiles)
{
    const Case cases[] = {
        {{}, ActionMainWindow, {}},
        {{"a.txt", "b.pdf"}, ActionSign, {"a.txt", "b.pdf"}},
        {{"-d", "s.xades"}, ActionVerify, {"s.xades"}},
        {{"-c", "f"}, ActionContraSignature, {"f"}},
        {{"-e", "f"}, ActionProtect, {"f"}},
        {{"-p", "f"}, ActionAddSignature, {"f"}},
        {{"-t", "f"}, ActionTimestamp, {"f"}},
        {{"-u", "f"}, ActionUnprotectVerify, {"f"}},
        {{"-x", "f"}, ActionDocumentView, {"f"}},
        {{"-z", "f"}, ActionSignatureInfo, {"f"}},
        // A switch alone sets its action without files (the main window opens).
        {{"-t"}, ActionTimestamp, {}},
        // After the first file or switch everything is a file.
        {{"a.txt", "-d"}, ActionSign, {"a.txt", "-d"}},
        {{"-d", "-z", "x"}, ActionVerify, {"-z", "x"}},
        {{"a", ""}, ActionSign, {"a", ""}},
        // An unlisted or upper-case letter, a longer switch, a lone "-": parsing stops.
        {{"-q", "f"}, ActionMainWindow, {}},
        {{"-D", "f"}, ActionMainWindow, {}},
        {{"-dx", "f"}, ActionMainWindow, {}},
        {{"-", "f"}, ActionMainWindow, {}},
        {{"-\xc4\x85", "f"}, ActionMainWindow, {}},
        {{"--", "f"}, ActionMainWindow, {}},
    };
    for (const Case &c : cases) {
        const CommandLine line = parse(c.arguments);
        std::string shown;
        for (const std::string &argument : c.arguments)
            shown += "[" + argument + "]";
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.files, c.files) << shown;
    }
}

// "--help" only as the first argument; it opens no window and takes no files.
TEST(CommandLine, HelpAsTheFirstArgumentOnly)
{
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--help", "a.txt"}).help);
    EXPECT_TRUE(parse({"--help", "a.txt"}).files.empty());
    for (const std::vector<std::string> &other :
         {std::vector<std::string>{}, {"a.txt", "--help"}, {"-d", "--help"}, {"-help"}, {"--helpx"}, {"-h"}})
        EXPECT_FALSE(parse(other).help) << other.size();
    EXPECT_EQ(parse({"a.txt", "--help"}).files, (std::vector<std::string>{"a.txt", "--help"}));
    // The text names every switch the parser takes.
    const std::string help = commandLineHelp("orvalis_signer");
    for (char letter : std::string("cdeptuxz")) {
        const std::string line = std::string("  -") + letter + " ";
        EXPECT_NE(help.find(line), std::string::npos) << letter;
        EXPECT_NE(parse({std::string("-") + letter, "f"}).action, ActionMainWindow) << letter;
    }
}

TEST(CommandLine, KeepsTheActionItStartedWithWhenParsingStops)
{
    const char *argv[] = {"orvalis_signer", "-k", "f"};
    EXPECT_EQ(parseCommandLine(3, argv, ActionSeal).action, ActionSeal);
    EXPECT_EQ(parseCommandLine(1, argv, ActionSeal).action, ActionSeal);
}

}  // namespace
