/*
 * Deletes whatever stores a connection still holds, and creates the three that DbNone uses.
 */
#include "src/stores/dbbase.h"

#include "src/stores/dbnone.h"

DbBase::~DbBase() {
    delete crtDb;
    crtDb = nullptr;
    delete crlDb;
    crlDb = nullptr;
    delete srvDb;
    srvDb = nullptr;
}

DbNone::DbNone() {
    crtDb = new DbCrtNone;
    crlDb = new DbCrlNone;
    srvDb = new DbSrvNone;
}
