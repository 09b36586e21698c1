#pragma once

// The CRL store interface of the local database and the scoped hold of its
// index.

#include <cstdint>
#include <list>
#include <vector>

class DbCrlBase;

// Held from getCrlIndex on: destroying it unlocks the store that took it.
class CrlIndexLock {
public:
    explicit CrlIndexLock(bool exclusive) : exclusive_(exclusive) {}
    ~CrlIndexLock();
    CrlIndexLock(const CrlIndexLock &) = delete;
    CrlIndexLock &operator=(const CrlIndexLock &) = delete;

    bool exclusive() const { return exclusive_; }
    DbCrlBase *owner() const { return owner_; }
    void setOwner(DbCrlBase *owner) { owner_ = owner; }

private:
    DbCrlBase *owner_ = nullptr;
    bool exclusive_;
};

class DbCrlBase {
public:
    virtual ~DbCrlBase() = default;

    // The contents of all stored CRLs.
    virtual void loadAllCrls(std::list<std::vector<std::uint8_t>> &crls) = 0;
    // Stores a new index and the CRL as file `fileNumber`; `replacedFileNumber`
    // (or -1) is dropped. The caller holds the exclusive index lock.
    virtual void insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                           std::int32_t fileNumber, std::int32_t replacedFileNumber) = 0;
    // Takes the store's lock in the lock's mode, makes itself the lock's owner
    // and reads the index; the lock is held until unlock.
    virtual void getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock) = 0;
    // Relies on the caller's index lock.
    virtual void getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer) = 0;
    virtual void unlock() = 0;
};

inline CrlIndexLock::~CrlIndexLock() {
    if (owner_) {
        try {
            owner_->unlock();
        } catch (...) {
        }
    }
}
