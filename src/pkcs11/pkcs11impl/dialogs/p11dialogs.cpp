#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "libalispp/labasic/lasecure.h"
#include "src/pkcs11/pkcs11impl/dialogs/companionabi.h"

namespace {

struct FrontState {
    std::mutex lock;
    P11DialogHost *host = nullptr;
    std::string libraryPath;
    std::string lastError;
    void *library = nullptr;
    const P11DialogsTable *table = nullptr;
};

FrontState &State()
{
    static FrontState state;
    return state;
}

// The folder of the module this code is linked into; empty when unknown.
std::string ModuleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ModuleFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool EnvSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// A display to show widgets on, or a Qt host that already runs.
bool DisplayAvailable()
{
    if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM"))
        return true;
    void *qtCore = dlopen("libQt5Core.so.5", RTLD_LAZY | RTLD_NOLOAD);
    if (qtCore)
        dlclose(qtCore);
    return qtCore != nullptr;
}

// The companion's table, loading it on first use; null with lastError set.
// Called with the state's lock held.
const P11DialogsTable *Companion(FrontState &state)
{
    if (state.table)
        return state.table;
    if (!DisplayAvailable()) {
        state.lastError = "no display for the dialogs";
        return nullptr;
    }
    std::string path = state.libraryPath;
    if (path.empty()) {
        const std::string folder = ModuleFolder();
        path = (folder.empty() ? std::string() : folder + "/") + kP11DialogsLibraryName;
    }
    if (!state.library) {
        state.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!state.library) {
            const char *why = dlerror();
            state.lastError = "dialog library not loaded: " + std::string(why ? why : path.c_str());
            return nullptr;
        }
    }
    using Entry = const P11DialogsTable *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(state.library, kP11DialogsEntryName));
    const P11DialogsTable *table = entry ? entry() : nullptr;
    if (!table || table->version != kP11DialogsAbiVersion) {
        state.lastError = "dialog library " + path + " does not match this module";
        return nullptr;
    }
    state.table = table;
    return table;
}

// The table when a dialog can be shown now; null with lastError set.
const P11DialogsTable *ReadyCompanion(FrontState &state)
{
    const P11DialogsTable *table = Companion(state);
    if (!table)
        return nullptr;
    std::string why;
    if (!table->canShow(&why)) {
        state.lastError = why;
        return nullptr;
    }
    state.lastError.clear();
    return table;
}

}  // namespace

void P11DialogsSetHost(P11DialogHost *host)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().host = host;
}

void P11DialogsSetLibraryPath(const std::string &path)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().libraryPath = path;
}

std::string P11DialogsLastError()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().lastError;
}

long P11RunConfiguration(void *owner)
{
    FrontState &state = State();
    const P11DialogsTable *table;
    P11DialogHost *host;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (ModuleFolder().empty())
            std::fputs("Warning: hLibraryModule is NULL !!!\n", stdout);
        host = state.host;
        if (!host) {
            state.lastError = "the module is not configured";
            return -1;
        }
        table = ReadyCompanion(state);
    }
    return table ? table->runOptions(host, owner) : -1;
}

CK_RV P11PinPrompt(const P11PinRequest *request, CK_BYTE *buffer, CK_ULONG *length)
{
    if (!buffer || !length || *length < kPinPromptMinBuffer)
        return CKR_ARGUMENTS_BAD;
    const CK_ULONG capacity = *length;
    laSecureZero(buffer, capacity);
    FrontState &state = State();
    const P11DialogsTable *table;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        table = ReadyCompanion(state);
    }
    static const P11PinRequest none;
    const CK_RV rv = table ? table->pinPrompt(request ? request : &none, buffer, length) : CKR_FUNCTION_CANCELED;
    if (rv != kPinPromptEntered) {
        laSecureZero(buffer, capacity);
        *length = capacity;
    }
    return rv == kPinPromptEntered ? rv : CKR_FUNCTION_CANCELED;
}

extern "C" __attribute__((visibility("default"))) long RunConfiguration()
{
    return P11RunConfiguration(nullptr);
}

extern "C" __attribute__((visibility("default"))) long KALVEX_PKCS11_ConfigureLibrary(void *owner)
{
    return P11RunConfiguration(owner);
}
