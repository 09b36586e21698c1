/*
 * Keeps the encoded index and the encoded CRLs, by file number, in memory under one recursive
 * mutex. getCrlIndex leaves the mutex locked until the caller's CrlIndexLock is destroyed, so
 * reading the index, fetching a CRL and storing a new one can form one unbroken step.
 */
#include "src/db_sql/db_crl_mem.h"

#include "libutils/src/vidid.h"
#include "src/db_sql/crl_index.h"
#include "src/db_sql/db_mem_lock.h"

DbCrlMem::DbCrlMem() : mutex_(true) {
    CrlIndex empty;
    if (empty.encode(index_) <= 0) vididAssertFailed("empty.encode(index_) > 0", "db_crl_mem", __LINE__);
}

DbCrlMem::DbCrlMem(DbCrlMem &&other) : mutex_(true) {
    // Only the source is locked, as nobody else can know the new object yet. It gets a mutex of
    // its own.
    MemStoreLock hold(other.mutex_);
    index_ = std::move(other.index_);
    crls_ = std::move(other.crls_);
    other.index_.clear();
    other.crls_.clear();
}

void DbCrlMem::loadAllCrls(std::list<std::vector<std::uint8_t>> &crls) {
    MemStoreLock hold(mutex_);
    for (const auto &[number, der] : crls_) crls.push_back(der);
}

void DbCrlMem::insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                         std::int32_t fileNumber, std::int32_t replacedFileNumber) {
    // The caller holds the mutex through getCrlIndex; it is recursive.
    MemStoreLock hold(mutex_);
    index_ = indexDer;
    crls_[fileNumber] = crlDer;
    // Erasing an equal number would remove the CRL just stored.
    if (replacedFileNumber != -1 && replacedFileNumber != fileNumber) crls_.erase(replacedFileNumber);
}

void DbCrlMem::getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock) {
    mutex_.lock();
    // The owner is set before the copy, so the mutex is released even if copying throws.
    lock.setOwner(this);
    indexDer = index_;
}

void DbCrlMem::getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer) {
    MemStoreLock hold(mutex_);
    const auto it = crls_.find(fileNumber);
    if (it == crls_.end())
        crlDer.clear();
    else
        crlDer = it->second;
}

void DbCrlMem::unlock() { mutex_.unlock(); }
