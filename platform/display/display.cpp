#include "display/display.h"

#include <dlfcn.h>
#include <sys/stat.h>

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

// A compositor's socket: $WAYLAND_DISPLAY (absolute, or under
// $XDG_RUNTIME_DIR), by default "wayland-0".
bool waylandSocketExists()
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
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool platformStarts(std::string_view name, const char *xDisplay)
{
    name = name.substr(0, name.find(':'));
    if (name == "xcb")
        return xServerAnswers(xDisplay);
    if (name.substr(0, 7) == "wayland")
        return waylandSocketExists();
    return !name.empty();
}

}  // namespace

bool displayAvailable(int argc, const char *const *argv)
{
    const char *xDisplay = optionValue(argc, argv, "-display");
    const char *names = optionValue(argc, argv, "-platform");
    if (!names)
        names = environment("QT_QPA_PLATFORM");
    if (!names)
        names = "xcb";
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
