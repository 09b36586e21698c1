#pragma once

// The environments in which Qt can open no window, as ssh sessions, cron and
// systemd jobs hand them to a program: no display at all, a Qt platform
// named with no server behind it, a stale WAYLAND_DISPLAY. Qt ends the
// process (SIGABRT) where it tries to open a window in one of them.

#include <optional>
#include <string>

namespace orvalis::test {

class NoWindowEnvironment {
public:
    enum Kind {
        NoDisplay,                 // no variable of a display set
        XcbWithoutServer,          // QT_QPA_PLATFORM=xcb, no DISPLAY
        WaylandWithoutCompositor,  // QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY a missing socket
        StaleWaylandDisplay,       // WAYLAND_DISPLAY a missing socket, no Qt platform named
        WaylandSession,            // XDG_SESSION_TYPE=wayland and the same: Qt tries wayland, then xcb
    };
    static constexpr Kind kKinds[] = {NoDisplay, XcbWithoutServer, WaylandWithoutCompositor, StaleWaylandDisplay,
                                      WaylandSession};

    // Sets the environment of `kind` for the object's life; the variables
    // it touches (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, XDG_SESSION_TYPE)
    // get their former values back with its end.
    explicit NoWindowEnvironment(Kind kind);
    ~NoWindowEnvironment();
    NoWindowEnvironment(const NoWindowEnvironment &) = delete;
    NoWindowEnvironment &operator=(const NoWindowEnvironment &) = delete;

    // The variables set, for failure messages.
    static const char *name(Kind kind);

private:
    static constexpr const char *kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                                  "XDG_SESSION_TYPE"};
    std::optional<std::string> saved_[4];
};

}  // namespace orvalis::test
