#include "display/display.h"

#include "display/sigpipeblock.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace orvalis::platform {

namespace {

const char *environment(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The value after `option` ("-name" or "--name"), null when absent.
const char *optionValue(int argc, const char *const *argv, std::string_view option)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (!argv[i])
            break;
        std::string_view argument = argv[i];
        if (argument.size() > 2 && argument.substr(0, 2) == "--")
            argument.remove_prefix(1);
        if (argument == option)
            return argv[i + 1];
    }
    return nullptr;
}

// libxcb's calls, looked up once; libxcb stays loaded from then on.
struct Xcb {
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    Connect connect = nullptr;
    HasError hasError = nullptr;
    Disconnect disconnect = nullptr;

    static const Xcb *get()
    {
        static const Xcb xcb = [] {
            Xcb loaded;
            if (void *library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL)) {
                loaded.connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
                loaded.hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
                loaded.disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
            }
            return loaded;
        }();
        return xcb.connect && xcb.hasError && xcb.disconnect ? &xcb : nullptr;
    }
};

// The last connection that answered, kept open until a later check replaces
// it or the library goes: an X server that resets when its last client
// leaves (Xvfb's default) refuses the connections made during the reset,
// such as the one Qt makes right after the check.
class HeldConnection {
public:
    ~HeldConnection() { replace(nullptr); }

    void replace(void *connection)
    {
        void *previous;
        {
            std::lock_guard<std::mutex> guard(lock_);
            previous = connection_;
            connection_ = connection;
        }
        if (previous)
            Xcb::get()->disconnect(previous);
    }

private:
    std::mutex lock_;
    void *connection_ = nullptr;
};

HeldConnection &heldConnection()
{
    static HeldConnection held;
    return held;
}

// An X server accepts a connection on `display` (null: $DISPLAY).
bool xServerAnswers(const char *display)
{
    if (!display && !environment("DISPLAY"))
        return false;
    const Xcb *xcb = Xcb::get();
    if (!xcb)
        return false;
    // The server may close the socket as the request is written.
    const SigpipeBlock quiet;
    void *connection = xcb->connect(display, nullptr);
    if (!connection)
        return false;
    if (xcb->hasError(connection) != 0) {
        xcb->disconnect(connection);
        return false;
    }
    heldConnection().replace(connection);
    return true;
}

// A compositor accepts a connection on its socket: $WAYLAND_DISPLAY
// (absolute, or under $XDG_RUNTIME_DIR), by default "wayland-0". A socket
// file that nothing listens on is a stale one; a compositor whose backlog is
// full does not answer either (the connection is not waited for).
bool compositorAnswers()
{
    const char *name = environment("WAYLAND_DISPLAY");
    std::string path;
    if (name && name[0] == '/') {
        path = name;
    } else {
        const char *runtime = environment("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + "/" + (name ? name : "wayland-0");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int r;
    do
        r = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
}

// Whether Qt's platform `name` (options after ':' ignored) starts here. The
// X11 and Wayland platforms need a server that answers; offscreen, minimal
// and vnc need none. The others end the process where their device is
// missing (eglfs and minimalegl without DRM or EGL, linuxfb on its first
// window without a frame buffer), and a name without a plugin ends it too:
// none of them is counted.
bool platformStarts(std::string_view name, const char *xDisplay)
{
    name = name.substr(0, name.find(':'));
    if (name == "xcb")
        return xServerAnswers(xDisplay);
    if (name.substr(0, 7) == "wayland")
        return compositorAnswers();
    return platformNeedsNoServer(name);
}

// The platforms Qt tries when none is named: Wayland first in a Wayland
// session, then X11.
const char *defaultPlatforms()
{
    const char *session = environment("XDG_SESSION_TYPE");
    return session && std::string_view(session) == "wayland" ? "wayland;xcb" : "xcb";
}

}  // namespace

bool platformNeedsNoServer(std::string_view name)
{
    name = name.substr(0, name.find(':'));
    return name == "offscreen" || name == "minimal" || name == "vnc";
}

std::string startingPlatform(int argc, const char *const *argv)
{
    const char *xDisplay = optionValue(argc, argv, "-display");
    const char *names = optionValue(argc, argv, "-platform");
    if (!names)
        names = environment("QT_QPA_PLATFORM");
    if (!names)
        names = defaultPlatforms();
    std::string_view list = names;
    for (;;) {
        const std::size_t end = list.find(';');
        const std::string_view name = list.substr(0, end);
        if (platformStarts(name, xDisplay))
            return std::string(name);
        if (end == std::string_view::npos)
            return {};
        list.remove_prefix(end + 1);
    }
}

bool displayAvailable(int argc, const char *const *argv)
{
    return !startingPlatform(argc, argv).empty();
}

bool checkDisplay(const char *program, int argc, const char *const *argv)
{
    if (displayAvailable(argc, argv))
        return true;
    std::fprintf(stderr,
                 "%s: brak ekranu, okno programu nie może zostać otwarte. Program wymaga sesji graficznej: "
                 "serwera X (zmienna DISPLAY) lub Wayland (WAYLAND_DISPLAY), albo platformy Qt wskazanej w "
                 "QT_QPA_PLATFORM.\n",
                 program ? program : "program");
    return false;
}

}  // namespace orvalis::platform
