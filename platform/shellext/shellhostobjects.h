#pragma once

// The file manager's side of the extension interface: an extension library
// loaded by path, the selection's data object and the host's menus.

#include <memory>
#include <string>
#include <vector>

#include "shellext/shellext.h"

namespace orvalis::platform {

// A data object over a list of paths, or without a file list.
class FileListDataObject final : public IDataObject {
public:
    // New objects hold one reference, for the caller.
    static FileListDataObject *create(std::vector<std::string> paths);
    static FileListDataObject *createWithoutList();

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetFileCount(UINT *count) override;
    HRESULT GetFilePath(UINT index, char *buffer, std::size_t capacity, std::size_t *length) override;

    ULONG references() const { return references_; }

private:
    FileListDataObject(bool hasList, std::vector<std::string> paths);
    ~FileListDataObject() = default;

    ULONG references_ = 1;
    bool hasList_;
    std::vector<std::string> paths_;
};

// A menu of separators, commands and sub-menus.
class HostMenu final : public MenuBuilder {
public:
    enum class Kind { Separator, Item, SubMenu };
    struct Entry {
        Kind kind = Kind::Separator;
        UINT id = 0;
        std::string text;
        const HostMenu *subMenu = nullptr;
    };

    HostMenu() = default;
    ~HostMenu() = default;
    HostMenu(const HostMenu &) = delete;
    HostMenu &operator=(const HostMenu &) = delete;

    BOOL InsertSeparator(UINT position) override;
    BOOL InsertItem(UINT position, UINT id, const char *text) override;
    BOOL InsertSubMenu(UINT position, UINT id, const char *text, MenuBuilder *popup) override;
    MenuBuilder *CreatePopup() override;

    const std::vector<Entry> &entries() const { return entries_; }

private:
    void insert(UINT position, Entry entry);
    // Whether `menu` is a pop-up this menu made.
    const HostMenu *ownPopup(const MenuBuilder *menu) const;

    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<HostMenu>> popups_;
};

// An extension library and its exports.
class ShellExtensionModule {
public:
    ShellExtensionModule() = default;
    ~ShellExtensionModule();
    ShellExtensionModule(const ShellExtensionModule &) = delete;
    ShellExtensionModule &operator=(const ShellExtensionModule &) = delete;

    // Loads the library and binds its three exports; false with a reason.
    bool load(const std::string &path, std::string &error);
    bool isLoaded() const { return handle_ != nullptr; }

    HRESULT getClassObject(REFCLSID rclsid, REFIID riid, void **ppv) const;
    HRESULT canUnloadNow() const;
    HRESULT setHostCallbacks(const ShellHostCallbacks *callbacks) const;

    // Unloads the library when it answers that it may go (S_OK); false
    // (and the library stays) otherwise.
    bool unload();

private:
    void *handle_ = nullptr;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllCanUnloadNowFn canUnloadNow_ = nullptr;
    ShellExtSetHostCallbacksFn setHostCallbacks_ = nullptr;
};

}  // namespace orvalis::platform
