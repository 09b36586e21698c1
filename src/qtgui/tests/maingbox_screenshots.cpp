// Shows the main window's button column in its three views (the basic one
// with the remote seal configured) in a real window (run under xvfb-run),
// keeping a screenshot of each in SCREENSHOT_DIR; fails when one cannot be
// shown.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/orvalismaingbox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 0;
    if (signingsetup::skipProgram())
        return 0;
    signingsetup::SigningSetup setup;
    OrvGuiCtx &context = setup.context();
    context.setJPeltConfiguration("https://127.0.0.1:1/seal", "alias", "user");
    const std::string modules = "/usr/lib/libIDPrimePKCS11.so";
    orvSetProfileAttr(context.profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, modules.c_str(),
                      static_cast<int>(modules.size()));
    // No box is expected; one would be printed and closed.
    signingsetup::BoxCloser closer;

    bool ok = true;
    OrvalisMainGBox group(nullptr);
    group.resize(167, 760);
    const char *names[] = {"main-buttons-advanced", "main-buttons-basic", "main-buttons-card"};
    for (int view : {1, 0, 2}) {
        group.showView(view);
        ok &= KeepScreenshot(group, SCREENSHOT_DIR, names[view]);
    }
    return ok ? 0 : 1;
}
