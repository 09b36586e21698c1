#pragma once

// The concrete stores behind the file and memory connections.

#include <memory>

#include "src/stores/dbbase.h"

struct MemoryStoreSet {
    std::unique_ptr<DbCrtBase> crt;
    std::unique_ptr<DbCrlBase> crl;
    std::unique_ptr<DbSrvBase> srv;
};

// Empty memory certificate, CRL and server stores.
MemoryStoreSet makeMemoryStoreSet();
