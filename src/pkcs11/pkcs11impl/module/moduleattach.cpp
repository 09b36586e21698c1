// Loading and unloading of the module: configuration at attach, the
// application object finalised and the configuration released at detach.
//
// The constructor may run before the dynamic initialisers of the libraries'
// other files: what it reaches is built on first use.
//
// The detach work is an exit handler registered at attach, after the
// objects it uses exist: it then runs before they are destroyed, at
// dlclose and at process exit alike (an ELF destructor runs after them at exit).
// A client's own exit handler can still call in afterwards (OpenSSL's engine
// does): the application object is never destroyed and answers such calls
// with CKR_CRYPTOKI_NOT_INITIALIZED.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/pkcs11_app.h"
#include "app/tokendesk.h"
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_simreader.h"
#include "libsmartcard/sc_trace.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/initlibrary.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

namespace {

void moduleDetach() {
    try {
        CPkcs11App &app = CPkcs11App::Instance();
        app.Log().Call("DllMain", Pkcs11Log::Starting, CKR_OK, nullptr);
        app.Finalize(nullptr);
        app.Log().Call("DllMain", Pkcs11Log::Complete, CKR_OK, "Unconfiguring");
        CfgPkcs11ApiConfig::Instance().Release();
    } catch (...) {
        // Unloading never fails.
    }
    try {
        CPkcs11App::Instance().Detach();
    } catch (...) {
    }
}

__attribute__((constructor)) void moduleAttach() {
    try {
        // A host that unloaded the module and loads it again finds the
        // libraries it links still loaded (their statics kept): the
        // application object the unload detached starts over.
        CPkcs11App::Attach();
        STokenDesk::Instance();
        CfgPkcs11ApiConfig::Instance();
        stopCardTrace();  // builds the card trace's sink, off until configured
        // The reader subsystems and their PC/SC and simulator bindings too: a
        // process that ends without C_Finalize releases its readers in the
        // handler, through them.
        isReaderSubsystemEnabled("PC/SC");
        getPcscLoadError();
        getTrebunLoadError();
        std::atexit(moduleDetach);
        if (IsVerboseInit())
            std::fprintf(stderr, "\n---- %s ----\n%s\nLoading app: '%s'\n\n\n", kProductText, ModuleVersionString(),
                         ProcessCommandLine().c_str());
        if (!IsLibraryConfigured()) InitLibrary();
    } catch (...) {
        // Loading never fails.
    }
}

}  // namespace
