#pragma once

// The scoped hold of a process-local mutex (the memory stores and their registry).

#include "src/quenzellibs/abs_sync.h"

class MemStoreLock {
public:
    explicit MemStoreLock(QUENZELLIBS::Abs_Mutex &mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MemStoreLock() { mutex_.unlock(); }
    MemStoreLock(const MemStoreLock &) = delete;
    MemStoreLock &operator=(const MemStoreLock &) = delete;

private:
    QUENZELLIBS::Abs_Mutex &mutex_;
};
