#include "tessix_signature/shellext.h"

#include <cstdio>
#include <new>
#include <vector>

#include "shellext/shellhost.h"
#include "tessix_signature/menustate.h"
#include "tessix_signature/selection.h"
#include "tessix_signature/signerstart.h"

namespace orvalis::launcher {

using platform::OutputDebugStringA;

namespace {

// Changed on the objects' thread only, as the host uses them.
long liveObjects = 0;

constexpr const char *kErrorCaption = "Błąd";

}  // namespace

long liveServerObjects() { return liveObjects; }

HRESULT CShellExt::createInstance(REFIID riid, void **ppv) {
    auto *handler = new (std::nothrow) CShellExt;
    if (!handler) return platform::E_OUTOFMEMORY;
    const HRESULT result = handler->QueryInterface(riid, ppv);
    if (handler->references_ == 0) delete handler;
    return result;
}

CShellExt::CShellExt() : menuState_(kInitialMenuState) {
    OutputDebugStringA("CShellExt::CShellExt()\r\n");
    ++liveObjects;
}

CShellExt::~CShellExt() {
    if (data_) data_->Release();
    --liveObjects;
}

HRESULT CShellExt::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return platform::E_POINTER;
    *ppv = nullptr;
    if (riid == platform::IID_IShellExtInit || riid == platform::IID_IUnknown) {
        OutputDebugStringA("CShellExt::QueryInterface()==>IID_IShellExtInit\r\n");
        *ppv = static_cast<platform::IShellExtInit *>(this);
    } else if (riid == platform::IID_IContextMenu) {
        OutputDebugStringA("CShellExt::QueryInterface()==>IID_IContextMenu\r\n");
        *ppv = static_cast<platform::IContextMenu *>(this);
    } else {
        OutputDebugStringA("CShellExt::QueryInterface()==>Unknown Interface");
        return platform::E_NOINTERFACE;
    }
    AddRef();
    return platform::S_OK;
}

ULONG CShellExt::AddRef() {
    OutputDebugStringA("CShellExt::AddRef()\r\n");
    return ++references_;
}

ULONG CShellExt::Release() {
    OutputDebugStringA("CShellExt::Release()\r\n");
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT CShellExt::Initialize(const platform::ShellFolderId *pidlFolder, platform::IDataObject *pdtobj, HKEY) {
    OutputDebugStringA("CShellExt::Initialize()\r\n");
    // The new object first: it may be the one held.
    if (pdtobj) pdtobj->AddRef();
    if (data_) data_->Release();
    data_ = pdtobj;
    folderPath_.clear();
    if (pidlFolder) {
        if (pidlFolder->fileSystemPath && *pidlFolder->fileSystemPath)
            folderPath_ = pidlFolder->fileSystemPath;
        else
            platform::MessageBoxA(nullptr, "Błąd przy odczycie nadrzędnego katalogu", kErrorCaption,
                                  platform::MB_ICONERROR);
    }
    return platform::S_OK;
}

HRESULT CShellExt::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT, UINT uFlags) {
    std::vector<std::string> paths;
    if (!readSelection(data_, paths)) return platform::S_OK;
    menuState_ = menuStateFor(paths);

    bool build = false;
    if ((uFlags & 0x000F) == platform::CMF_NORMAL) {
        OutputDebugStringA("CMF_NORMAL...\r\n");
        build = true;
    } else if (uFlags & platform::CMF_EXPLORE) {
        OutputDebugStringA("CMF_EXPLORE...\r\n");
        build = true;
    } else if (uFlags & platform::CMF_DEFAULTONLY) {
        OutputDebugStringA("CMF_DEFAULTONLY...\r\n");
    } else {
        OutputDebugStringA("CMF_default...\r\n");
        char text[32];
        std::snprintf(text, sizeof text, "uFlags==>%d\r\n", static_cast<int>(uFlags));
        OutputDebugStringA(text);
    }
    if (!build) return platform::S_OK;
    if (!hmenu) return platform::E_INVALIDARG;

    platform::MenuBuilder *popup = hmenu->CreatePopup();
    if (!popup) return platform::E_OUTOFMEMORY;
    hmenu->InsertSeparator(indexMenu);
    UINT position = 0;
    for (const MenuEntry &entry : menuEntries(menuState_)) {
        if (entry.offset < 0)
            popup->InsertSeparator(position);
        else
            popup->InsertItem(position, idCmdFirst + static_cast<UINT>(entry.offset), entry.text);
        ++position;
    }
    const UINT commands = menuCommandCount(menuState_);
    hmenu->InsertSubMenu(indexMenu + 1, idCmdFirst + commands, kSubMenuText, popup);
    hmenu->InsertSeparator(indexMenu + 2);
    return platform::MAKE_HRESULT(0, 0, commands + 1);
}

HRESULT CShellExt::InvokeCommand(const platform::CMINVOKECOMMANDINFO *pici) {
    OutputDebugStringA("CShellExt::InvokeCommand()\r\n");
    if (!pici) return platform::E_INVALIDARG;
    const auto verb = reinterpret_cast<std::uintptr_t>(pici->lpVerb);
    if (verb > 0xFFFF) return platform::E_INVALIDARG;
    const MenuEntry *entry = menuCommand(menuState_, static_cast<UINT>(verb));
    if (!entry) return platform::E_INVALIDARG;
    runSigner(entry->signerSwitch);
    return platform::S_OK;
}

HRESULT CShellExt::GetCommandString(std::uintptr_t, UINT, UINT *, char *, UINT) { return platform::S_OK; }

void CShellExt::runSigner(const char *signerSwitch) {
    std::string folder;
    if (!readInstallFolder(folder)) {
        platform::MessageBoxA(nullptr, "Błąd przy uruchamianiu programu", kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    std::vector<std::string> paths;
    if (!readSelection(data_, paths)) return;
    if (!startProgram(signerArguments(signerProgramPath(folder), signerSwitch, paths)))
        platform::MessageBoxA(nullptr, "Błąd przy uruchamianiu programu", kErrorCaption, platform::MB_ICONWARNING);
}

HRESULT CShellExtClassFactory::create(REFIID riid, void **ppv) {
    auto *factory = new (std::nothrow) CShellExtClassFactory;
    if (!factory) return platform::E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(riid, ppv);
    if (factory->references_ == 0) delete factory;
    return result;
}

CShellExtClassFactory::CShellExtClassFactory() {
    OutputDebugStringA("CShellExtClassFactory::CShellExtClassFactory()\r\n");
    ++liveObjects;
}

CShellExtClassFactory::~CShellExtClassFactory() { --liveObjects; }

HRESULT CShellExtClassFactory::QueryInterface(REFIID riid, void **ppv) {
    OutputDebugStringA("CShellExtClassFactory::QueryInterface()\r\n");
    if (!ppv) return platform::E_POINTER;
    *ppv = nullptr;
    if (riid != platform::IID_IUnknown && riid != platform::IID_IClassFactory) return platform::E_NOINTERFACE;
    *ppv = static_cast<platform::IClassFactory *>(this);
    AddRef();
    return platform::S_OK;
}

ULONG CShellExtClassFactory::AddRef() { return ++references_; }

ULONG CShellExtClassFactory::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT CShellExtClassFactory::CreateInstance(platform::IUnknown *pUnkOuter, REFIID riid, void **ppv) {
    OutputDebugStringA("CShellExtClassFactory::CreateInstance()\r\n");
    if (!ppv) return platform::E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return platform::CLASS_E_NOAGGREGATION;
    return CShellExt::createInstance(riid, ppv);
}

HRESULT CShellExtClassFactory::LockServer(platform::BOOL) { return platform::S_OK; }

}  // namespace orvalis::launcher
