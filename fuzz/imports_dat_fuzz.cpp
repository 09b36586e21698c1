// The server import numbers of a database directory (imports.dat) from
// outside: reading never crashes, and a number set afterwards reads back.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "src/db_sql/db_srv_orv.h"
#include "src/base/filesemaphore.h"

namespace {

// Writable and static because mkdtemp replaces the X's in place and the exit handler reads the
// finished name from here.
char folder[] = "/tmp/imports_dat_fuzz.XXXXXX";

// The first call creates the directory and later inputs reuse it; the trailing slash lets callers
// append a file name directly.
const std::string &directory() {
    static const std::string dir = [] {
        if (!::mkdtemp(folder)) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return std::string(folder) + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string &dir = directory();
    // The temporary stream closes at the end of this statement, so the octets are on file before
    // the store is opened.
    std::ofstream(dir + "imports.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    FileSemaphore semaphore(dir, true);
    DbSrvOrv store(dir, &semaphore);
    std::int32_t number = 0;
    // Refusing the input by exception is accepted here only; the set and get below stand outside
    // the try, so a throw there ends the run.
    try {
        store.get(DbSrvMem::kCertificateServer, "srv", number);
    } catch (const std::exception &) {
    }
    store.set(DbSrvMem::kCertificateServer, "srv", 77);
    store.get(DbSrvMem::kCertificateServer, "srv", number);
    if (number != 77) std::abort();
    return 0;
}
