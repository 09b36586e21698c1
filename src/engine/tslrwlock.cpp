/*
 * Arrivals queue at gate_ until no writer has set the flag; the writer that sets it then waits on
 * readersGone_ until the earlier readers have left.
 */
#include "src/engine/tslrwlock.h"

#include <limits>

namespace {
constexpr std::uint32_t kMaxReaders = std::numeric_limits<std::uint32_t>::max();
}

void ReadWriteLock::lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    gate_.wait(guard, [this] { return !writer_; });
    // Set before the readers are gone, so that no new reader can enter and keep this writer
    // waiting.
    writer_ = true;
    readersGone_.wait(guard, [this] { return readers_ == 0; });
}

void ReadWriteLock::unlock() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        writer_ = false;
    }
    gate_.notify_all();
}

void ReadWriteLock::lockShared() {
    std::unique_lock<std::mutex> guard(mutex_);
    gate_.wait(guard, [this] { return !writer_ && readers_ != kMaxReaders; });
    ++readers_;
}

void ReadWriteLock::unlockShared() {
    std::unique_lock<std::mutex> guard(mutex_);
    const std::uint32_t left = --readers_;
    const bool writer = writer_;
    guard.unlock();
    if (writer && left == 0) readersGone_.notify_one();
    // Without a writer, readers wait at the gate only when the count was full, so only the step
    // down from the maximum wakes them.
    if (!writer && left == kMaxReaders - 1) gate_.notify_all();
}
