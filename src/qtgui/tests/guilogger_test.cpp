// The GUI log: its line form, its truncation at each start, a folder that
// cannot be made, and whole lines from concurrent writers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/guilogger.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

namespace {

// Returns the file's lines without their line ends. A file that cannot be opened gives an empty
// vector, so a log that was never written shows up in the callers as a wrong line count.
std::vector<std::string> lines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// Matches the date, the time and the blank after them, 20 characters in all, so what follows the
// match starts at the level tag.
const std::regex kStamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");

TEST(GuiLog, LineFormAndLevelTags)
{
    TempDir dir;
    {
        // The logger lives in an inner scope so that it is destroyed before the file is read back.
        GuiLogger log(dir.path().string());
        ASSERT_TRUE(log.isEnabled());
        EXPECT_EQ(log.filePath(), (dir.path() / "orvalis_signer" / "OVLogs.txt").string());
        log.error("nie działa", "Karta");
        log.info("bez nazwy", nullptr);
        // These levels give, in this order, FATAL, WARNING, DEBUG, TRACE and twice UNKNOWN; 7 and
        // -1 lie outside the known range on either side.
        for (int level : {0, 2, 4, 5, 7, -1})
            log.write(level, "m", nullptr);
    }
    const auto all = lines((dir.path() / "orvalis_signer" / "OVLogs.txt").string());
    // The first two lines come from the logger's own start, before any message. A null second
    // argument leaves out the second bracket altogether.
    const std::vector<std::string> tails{
        "[INFO] [OV Version] 3.9.26.71", "[INFO] [OV Source Date] K.2026052201", "[ERROR] [Karta] nie działa",
        "[INFO] bez nazwy", "[FATAL] m", "[WARNING] m", "[DEBUG] m", "[TRACE] m", "[UNKNOWN] m", "[UNKNOWN] m"};
    ASSERT_EQ(all.size(), tails.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::smatch stamp;
        // match_continuous ties the match to the start of the line; without it a stamp further in
        // would pass and the cut below would be wrong.
        ASSERT_TRUE(std::regex_search(all[i], stamp, kStamp, std::regex_constants::match_continuous)) << all[i];
        EXPECT_EQ(all[i].substr(stamp.length()), tails[i]);
    }
}

TEST(GuiLog, EachStartEmptiesTheFile)
{
    TempDir dir;
    const std::string path = (dir.path() / "orvalis_signer" / "OVLogs.txt").string();
    {
        GuiLogger first(dir.path().string());
        first.info("pierwszy", nullptr);
    }
    {
        GuiLogger second(dir.path().string());
        second.info("drugi", nullptr);
    }
    const auto all = lines(path);
    // Two opening lines and "drugi". Had the second start appended, there would be 3 + 3 = 6.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(all[2].find("drugi"), std::string::npos);
    for (const auto &line : all)
        EXPECT_EQ(line.find("pierwszy"), std::string::npos);
}

TEST(GuiLog, AFolderThatCannotBeMadeDisablesTheLog)
{
    TempDir dir;
    { std::ofstream(dir.path() / "orvalis_signer") << "a file in the folder's place"; }
    // A plain file already holds the name the logger needs for its folder.
    GuiLogger log(dir.path().string());
    EXPECT_FALSE(log.isEnabled());
    log.error("lost", "x");
    GuiLogger none("");
    EXPECT_FALSE(none.isEnabled());
    none.info("lost", nullptr);
}

TEST(GuiLog, ConcurrentWritersNeverInterleaveLines)
{
    TempDir dir;
    {
        GuiLogger log(dir.path().string());
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&log, t] {
                // Each thread repeats one letter of its own, so a line mixed from two writers
                // cannot match the pattern below.
                const std::string message(200, static_cast<char>('a' + t));
                for (int i = 0; i < 250; ++i)
                    log.info(message.c_str(), "w");
            });
        for (auto &writer : writers)
            writer.join();
    }
    const auto all = lines((dir.path() / "orvalis_signer" / "OVLogs.txt").string());
    // The two opening lines plus 4 x 250 messages, 1002 in all: a lost or split line changes the
    // count.
    ASSERT_EQ(all.size(), 2u + 4 * 250);
    const std::regex whole(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[INFO\] \[w\] (a{200}|b{200}|c{200}|d{200}))");
    for (std::size_t i = 2; i < all.size(); ++i)
        ASSERT_TRUE(std::regex_match(all[i], whole)) << i;
}

TEST(GuiLog, ExceptionsCarryTheirText)
{
    try {
        throw CspException("brak kontenera");
    } catch (const OrvGuiException &e) {
        EXPECT_STREQ(e.what(), "brak kontenera");
        const OrvGuiException copy = e;
        EXPECT_STREQ(copy.what(), "brak kontenera");
    }
}

}  // namespace
