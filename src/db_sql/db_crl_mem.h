#pragma once

// The CRL store in process memory: the index bytes and the CRLs by file
// number, under one mutex held from getCrlIndex to unlock.

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "src/db_sql/db_crl_base.h"
#include "src/quenzellibs/abs_sync.h"

class DbCrlMem : public DbCrlBase {
public:
    // Starts with the empty index.
    DbCrlMem();
    DbCrlMem(DbCrlMem &&other);
    DbCrlMem(const DbCrlMem &) = delete;
    DbCrlMem &operator=(const DbCrlMem &) = delete;

    void loadAllCrls(std::list<std::vector<std::uint8_t>> &crls) override;
    void insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                   std::int32_t fileNumber, std::int32_t replacedFileNumber) override;
    void getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock) override;
    // No bytes for a number that is not stored.
    void getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer) override;
    void unlock() override;

private:
    QUENZELLIBS::Abs_Mutex mutex_;
    std::vector<std::uint8_t> index_;
    std::map<std::int32_t, std::vector<std::uint8_t>> crls_;
};
