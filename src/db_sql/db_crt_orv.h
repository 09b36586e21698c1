/*
 * Declares a certificate store held in five tables of one directory and used through DbCrtBase.
 * Searches hand their results back in a FoundCertList, whose entries pair a record reference with
 * the encoded certificate. Record access works by position: get() and deleteCert() take no record
 * argument, and the object keeps one reference, current_, between calls.
 */
#pragma once

// The file certificate store of a database directory: five tables of the
// table engine, every operation one sequence under the directory's lock.

#include <cstdint>
#include <string>
#include <vector>

#include "src/db/database.h"
#include "src/db_sql/db_crt_base.h"

// The header holds only a pointer to this type, so the forward declaration is enough; code that
// calls its methods needs the full header.
class FileSemaphore;

class DbCrtOrv : public DbCrtBase {
public:
    // `directory` ends with the path separator; the lock belongs to the connection.
    DbCrtOrv(const std::string &directory, FileSemaphore *semaphore);
    ~DbCrtOrv() override;
    // A copy would share the semaphore pointer yet carry its own table objects and position.
    DbCrtOrv(const DbCrtOrv &) = delete;
    DbCrtOrv &operator=(const DbCrtOrv &) = delete;

    // Creates the certificate, name-field, CA and side-index tables.
    void create();

    void findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &serialHash) override;
    void findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &subjectHash) override;
    void findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value) override;
    void findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId) override;
    void findCertsByCertHash(FoundCertList &found, const std::vector<std::uint8_t> &certHash) override;
    void findCaCerts(FoundCertList &found) override;
    void insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                    const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                    const std::string &email, const std::vector<std::uint8_t> &der, const DnFieldList &dnFields,
                    bool isCa) override;
    bool first() override;
    bool next() override;
    bool prev() override;
    std::int32_t getCurrent() override { return current_; }
    // Stores the reference unchecked, with no lock and no table access; the recRef of a found
    // entry has the right type for it.
    void setCurrent(std::int32_t recRef) override { current_ = recRef; }
    void get(std::vector<std::uint8_t> &der) override;
    void deleteCert() override;
    void setNetCertTime(const std::string &name) override;
    std::int64_t getNetCertTime(const std::string &name) override;

private:
    class Session;

    void connect(bool exclusive);
    void disconnect();
    void findInCrtTb(FoundCertList &found, int index, const std::vector<std::uint8_t> &hash);
    void findThroughSide(FoundCertList &found, DbTable &table, const IndexShape *shapes, int index,
                         const std::string *key);
    void deleteCurrent();
    bool step(int direction);

    std::string directory_;
    DbTable crtTb;
    DbTable dnTb;
    DbTable caTb;
    DbTable addIdxTb;
    DbTable netCertTimeTb;
    // Only this table has an open flag of its own, and it starts out false.
    bool netCertTimeOpen_ = false;
    std::int32_t current_ = 0;
    // Not owned, so the connection has to outlive this store.
    FileSemaphore *semaphore_;
};
