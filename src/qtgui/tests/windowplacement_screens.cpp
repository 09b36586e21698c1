// Action windows, wizards and the per-file options dialog in real windows on
// a 1280 x 800 virtual screen whose window manager (framingwm) frames them
// with a title bar: each next action window opens with its frame where the
// last one's stood, however many open one after the other, and a frame left
// off the screen comes back onto it; the options dialog is as tall as its
// page, its title bar and buttons on the screen. The dialogs are kept as
// screenshots in SCREENSHOT_DIR.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "src/engine/orvprofile.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisabstractactiondialog.h"
#include "src/qtgui/orvalisabstractactionwizard.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingssealwidget.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/settingssignaturewidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/peer_process.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

namespace {

constexpr int kTitle = 24;

// The window's place once the window manager has framed it and its moves
// have settled: the same frame over a quarter of a second of events.
QRect settledFrame(QWidget &window)
{
    QElapsedTimer clock;
    clock.start();
    QRect last;
    int same = 0;
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const QRect frame = OVGuiUtils::frameGeometry(window);
        const bool framed = OVGuiUtils::frameMargins(window).top() == kTitle;
        same = framed && frame == last ? same + 1 : 0;
        last = frame;
        if (same >= 10)
            return frame;
    }
    const QMargins margins = OVGuiUtils::frameMargins(window);
    ADD_FAILURE() << "the window was not framed, or does not settle: frame " << last.x() << "," << last.y() << " "
                  << last.width() << "x" << last.height() << ", margins " << margins.left() << "," << margins.top()
                  << "," << margins.right() << "," << margins.bottom();
    return last;
}

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The GUI context an action window needs: the settings and a signing profile.
struct ProfileReady {
    ProfileReady()
    {
        if (!guiCtx().guiConfig)
            guiCtx().guiConfig = std::make_unique<GuiConfig>();
        if (!guiCtx().profile)
            guiCtx().profile = createProfile(ORVPROFILE_PKCS11).release();
    }
};

class ActionWindow : private ProfileReady, public OrvalisAbstractActionDialog {};

// Leaves an action window with its frame's corner at `corner`.
void leaveActionWindowAt(const QPoint &corner)
{
    ActionWindow window;
    settledFrame(window);
    window.setGeometry(QRect(corner + QPoint(0, kTitle), window.size()));
    EXPECT_EQ(settledFrame(window).topLeft(), corner);
    window.hide();
}

// The first signing window of a run, stretched to the height of a low screen
// (1024 x 768 among the runs): its frame, title bar included, lies inside the
// available area.
TEST(WindowPlacement, TheFirstSigningWindowKeepsItsFrameOnTheScreen)
{
    const std::string registryRoot = std::getenv("ORVALIS_REGISTRY_ROOT");
    {
        SignerRegistry registry;
        registry.settings("Karta", false);
        registry.profile("Karta");
        ModalAnswerer answerer;
        ASSERT_TRUE(guiCtx().load()) << answerer.texts();
        DialogSign window(nullptr, -1, false);
        ASSERT_TRUE(answerer.boxes.empty()) << answerer.texts();
        const QRect frame = settledFrame(window);
        EXPECT_TRUE(screenArea().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                  << frame.height() << " on " << screenArea().width() << "x"
                                                  << screenArea().height();
        window.hide();
        guiCtx().releaseProfile();
    }
    ::setenv("ORVALIS_REGISTRY_ROOT", registryRoot.c_str(), 1);
}

TEST(WindowPlacement, EachActionWindowOpensWhereTheLastOneStood)
{
    const QPoint corner(180, 40);
    leaveActionWindowAt(corner);
    for (int round = 1; round <= 3; ++round) {
        ActionWindow window;
        const QRect frame = settledFrame(window);
        EXPECT_EQ(frame.topLeft(), corner) << "window " << round;
        EXPECT_TRUE(screenArea().contains(frame)) << "window " << round;
        window.hide();
    }
    OrvalisAbstractActionWizard wizard;
    wizard.show();
    EXPECT_EQ(settledFrame(wizard).topLeft(), corner) << "the wizard";
    wizard.hide();
    ActionWindow after;
    EXPECT_EQ(settledFrame(after).topLeft(), corner) << "the window after the wizard";
}

TEST(WindowPlacement, AFrameLeftOffTheScreenComesBackOntoIt)
{
    for (const QPoint &corner : {QPoint(-400, -300), QPoint(1100, 700)}) {
        leaveActionWindowAt(corner);
        {
            ActionWindow window;
            const QRect frame = settledFrame(window);
            EXPECT_TRUE(screenArea().contains(frame)) << corner.x() << "," << corner.y();
        }
        leaveActionWindowAt(corner);
        OrvalisAbstractActionWizard wizard;
        wizard.show();
        EXPECT_TRUE(screenArea().contains(settledFrame(wizard))) << corner.x() << "," << corner.y();
    }
}

TEST(WindowPlacement, OptionsDialogFitsItsPageIntoTheScreen)
{
    leaveActionWindowAt(QPoint(100, 20));
    ActionWindow owner;
    settledFrame(owner);
    for (bool seal : {false, true}) {
        SCOPED_TRACE(seal ? "seal" : "signature");
        // As the signing window opens it for a document.
        SettingsSignatureDialog dialog(seal, &owner);
        dialog.setCommitmentVisible(true, true);
        dialog.setExtensionListVisible(false, false);
        dialog.setFormatBoxVisible(true, true);
        dialog.setFormatSectionVisible(true, true);
        dialog.selectExtensionForFile(QStringLiteral("notatka.txt"));
        dialog.show();
        const QRect frame = settledFrame(dialog);
        EXPECT_TRUE(screenArea().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                  << frame.height();
        const QDialogButtonBox *buttons = dialog.form()->buttonBox;
        const QRect buttonsOnScreen(buttons->mapToGlobal(QPoint()), buttons->size());
        EXPECT_TRUE(screenArea().contains(buttonsOnScreen));
        // The page fills the dialog: no empty band below it.
        const QScrollArea *area = seal ? dialog.form()->settingsSealWidget->form()->scrollArea
                                       : dialog.form()->settingsSignatureWidget->form()->scrollArea;
        const int page = area->widget()->sizeHint().height();
        EXPECT_LE(area->viewport()->height(), page + 2) << "a page of " << page;
        EXPECT_TRUE(area->verticalScrollBar()->maximum() == 0 || frame.height() == screenArea().height());
        KeepScreenshot(dialog, SCREENSHOT_DIR, seal ? "options-seal-1280x800" : "options-signature-1280x800");
        dialog.hide();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Private folders: the registry, the settings and the log.
    orvalis::test::TempDir home;
    ::setenv("ORVALIS_REGISTRY_ROOT", (home.path() / "registry").c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    orvalis::test::PeerProcess manager({FRAMING_WM, std::to_string(kTitle)});
    for (int wait = 0; manager.out().find("ready") == std::string::npos; ++wait) {
        if (!manager.running() || wait > 400) {
            std::fprintf(stderr, "the window manager did not start: %s\n", manager.err().c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    QApplication application(argc, argv);
    if (!OnXDisplay())
        return 1;
    const int result = RUN_ALL_TESTS();
    guiCtx().releaseProfile();
    return result;
}
