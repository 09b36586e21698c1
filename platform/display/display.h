#pragma once

// Whether a Qt program can open its windows, asked before QApplication is
// made: Qt ends the process (SIGABRT) when its platform finds no display.

namespace orvalis::platform {

// The exit status of a window program started without a display.
inline constexpr int kNoDisplayStatus = 3;

// True when one of the platforms Qt would try can start: the one named by
// "-platform NAME" among the arguments, else by QT_QPA_PLATFORM (a ";"
// list, each name with optional ":options"), else xcb. xcb needs an X
// server that accepts a connection (DISPLAY, or "-display NAME"), wayland a
// compositor's socket; other platforms (offscreen, minimal, vnc...) need
// none.
bool displayAvailable(int argc, const char *const *argv);

// displayAvailable, and when there is none the reason on stderr under
// `program`'s name; the caller then ends with kNoDisplayStatus.
bool checkDisplay(const char *program, int argc, const char *const *argv);

}  // namespace orvalis::platform
