// The placement view in a real window (run under xvfb-run): a page rendered
// by pdftoppm with a selected rectangle, fitted and zoomed in, kept as
// screenshots in SCREENSHOT_DIR for review.

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>

#include "placementtestwindow.h"
#include "src/qtgui/placementpageview.h"
#include "src/qtgui/qlabelextended.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

namespace {

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    orvalis::test::TempDir dir;
    MakeTestPdf(dir.file("page.pdf"), 1);
    PlacementTestWindow window(dir.file("page.pdf"), dir.path());
    window.resize(600, 800);
    window.show();
    QApplication::processEvents();
    QLabelExtended *label = window.labelImage;
    // A selection over the blue bar near the page's bottom right.
    const QPoint from(label->width() / 2 + 10, label->height() * 3 / 4);
    const QPoint to(label->width() - 40, label->height() * 3 / 4 + 45);
    sendMouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    bool ok = label->rubberBand->isVisible() && window.view->model().hasArea();
    ok = KeepScreenshot(window, SCREENSHOT_DIR, "placement-page-selection") && ok;
    window.view->zoomIn();
    window.view->zoomIn();
    ok = KeepScreenshot(window, SCREENSHOT_DIR, "placement-page-selection-zoomed") && ok;
    return ok ? 0 : 1;
}
