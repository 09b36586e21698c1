#pragma once

// Whether a Qt program can open its windows, asked before QApplication is
// made: Qt ends the process (SIGABRT) when its platform finds no display.
// The X connection of a check that answered stays open until a later check
// replaces it: an X server that resets when its last client leaves would
// refuse the connection Qt makes next.

#include <string>
#include <string_view>

namespace orvalis::platform {

// The exit status of a window program started without a display.
inline constexpr int kNoDisplayStatus = 3;

// True when one of the platforms Qt would try can start: the one named by
// "-platform NAME" among the arguments, else by QT_QPA_PLATFORM (a ";"
// list, each name with optional ":options"), else Qt's own choice (wayland
// then xcb when XDG_SESSION_TYPE is "wayland", else xcb). xcb needs an X
// server that accepts a connection (DISPLAY, or "-display NAME"), wayland a
// compositor that accepts one on its socket; offscreen, minimal and vnc need
// none; other platforms (eglfs, linuxfb ...) and unknown names are not
// counted, as Qt ends the process where they cannot start. A library that
// shows windows in another program's process asks it with no arguments.
bool displayAvailable(int argc = 0, const char *const *argv = nullptr);

// The first platform of that list that can start, as named (with its
// options); empty when none can.
std::string startingPlatform(int argc = 0, const char *const *argv = nullptr);

// Whether Qt's platform `name` (options after ':' ignored) starts with no
// server behind it: offscreen, minimal, vnc.
bool platformNeedsNoServer(std::string_view name);

// displayAvailable, and when there is none the reason on stderr under
// `program`'s name; the caller then ends with kNoDisplayStatus.
bool checkDisplay(const char *program, int argc, const char *const *argv);

}  // namespace orvalis::platform
