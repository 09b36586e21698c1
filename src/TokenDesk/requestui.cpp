/*
 * Builds popup menu trees as plain values and searches them by command id, and separately replaces
 * the values of a per-user registry key.
 */
#include "src/TokenDesk/requestui.h"

#include "platform/registry/registry.h"

MenuSpecItem MenuSpecItem::Command(int id, const CString &text, bool enabled, bool checked) {
    MenuSpecItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.checked = checked;
    return item;
}

MenuSpecItem MenuSpecItem::Separator() {
    MenuSpecItem item;
    item.separator = true;
    return item;
}

MenuSpecItem MenuSpecItem::Popup(const CString &text, std::vector<MenuSpecItem> children) {
    MenuSpecItem item;
    item.text = text;
    item.popup = true;
    item.children = std::move(children);
    return item;
}

const MenuSpecItem *FindMenuSpecItem(const std::vector<MenuSpecItem> &menu, int id) {
    for (const MenuSpecItem &item : menu) {
        // Separators and popups keep id 0, so they are ruled out before the ids are compared; a
        // popup's children are searched before its next sibling. The result points into `menu` and
        // lives no longer than it.
        if (!item.separator && !item.popup && item.id == id) return &item;
        if (const MenuSpecItem *inner = FindMenuSpecItem(item.children, id)) return inner;
    }
    return nullptr;
}

bool RewriteUserValues(const std::string &keyPath,
                       const std::vector<std::pair<std::string, orvalis::platform::RegistryValue>> &values) {
    using orvalis::platform::RegistryKey;
    RegistryKey key;
    if (RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser, keyPath, key) != 0) return false;
    for (;;) {
        std::string name;
        std::uint32_t type = 0;
        // Index 0 is asked for on each pass because the value found there is deleted, which moves
        // the next one down; a rising index would skip values.
        const int r = key.enumValue(0, name, type);
        if (r == orvalis::platform::kRegistryNoMoreItems) break;
        if (r != 0 || key.deleteValue(name) != 0) return false;
    }
    for (const auto &[name, value] : values)
        if (key.setValue(name, value) != 0) return false;
    return true;
}
