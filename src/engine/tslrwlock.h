/*
 * Code normally holds the lock through the two guard classes, which acquire in the constructor and
 * release in the destructor, so an early return or an exception gives it back.
 */
#pragma once

// A readers-writer lock that prefers writers: once a writer waits, new
// readers wait too. Not re-entrant, not upgradable.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class ReadWriteLock {
public:
    void lock();
    void unlock();
    void lockShared();
    void unlockShared();

private:
    std::mutex mutex_;
    std::condition_variable gate_;
    // Only the one writer that has set writer_ waits here, so waking a single thread is enough.
    std::condition_variable readersGone_;
    std::uint32_t readers_ = 0;
    // True from the moment a writer claims the lock, while earlier readers may still be inside,
    // until unlock().
    bool writer_ = false;
};

class SharedLockGuard {
public:
    explicit SharedLockGuard(ReadWriteLock &lock) : lock_(lock) { lock_.lockShared(); }
    ~SharedLockGuard() { lock_.unlockShared(); }
    SharedLockGuard(const SharedLockGuard &) = delete;
    SharedLockGuard &operator=(const SharedLockGuard &) = delete;

private:
    ReadWriteLock &lock_;
};

class ExclusiveLockGuard {
public:
    explicit ExclusiveLockGuard(ReadWriteLock &lock) : lock_(lock) { lock_.lock(); }
    ~ExclusiveLockGuard() { lock_.unlock(); }
    ExclusiveLockGuard(const ExclusiveLockGuard &) = delete;
    ExclusiveLockGuard &operator=(const ExclusiveLockGuard &) = delete;

private:
    ReadWriteLock &lock_;
};
