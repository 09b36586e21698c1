#include "src/pkcs11/pkcs11impl/dialogs/dlghost.h"

#include <dlfcn.h>

#include "platform/display/display.h"

bool DialogDisplayAvailable()
{
    // In a Qt Widgets host the companion tells whether its application shows them.
    if (void *qtWidgets = dlopen("libQt5Widgets.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(qtWidgets);
        return true;
    }
    return orvalis::platform::displayAvailable();
}

std::string DialogModuleFolder(const void *address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

const void *DialogCompanionTable(void *&library, const std::string &path, const char *entryName,
                                 std::string &error)
{
    if (!library) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *why = dlerror();
            error = "dialog library not loaded: " + std::string(why ? why : path.c_str());
            return nullptr;
        }
    }
    using Entry = const void *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, entryName));
    const void *table = entry ? entry() : nullptr;
    if (!table)
        error = "dialog library " + path + " has no " + entryName;
    return table;
}
