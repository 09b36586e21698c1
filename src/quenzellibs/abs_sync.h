#pragma once

// Process-local locking objects of the portable layer: a recursive mutex, an
// auto-reset event and a counting semaphore with a wait for a value.

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace QUENZELLIBS {

class abs_sync_exception : public std::runtime_error {
public:
    explicit abs_sync_exception(const std::string &message) : std::runtime_error(message) {}
};

class abs_thread_exception : public std::runtime_error {
public:
    explicit abs_thread_exception(const std::string &message) : std::runtime_error(message) {}
};

// A mutex the owning thread may take again (each lock needs its unlock);
// unlocking by a thread that does not own it fails.
class Abs_Mutex {
public:
    explicit Abs_Mutex(bool create);
    Abs_Mutex(Abs_Mutex &&other) noexcept;
    Abs_Mutex(const Abs_Mutex &) = delete;
    Abs_Mutex &operator=(const Abs_Mutex &) = delete;
    ~Abs_Mutex();

    void lock();
    void unlock();
    // Closes the handle (as the destructor does); 1 when one was closed, else 0.
    int close();
    bool initiated() const { return initiated_; }

private:

    std::unique_ptr<pthread_mutex_t> handle_;
    bool initiated_ = false;
};

// An auto-reset event, unset at creation: one set wakes one waiter.
class Abs_Event {
public:
    Abs_Event();
    Abs_Event(const Abs_Event &) = delete;
    Abs_Event &operator=(const Abs_Event &) = delete;
    ~Abs_Event() = default;

    void set();
    void close();
    // Waits until set (and resets it); `ms` < 0: no limit. 0 set, 1 time-out.
    int wait(std::int64_t ms);

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool signalled_ = false;
    bool closed_ = false;
};

// A counter between optional bounds (-1: none) whose every change sets an
// event, so that threads can wait for a value.
class Abs_Semaphore {
public:
    Abs_Semaphore(std::int32_t minimum, std::int32_t maximum, std::int32_t initial);
    Abs_Semaphore(const Abs_Semaphore &) = delete;
    Abs_Semaphore &operator=(const Abs_Semaphore &) = delete;

    void post();
    void decrease();
    // Mode 1: until the count equals `target`; other modes: until it is not
    // above it. `seconds` limits each wait step (<= 0: no limit). 0 when the
    // condition holds, 1 on time-out.
    int wait(std::int32_t target, std::int32_t mode, std::int32_t seconds);
    int waitEqual(std::int32_t target, std::int32_t seconds) { return wait(target, 1, seconds); }
    void close();

    std::int32_t count();

private:
    std::int32_t count_;
    std::int32_t maximum_;
    std::int32_t minimum_;
    Abs_Mutex mutex_;
    Abs_Event event_;
};

}  // namespace QUENZELLIBS
