#pragma once

// The Qt side of the dialogs' host code, for the companion libraries: the
// application object of hosts without Qt and the hand-over of work to the
// GUI thread in Qt hosts.

#include <functional>
#include <string>

// Whether widgets can be shown now (a QApplication exists, or one can be made
// on a display); on false `why` receives the reason.
bool DialogsCanShow(std::string *why);

// Runs `work` on the GUI thread of a Qt host, or makes the application
// (named `appName`) on this thread when the host has none; false when no
// dialog can be shown, also when the display refuses the application's own
// connection after the check (no application is kept then).
bool DialogsOnGuiThread(const std::function<void()> &work, const char *appName);
