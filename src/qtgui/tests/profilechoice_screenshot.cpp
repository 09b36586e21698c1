// Shows the profile choice in a real window (run under xvfb-run) and keeps
// a screenshot of it in SCREENSHOT_DIR for review.

#include <QApplication>

#include "src/qtgui/selectprofiledialog.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!OnXDisplay()) return 1;
    SelectProfileDialog dialog(nullptr);
    dialog.setProfiles({QStringLiteral("Podpis kwalifikowany"), QString::fromUtf8("Pieczęć firmy"),
                        QStringLiteral("Podpis zdalny zVera")});
    return KeepScreenshot(dialog, SCREENSHOT_DIR, "profile-choice") ? 0 : 1;
}
