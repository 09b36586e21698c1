/*
 * Serves each request from one cached connection, made when a request finds none. connection()
 * returns the cached object or stores what getConnection() makes, and forward() runs the store
 * call and turns an exception into the failure value. A request that fails in forward() leaves the
 * connection open, whereas createDb closes it on failure and checkDb after each check. A changed
 * configuration therefore takes effect only once the old connection has been closed.
 */
#include "src/stores/dbmanager.h"

#include "libutils/src/logger.h"

namespace {

// Does nothing without an enabled logger, so the error paths can call it at any time.
void debugLine(const std::string &text) {
    Logger *logger = getLogger();
    if (logger && logger->enabled) logger->debug(text.c_str());
}

}  // namespace

DbManager::DbManager(const DbConfig &config) : config_(std::make_unique<DbConfig>(config)) {}

DbManager::~DbManager() = default;

void DbManager::reportException(const char *operation, const std::exception &e) {
    debugLine(std::string("Wyjatek w funkcji: DbManager::") + operation + "()");
    debugLine(e.what());
}

// The source, when there is one, is asked on each call, so a switch of profile is seen at the next
// connection. A default-constructed manager has neither source nor copy and gets null.
DbConfig *DbManager::configuration() {
    if (configuration_) return configuration_->getDbConfig();
    return config_.get();
}

void DbManager::closeConnection() { connection_.reset(); }

DbBase *DbManager::getConnection() {
    DbConfig *config = configuration();
    if (!config) return nullptr;
    try {
        DbConfig::Factory *factory = config->currentFactory();
        // Thrown inside the try block so that a missing selection is logged and turned into null
        // like any other failure.
        if (!factory) throwMissingConfigParameter("dbtype");
        factory->checkParams();
        return factory->createConnection();
    } catch (const std::exception &e) {
        reportException("getConnection", e);
        closeConnection();
        return nullptr;
    }
}

// A failed attempt is not remembered: connection_ stays empty and the next request tries again.
DbBase *DbManager::connection() {
    if (!connection_) connection_.reset(getConnection());
    return connection_.get();
}

int DbManager::createDb() {
    DbBase *db = connection();
    if (!db) return 0;
    try {
        db->create();
        return 1;
    } catch (const std::exception &e) {
        reportException("createDb", e);
        closeConnection();
        return 0;
    }
}

int DbManager::checkDb() {
    DbBase *db = connection();
    if (!db) return 2;
    int result = 2;
    try {
        result = db->checkDb();
    } catch (const std::exception &e) {
        reportException("checkDb", e);
    }
    // This destroys `db`, so it comes after its last use; the next request connects afresh with
    // the configuration then in force.
    closeConnection();
    return result;
}

int DbManager::findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &hash) {
    return forward("findCertsBySerNumHash", 0, [&](DbBase &db) {
        // The result 1 tells that the search ran, not that it found something; with DbNone it is 1
        // and `found` is unchanged.
        db.crtDb->findCertsBySerNumHash(found, hash);
        return 1;
    });
}

int DbManager::findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &hash) {
    return forward("findCertsBySbjDnHash", 0, [&](DbBase &db) {
        db.crtDb->findCertsBySbjDnHash(found, hash);
        return 1;
    });
}

int DbManager::findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value) {
    return forward("findCertsBySbjDnFld", 0, [&](DbBase &db) {
        db.crtDb->findCertsBySbjDnFld(found, typeCode, value);
        // The test looks at the whole list, so 3 is reliable only if the caller passes an empty
        // one: entries from an earlier search give 1 even when this search adds nothing.
        return found.empty() ? 3 : 1;
    });
}

int DbManager::findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId) {
    return forward("findCertsByKeyIdHash", 0, [&](DbBase &db) {
        db.crtDb->findCertsByKeyIdHash(found, keyId);
        return 1;
    });
}

int DbManager::insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                          const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                          const std::string &email, const std::vector<std::uint8_t> &der,
                          const DnFieldList &dnFields, bool isCa) {
    return forward("insertCert", 0, [&](DbBase &db) {
        db.crtDb->insertCert(serialHash, subjectHash, certHash, keyId, email, der, dnFields, isCa);
        return 1;
    });
}

// The result is dropped, so a failure shows only in the log.
void DbManager::setNetCertTime(const std::string &name) {
    forward("setNetCertTime", 0, [&](DbBase &db) {
        db.crtDb->setNetCertTime(name);
        return 1;
    });
}

std::int64_t DbManager::getNetCertTime(const std::string &name) {
    // The type of the failure value sets the result type of forward(); a plain 0 would make it int
    // and cut the 64-bit time. A result of 0 may also come from a store that has no time, as
    // DbNone's does.
    return forward("getNetCertTime", std::int64_t{0}, [&](DbBase &db) { return db.crtDb->getNetCertTime(name); });
}

int DbManager::getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock) {
    return forward("getCrlIndex", 0, [&](DbBase &db) {
        db.crlDb->getCrlIndex(indexDer, lock);
        return 1;
    });
}

int DbManager::getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer) {
    return forward("getCrlByFileNum", 0, [&](DbBase &db) {
        // With DbNone this succeeds and leaves `crlDer` empty, so 1 alone does not promise a CRL.
        db.crlDb->getCrlByFileNum(fileNumber, crlDer);
        return 1;
    });
}

int DbManager::insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                         std::int32_t fileNumber, std::int32_t replaced) {
    return forward("insertCrl", 0, [&](DbBase &db) {
        db.crlDb->insertCrl(indexDer, crlDer, fileNumber, replaced);
        return 1;
    });
}
