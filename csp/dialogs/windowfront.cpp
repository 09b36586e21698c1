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

// A connection of its own to the X display, closed with the object: Qt
// keeps no geometry or tree of a foreign window.
class XConnection {
public:
    XConnection() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XConnection() { xcb_disconnect(connection_); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;
    xcb_connection_t *get() const { return xcb_connection_has_error(connection_) == 0 ? connection_ : nullptr; }

private:
    xcb_connection_t *connection_;
};

// Whether the window manager manages `window` as a client's top-level window.
bool managed(xcb_connection_t *connection, xcb_atom_t wmState, xcb_window_t window) {
    if (wmState == static_cast<xcb_atom_t>(XCB_ATOM_NONE)) return false;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool has = property != nullptr && property->type != XCB_ATOM_NONE;
    std::free(property);
    return has;
}

// The top-level window of `window`, as an owner must be one (a transient
// window names a top-level window, and window managers ignore any other):
// the nearest of the window and its ancestors that the window manager
// manages, else, without one, the last ancestor below the root. 0 when the
// id names no window, or the root.
xcb_window_t topLevelWindow(xcb_connection_t *connection, xcb_window_t window) {
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 8, "WM_STATE"), nullptr);
    const xcb_atom_t wmState = atom != nullptr ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(atom);
    for (xcb_window_t current = window;;) {
        if (managed(connection, wmState, current)) return current;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr);
        if (tree == nullptr) return 0;
        const xcb_window_t parent = tree->parent;
        const bool isRoot = current == tree->root, belowRoot = parent == tree->root;
        std::free(tree);
        if (isRoot) return 0;  // the desktop owns nothing
        if (belowRoot) return current;
        current = parent;
    }
}

// The place on the screen of `window`; empty when it names no window.
QRect windowRect(xcb_connection_t *connection, xcb_window_t window) {
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_translate_coordinates_reply_t *place =
        geometry != nullptr
            ? xcb_translate_coordinates_reply(
                  connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr)
            : nullptr;
    QRect rect;
    if (place != nullptr) rect = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
    std::free(place);
    std::free(geometry);
    return rect;
}

// The place on the screen of a window of the X display; empty when the id
// names no window or there is no X display.
QRect nativeWindowRect(unsigned long id) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    const XConnection connection;
    return connection.get() != nullptr ? windowRect(connection.get(), static_cast<xcb_window_t>(id)) : QRect();
}

// The top-level window of a window of the X display; 0 when the id names
// no window or there is no X display.
unsigned long nativeTopLevelWindow(unsigned long id) {
    const XConnection connection;
    return connection.get() != nullptr ? topLevelWindow(connection.get(), static_cast<xcb_window_t>(id)) : 0;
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
    const unsigned long topLevel = nativeTopLevelWindow(owner);
    if (topLevel == 0) {
        logMessage(kLogWarn, "cspSetOwnerWindow", "HWND %08lx is no window; the window has no owner", owner);
        return false;
    }
    if (topLevel != owner)
        logMessage(kLogDebug, "cspSetOwnerWindow", "HWND %08lx lies inside the window %08lx, which owns the window",
                   owner, topLevel);
    QWindow *foreign = QWindow::fromWinId(static_cast<WId>(topLevel));
    if (foreign == nullptr) return false;
    // The widget keeps the foreign window's object; the window itself is the caller's.
    foreign->QObject::setParent(window);
    window->winId();
    window->windowHandle()->setTransientParent(foreign);
    return true;
}

}  // namespace csp
