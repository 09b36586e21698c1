// The main window in its three views and the about page in real windows (run
// under xvfb-run), each kept as a screenshot in SCREENSHOT_DIR. With
// "--small-screen" (a screen lower than the window) it checks instead that
// the window shrinks to the screen and sits 10 pixels below the centre.

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <memory>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalismaindialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/updatewidget.h"
#include "testsupport/qt/screenshot.h"

namespace {

int smallScreen()
{
    OrvalisMainDialog window;
    window.show();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    std::printf("screen %dx%d, window %dx%d at %d,%d\n", screen.width(), screen.height(), window.width(),
                window.height(), frame.x(), frame.y());
    bool ok = true;
    if (window.height() > screen.height() - 50) {
        std::fprintf(stderr, "window higher than the screen less 50\n");
        ok = false;
    }
    if (window.width() != 780) {
        std::fprintf(stderr, "width changed\n");
        ok = false;
    }
    if (frame.y() != available.height() / 2 - frame.height() / 2 + 10) {
        std::fprintf(stderr, "not 10 pixels below the centre\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    SignerRegistry registry;
    guiCtx().guiConfig = std::make_unique<GuiConfig>();
    guiCtx().guiConfig->GuiCheckUpdate = false;
    if (argc > 1 && std::strcmp(argv[1], "--small-screen") == 0)
        return smallScreen();

    bool ok = true;
    {
        OrvalisMainDialog window;
        ok = KeepScreenshot(window, SCREENSHOT_DIR, "main-window-basic") && ok;
        window.form()->advancedViewButton->click();
        ok = KeepScreenshot(window, SCREENSHOT_DIR, "main-window-advanced") && ok;
        window.form()->cardsOperationsButton->click();
        ok = KeepScreenshot(window, SCREENSHOT_DIR, "main-window-card") && ok;
    }
    guiCtx().guiConfig->GuiCheckUpdate = true;
    UpdateWidget about;
    ok = KeepScreenshot(about, SCREENSHOT_DIR, "about-page") && ok;
    guiCtx().guiConfig.reset();
    return ok ? 0 : 1;
}
