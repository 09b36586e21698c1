// Shows the proxy page (own proxy with authentication, and the system's
// settings) and the remote seal account page over a profile that holds both,
// in real windows (run under xvfb-run), and keeps a screenshot of each in
// SCREENSHOT_DIR; fails when one cannot be shown or grabbed.

#include <QApplication>
#include <QCheckBox>

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingsorvsealwidget.h"
#include "src/qtgui/settingsproxywidget.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    OrvGuiCtx &ctx = guiCtx();
    if (!ctx.load() || !ctx.readProfile(false))
        return 1;
    ctx.setUseSystemProxy(false);
    if (ctx.saveProxySettings("proxy.firma.example", 3128, "jan.kowalski", "tajne-hasło") > 10 ||
        ctx.setJPeltConfiguration("https://pieczec.firma.example/api", "pieczęć-01", "operator") > 10)
        return 1;
    bool ok = true;
    {
        SettingsProxyWidget page(nullptr);
        page.resize(640, 420);
        page.move(20, 20);
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-proxy");
        page.form()->useSystemCheckBox->setChecked(true);
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-proxy-system");
    }
    {
        SettingsOrvSealWidget page(nullptr);
        page.resize(780, 300);
        page.move(20, 20);
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-orvseal");
    }
    ctx.deinit(false);
    return ok ? 0 : 1;
}
