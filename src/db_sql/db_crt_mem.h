#pragma once

// The certificate store in process memory: keys kept whole, one mutex
// around every operation.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/db_sql/db_crt_base.h"
#include "src/quenzellibs/abs_sync.h"

class DbCrtMem : public DbCrtBase {
public:
    DbCrtMem();
    // Takes over the certificates, keys, counter and position; the source
    // keeps empty containers and its counter becomes -1.
    DbCrtMem(DbCrtMem &&other);
    DbCrtMem(const DbCrtMem &) = delete;
    DbCrtMem &operator=(const DbCrtMem &) = delete;

    void findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &serialHash) override;
    void findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &subjectHash) override;
    void findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value) override;
    void findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId) override;
    void findCertsByCertHash(FoundCertList &found, const std::vector<std::uint8_t> &certHash) override;
    void findCaCerts(FoundCertList &found) override;
    // The e-mail is not kept.
    void insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                    const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                    const std::string &email, const std::vector<std::uint8_t> &der, const DnFieldList &dnFields,
                    bool isCa) override;
    bool first() override;
    bool next() override;
    bool prev() override;
    std::int32_t getCurrent() override;
    // Clears the position when the record is not stored.
    void setCurrent(std::int32_t recRef) override;
    void get(std::vector<std::uint8_t> &der) override;
    // The position moves to the following certificate.
    void deleteCert() override;
    void setNetCertTime(const std::string &name) override;
    std::int64_t getNetCertTime(const std::string &name) override;

private:
    // Keys are byte strings, ordered as unsigned bytes.
    using KeyIndex = std::multimap<std::string, std::int32_t>;

    void findIn(FoundCertList &found, const KeyIndex &index, const std::string &key);

    QUENZELLIBS::Abs_Mutex mutex_;
    std::map<std::int32_t, std::vector<std::uint8_t>> certs_;
    std::int32_t nextRecord_ = 0;
    KeyIndex bySerial_;
    KeyIndex bySubject_;
    KeyIndex byKeyId_;
    KeyIndex byCertHash_;
    KeyIndex byDnField_;
    std::vector<std::int32_t> caList_;
    std::optional<std::int32_t> position_;
};
