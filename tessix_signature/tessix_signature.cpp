// The exports of the context-menu extension tessix_signature_x64.so.

#include "shellext/shellhost.h"
#include "tessix_signature/shellext.h"

using namespace orvalis::platform;

namespace {

__attribute__((constructor)) void onLoad() { OutputDebugStringA("In DLLMain, DLL_PROCESS_ATTACH\r\n"); }
__attribute__((destructor)) void onUnload() { OutputDebugStringA("In DLLMain, DLL_PROCESS_DETACH\r\n"); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) {
    OutputDebugStringA("In DllGetClassObject\r\n");
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != orvalis::launcher::kShellExtClassId) return CLASS_E_CLASSNOTAVAILABLE;
    return orvalis::launcher::CShellExtClassFactory::create(riid, ppv);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    OutputDebugStringA("In DLLCanUnloadNow\r\n");
    return orvalis::launcher::liveServerObjects() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT ShellExtSetHostCallbacks(const ShellHostCallbacks *callbacks) {
    return setShellHostCallbacks(callbacks);
}

}  // extern "C"
