// The settings dialog in a real window (run under xvfb-run) on its first
// page, the PIN page and the general page, each kept as a screenshot in
// SCREENSHOT_DIR. With "--small-screen" it checks instead that on a screen
// lower than 730 pixels the dialog may shrink to 510 pixels and fits.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <memory>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingsdialog.h"
#include "src/qtgui/settingsgeneralwidget.h"
#include "src/qtgui/settingspinwidget.h"
#include "src/qtgui/settingstabwidget.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/screenshot.h"

namespace {

int smallScreen(SettingsDialog &dialog)
{
    dialog.show();
    QApplication::processEvents();
    const int screen = QGuiApplication::primaryScreen()->geometry().height();
    std::printf("screen height %d, dialog %dx%d, minimum height %d\n", screen, dialog.width(), dialog.height(),
                dialog.minimumHeight());
    if (screen >= 730) {
        std::fprintf(stderr, "the screen is not lower than 730 pixels\n");
        return 1;
    }
    if (dialog.minimumHeight() != 510 || dialog.frameGeometry().height() > screen) {
        std::fprintf(stderr, "the dialog does not fit the screen\n");
        return 1;
    }
    SettingsTabWidget *tabs = dialog.form()->settingsWidget;
    tabs->setCurrentWidget(tabs->form()->pinTab);
    return KeepScreenshot(dialog, SCREENSHOT_DIR, "settings-dialog-small-screen") ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    guiCtx().guiConfig = std::make_unique<GuiConfig>();
    if (!guiCtx().load()) {
        std::fprintf(stderr, "the GUI context did not load\n");
        return 1;
    }
    // As the program's start leaves it.
    guiCtx().guiConfig->language = QStringLiteral("pl");
    int result = 0;
    {
        SettingsDialog dialog(nullptr);
        if (argc > 1 && std::strcmp(argv[1], "--small-screen") == 0) {
            result = smallScreen(dialog);
        } else {
            SettingsTabWidget *tabs = dialog.form()->settingsWidget;
            bool ok = KeepScreenshot(dialog, SCREENSHOT_DIR, "settings-dialog");
            tabs->setCurrentWidget(tabs->form()->pinTab);
            ok = KeepScreenshot(dialog, SCREENSHOT_DIR, "settings-pin-page") && ok;
            tabs->setCurrentWidget(tabs->form()->generalTab);
            ok = KeepScreenshot(dialog, SCREENSHOT_DIR, "settings-general-page") && ok;
            result = ok ? 0 : 1;
        }
    }
    guiCtx().guiConfig.reset();
    return result;
}
