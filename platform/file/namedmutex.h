#pragma once

// A cross-process mutex named by a string: an exclusive flock on the lock
// file of that name in the per-user lock folder ($XDG_RUNTIME_DIR/orvalis-locks,
// else ~/.cache/orvalis-locks). A name longer than a file name may be (255
// bytes) gets the lock file "long-" followed by 32 hex digits of its digest.
// Each acquisition takes a fresh descriptor, so threads of one process
// exclude each other too; the lock of a process that dies is released by
// the system.

#include <memory>
#include <string>

namespace orvalis::platform {

class NamedMutex {
public:
    // Creates the lock file of `name` (or opens it when it exists); null when
    // it cannot be created. A name must not be empty, "." or "..", nor hold "/".
    static std::unique_ptr<NamedMutex> create(const std::string &name);
    ~NamedMutex();  // releases a held lock
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Waits without a time limit; false when the wait fails.
    bool acquire();
    void release();

    const std::string &lockFile() const { return path_; }

private:
    explicit NamedMutex(std::string path) : path_(std::move(path)) {}

    std::string path_;
    int held_ = -1;
};

// The folder of the lock files (created 0700 when missing); empty when it
// cannot be made or is not a private folder of this user.
std::string namedMutexFolder();

}  // namespace orvalis::platform
