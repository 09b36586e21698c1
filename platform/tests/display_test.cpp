#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "testsupport/hostile_display.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::displayAvailable;

void setOrUnset(const char *name, const char *value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// A Unix socket at `path`: listening while the object lives, or, with
// `listening` false, a stale socket file that nothing listens on.
class UnixSocket {
public:
    UnixSocket(const std::string &path, bool listening)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0) << path;
        if (listening)
            EXPECT_EQ(::listen(fd_, 4), 0);
        else
            closeSocket();
    }
    ~UnixSocket() { closeSocket(); }
    UnixSocket(const UnixSocket &) = delete;
    UnixSocket &operator=(const UnixSocket &) = delete;

private:
    void closeSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

struct Case {
    const char *qpa;  // QT_QPA_PLATFORM, null: unset
    const char *display;
    std::vector<const char *> arguments;
    bool available;
    const char *wayland = nullptr;  // WAYLAND_DISPLAY, null: unset
    const char *session = nullptr;  // XDG_SESSION_TYPE, null: unset
};

// Nothing here has an X server (none on :97). The runtime folder holds a
// compositor's socket that accepts connections ("wayland-live"), a stale one
// ("wayland-0", what Qt takes without WAYLAND_DISPLAY) and no "wayland-9".
TEST(Display, PlatformsFromArgumentsAndEnvironment)
{
    const orvalis::test::TempDir runtime;
    const UnixSocket live(runtime.file("wayland-live").string(), true);
    const UnixSocket stale(runtime.file("wayland-0").string(), false);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string liveAbsolute = runtime.file("wayland-live").string();
    const std::string staleAbsolute = runtime.file("wayland-0").string();
    const Case cases[] = {
        {nullptr, "", {}, false},
        {nullptr, ":97", {}, false},
        {"", "", {}, false},
        {"xcb", "", {}, false},
        {"xcb:nograb", ":97", {}, false},
        {"offscreen", "", {}, true},
        {"minimal:enable_fonts", "", {}, true},
        {"vnc", "", {}, true},
        // Platforms that end the process without their device, and names
        // without a plugin.
        {"eglfs", "", {}, false},
        {"linuxfb", "", {}, false},
        {"xbc", "", {}, false},
        // A compositor must accept the connection: a stale socket file or a
        // missing one is no display, also named by an absolute path.
        {"wayland", "", {}, false},
        {"wayland", "", {}, false, "wayland-9"},
        {"wayland", "", {}, true, "wayland-live"},
        {"wayland-egl", "", {}, true, liveAbsolute.c_str()},
        {"wayland", "", {}, false, staleAbsolute.c_str()},
        // A WAYLAND_DISPLAY alone does not make Qt use it: X11 is its choice.
        {nullptr, "", {}, false, "wayland-live"},
        // In a Wayland session Qt tries the compositor, then X11.
        {nullptr, "", {}, true, "wayland-live", "wayland"},
        {nullptr, "", {}, false, "wayland-9", "wayland"},
        {nullptr, "", {}, false, "wayland-live", "x11"},
        // A list is tried in order, as Qt tries it.
        {"wayland;xcb", "", {}, false},
        {"wayland;offscreen", "", {}, true},
        {"xcb;wayland", "", {}, true, "wayland-live"},
        // "-platform" (or "--platform") comes before the environment.
        {"offscreen", "", {"-platform", "xcb"}, false},
        {nullptr, "", {"--platform", "offscreen"}, true},
        {nullptr, "", {"file.txt", "-platform", "offscreen"}, true},
        // A switch without its value names nothing.
        {nullptr, "", {"-platform"}, false},
        {nullptr, "", {"-display", ":97"}, false},
    };
    for (const Case &c : cases) {
        std::string shown = std::string(c.qpa ? c.qpa : "<unset>") + " DISPLAY=" + c.display +
                            " WAYLAND_DISPLAY=" + (c.wayland ? c.wayland : "<unset>") +
                            " XDG_SESSION_TYPE=" + (c.session ? c.session : "<unset>");
        setOrUnset("QT_QPA_PLATFORM", c.qpa);
        setOrUnset("WAYLAND_DISPLAY", c.wayland);
        setOrUnset("XDG_SESSION_TYPE", c.session);
        setenv("DISPLAY", c.display, 1);
        std::vector<const char *> argv{"program"};
        for (const char *argument : c.arguments) {
            argv.push_back(argument);
            shown += std::string(" ") + argument;
        }
        EXPECT_EQ(displayAvailable(static_cast<int>(argv.size()), argv.data()), c.available) << shown;
    }
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    // Without a runtime folder only an absolute socket path can name a compositor.
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    EXPECT_FALSE(displayAvailable());
    setenv("WAYLAND_DISPLAY", liveAbsolute.c_str(), 1);
    EXPECT_TRUE(displayAvailable());
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

// The platform a library names when it makes its application: the first of
// the list that starts, with its options.
TEST(Display, StartingPlatformIsTheFirstThatStarts)
{
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    setenv("DISPLAY", ":97", 1);
    const struct {
        const char *qpa;
        const char *platform;
    } cases[] = {
        {"offscreen", "offscreen"},
        {"xcb;minimal:enable_fonts", "minimal:enable_fonts"},
        {"eglfs;xcb;vnc", "vnc"},
        {"xcb", ""},
        {"linuxfb", ""},
    };
    for (const auto &c : cases) {
        setenv("QT_QPA_PLATFORM", c.qpa, 1);
        EXPECT_EQ(orvalis::platform::startingPlatform(), c.platform) << c.qpa;
    }
    unsetenv("QT_QPA_PLATFORM");
}

// A display that closes each connection as it comes (a server at its client
// limit): no X server answers, and the check's write to the closed socket
// does not end the process with SIGPIPE, on whichever side the close falls.
TEST(Display, DisplayClosingEachConnectionAnswersNoWithoutSigpipe)
{
    const orvalis::test::RefusingDisplay refusing(-1, 0);
    ASSERT_TRUE(refusing.serving());
    const int status = orvalis::test::statusInChild([&] {
        signal(SIGPIPE, SIG_DFL);
        setenv("DISPLAY", refusing.display().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("XDG_SESSION_TYPE");
        int answered = 0;
        for (int i = 0; i < 200; ++i)
            answered += displayAvailable();
        return answered;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << orvalis::test::describeStatus(status);
}

}  // namespace
