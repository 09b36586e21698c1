#pragma once

// What the card tree's nodes need of the program around them: message
// boxes without an owner window, the wait cursor, the modeless wait dialog
// (template 129) and the configured CSP name. The program installs one
// NodeUi; without one the nodes work silently.

#include "src/TokenDesk/textconv.h"

namespace tokendesk {

enum class MessageIcon { Error, Information };

class NodeUi {
public:
    virtual ~NodeUi() = default;
    virtual void ShowMessage(MessageIcon icon, const CString &title, const CString &text) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // Creates the wait dialog without a parent, shows and paints it.
    virtual void OpenWaitDialog() = 0;
    // New text, painted at once together with the dialog's parent window.
    virtual void SetWaitText(const CString &text) = 0;
    // Hides and destroys the dialog.
    virtual void CloseWaitDialog() = 0;
};

// Not owned; null removes it.
void SetNodeUi(NodeUi *ui);
NodeUi *GetNodeUi();

void ShowNodeMessage(MessageIcon icon, const CString &title, const CString &text);

// The wait cursor for the life of the object, the arrow afterwards.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The wait dialog with the wait cursor, opened on first need; closed (and
// the arrow back) when the object goes.
class WaitNotice {
public:
    WaitNotice() = default;
    ~WaitNotice() { Close(); }
    WaitNotice(const WaitNotice &) = delete;
    WaitNotice &operator=(const WaitNotice &) = delete;

    void Open();
    // Opens the dialog when it is not open yet.
    void SetText(const CString &text);
    void Close();
    bool IsOpen() const { return open_; }

private:
    bool open_ = false;
};

// The CSP name the program configured (HKLM KalvexCspName, else the one
// found among the installed providers); empty when none.
void SetConfiguredCspName(const CString &name);
CString GetConfiguredCspName();
// The configured name is "KALVEX CSP 1.1", ignoring case.
bool IsCspNameVersion11();

}  // namespace tokendesk
