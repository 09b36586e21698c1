#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace orvalis::test {

// A FIFO made at `path` for tests of code that must refuse it without
// waiting. When the guard still lives after `bound`, it keeps opening and
// closing the FIFO's other end, so that calls stuck in open() return and the
// test fails (fired() is true) instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::filesystem::path path, std::chrono::seconds bound = std::chrono::seconds(20));
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // Whether the bound passed and the other end was opened.
    bool fired();

private:
    std::filesystem::path path_;
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    bool fired_ = false;
    std::thread guard_;
};

}  // namespace orvalis::test
