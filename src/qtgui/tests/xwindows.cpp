#include "src/qtgui/tests/xwindows.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct DisplayHandle {
    Display *display = XOpenDisplay(nullptr);
    ~DisplayHandle()
    {
        if (display)
            XCloseDisplay(display);
    }
};

bool property(Display *display, Window window, const char *name, Atom type, std::vector<unsigned char> &out,
              int &format)
{
    Atom actual = None;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual,
                           &format, &count, &after, &data) != Success ||
        !data)
        return false;
    const std::size_t bytes = count * (format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8));
    out.assign(data, data + bytes);
    XFree(data);
    return actual != None;
}

QString windowTitle(Display *display, Window window)
{
    std::vector<unsigned char> bytes;
    int format = 0;
    if (property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), bytes, format))
        return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
    if (property(display, window, "WM_NAME", AnyPropertyType, bytes, format))
        return QString::fromLatin1(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
    return {};
}

}  // namespace

std::vector<ForeignWindow> windowsOfProcess(std::int64_t pid)
{
    std::vector<ForeignWindow> found;
    DisplayHandle handle;
    if (!handle.display)
        return found;
    Display *display = handle.display;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        std::vector<unsigned char> bytes;
        int format = 0;
        if (!property(display, children[i], "_NET_WM_PID", XA_CARDINAL, bytes, format) || format != 32 ||
            bytes.size() < sizeof(long))
            continue;
        long owner = 0;
        std::memcpy(&owner, bytes.data(), sizeof owner);
        if (owner == pid)
            found.push_back({children[i], windowTitle(display, children[i])});
    }
    if (children)
        XFree(children);
    return found;
}

bool closeWindow(unsigned long id)
{
    DisplayHandle handle;
    if (!handle.display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(handle.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(handle.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(handle.display, id, False, NoEventMask, &event) != 0;
    XFlush(handle.display);
    return sent;
}

QPixmap grabForeignWindow(unsigned long id)
{
    return QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(id));
}
