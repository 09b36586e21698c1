/*
 * Gives a shell extension what it needs from its host: the selected paths behind a
 * reference-counted data object, a menu to fill, and the loading of its library. A module goes
 * from load through the calls to its bound exports to unload, which lets a loaded library go only
 * once the library agrees. The data object lives until its last reference is released, while a
 * menu owns its pop-ups as long as it exists.
 */
#include "shellext/shellhostobjects.h"

#include <cstring>

#include <dlfcn.h>

namespace orvalis::platform {

FileListDataObject::FileListDataObject(bool hasList, std::vector<std::string> paths)
    : hasList_(hasList), paths_(std::move(paths)) {}

FileListDataObject *FileListDataObject::create(std::vector<std::string> paths) {
    return new FileListDataObject(true, std::move(paths));
}

FileListDataObject *FileListDataObject::createWithoutList() { return new FileListDataObject(false, {}); }

HRESULT FileListDataObject::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        *ppv = static_cast<IDataObject *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG FileListDataObject::AddRef() { return ++references_; }

ULONG FileListDataObject::Release() {
    // The count is kept in a local because references_ is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT FileListDataObject::GetFileCount(UINT *count) {
    if (!count) return E_POINTER;
    // An empty list differs from a missing one: the first gives S_OK and a count of 0, the second
    // DV_E_FORMATETC.
    if (!hasList_) return DV_E_FORMATETC;
    *count = static_cast<UINT>(paths_.size());
    return S_OK;
}

HRESULT FileListDataObject::GetFilePath(UINT index, char *buffer, std::size_t capacity, std::size_t *length) {
    if (!length) return E_POINTER;
    if (!hasList_) return DV_E_FORMATETC;
    if (index >= paths_.size()) return E_INVALIDARG;
    const std::string &path = paths_[index];
    *length = path.size();
    // A null buffer asks for the length alone, without the terminator. A path of 5 bytes then
    // needs a capacity of 6; with 5 the call fails, but length is already set for a retry.
    if (!buffer) return S_OK;
    if (capacity <= path.size()) return E_NOT_SUFFICIENT_BUFFER;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return S_OK;
}

void HostMenu::insert(UINT position, Entry entry) {
    // A position at or past the end appends: with 2 entries, both 2 and 9 do.
    const auto at = position < entries_.size() ? entries_.begin() + position : entries_.end();
    entries_.insert(at, std::move(entry));
}

// Compares addresses only, so a builder of another class is never cast to HostMenu. The pop-ups
// sit behind unique_ptr, so the pointers kept in entries stay valid when popups_ grows.
const HostMenu *HostMenu::ownPopup(const MenuBuilder *menu) const {
    for (const auto &popup : popups_)
        if (popup.get() == menu) return popup.get();
    return nullptr;
}

BOOL HostMenu::InsertSeparator(UINT position) {
    insert(position, Entry{});
    return 1;
}

BOOL HostMenu::InsertItem(UINT position, UINT id, const char *text) {
    if (!text) return 0;
    insert(position, Entry{Kind::Item, id, text, nullptr});
    return 1;
}

BOOL HostMenu::InsertSubMenu(UINT position, UINT id, const char *text, MenuBuilder *popup) {
    const HostMenu *sub = ownPopup(popup);
    if (!text || !sub) return 0;
    insert(position, Entry{Kind::SubMenu, id, text, sub});
    return 1;
}

MenuBuilder *HostMenu::CreatePopup() {
    popups_.push_back(std::make_unique<HostMenu>());
    return popups_.back().get();
}

ShellExtensionModule::~ShellExtensionModule() {
    // Objects of the extension may still be alive: it then stays loaded.
    unload();
}

bool ShellExtensionModule::load(const std::string &path, std::string &error) {
    if (handle_) {
        error = "a library is loaded already";
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at a later call, and RTLD_LOCAL
    // keeps apart libraries that export the same names.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        error = reason ? reason : "cannot load " + path;
        return false;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    auto setHostCallbacks = reinterpret_cast<ShellExtSetHostCallbacksFn>(dlsym(handle, "ShellExtSetHostCallbacks"));
    if (!getClassObject || !canUnloadNow || !setHostCallbacks) {
        error = path + " does not export DllGetClassObject, DllCanUnloadNow and ShellExtSetHostCallbacks";
        dlclose(handle);
        return false;
    }
    // The members are set only after all three exports are found, so a failed load leaves the
    // module empty and load can be tried again.
    handle_ = handle;
    getClassObject_ = getClassObject;
    canUnloadNow_ = canUnloadNow;
    setHostCallbacks_ = setHostCallbacks;
    return true;
}

HRESULT ShellExtensionModule::getClassObject(REFCLSID rclsid, REFIID riid, void **ppv) const {
    if (!handle_) return E_FAIL;
    return getClassObject_(rclsid, riid, ppv);
}

HRESULT ShellExtensionModule::canUnloadNow() const { return handle_ ? canUnloadNow_() : S_OK; }

HRESULT ShellExtensionModule::setHostCallbacks(const ShellHostCallbacks *callbacks) const {
    return handle_ ? setHostCallbacks_(callbacks) : E_FAIL;
}

bool ShellExtensionModule::unload() {
    if (!handle_) return true;
    // Asked before anything is undone, so a refusal leaves the library, its exports and the host
    // callbacks in use.
    if (canUnloadNow_() != S_OK) return false;
    // The extension must not call a host that is gone.
    setHostCallbacks_(nullptr);
    dlclose(handle_);
    handle_ = nullptr;
    getClassObject_ = nullptr;
    canUnloadNow_ = nullptr;
    setHostCallbacks_ = nullptr;
    return true;
}

}  // namespace orvalis::platform
