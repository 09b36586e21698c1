#pragma once

// The file CRL store of a database directory: one file per CRL, the index
// crl_idx.asn, check records of the last write, backups and the rollback.
// Each file is replaced whole (written beside, synced, renamed), and the
// journal crl_idx.jrn names a store under way, so that one stopped at any
// step is finished or undone when the store is next used.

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

    // Finishes a stopped store whose new index is in place, or undoes it;
    // the caller holds the lock exclusively.
    void recover();

    // Called with the number of each step of a store before it is taken, so
    // that a test can stop a process there; none by default.
    static void setStepHook(void (*hook)(int step));

private:
    enum class CheckResult { NoCheck, Damaged, Intact };

    CheckResult checkFile(const std::string &path, const std::string &checkPath);
    // Whether a store under way, or one stopped between its steps (its
    // process killed), is there to finish or undo; looks without the lock.
    bool interrupted() const;
    void restore(std::int32_t fileNumber);
    void recoverBeforeReading();
    void finishStore(const std::vector<std::uint8_t> &indexDer, std::int32_t fileNumber, std::int32_t replaced);
    void undoStore(std::int32_t fileNumber);
    void restoreMovedBackups();
    void removeTemporaries();
    void endStore();
    void logRollback(std::int32_t fileNumber);
    std::string numbered(std::int32_t fileNumber, const char *suffix) const;

    std::string directory_;
    std::string indexPath_;
    std::string indexCheckPath_;
    std::string journalPath_;
    FileSemaphore *semaphore_;
};

// The 8-byte check record of file contents: the length big-endian, then the
// last four bytes (zeros in front of a content shorter than four bytes).
std::vector<std::uint8_t> crlCheckRecord(std::uint32_t length, const std::uint8_t *tail, std::size_t tailLength);
