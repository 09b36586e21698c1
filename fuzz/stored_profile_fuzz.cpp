// Profiles stored in option files from outside: every top-level key either
// reads as a profile or gives none, never an exception; a profile that was
// read and could be written again reads back.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "src/config/universalconfmgr.h"
#include "src/engine/orvprofile.h"
#include "src/engine/profilestore.h"

namespace {

std::string scratch(const char *what) {
    return "/tmp/stored_profile_fuzz." + std::to_string(::getpid()) + "." + what;
}

// Keeps the registry and data folders of the machine out of reach.
const bool kPrivateFolders = [] {
    const std::string root = scratch("root");
    ::setenv("ORVALIS_REGISTRY_ROOT", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input = scratch("in"), output = scratch("out");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    UniversalConfMgr tree;
    try {
        tree.loadFromFile(input.c_str());
    } catch (const std::runtime_error &) {
        std::remove(input.c_str());
        return 0;
    }
    UniversalConfMgr::Cursor cursor;
    int profiles = 0;
    for (tree.findFirst(cursor, "\\", UniversalConfMgr::UCM_DIR); !cursor.atEnd && profiles < 8; cursor.next()) {
        std::string name;
        cursor.get(nullptr, &name, nullptr);
        if (!name.empty() && name.back() == '\\') name.pop_back();
        std::unique_ptr<OrvProfile> profile = readProfile(tree, name);
        if (!profile) continue;
        ++profiles;
        FUZZ_CHECK(profile->isValid());
        std::remove(output.c_str());
        bool written = false;
        try {
            profile->writeProfile(2, output.c_str());
            written = true;
        } catch (const std::exception &) {
        }
        if (written) FUZZ_CHECK(readProfileFromStore(2, output.c_str(), name.c_str()) != nullptr);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    return 0;
}
