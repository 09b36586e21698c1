#pragma once

// A readers-writer lock shared by all processes of the suite under one name.
// All objects of one name, in any process, form one lock; a holder that dies
// frees it. Names starting with "Global\" are machine-wide (shared by every
// local user), all others belong to the user.

#include <cstdint>
#include <memory>
#include <string>

#include "file/namedmutex.h"

// The objects' base name: every backslash (and "/") becomes ".", except in
// the first seven characters of a name that contains "Global\".
std::string fileSemaphoreBaseName(const std::string &name);

class FileSemaphore {
public:
    // `inactive`: nothing is created and every operation succeeds at once.
    // An empty name throws std::runtime_error.
    FileSemaphore(const std::string &name, bool inactive);
    ~FileSemaphore();  // releases what is held
    FileSemaphore(const FileSemaphore &) = delete;
    FileSemaphore &operator=(const FileSemaphore &) = delete;

    // Waits without a limit; false when the lock cannot be used.
    bool p(bool exclusive);
    // True also when nothing is held.
    bool v();

    // -1 nothing held, 1 exclusive, 0 shared.
    std::int32_t mode() const { return mode_; }
    // The lock file, empty when inactive or not created.
    std::string lockFile() const { return lock_ ? lock_->lockFile() : std::string(); }

private:
    std::unique_ptr<orvalis::platform::NamedMutex> lock_;
    std::int32_t mode_ = -1;
    std::string name_;
    bool inactive_;
};
