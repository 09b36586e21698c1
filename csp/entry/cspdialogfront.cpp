/*
 * Loads the dialogs library once and hands out its function table, checking on each request
 * whether a dialog can be shown. A single static state keeps the table and the reason for the last
 * failure: cspDialogs resets it, cspDialogAnswer adds a refusal that comes later, and the query
 * functions read it. WaitDlg gets its table the same way and does nothing without one.
 */
#include "csp/entry/cspdialogfront.h"

#include "csp/entry/cspapp.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlghost.h"

namespace csp {
namespace {

struct FrontState {
    void *library = nullptr;
    const CspDialogsTable *table = nullptr;
    std::string lastError;
    bool noWindow = false;  // the last dialog failed for want of a window
};

// Used under the provider mutex only.
FrontState &state() {
    static FrontState s;
    return s;
}

std::string providerFolder() { return DialogModuleFolder(reinterpret_cast<const void *>(&providerFolder)); }

}  // namespace

const CspDialogsTable *cspDialogs() {
    FrontState &s = state();
    s.noWindow = false;
    if (s.table == nullptr) {
        if (!DialogDisplayAvailable()) {
            s.lastError = "no display for the dialogs";
            s.noWindow = true;
            return nullptr;
        }
        const std::string folder = providerFolder();
        // With no folder known the bare name is used, as a leading slash would point at the root
        // directory.
        const std::string path = (folder.empty() ? std::string() : folder + "/") + kCspDialogsLibraryName;
        const auto *table =
            static_cast<const CspDialogsTable *>(DialogCompanionTable(s.library, path, kCspDialogsEntryName, s.lastError));
        if (table == nullptr) return nullptr;
        // The version is compared before any function of the table is called, and the table is
        // kept only on a match, so a failed load is tried again next time.
        if (table->version != kCspDialogsAbiVersion) {
            s.lastError = "dialog library " + path + " does not match this provider";
            return nullptr;
        }
        s.table = table;
    }
    std::string why;
    if (!s.table->canShow(&why)) {
        s.lastError = why;
        s.noWindow = true;
        return nullptr;
    }
    s.lastError.clear();
    const CspSettings &settings = getCspSettings();
    s.table->setTrace(settings.traceFile.c_str(), static_cast<int>(settings.traceLevel));
    return s.table;
}

std::string cspDialogsLastError() { return state().lastError; }

bool cspDialogsNoWindow() { return state().noWindow; }

int cspDialogAnswer(int answer) {
    if (answer == kCspDialogNoWindow) {
        state().lastError = "the display refused the dialog's window";
        state().noWindow = true;
    }
    return answer;
}

WaitDlg::WaitDlg(const char *text, unsigned long owner) : table_(cspDialogs()) {
    if (table_ != nullptr)
        window_ = table_->openWait(text != nullptr ? text : "", getCspSettings().displayWindowsTopMost, owner);
}

WaitDlg::~WaitDlg() {
    if (table_ != nullptr && window_ != nullptr) table_->closeWait(window_);
}

}  // namespace csp
