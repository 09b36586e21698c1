// Shows each dialog in a real window (run under xvfb-run) and keeps a
// screenshot of it in SCREENSHOT_DIR for review; fails when a window
// cannot be shown or grabbed.

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

#include "src/pkcs11/pkcs11impl/dialogs/optionsdialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/pindialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/fakehost.h"

namespace {

bool Keep(QWidget &window, const QString &name, bool raise = true)
{
    window.show();
    if (raise)
        window.raise();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return false;
    QTest::qWait(300);
    const QRect area = window.frameGeometry().united(window.childrenRect().translated(window.pos()));
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width() + 20,
                                                                  area.height() + 300);
    const QString path = QString(SCREENSHOT_DIR) + "/" + name + ".png";
    if (shot.isNull() || !shot.save(path))
        return false;
    std::printf("screenshot %s\n", path.toLocal8Bit().constData());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != "xcb") {
        std::fprintf(stderr, "needs an X display, platform %s\n", qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    QDir().mkpath(SCREENSHOT_DIR);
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
        PinDialog pin(request, 100);
        ok &= Keep(pin, "pin-prompt");
    }
    return ok ? 0 : 1;
}
