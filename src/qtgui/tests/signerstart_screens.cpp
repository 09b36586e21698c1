// Real starts of orvalis_signer on a virtual X display (run under xvfb-run):
// which windows it shows, how it ends, and a picture of each window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QTest>

#include <functional>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/instancehandover.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/singleinstancemutex.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tests/xwindows.h"
#include "testsupport/qt/screenshot.h"

namespace {

struct StartResult {
    std::vector<ForeignWindow> windows;  // all shown while it ran
    int exitCode = -1;
    bool ended = false;
};

// Starts the program; each time it shows a window, that window is pictured
// as `<shot>-<n>.png` and closed. Ends when the program does.
StartResult startSigner(const QString &shot, const QStringList &arguments = {})
{
    StartResult result;
    QProcess signer;
    signer.setProcessChannelMode(QProcess::ForwardedChannels);
    signer.start(QStringLiteral(SIGNER_PROGRAM), arguments);
    if (!signer.waitForStarted(10000))
        return result;
    QElapsedTimer clock;
    clock.start();
    while (signer.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        const std::vector<ForeignWindow> shown = windowsOfProcess(signer.processId());
        if (shown.empty()) {
            QTest::qWait(100);  // serving this process's own sockets meanwhile
            continue;
        }
        QTest::qWait(500);  // let it paint, and let any further window appear
        for (const ForeignWindow &window : windowsOfProcess(signer.processId())) {
            result.windows.push_back(window);
            const QString name = shot + "-" + QString::number(result.windows.size());
            const QPixmap picture = grabForeignWindow(window.id);
            QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
            if (!picture.isNull() && picture.save(QStringLiteral(SCREENSHOT_DIR "/") + name + ".png"))
                std::printf("screenshot %s/%s.png\n", SCREENSHOT_DIR, qPrintable(name));
            closeWindow(window.id);
        }
        signer.waitForFinished(1000);
    }
    if (signer.state() != QProcess::NotRunning) {
        signer.kill();
        signer.waitForFinished(5000);
        return result;
    }
    result.ended = true;
    result.exitCode = signer.exitStatus() == QProcess::NormalExit ? signer.exitCode() : -1;
    return result;
}

QStringList titles(const StartResult &result)
{
    QStringList out;
    for (const ForeignWindow &window : result.windows)
        out << window.title;
    return out;
}

TEST(SignerStart, ASecondInstanceShowsOnlyTheInformationBox)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    SingleInstanceMutex running("ORVALIS_SIGNATURE_SINGLE_INSTANCE_MUTEX");
    ASSERT_FALSE(running.alreadyExists());
    const StartResult result = startSigner(QStringLiteral("second-instance"));
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(titles(result), QStringList{"Orvalis Signature"});
}

// A second start with a file hands it to the running instance and ends
// without a window; when the instance does not take it, the information box
// says so.
TEST(SignerStart, ASecondStartHandsItsFileToTheRunningInstance)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    SingleInstanceMutex running(kSignerInstanceName);
    ASSERT_FALSE(running.alreadyExists());
    const QString file = QString::fromStdString(registry.root.file("umowa.txt.sig").string());
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take);
        std::vector<std::pair<int, QStringList>> received;
        InstanceHandover handover([&](int action, const QStringList &files) {
            received.emplace_back(action, files);
            return take;
        });
        ASSERT_TRUE(handover.listen(QString::fromLatin1(kSignerInstanceName)));
        const StartResult result =
            startSigner(take ? QStringLiteral("handed-over") : QStringLiteral("not-handed-over"), {"-t", file});
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(titles(result), take ? QStringList() : QStringList{"Orvalis Signature"});
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].first, ActionTimestamp);
        EXPECT_EQ(received[0].second, QStringList{file});
    }
}

// Without files: the engine is prepared, the main window opens, and closing
// it by its frame ends the program.
TEST(SignerStart, AloneShowsTheMainWindowAndEndsWhenItCloses)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    const StartResult result = startSigner(QStringLiteral("alone"));
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(titles(result), QStringList{"Orvalis Signature"});
    EXPECT_TRUE(std::filesystem::is_directory(registry.databaseFolder("Karta")));
}

// The switches -p and -t with a file open the add-signature and timestamp
// windows, each titled by its action; closing the window ends the program.
TEST(SignerStart, SignedFileSwitchesOpenTheirWindow)
{
    QStringList seen;
    for (const char *action : {"-p", "-t"}) {
        SCOPED_TRACE(action);
        SignerRegistry registry;
        registry.settings("Karta", false);
        registry.profile("Karta");
        const QString file = QString::fromStdString(registry.root.file("umowa.txt.sig").string());
        const StartResult result =
            startSigner(QStringLiteral("signed-file") + action, {QString::fromLatin1(action), file});
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 0);
        ASSERT_EQ(titles(result).size(), 1);
        const QString title = titles(result).front();
        EXPECT_TRUE(title.endsWith(QStringLiteral(" - Orvalis Signature"))) << title.toStdString();
        EXPECT_FALSE(seen.contains(title)) << title.toStdString();
        seen << title;
    }
}

struct Refusal {
    const char *shot;
    std::function<void(SignerRegistry &)> setUp;
    const char *title;
};

TEST(SignerStart, ConfigurationProblemsShowTheirBoxAndEndWithZero)
{
    const Refusal cases[] = {
        {"profiles-in-a-file",
         [](SignerRegistry &r) {
             r.settings("Karta", false);
             r.profile("Karta");
             r.commonProfiles(2);
         },
         "Błąd!"},
        {"no-profile",
         [](SignerRegistry &r) {
             r.settings("Karta", false);
             r.emptyProfileKey();
         },
         "Błąd!"},
        {"other-database-type",
         [](SignerRegistry &r) {
             r.settings("Karta", false);
             r.profile("Karta", "w pamieci");
         },
         "Błąd!"},
        {"profile-choice",
         [](SignerRegistry &r) {
             r.settings("Pierwszy", true);
             r.profile("Pierwszy");
             r.profile("Drugi");
         },
         "Wybierz profil - Orvalis Signature"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.shot);
        SignerRegistry registry;
        c.setUp(registry);
        const StartResult result = startSigner(QString::fromLatin1(c.shot));
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(titles(result), QStringList{QString::fromUtf8(c.title)});
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!OnXDisplay())
        return 0;
    return RUN_ALL_TESTS();
}
