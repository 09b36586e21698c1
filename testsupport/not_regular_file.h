#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "testsupport/fifo_watchdog.h"

namespace orvalis::test {

// What a user may name in place of a file, made at `path` for tests of code
// that must refuse it at once: a FIFO nobody opens (under a FifoWatchdog, so
// that a call waiting on it fails the test instead of hanging), a link to
// `device` (/dev/zero: a read never ends; /dev/null where a copy that does
// not refuse it would fill the disk) or a folder. Removed again with the
// object.
class NotRegularFile {
public:
    enum Kind { Fifo, Device, Folder };
    static constexpr Kind kKinds[] = {Fifo, Device, Folder};

    NotRegularFile(std::filesystem::path path, Kind kind, const char *device = "/dev/zero",
                   std::chrono::seconds bound = std::chrono::seconds(20));
    ~NotRegularFile();
    NotRegularFile(const NotRegularFile &) = delete;
    NotRegularFile &operator=(const NotRegularFile &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // "FIFO", "device" or "folder", for failure messages.
    static const char *name(Kind kind);
    // Whether a FIFO's watchdog had to release a waiting call.
    bool fired();

private:
    std::filesystem::path path_;
    std::unique_ptr<FifoWatchdog> fifo_;
};

}  // namespace orvalis::test
