#include "src/src/dbbase.h"

#include "src/src/dbnone.h"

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
