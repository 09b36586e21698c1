#pragma once

// The provider's side of its dialogs, without Qt: the dialogs library
// libquenzelcsp-dialogs.so (beside the provider) loaded on the first dialog,
// only when a display is there; without one every dialog takes its failed
// path and neither that library nor Qt is loaded. The wait window WaitDlg.

#include <string>

#include "csp/dialogs/cspdialogsabi.h"

namespace csp {

// The dialogs' table when a dialog can be shown now, else null.
const CspDialogsTable *cspDialogs();
// Why the last dialog could not be shown (empty when it could).
std::string cspDialogsLastError();
// Whether it could not be shown for want of a window (no display Qt can
// start on, or a host application that shows none), not for a fault of the
// dialogs library: the call then answers as a silent context does.
bool cspDialogsNoWindow();
// A modal dialog's answer, passed through; kCspDialogNoWindow (the display
// refused the dialog after cspDialogs gave the table) is noted as a want of
// a window, for cspDialogsNoWindow and cspDialogsLastError.
int cspDialogAnswer(int answer);

// The wait window for the object's lifetime: shown modeless and top-most
// with the text ("Proszę czekać ...." for an empty one), transient for the
// owner window when one is given, when a display is there; nothing otherwise.
class WaitDlg {
public:
    explicit WaitDlg(const char *text, unsigned long owner = 0);
    ~WaitDlg();
    WaitDlg(const WaitDlg &) = delete;
    WaitDlg &operator=(const WaitDlg &) = delete;
    bool isShown() const { return window_ != nullptr; }

private:
    const CspDialogsTable *table_ = nullptr;
    void *window_ = nullptr;
};

}  // namespace csp
