#pragma once

// A connection to a local database: the certificate, CRL and server stores
// that serve one profile.

#include <string>

#include "src/db_sql/db_crl_base.h"
#include "src/db_sql/db_crt_base.h"
#include "src/db_sql/db_srv_base.h"

class DbBase {
public:
    DbBase() = default;
    DbBase(const DbBase &) = delete;
    DbBase &operator=(const DbBase &) = delete;
    // Deletes the certificate, the CRL and the server store, in that order.
    virtual ~DbBase();

    // Makes an empty database.
    virtual void create() = 0;
    // 0 when the database is usable; DbOrv lists its other results.
    virtual int checkDb() = 0;
    // Fills the database from the files of another directory; false when one is missing.
    virtual bool copyDb(const std::string &sourceDirectory) = 0;

    // Owned by the connection, null until it is connected.
    DbCrtBase *crtDb = nullptr;
    DbCrlBase *crlDb = nullptr;
    DbSrvBase *srvDb = nullptr;
};
