// A window's ticket on its task: once abandoned the task moves nothing into
// place, and what it made goes, while a later run's files of the same names
// stay; a task that claimed its end finishes its output whatever the window does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "src/base/filereplace.h"
#include "src/base/safefile.h"
#include "src/qtgui/taskticket.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::namesIn;

// A task's engine output: written beside `path`, moved there on commit.
bool writeOutput(const fs::path &path, SafeFile &out)
{
    out.removalMode = SafeFile::kDelete;
    return out.open(path.string().c_str(), "wb") && out.write("podpis", 1, 6) == 6;
}

// A task's folder and ticket, its gate installed on the test's thread.
class TaskTicketFiles : public ::testing::Test {
protected:
    orvalis::test::TempDir folder;
    TaskTicket ticket;
    const PublishGate::Installed installed{ticket.gate()};
};

TEST_F(TaskTicketFiles, AnAbandonedTaskPublishesNothingAndItsFilesGo)
{
    SafeFile out;
    ASSERT_TRUE(writeOutput(folder.file("doc4.txt.rpr"), out));
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);
    EXPECT_TRUE(ticket.abandon());
    EXPECT_TRUE(namesIn(folder.path()).empty());
    EXPECT_FALSE(ticket.claim());
    EXPECT_FALSE(out.commit());
    EXPECT_FALSE(ticket.end());
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST_F(TaskTicketFiles, AClaimedTaskFinishesItsOutputWhateverTheWindowDoes)
{
    SafeFile out;
    ASSERT_TRUE(writeOutput(folder.file("doc4.txt.rpr"), out));
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(ticket.claim());
    EXPECT_FALSE(ticket.abandon());
    EXPECT_TRUE(moveFileReplacing(folder.file("doc4.txt.rpr").string(), folder.file("doc4.txt.xades").string()));
    EXPECT_TRUE(ticket.end());
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"doc4.txt.xades"});
}

// The first run (this ticket's) had moved its intermediate into place when
// it was abandoned; the second run's intermediate of the same name, and its
// file being written, survive the first run's late write and its end.
TEST_F(TaskTicketFiles, TheEndOfAnAbandonedTaskLeavesTheNextRunsFilesAlone)
{
    const fs::path intermediate = folder.file("doc4.txt.rpr");
    {
        SafeFile out;
        ASSERT_TRUE(writeOutput(intermediate, out));
        ASSERT_TRUE(out.commit());
        ASSERT_TRUE(ticket.abandon());
        EXPECT_FALSE(fs::exists(intermediate));
    }
    TaskTicket second;
    SafeFile writing;
    {
        const PublishGate::Installed secondsGate(second.gate());
        SafeFile out;
        ASSERT_TRUE(writeOutput(intermediate, out));
        ASSERT_TRUE(out.commit());
        ASSERT_TRUE(writeOutput(folder.file("doc4.txt.xades"), writing));
    }
    const std::set<std::string> secondsFiles = namesIn(folder.path());
    ASSERT_EQ(secondsFiles.size(), 2u);
    SafeFile late;
    ASSERT_TRUE(writeOutput(intermediate, late));
    EXPECT_FALSE(late.commit());
    EXPECT_FALSE(ticket.end());
    EXPECT_EQ(namesIn(folder.path()), secondsFiles);

    const PublishGate::Installed secondsGate(second.gate());
    EXPECT_TRUE(second.claim());
    EXPECT_TRUE(writing.commit());
    EXPECT_TRUE(second.end());
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"doc4.txt.rpr", "doc4.txt.xades"}));
}

}  // namespace
