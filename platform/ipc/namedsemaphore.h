#pragma once

// Named kernel objects of other processes, kept under the names their owners
// give them: a counting semaphore (POSIX named semaphore "/" + name) and a
// shared-memory area (shm_open of "/" + name). Names must not be empty, hold
// "/" or exceed 250 bytes. These objects only open what the owner created.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvalis::platform {

class NamedSemaphore {
public:
    // Opens an existing semaphore; null when there is none or it may not be used.
    static std::unique_ptr<NamedSemaphore> open(const std::string &name);
    // Opens it or creates it with `initial` (0666 less the umask).
    static std::unique_ptr<NamedSemaphore> create(const std::string &name, unsigned initial);
    // Removes the name (the object lives on while it is open).
    static bool unlink(const std::string &name);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore &) = delete;
    NamedSemaphore &operator=(const NamedSemaphore &) = delete;

    // Takes one count: waits at most `ms` milliseconds on the monotonic clock
    // (< 0: no limit). 0 taken, 1 time-out, -1 failure.
    int wait(std::int64_t ms);
    bool post();
    int value() const;

private:
    explicit NamedSemaphore(void *handle) : handle_(handle) {}
    void *handle_;
};

class SharedMemory {
public:
    // Maps `size` bytes of an existing area read-write; null when it is
    // missing, smaller than `size` or may not be used.
    static std::unique_ptr<SharedMemory> open(const std::string &name, std::size_t size);
    // Opens or creates the area (0666 less the umask) with at least `size` bytes.
    static std::unique_ptr<SharedMemory> create(const std::string &name, std::size_t size);
    static bool unlink(const std::string &name);
    ~SharedMemory();
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    SharedMemory(std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    static std::unique_ptr<SharedMemory> map(const std::string &name, std::size_t size, bool creating);
    std::uint8_t *data_;
    std::size_t size_;
};

// "/" + name when the name is usable as an object name, else empty.
std::string kernelObjectName(const std::string &name);

}  // namespace orvalis::platform
