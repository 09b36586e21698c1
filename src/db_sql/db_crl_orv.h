#pragma once

// The file CRL store of a database directory: one file per CRL, the index
// crl_idx.asn, check records of the last write, backups and the rollback.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "src/db_sql/db_crl_base.h"

class FileSemaphore;

class DbCrlOrv : public DbCrlBase {
public:
    // `directory` ends with the path separator; the lock belongs to the connection.
    DbCrlOrv(const std::string &directory, FileSemaphore *semaphore);
    DbCrlOrv(const DbCrlOrv &) = delete;
    DbCrlOrv &operator=(const DbCrlOrv &) = delete;

    // Writes the empty index.
    void create();

    void loadAllCrls(std::list<std::vector<std::uint8_t>> &crls) override;
    void insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                   std::int32_t fileNumber, std::int32_t replacedFileNumber) override;
    void getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock) override;
    void getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer) override;
    void unlock() override;

private:
    enum class CheckResult { NoCheck, Damaged, Intact };

    CheckResult checkFile(const std::string &path, const std::string &checkPath);
    void restore(std::int32_t fileNumber);
    std::string numbered(std::int32_t fileNumber, const char *suffix) const;

    std::string directory_;
    std::string indexPath_;
    std::string indexCheckPath_;
    FileSemaphore *semaphore_;
};

// The 8-byte check record of file contents: the length big-endian, then the
// last four bytes (zeros in front of a content shorter than four bytes).
std::vector<std::uint8_t> crlCheckRecord(std::uint32_t length, const std::uint8_t *tail, std::size_t tailLength);
