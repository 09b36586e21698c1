/*
 * Ties p() to v() over a scope; if p() fails the constructor throws and v() is not run.
 */
#include "src/db_sql/db_lock.h"

#include <stdexcept>

FileSemaphoreLock::FileSemaphoreLock(FileSemaphore &semaphore, bool exclusive) : semaphore_(semaphore) {
    if (!semaphore_.p(exclusive)) throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
}

FileSemaphoreLock::~FileSemaphoreLock() { semaphore_.v(); }
