#pragma once

// The scoped hold of a database directory's cross-process lock.

#include "src/base/filesemaphore.h"

class FileSemaphoreLock {
public:
    // Takes the lock; throws std::runtime_error when it cannot.
    FileSemaphoreLock(FileSemaphore &semaphore, bool exclusive);
    ~FileSemaphoreLock();
    FileSemaphoreLock(const FileSemaphoreLock &) = delete;
    FileSemaphoreLock &operator=(const FileSemaphoreLock &) = delete;

private:
    FileSemaphore &semaphore_;
};
