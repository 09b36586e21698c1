#pragma once

// The context-menu handler: its class id, the server's count of live
// objects, the handler object and its class factory.

#include <string>

#include "shellext/shellext.h"

namespace orvalis::launcher {

using platform::HKEY;
using platform::HMENU;
using platform::HRESULT;
using platform::REFIID;
using platform::UINT;
using platform::ULONG;

// {1AC20F18-8E3F-4832-A695-5CCD332D8897}
inline constexpr platform::CLSID kShellExtClassId = {
    0x1AC20F18, 0x8E3F, 0x4832, {0xA6, 0x95, 0x5C, 0xCD, 0x33, 0x2D, 0x88, 0x97}};

inline constexpr const char *kSubMenuText = "Orvalis Signature";

// Factories and handler objects alive in this library.
long liveServerObjects();

// The handler of one selection: IContextMenu first, IShellExtInit second.
class CShellExt final : public platform::IContextMenu, public platform::IShellExtInit {
public:
    // A new handler's interface `riid` in *ppv; a handler no interface was
    // given out for is destroyed again.
    static HRESULT createInstance(REFIID riid, void **ppv);

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Initialize(const platform::ShellFolderId *pidlFolder, platform::IDataObject *pdtobj,
                       HKEY hkeyProgID) override;

    HRESULT QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) override;
    HRESULT InvokeCommand(const platform::CMINVOKECOMMANDINFO *pici) override;
    HRESULT GetCommandString(std::uintptr_t idCmd, UINT uType, UINT *pReserved, char *pszName,
                             UINT cchMax) override;

private:
    CShellExt();
    ~CShellExt();
    void runSigner(const char *signerSwitch);

    ULONG references_ = 0;
    platform::IDataObject *data_ = nullptr;
    std::string folderPath_;  // the parent folder's path, kept for the handler's life only
    int menuState_;
};

class CShellExtClassFactory final : public platform::IClassFactory {
public:
    // A new factory's interface `riid` in *ppv, as for CShellExt.
    static HRESULT create(REFIID riid, void **ppv);

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(platform::IUnknown *pUnkOuter, REFIID riid, void **ppv) override;
    HRESULT LockServer(platform::BOOL fLock) override;

private:
    CShellExtClassFactory();
    ~CShellExtClassFactory();

    ULONG references_ = 0;
};

}  // namespace orvalis::launcher
