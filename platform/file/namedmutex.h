#pragma once

// A cross-process mutex named by a string: an exclusive flock on the lock
// file of that name in the per-user lock folder ($XDG_RUNTIME_DIR/orvalis-locks,
// else ~/.cache/orvalis-locks). A name longer than a file name may be (255
// bytes) gets the lock file "long-" followed by 32 hex digits of its digest.
// Each acquisition takes a fresh descriptor, so threads of one process
// exclude each other too; the lock of a process that dies is released by
// the system. Machine-wide names live in a folder every local user may use
// (/run/lock/orvalis-locks, else /tmp/orvalis-locks; sticky, 1777), their
// lock files open to all (0666).

#include <memory>
#include <string>

namespace orvalis::platform {

class NamedMutex {
public:
    // Creates the lock file of `name` (or opens it when it exists); null when
    // it cannot be created, with the reason in errno (EACCES: the file exists
    // and may not be opened). A name must not be empty, "." or "..", nor hold "/".
    static std::unique_ptr<NamedMutex> create(const std::string &name);
    // The same in the machine-wide folder, shared by all users.
    static std::unique_ptr<NamedMutex> createMachineWide(const std::string &name);
    ~NamedMutex();  // releases a held lock
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Waits without a time limit; false when the wait fails or this object
    // holds the lock already. Shared holders may hold it together; an
    // exclusive holder excludes every other.
    bool acquire();
    bool acquireShared();
    // Takes the exclusive lock only when no other holder has it; never waits.
    enum class TryResult { Acquired, Held, Failed };
    TryResult tryAcquire();
    void release();

    const std::string &lockFile() const { return path_; }

private:
    explicit NamedMutex(std::string path) : path_(std::move(path)) {}
    bool lock(int operation);

    std::string path_;
    int held_ = -1;
    bool machineWide_ = false;
};

// The folder of the lock files (created 0700 when missing); empty when it
// cannot be made or is not a private folder of this user.
std::string namedMutexFolder();
// The machine-wide folder (created 1777 when missing); empty when it cannot
// be made or is not a sticky folder open to all.
std::string machineMutexFolder();

}  // namespace orvalis::platform
