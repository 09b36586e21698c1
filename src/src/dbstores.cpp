// The concrete stores of the connections. The file and memory stores are not
// part of this build: connecting to such a database reports them missing.

#include <stdexcept>

#include "src/src/dborv.h"
#include "src/src/dbstores.h"

void DbOrv::createStores() {
    throw std::runtime_error("DbOrv::connect. Brak magazynow bazy plikowej");
}

void DbOrv::createStoreFiles() {
    throw std::runtime_error("DbOrv::create. Brak magazynow bazy plikowej");
}

MemoryStoreSet makeMemoryStoreSet() {
    throw std::runtime_error("DbMem::connect. Brak magazynow bazy w pamieci");
}
