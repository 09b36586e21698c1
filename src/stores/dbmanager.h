#pragma once

// The engine's one entry to its local database: opens the connection of the
// configured database type on first use and forwards each request to the
// connection's certificate or CRL store. Nothing is thrown to the caller:
// every exception becomes the operation's failure value and two lines
// ("Wyjatek w funkcji: DbManager::<operation>()" and its text) on the
// process log at DEBUG.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "src/db_sql/db_crl_base.h"
#include "src/db_sql/db_crt_base.h"
#include "src/stores/dbconfig.h"

// Where a DbManager finds the database configuration in force (the engine's
// configuration manager: that of its current profile), read at each connection.
class DbConfigSource {
public:
    virtual DbConfig *getDbConfig() const = 0;

protected:
    ~DbConfigSource() = default;
};

class DbManager {
public:
    // No configuration: every operation fails until one is given.
    DbManager() = default;
    // An explicit configuration (a copy), used when there is no engine context.
    explicit DbManager(const DbConfig &config);
    // The configuration `source` gives, read at each connection.
    explicit DbManager(const DbConfigSource &source) : configuration_(&source) {}
    ~DbManager();
    DbManager(const DbManager &) = delete;
    DbManager &operator=(const DbManager &) = delete;

    // 1 created; 0 failed (the connection is then closed).
    int createDb();
    // The connection's check (0 usable, DbOrv's codes otherwise), 2 when no
    // connection can be made or the check throws; the connection is closed after.
    int checkDb();

    // 1 / 0.
    int findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &hash);
    int findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &hash);
    // 1 something found, 3 nothing found, 0 failure.
    int findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value);
    int findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId);
    int insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                   const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                   const std::string &email, const std::vector<std::uint8_t> &der, const DnFieldList &dnFields,
                   bool isCa);
    void setNetCertTime(const std::string &name);
    // The stored time, 0 on failure.
    std::int64_t getNetCertTime(const std::string &name);

    // The index under `lock` (held until the lock is destroyed); 1 / 0.
    int getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock);
    int getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer);
    int insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                  std::int32_t fileNumber, std::int32_t replaced);

private:
    // A new connection of the configuration, none (after logging why) on failure.
    DbBase *getConnection();
    // The open connection, made when there is none.
    DbBase *connection();
    DbConfig *configuration();
    void closeConnection();
    void reportException(const char *operation, const std::exception &e);
    // `body` on the open connection; `failure` without one or on an exception.
    template <class Result, class Body>
    Result forward(const char *operation, Result failure, Body body) {
        DbBase *db = connection();
        if (!db) return failure;
        try {
            return body(*db);
        } catch (const std::exception &e) {
            reportException(operation, e);
            return failure;
        }
    }

    const DbConfigSource *configuration_ = nullptr;
    std::unique_ptr<DbBase> connection_;
    std::unique_ptr<DbConfig> config_;
};
