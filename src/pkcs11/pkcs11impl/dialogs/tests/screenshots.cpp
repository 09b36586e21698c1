// Shows each dialog in a real window (run under xvfb-run) and keeps a
// screenshot of it in SCREENSHOT_DIR for review; fails when a window
// cannot be shown or grabbed.

#include <QApplication>
#include <QPushButton>

#include "src/pkcs11/pkcs11impl/dialogs/optionsdialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/pindialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/fakehost.h"
#include "testsupport/qt/screenshot.h"

namespace {

bool Keep(QWidget &window, const QString &name, bool raise = true)
{
    return KeepScreenshot(window, SCREENSHOT_DIR, name, raise);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    FakeDialogHost host;
    host.options = {{"EnableLogging", "1"}, {"PKCS15Flags", "0x1600"}, {"EnableSecureMessaging", "auto"}};
    bool ok = true;
    {
        OptionsDialog options(host, nullptr);
        options.move(20, 20);
        ok &= Keep(options, "options");
        options.findChild<QPushButton *>("1022")->click();
        ok &= Keep(options, "options-macro-help", false);
    }
    {
        P11PinRequest request;
        request.prompt = "Podaj PIN chroniący wykonanie podpisu";
        request.explanation = "Użycie wskazanego klucza wymaga podania pinu przed wykonaniem podpisu.";
        request.warning = "Niepoprawny PIN!!";
        P11PinDialog pin(request, 100);
        ok &= Keep(pin, "pin-prompt");
    }
    return ok ? 0 : 1;
}
