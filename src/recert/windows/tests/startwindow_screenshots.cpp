// The start window in a real window (run under xvfb-run) over the renewal
// stub, in its start and running views, kept in SCREENSHOT_DIR for review.

#include <QApplication>
#include <QString>

#include <cstdio>
#include <memory>
#include <string>

#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/manager/tests/recertstubrun.h"
#include "src/recert/windows/recertmainwindow.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!OnXDisplay()) return 0;
    if (const std::string &skip = recerttest::RecertStubRun::start(); !skip.empty()) {
        std::fprintf(stderr, "%s\n", skip.c_str());
        return 1;
    }
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    bool ok = true;
    std::unique_ptr<RecertMainWindow> made;
    std::string boxes;
    {
        // Only while it is made: the window itself is modal.
        ModalAnswerer answerer;
        made = std::make_unique<RecertMainWindow>(QStringLiteral("Orvalis Odnowienie certyfikatu"));
        if (!answerer.boxes.empty()) boxes = answerer.texts();
    }
    RecertMainWindow &window = *made;
    ok &= KeepScreenshot(window, folder, "recert_start_window");
    window.setViewState(1);
    ok &= KeepScreenshot(window, folder, "recert_start_window_renewal");
    window.setViewState(2);
    ok &= KeepScreenshot(window, folder, "recert_start_window_installation");
    window.hide();
    if (!boxes.empty()) {
        std::fprintf(stderr, "unexpected box: %s\n", boxes.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
