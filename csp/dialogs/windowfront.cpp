#include "csp/dialogs/windowfront.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "csp/device/csptrace.h"

namespace csp {
namespace {

constexpr int kTitleLimit = 1023;

// The desktop work area; empty without a screen.
QRect workArea() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The window's stays-on-top hint set; a shown window keeps showing (a
// widget's own flag change would hide it, and end a dialog's modal loop).
void setTopMost(QWidget *window) {
    const Qt::WindowFlags flags = window->windowFlags() | Qt::WindowStaysOnTopHint;
    if (flags == window->windowFlags()) return;
    if (!window->isVisible() || window->windowHandle() == nullptr) {
        window->setWindowFlags(flags);
        return;
    }
    window->overrideWindowFlags(flags);
    window->windowHandle()->setFlags(flags);
}

// Lets the window system's answers (activation, focus) arrive; no input,
// timers or sockets are served meanwhile.
void takeWindowSystemEvents() {
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

}  // namespace

bool cspBringWindowToFront(QWidget *window, bool topMost) {
    if (window == nullptr) return false;
    cspCenterWindow(window, nullptr);
    if (topMost) setTopMost(window);
    window->raise();
    window->activateWindow();
    window->setFocus();
    takeWindowSystemEvents();
    QWindow *native = window->windowHandle();
    const bool result = native != nullptr && window->isVisible();

    const QByteArray title = window->windowTitle().left(kTitleLimit).toUtf8();
    const auto handle = static_cast<unsigned long>(window->effectiveWinId());
    const QRect frame = window->frameGeometry();
    if (result && (window->isActiveWindow() || QGuiApplication::focusWindow() == native)) {
        logMessage(kLogDebug, "cspBringWindowToFront", "Window '%s' (HWND %08lx): %s", title.constData(), handle,
                   "Successfully brought window to front");
    } else if (result && QGuiApplication::topLevelAt(frame.center()) == native) {
        logMessage(kLogWarn, "cspBringWindowToFront", "Window '%s' (HWND %08lx): %s", title.constData(), handle,
                   "Brought window to front but without input focus");
    } else {
        logMessage(kLogError, "cspBringWindowToFront", "Window '%s' (HWND %08lx): %s", title.constData(), handle,
                   "Can't bring window to front !!!");
    }
    return result;
}

void cspCenterWindow(QWidget *window, const QWidget *reference) {
    if (window == nullptr) return;
    if (reference == nullptr) reference = window->parentWidget();
    const QRect work = workArea();
    if (work.isEmpty()) return;
    // A window not shown yet takes the size it will show with.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    const QRect own = window->frameGeometry();
    QRect ref = work;
    if (reference != nullptr && reference->windowType() != Qt::Desktop)
        ref = reference->isWindow() ? reference->frameGeometry()
                                    : QRect(reference->mapToGlobal(QPoint(0, 0)), reference->size());
    const int width = own.width(), height = own.height();
    int left = ref.x() + (ref.width() - width) / 2;
    int top = ref.y() + (ref.height() - height) / 2;
    // Right and bottom edges last: a window larger than the work area ends
    // on the work area's right or bottom edge.
    const int workRight = work.x() + work.width(), workBottom = work.y() + work.height();
    if (left < work.x()) left = work.x();
    if (top < work.y()) top = work.y();
    if (left + width > workRight) left = workRight - width;
    if (top + height > workBottom) top = workBottom - height;
    window->move(left, top);
}

}  // namespace csp
