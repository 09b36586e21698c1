// The renewal program itself on a virtual X display (run under xvfb-run),
// closed by its title bar's button while a renewal service accepts and never
// answers: the process ends at once, with no box after the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tests/xwindows.h"
#include "src/recert/windows/recertstartup.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/silent_listener.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

// The engine's network time-out while the service is silent: far above
// what the test allows for the end.
constexpr std::uint32_t kNetTimeoutSeconds = 30;

// The renewal program's settings: the signing profile, the language, both
// services of both kinds at `base`; the engine's network time-out.
void writeSettings(SignerRegistry &registry, const std::string &base) {
    registry.profile("Karta");
    RegistryKey settings;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, std::string(kRecertProgramKey) + "\\Settings", settings), 0);
    settings.setValue("GuiSigProfile", orvalis::platform::registryString("Karta"));
    settings.setValue("NoDefaultProfile", orvalis::platform::registryDword(0));
    // Polish whatever the system's locale, so that the window is found by its title.
    settings.setValue("GuiLang", orvalis::platform::registryString("pl"));
    for (const char *name : {"GuiRecertificationHost", "GuiRecertificationHostNonQual"})
        settings.setValue(name, orvalis::platform::registryString(base + "/ws/recert"));
    for (const char *name : {"GuiRecertificationHostCertificateService", "GuiRecertificationHostNonQualCertificateService"})
        settings.setValue(name, orvalis::platform::registryString(base + "/ws/certificate"));
    RegistryKey engine;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", engine), 0);
    engine.setValue("nettimeout", orvalis::platform::registryDword(kNetTimeoutSeconds));
}

// The program's windows once it shows one, within `limitMs`.
std::vector<ForeignWindow> firstWindows(const QProcess &program, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (program.state() != QProcess::NotRunning && clock.elapsed() < limitMs) {
        const std::vector<ForeignWindow> shown = windowsOfProcess(program.processId());
        if (!shown.empty()) return shown;
        QTest::qWait(50);
    }
    return {};
}

TEST(RecertProgram, ClosedDuringASilentServiceCallTheProcessEndsAtOnce) {
    orvalis::test::SilentListener silent;
    SignerRegistry registry;
    ASSERT_NO_FATAL_FAILURE(writeSettings(registry, "http://127.0.0.1:" + std::to_string(silent.port())));

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(RECERT_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    // The start window, waiting for the version check.
    const std::vector<ForeignWindow> shown = firstWindows(program, 30000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title.toStdString(), "Orvalis Odnowienie certyfikatu");
    QTest::qWait(300);
    ASSERT_EQ(program.state(), QProcess::Running) << "the check is still waiting";
    ASSERT_TRUE(closeWindow(shown[0].id));

    QElapsedTimer clock;
    clock.start();
    std::vector<ForeignWindow> later;
    while (program.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        for (const ForeignWindow &window : windowsOfProcess(program.processId()))
            if (window.id != shown[0].id) later.push_back(window);
        program.waitForFinished(50);
    }
    const qint64 took = clock.elapsed();
    EXPECT_EQ(program.state(), QProcess::NotRunning);
    EXPECT_LT(took, 5000) << "closed at once, not after the network time-out";
    EXPECT_TRUE(later.empty()) << later.front().title.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}  // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!OnXDisplay()) return 0;
    return RUN_ALL_TESTS();
}
