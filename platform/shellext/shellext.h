#pragma once

// The COM-shaped interface between a file manager and its context-menu
// extensions. Interfaces are C++ classes of pure virtual calls without a
// virtual destructor, so that with the Itanium C++ ABI an interface pointer is
// one pointer to a table of its calls in declaration order, the three calls
// of IUnknown first. An extension is a shared library exporting
// DllGetClassObject, DllCanUnloadNow and ShellExtSetHostCallbacks.
//
// Texts are NUL-terminated byte strings (UTF-8); paths are the bytes the file
// system holds.

#include <cstddef>
#include <cstdint>

namespace orvalis::platform {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using BOOL = int;
using HWND = void *;
using HKEY = void *;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
    bool operator==(const GUID &) const = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID &;
using REFCLSID = const CLSID &;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
void guidToText(const GUID &guid, char (&out)[39]);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// The code part of a result.
constexpr UINT HRESULT_CODE(HRESULT hr) { return static_cast<UINT>(hr) & 0xFFFFu; }
constexpr HRESULT MAKE_HRESULT(UINT severity, UINT facility, UINT code) {
    return static_cast<HRESULT>((severity << 31) | (facility << 16) | (code & 0xFFFFu));
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The file-list form of the selection's data object (ours).
inline constexpr IID IID_IDataObject = {0x5E0C27A1, 0x3B6D, 0x4F0E, {0x9A, 0x41, 0x2C, 0x7D, 0x18, 0xB3, 0x65, 0xF0}};

// QueryContextMenu flags.
inline constexpr UINT CMF_NORMAL = 0x0000;
inline constexpr UINT CMF_DEFAULTONLY = 0x0001;
inline constexpr UINT CMF_VERBSONLY = 0x0002;
inline constexpr UINT CMF_EXPLORE = 0x0004;
inline constexpr UINT CMF_NOVERBS = 0x0008;

// Message box kinds and answers.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr int IDOK = 1;

// Show commands.
inline constexpr int SW_SHOW = 5;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppv) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// The selection as a list of paths. GetFileCount fails (DV_E_FORMATETC) when
// the object holds no file list. GetFilePath sets *length to the byte length
// of the path at `index` (without a terminator) and, when `buffer` is not
// null, writes the path and a NUL into it: E_NOT_SUFFICIENT_BUFFER when
// `capacity` is not above the length, E_INVALIDARG for an index past the end.
struct IDataObject : IUnknown {
    virtual HRESULT GetFileCount(UINT *count) = 0;
    virtual HRESULT GetFilePath(UINT index, char *buffer, std::size_t capacity, std::size_t *length) = 0;

protected:
    ~IDataObject() = default;
};

// A menu of the host (the HMENU of the calls below). Positions count every
// entry, separators included; a position past the end appends. Menus made by
// CreatePopup belong to the host, which destroys them with the menu that made
// them. Calls return nonzero on success.
struct MenuBuilder {
    virtual BOOL InsertSeparator(UINT position) = 0;
    virtual BOOL InsertItem(UINT position, UINT id, const char *text) = 0;
    virtual BOOL InsertSubMenu(UINT position, UINT id, const char *text, MenuBuilder *popup) = 0;
    // An empty pop-up menu; null when none can be made.
    virtual MenuBuilder *CreatePopup() = 0;

protected:
    ~MenuBuilder() = default;
};
using HMENU = MenuBuilder *;

// The folder the selection lies in: its file-system path, or null for a
// folder without one.
struct ShellFolderId {
    const char *fileSystemPath;
};

struct IShellExtInit : IUnknown {
    virtual HRESULT Initialize(const ShellFolderId *pidlFolder, IDataObject *pdtobj, HKEY hkeyProgID) = 0;

protected:
    ~IShellExtInit() = default;
};

// lpVerb is either a verb text or, when its value is below 0x10000, the
// command offset (see commandOffsetVerb).
struct CMINVOKECOMMANDINFO {
    UINT cbSize;
    UINT fMask;
    HWND hwnd;
    const char *lpVerb;
    const char *lpParameters;
    const char *lpDirectory;
    int nShow;
    UINT dwHotKey;
    void *hIcon;
};

inline const char *commandOffsetVerb(UINT offset) {
    return reinterpret_cast<const char *>(static_cast<std::uintptr_t>(offset & 0xFFFFu));
}

struct IContextMenu : IUnknown {
    virtual HRESULT QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                     UINT uFlags) = 0;
    virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO *pici) = 0;
    virtual HRESULT GetCommandString(std::uintptr_t idCmd, UINT uType, UINT *pReserved, char *pszName,
                                     UINT cchMax) = 0;

protected:
    ~IContextMenu() = default;
};

// What the host does for an extension's message boxes and debugger traces.
// A null call keeps the default: message boxes go to stderr, traces to
// syslog at LOG_DEBUG.
struct ShellHostCallbacks {
    UINT cbSize;  // sizeof(ShellHostCallbacks)
    void *context;
    int (*messageBox)(void *context, HWND owner, const char *text, const char *caption, UINT type);
    void (*debugString)(void *context, const char *text);
};

// The exports of an extension.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID rclsid, REFIID riid, void **ppv);
using DllCanUnloadNowFn = HRESULT (*)();
// Null restores the defaults; E_INVALIDARG for a cbSize that does not match.
using ShellExtSetHostCallbacksFn = HRESULT (*)(const ShellHostCallbacks *callbacks);

}  // namespace orvalis::platform
