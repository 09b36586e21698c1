#pragma once

// What the request dialogs' models ask of their windows (message boxes,
// prompts, the file and key usage dialogs) and the popup menus they build
// for their views to show.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/TokenDesk/textconv.h"

class RequestDialogUi {
public:
    virtual ~RequestDialogUi() = default;
    // A message box with MB_* style bits (commandids.h); the pressed
    // button's id. A null caption is the application title.
    virtual int Message(const CString &text, const CString &caption, unsigned style) = 0;
    // The text input dialog: true with the entered text on OK.
    virtual bool AskText(const CString &prompt, const CString &caption, CString &value) = 0;
    // The password dialog: true with the password on OK.
    virtual bool AskPassword(const CString &prompt, const CString &caption, CString &value) = 0;
    // The key usage dialog with the mask and prompt: true with the new mask on OK.
    virtual bool AskKeyUsage(std::uint32_t &bits, const CString &prompt) = 0;
    // The open-file dialog for a private key file: true with the chosen path.
    virtual bool ChooseKeyFile(CString &path) = 0;
    // Moves the keyboard focus to a control of the panel or dialog.
    virtual void Focus(int /*controlId*/) {}
};

// One item of a popup menu built by a model: a command, a separator or a
// submenu.
struct MenuSpecItem {
    int id = 0;
    CString text;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    int image = -1;
    bool popup = false;
    std::vector<MenuSpecItem> children;

    static MenuSpecItem Command(int id, const CString &text, bool enabled = true, bool checked = false);
    static MenuSpecItem Separator();
    static MenuSpecItem Popup(const CString &text, std::vector<MenuSpecItem> children);
};

// The first command with `id` in a menu tree, or null.
const MenuSpecItem *FindMenuSpecItem(const std::vector<MenuSpecItem> &menu, int id);

namespace orvalis::platform {
struct RegistryValue;
}
// Replaces every value of an HKCU key (created when missing) by `values`,
// in order; false at the first registry error.
bool RewriteUserValues(const std::string &keyPath,
                       const std::vector<std::pair<std::string, orvalis::platform::RegistryValue>> &values);
