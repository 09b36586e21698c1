#pragma once

// The top-level windows another process shows on the X display, seen from
// outside as a user would: their titles, a picture of them, closing them.

#include <QString>

#include <cstdint>
#include <vector>

class QPixmap;

struct ForeignWindow {
    unsigned long id;
    QString title;
};

// The viewable top-level windows whose _NET_WM_PID is `pid`.
std::vector<ForeignWindow> windowsOfProcess(std::int64_t pid);
// Asks the window to close, as the title bar's close button does.
bool closeWindow(unsigned long id);
// The window's picture, empty when it cannot be grabbed.
QPixmap grabForeignWindow(unsigned long id);
