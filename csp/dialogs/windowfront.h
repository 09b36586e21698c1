#pragma once

// Placing the provider's windows: centred on their reference (their parent,
// else the desktop work area), kept inside the work area, and brought to the
// front, top-most when the setting DisplayWindowsTopMost asks for it.

class QWidget;

namespace csp {

// Centres the window and brings it to the front with the input focus; the
// outcome goes to the provider's trace. True when the window is shown and
// its stacking was changed (false for a null or hidden window). Call it on
// the GUI thread once the window is shown.
bool cspBringWindowToFront(QWidget *window, bool topMost);
// Centres the window on `reference` (null: its parent, else the window it is
// transient for; none or the desktop: the work area) and moves it back
// inside the work area where it would leave it; its size stays.
void cspCenterWindow(QWidget *window, const QWidget *reference);
// Makes the top-level window transient for the caller's window `owner` (a
// native window id of the display, such as the HWND a CryptoAPI caller
// gives), so that the window manager keeps it above that window, and so
// centred on it. An id of a child window (a control inside the caller's
// window) stands for its top-level window. False, and nothing changed, for
// 0, a platform without foreign windows, or an id that names no window.
bool cspSetOwnerWindow(QWidget *window, unsigned long owner);

}  // namespace csp
