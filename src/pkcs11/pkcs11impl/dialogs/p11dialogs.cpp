#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"

#include <cstdio>
#include <mutex>

#include "libalispp/labasic/lasecure.h"
#include "src/pkcs11/pkcs11impl/dialogs/companionabi.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlghost.h"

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
    return DialogModuleFolder(reinterpret_cast<const void *>(&ModuleFolder));
}

// The companion's table, loading it on first use; null with lastError set.
// Called with the state's lock held.
const P11DialogsTable *Companion(FrontState &state)
{
    if (state.table)
        return state.table;
    if (!DialogDisplayAvailable()) {
        state.lastError = "no display for the dialogs";
        return nullptr;
    }
    std::string path = state.libraryPath;
    if (path.empty()) {
        const std::string folder = ModuleFolder();
        path = (folder.empty() ? std::string() : folder + "/") + kP11DialogsLibraryName;
    }
    const auto *table = static_cast<const P11DialogsTable *>(
        DialogCompanionTable(state.library, path, kP11DialogsEntryName, state.lastError));
    if (!table)
        return nullptr;
    if (table->version != kP11DialogsAbiVersion) {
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
