// Shows the remote PIN window in both modes and the accept-on-device window
// for both services in real windows (run under xvfb-run) and keeps a
// screenshot of each in SCREENSHOT_DIR; fails when one cannot be shown or grabbed.

#include <QApplication>
#include <QLineEdit>

#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/cloudpindialog.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    bool ok = true;
    for (const bool seal : {false, true}) {
        CloudPinDialog dialog(nullptr, seal);
        dialog.findChild<QLineEdit *>("inputPin")->setText("123456");
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, seal ? "remote-pin-seal" : "remote-pin-signature");
    }
    for (const int kind : {0, 1}) {
        CloudAcceptOnDeviceDialog dialog(nullptr, kind, true);
        dialog.onDotTimerTick();
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, kind ? "accept-on-device-seal" : "accept-on-device-signature");
    }
    return ok ? 0 : 1;
}
