// A small reparenting window manager for tests on a virtual X display. Each
// top-level window that maps gets a frame: a title bar TITLE pixels high
// above it, no borders. The frame goes where the window's gravity says
// (ICCCM): north-west puts the frame's corner at the position asked for,
// static keeps the window itself there; moves and resizes asked for later go
// the same way, and the window hears of its place by a synthetic
// ConfigureNotify. The frame's extents are told as _NET_FRAME_EXTENTS, as
// the common window managers tell them. A window withdrawn goes back to the
// root, beneath where its frame stood. "ready" on stdout once it manages the
// screen.
//   framingwm [TITLE]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

Display *display = nullptr;
Window root = None;
int titleHeight = 24;
bool otherManager = false;
std::map<Window, Window> frames;  // window -> its frame

// Windows vanish while requests about them are under way.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

int noteOtherManager(Display *, XErrorEvent *)
{
    otherManager = true;
    return 0;
}

bool staticGravity(Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PWinGravity) &&
           hints.win_gravity == StaticGravity;
}

// The frame's corner for a window that asks for (x, y).
void frameCorner(Window window, int x, int y, int &frameX, int &frameY)
{
    frameX = x;
    frameY = staticGravity(window) ? y - titleHeight : y;
}

void tellPlace(Window window, int frameX, int frameY, int width, int height)
{
    XEvent event{};
    XConfigureEvent &configure = event.xconfigure;
    configure.type = ConfigureNotify;
    configure.display = display;
    configure.event = window;
    configure.window = window;
    configure.x = frameX;
    configure.y = frameY + titleHeight;
    configure.width = width;
    configure.height = height;
    configure.above = None;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
}

void tellExtents(Window window)
{
    const long extents[4] = {0, 0, titleHeight, 0};  // left, right, top, bottom
    XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(extents), 4);
}

void frameWindow(Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    tellExtents(window);
    int frameX = 0, frameY = 0;
    frameCorner(window, attributes.x, attributes.y, frameX, frameY);
    const Window frame = XCreateSimpleWindow(display, root, frameX, frameY, attributes.width,
                                             attributes.height + titleHeight, 0, 0, 0x7080a0);
    XSelectInput(display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
    XAddToSaveSet(display, window);
    XSetWindowBorderWidth(display, window, 0);
    XReparentWindow(display, window, frame, 0, titleHeight);
    XMapWindow(display, frame);
    XMapWindow(display, window);
    frames[window] = frame;
    tellPlace(window, frameX, frameY, attributes.width, attributes.height);
}

void mapRequested(const XMapRequestEvent &request)
{
    const auto found = frames.find(request.window);
    if (found != frames.end()) {
        XMapWindow(display, found->second);
        XMapWindow(display, request.window);
        return;
    }
    frameWindow(request.window);
}

void configureRequested(const XConfigureRequestEvent &request)
{
    const auto found = frames.find(request.window);
    if (found == frames.end()) {
        XWindowChanges changes{request.x,          request.y,     request.width, request.height,
                               request.border_width, request.above, request.detail};
        XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
        return;
    }
    XWindowAttributes frame, window;
    if (!XGetWindowAttributes(display, found->second, &frame) ||
        !XGetWindowAttributes(display, request.window, &window))
        return;
    const bool keepsWindow = staticGravity(request.window);
    int x = frame.x;
    int y = keepsWindow ? frame.y + titleHeight : frame.y;
    if (request.value_mask & CWX)
        x = request.x;
    if (request.value_mask & CWY)
        y = request.y;
    const int width = (request.value_mask & CWWidth) ? request.width : window.width;
    const int height = (request.value_mask & CWHeight) ? request.height : window.height;
    int frameX = 0, frameY = 0;
    frameCorner(request.window, x, y, frameX, frameY);
    XMoveResizeWindow(display, found->second, frameX, frameY, width, height + titleHeight);
    XMoveResizeWindow(display, request.window, 0, titleHeight, width, height);
    tellPlace(request.window, frameX, frameY, width, height);
}

void dropFrame(Window window, bool toRoot)
{
    const auto found = frames.find(window);
    if (found == frames.end())
        return;
    const Window frame = found->second;
    frames.erase(found);
    XWindowAttributes attributes;
    if (toRoot && XGetWindowAttributes(display, frame, &attributes)) {
        XReparentWindow(display, window, root, attributes.x, attributes.y + titleHeight);
        XRemoveFromSaveSet(display, window);
    }
    XDestroyWindow(display, frame);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        titleHeight = std::atoi(argv[1]);
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "framingwm: no display\n");
        return 1;
    }
    root = DefaultRootWindow(display);
    XSetErrorHandler(noteOtherManager);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (otherManager) {
        std::fprintf(stderr, "framingwm: another window manager runs\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Atom supported = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&supported), 1);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapRequest:
            mapRequested(event.xmaprequest);
            break;
        case ConfigureRequest:
            configureRequested(event.xconfigurerequest);
            break;
        case UnmapNotify:
            // The real one, from the frame; a withdrawal's synthetic copy
            // to the root adds nothing.
            if (!event.xunmap.send_event)
                dropFrame(event.xunmap.window, true);
            break;
        case MapNotify:
            // Told again once the window shows, for a client that looked
            // before the frame was there.
            if (frames.count(event.xmap.window) && event.xmap.event != root) {
                XWindowAttributes frame, window;
                if (XGetWindowAttributes(display, frames[event.xmap.window], &frame) &&
                    XGetWindowAttributes(display, event.xmap.window, &window)) {
                    tellExtents(event.xmap.window);
                    tellPlace(event.xmap.window, frame.x, frame.y, window.width, window.height);
                }
            }
            break;
        case DestroyNotify:
            dropFrame(event.xdestroywindow.window, false);
            break;
        default:
            break;
        }
        XFlush(display);
    }
}
