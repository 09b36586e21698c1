#include "testsupport/fifo_watchdog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace orvalis::test {

FifoWatchdog::FifoWatchdog(std::filesystem::path path, std::chrono::seconds bound) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_.string());
    guard_ = std::thread([this, bound] {
        std::unique_lock<std::mutex> held(lock_);
        if (stop_.wait_for(held, bound, [this] { return stopping_; })) return;
        fired_ = true;
        // Read and write at once: releases a reader and a writer alike, and
        // again every 50 ms for each further open that waits.
        do {
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        } while (!stop_.wait_for(held, std::chrono::milliseconds(50), [this] { return stopping_; }));
    });
}

FifoWatchdog::~FifoWatchdog() {
    {
        std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    guard_.join();
}

bool FifoWatchdog::fired() {
    std::lock_guard<std::mutex> held(lock_);
    return fired_;
}

}  // namespace orvalis::test
