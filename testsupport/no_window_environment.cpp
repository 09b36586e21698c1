/*
 * Swaps the process environment for one of several display set-ups while an object lives. The
 * constructor saves and unsets each listed variable before it sets those of the chosen kind, and
 * the destructor puts the saved values back. The environment belongs to the whole process, so
 * nested objects must end in reverse order.
 */
#include "testsupport/no_window_environment.h"

#include <cstdlib>
#include <iterator>

namespace orvalis::test {

namespace {

// A socket path with nothing behind it.
constexpr const char *kMissingSocket = "/nonexistent-orvalis-runtime/wayland-9";

}  // namespace

NoWindowEnvironment::NoWindowEnvironment(Kind kind)
{
    // saved_[i] belongs to kVariables[i], so both arrays must keep the same length.
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
        if (const char *value = std::getenv(kVariables[i]))
            saved_[i] = value;
        ::unsetenv(kVariables[i]);
    }
    switch (kind) {
    case NoDisplay:
        break;
    case XcbWithoutServer:
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        break;
    case WaylandWithoutCompositor:
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        ::setenv("WAYLAND_DISPLAY", kMissingSocket, 1);
        break;
    case WaylandSession:
        ::setenv("XDG_SESSION_TYPE", "wayland", 1);
        [[fallthrough]];
    case StaleWaylandDisplay:
        ::setenv("WAYLAND_DISPLAY", kMissingSocket, 1);
        break;
    }
}

NoWindowEnvironment::~NoWindowEnvironment()
{
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
        // An empty optional means the variable was unset before, which differs from one set to an
        // empty string.
        if (saved_[i])
            ::setenv(kVariables[i], saved_[i]->c_str(), 1);
        else
            ::unsetenv(kVariables[i]);
    }
}

const char *NoWindowEnvironment::name(Kind kind)
{
    switch (kind) {
    case NoDisplay: return "no display";
    case XcbWithoutServer: return "QT_QPA_PLATFORM=xcb without DISPLAY";
    case WaylandWithoutCompositor: return "QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY without a compositor";
    case StaleWaylandDisplay: return "WAYLAND_DISPLAY without a compositor";
    case WaylandSession: return "XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY without a compositor";
    }
    return "";
}

}  // namespace orvalis::test
