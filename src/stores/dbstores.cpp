// The concrete stores of the file and memory connections.

#include <memory>
#include <stdexcept>

#include "src/db_sql/db_crl_mem.h"
#include "src/db_sql/db_crl_orv.h"
#include "src/db_sql/db_crt_mem.h"
#include "src/db_sql/db_crt_orv.h"
#include "src/db_sql/db_srv_mem.h"
#include "src/db_sql/db_srv_orv.h"
#include "src/stores/dborv.h"
#include "src/stores/dbstores.h"

// The three new stores are built before an old one is deleted, so a constructor that throws leaves
// the connection with its previous stores and the unique_ptrs free what was already built.
void DbOrv::createStores() {
    auto crt = std::make_unique<DbCrtOrv>(directory_, lock_.get());
    auto crl = std::make_unique<DbCrlOrv>(directory_, lock_.get());
    auto srv = std::make_unique<DbSrvOrv>(directory_, lock_.get());
    delete crtDb;
    delete crlDb;
    delete srvDb;
    // Both pointers name one object. It is deleted through crtDb, so crtOrv_ must not be deleted
    // as well.
    crtDb = crtOrv_ = crt.release();
    crlDb = crlOrv_ = crl.release();
    srvDb = srvOrv_ = srv.release();
}

void DbOrv::createStoreFiles() {
    // Checking all three first means no store creates its files when another is missing.
    if (!crtOrv_ || !crlOrv_ || !srvOrv_) throw std::runtime_error("DbOrv::create. Blad tworzenia katalogu baz danych");
    crtOrv_->create();
    crlOrv_->create();
    srvOrv_->create();
}

MemoryStoreSet makeMemoryStoreSet() {
    MemoryStoreSet set;
    set.crt = std::make_unique<DbCrtMem>();
    set.crl = std::make_unique<DbCrlMem>();
    set.srv = std::make_unique<DbSrvMem>();
    return set;
}
