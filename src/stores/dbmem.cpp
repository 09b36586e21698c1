/*
 * Keeps one process-wide map from lower-cased names to store sets and lends the stores' pointers
 * to connections, so "Test" and "TEST" reach the same set.
 */
#include "src/stores/dbmem.h"

#include <map>

#include "libutils/src/strutil.h"
#include "src/db_sql/db_mem_lock.h"
#include "src/quenzellibs/abs_sync.h"
#include "src/stores/dbstores.h"

namespace {

// Both live until the process ends, so connections made by static objects stay valid.
QUENZELLIBS::Abs_Mutex &registryMutex() {
    static auto *mutex = new QUENZELLIBS::Abs_Mutex(true);
    return *mutex;
}

std::map<std::string, MemoryStoreSet> &registry() {
    static auto *sets = new std::map<std::string, MemoryStoreSet>;
    return *sets;
}

}  // namespace

DbMem::~DbMem() {
    // The map owns the stores; ~DbBase runs next and would delete them.
    crtDb = nullptr;
    crlDb = nullptr;
    srvDb = nullptr;
}

void DbMem::connect(const std::string &name) {
    // Covers lookup and insertion together, so two threads cannot both create one set.
    MemStoreLock hold(registryMutex());
    std::string key = name;
    stringToLower(key);
    auto &sets = registry();
    auto it = sets.find(key);
    if (it == sets.end()) it = sets.emplace(key, makeMemoryStoreSet()).first;
    crtDb = it->second.crt.get();
    crlDb = it->second.crl.get();
    srvDb = it->second.srv.get();
}
