// Documents opened in the applications of a test desktop: its own XDG data
// and configuration folders (of the system's, only the MIME database), whose
// entries run a script that records what it was given and the document's
// mode while it ran.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "src/qtgui/desktopentry.h"
#include "src/qtgui/lockedfiles.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/tests/testdesktop.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

namespace {

// The temporary stream is closed at the end of the statement, so the whole text is in the file on
// return. An existing file is replaced.
void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that does not exist reads as an empty string, which the tests use to see that no viewer
// wrote to the log.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mask keeps the permission bits alone: 0100640 for a regular file becomes 0640. The structure
// starts zeroed, so a missing file gives 0.
mode_t modeOf(const std::filesystem::path &path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

class OpenDocument : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        const auto data = dir.file("data"), config = dir.file("config");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The user's and the system-wide configuration both point at the test's folder, so no
        // association of the machine running the test can take part.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
        setenv("XDG_DATA_DIRS", systemMimeDatabaseOnly(dir.path()).c_str(), 1);
        const auto script = dir.file("record.sh");
        // The script appends one line per start: the viewer's name, the document's path and the
        // octal mode at that moment, such as "viewer /tmp/x/document.pdf 440".
        writeFile(script, "#!/bin/sh\nprintf '%s %s %s\\n' \"$1\" \"$2\" \"$(stat -c %a \"$2\")\" >> '" +
                              log.string() + "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // xdg-mime answers only entries whose program exists.
        for (const char *viewer : {"viewer", "editor", "orvalis_signer"})
            writeFile(data / "applications" / (std::string(viewer) + ".desktop"),
                      "[Desktop Entry]\nType=Application\nName=" + std::string(viewer) + "\nExec=" +
                          script.string() + " " + viewer + " %f\n");
        // XML is given to the signer's own entry on purpose, to produce the separate result 6 in
        // the table of cases.
        writeFile(config / "mimeapps.list", "[Default Applications]\napplication/pdf=viewer.desktop\n"
                                            "text/plain=editor.desktop\napplication/xml=orvalis_signer.desktop\n");
    }

    std::filesystem::path document(const std::string &name)
    {
        const auto path = dir.file(name);
        writeFile(path, "content");
        // The owner's write bit is set, so making the file read-only shows as a change from 0640
        // to 0440.
        std::filesystem::permissions(path, std::filesystem::perms(0640));
        return path;
    }

    // Waiting is the default, so the script has finished and its log line can be read when the
    // call returns.
    int open(const std::filesystem::path &path, LockedFiles *table, bool wait = true, bool warn = false)
    {
        return OVGuiUtils::openDocument(QString::fromStdString(path.string()), table, true, wait, warn);
    }

    // Must stay declared before the log path, whose initialiser uses it.
    TempDir dir;
    std::filesystem::path log = dir.file("started.log");
};

TEST_F(OpenDocument, ResultsByTypeAndAssociation)
{
    // Result 4 is for programs and launchers, whatever the case of the extension; 1 means no
    // application is found, 6 the signer's own entry and 0 a started viewer. "script.JS" reaches
    // the editor although the list names that only for text/plain.
    const struct {
        const char *name;
        int result;
        const char *started;  // viewer named in the log, or none
    } cases[] = {
        {"program.EXE", 4, nullptr},      {"library.dll", 4, nullptr},   {"run.com", 4, nullptr},
        {"launcher.desktop", 4, nullptr}, {"signed.xml", 6, nullptr},    {"image.png", 1, nullptr},
        {"data.orvnone", 1, nullptr},     {"no_extension", 1, nullptr},  {"script.JS", 0, "editor"},
        {"document.pdf", 0, "viewer"},
    };
    for (const auto &c : cases) {
        // The script appends, so a line left by an earlier case would be taken for this one's.
        std::filesystem::remove(log);
        const auto path = document(c.name);
        EXPECT_EQ(open(path, nullptr), c.result) << c.name;
        const std::string started = readFile(log);
        if (c.started)
            EXPECT_EQ(started.rfind(std::string(c.started) + " " + path.string() + " ", 0), 0u) << c.name << started;
        else
            EXPECT_EQ(started, "") << c.name;
    }
}

TEST_F(OpenDocument, ReadOnlyWhileAWaitedViewerRuns)
{
    const auto path = document("document.pdf");
    LockedFiles table;
    EXPECT_EQ(open(path, &table), 0);
    // The mode in the log was read while the viewer ran: 0640 without its write bit is 0440. The
    // checks below show that the mode and the table are back as before once it has ended.
    EXPECT_EQ(readFile(log), "viewer " + path.string() + " 440\n");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_FALSE(table.isLocked(QString::fromStdString(path.string())));
}

TEST_F(OpenDocument, CancelAtTheWarningStartsNothingAndKeepsTheMode)
{
    const auto path = document("document.pdf");
    LockedFiles table;
    QString informative;
    // Armed before the document is opened, because the warning box holds up open() until it is
    // answered.
    WhenModalShown([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        ASSERT_NE(box, nullptr);
        informative = box->informativeText();
        EXPECT_EQ(box->text(), "Uwaga!");
        // With Cancel as the default button, pressing Enter at the warning opens nothing.
        EXPECT_EQ(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Cancel));
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "Anuluj");
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(open(path, &table, true, true), 5);
    EXPECT_TRUE(informative.startsWith("Prezentacja podpisywanych danych")) << informative.toStdString();
    EXPECT_EQ(readFile(log), "");
    EXPECT_EQ(modeOf(path), 0640u);
}

TEST(LockedFilesTable, LockingAgainRestoresTheFirstModeFirst)
{
    TempDir dir;
    const auto path = dir.file("doc.txt");
    writeFile(path, "x");
    std::filesystem::permissions(path, std::filesystem::perms(0664));
    const QString name = QString::fromStdString(path.string());
    LockedFiles table;
    EXPECT_EQ(table.lockFile(name, true), 0);
    EXPECT_EQ(modeOf(path), 0444u);
    // The file is already 0444 at this second lock. Recording the mode again would overwrite 0664,
    // and unlockAll() would then leave the file read-only.
    EXPECT_EQ(table.lockFile(name, true), 0);
    EXPECT_EQ(modeOf(path), 0444u);
    table.unlockAll();
    EXPECT_EQ(modeOf(path), 0664u) << "the mode before the first lock, not the read-only one";
    EXPECT_EQ(table.lockFile(QString::fromStdString(dir.file("missing").string()), true), 1);
    // A false second argument succeeds as well, but the file does not count as locked afterwards.
    EXPECT_EQ(table.lockFile(name, false), 0);
    EXPECT_FALSE(table.isLocked(name));
}

TEST(DesktopEntryExec, FieldCodesAndQuoting)
{
    const struct {
        const char *exec;
        std::vector<std::string> arguments;
    } cases[] = {
        {"viewer %f", {"viewer", "/d/a b.pdf"}},
        {"viewer --open=%u", {"viewer", "--open=/d/a b.pdf"}},
        {"viewer", {"viewer", "/d/a b.pdf"}},
        {"\"/opt/my viewer/bin\" %i --title %c %F", {"/opt/my viewer/bin", "--title", "Name", "/d/a b.pdf"}},
        {"\"quoted \\\"in\\\" \\\\ \" 100%%", {"quoted \"in\" \\ ", "100%", "/d/a b.pdf"}},
        {"\"unterminated %f", {}},
        {"viewer 50%", {}},
        {"   ", {}},
    };
    // The path contains a space to show that codes are filled in after the line is split:
    // "--open=%u" stays one argument. Without a file code the path is appended at the end, %i adds
    // nothing here and "%%" gives one percent sign. An unclosed quote, a lone '%' at the end or a
    // blank line gives an empty list.
    for (const auto &c : cases)
        EXPECT_EQ(execArguments(c.exec, "/d/a b.pdf", "Name", "/e.desktop"), c.arguments) << c.exec;
}

}  // namespace
