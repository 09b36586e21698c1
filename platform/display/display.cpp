#include "display/display.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// An X server accepts a connection on `display` (null: $DISPLAY).
bool xServerAnswers(const char *display)
{
    if (!display && !environment("DISPLAY"))
        return false;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    void *xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return false;
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        void *connection = connect(display, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(xcb);
    return answers;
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
    return name == "offscreen" || name == "minimal" || name == "vnc";
}

// The platforms Qt tries when none is named: Wayland first in a Wayland
// session, then X11.
const char *defaultPlatforms()
{
    const char *session = environment("XDG_SESSION_TYPE");
    return session && std::string_view(session) == "wayland" ? "wayland;xcb" : "xcb";
}

}  // namespace

bool displayAvailable(int argc, const char *const *argv)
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
        if (platformStarts(list.substr(0, end), xDisplay))
            return true;
        if (end == std::string_view::npos)
            return false;
        list.remove_prefix(end + 1);
    }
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
