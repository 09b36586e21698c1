/*
 * Passes the nodes' messages, wait cursor and wait dialog on to the one installed NodeUi, and
 * shows nothing when none is installed. The installed pointer and the configured CSP name are
 * state shared by all callers.
 */
#include "src/TokenDesk/nodeui.h"

namespace tokendesk {

namespace {
NodeUi *installedUi = nullptr;
CString &cspName() {
    // Built on the first call, so code that runs during static initialization can already use it.
    static CString name = EmptyCString();
    return name;
}
}  // namespace

void SetNodeUi(NodeUi *ui) { installedUi = ui; }
NodeUi *GetNodeUi() { return installedUi; }

void ShowNodeMessage(MessageIcon icon, const CString &title, const CString &text) {
    if (installedUi != nullptr) installedUi->ShowMessage(icon, title, text);
}

WaitCursor::WaitCursor() {
    if (installedUi != nullptr) installedUi->SetWaitCursor(true);
}

WaitCursor::~WaitCursor() {
    if (installedUi != nullptr) installedUi->SetWaitCursor(false);
}

void WaitNotice::Open() {
    // A second Open has no effect, so one CloseWaitDialog answers one OpenWaitDialog.
    if (open_) return;
    open_ = true;
    if (installedUi != nullptr) {
        installedUi->OpenWaitDialog();
        installedUi->SetWaitCursor(true);
    }
}

void WaitNotice::SetText(const CString &text) {
    Open();
    if (installedUi != nullptr) installedUi->SetWaitText(text);
}

void WaitNotice::Close() {
    if (!open_) return;
    open_ = false;
    if (installedUi != nullptr) {
        installedUi->CloseWaitDialog();
        installedUi->SetWaitCursor(false);
    }
}

// A null string is stored as EmptyCString().
void SetConfiguredCspName(const CString &name) { cspName() = name.isNull() ? EmptyCString() : name; }
CString GetConfiguredCspName() { return cspName(); }
bool IsCspNameVersion11() { return cspName().compare(QStringLiteral("KALVEX CSP 1.1"), Qt::CaseInsensitive) == 0; }

}  // namespace tokendesk
