#include "csp/dialogs/windowfront.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "csp/device/csptrace.h"

#include <xcb/xcb.h>

#include <cstdlib>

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

// The place on the screen of a window of the X display (asked on a
// connection of its own, as Qt keeps no geometry of a foreign window); empty
// when the id names no window or there is no X display.
QRect nativeWindowRect(unsigned long id) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    QRect rect;
    if (xcb_connection_has_error(connection) == 0) {
        const auto window = static_cast<xcb_window_t>(id);
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t *place =
            geometry != nullptr ? xcb_translate_coordinates_reply(
                                      connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0),
                                      nullptr)
                                : nullptr;
        if (place != nullptr) rect = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
        std::free(place);
        std::free(geometry);
    }
    xcb_disconnect(connection);
    return rect;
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
    const QWindow *owner = window->windowHandle() != nullptr ? window->windowHandle()->transientParent() : nullptr;
    if (reference != nullptr && reference->windowType() != Qt::Desktop)
        ref = reference->isWindow() ? reference->frameGeometry()
                                    : QRect(reference->mapToGlobal(QPoint(0, 0)), reference->size());
    else if (reference == nullptr && owner != nullptr) {
        const QRect place =
            owner->type() == Qt::ForeignWindow ? nativeWindowRect(owner->winId()) : owner->frameGeometry();
        if (!place.isEmpty()) ref = place;
    }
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

bool cspSetOwnerWindow(QWidget *window, unsigned long owner) {
    if (window == nullptr || owner == 0 || !window->isWindow()) return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    if (nativeWindowRect(owner).isEmpty()) {
        logMessage(kLogWarn, "cspSetOwnerWindow", "HWND %08lx is no window; the window has no owner", owner);
        return false;
    }
    QWindow *foreign = QWindow::fromWinId(static_cast<WId>(owner));
    if (foreign == nullptr) return false;
    // The widget keeps the foreign window's object; the window itself is the caller's.
    foreign->QObject::setParent(window);
    window->winId();
    window->windowHandle()->setTransientParent(foreign);
    return true;
}

}  // namespace csp
