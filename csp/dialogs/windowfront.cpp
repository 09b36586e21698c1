#include "csp/dialogs/windowfront.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace csp {

void cspBringWindowToFront(QWidget *window, bool topMost) {
    if (window == nullptr) return;
    if (topMost) window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->raise();
    window->activateWindow();
}

void cspCenterWindow(QWidget *window, const QWidget *owner) {
    if (window == nullptr) return;
    window->adjustSize();
    QRect area;
    if (owner != nullptr && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace csp
