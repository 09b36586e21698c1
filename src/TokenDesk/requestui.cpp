#include "src/TokenDesk/requestui.h"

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
        if (!item.separator && !item.popup && item.id == id) return &item;
        if (const MenuSpecItem *inner = FindMenuSpecItem(item.children, id)) return inner;
    }
    return nullptr;
}
