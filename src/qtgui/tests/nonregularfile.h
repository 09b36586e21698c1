#pragma once

// What a test puts in a file's place to see that the program refuses it
// without waiting: a FIFO (watched), a link to a device, or a folder.

#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/fifo_watchdog.h"

namespace nonregular {

enum Kind { Fifo, Device, Folder };

inline const char *name(Kind kind)
{
    return kind == Fifo ? "FIFO" : kind == Device ? "device" : "folder";
}

// Makes it at `path`; the FIFO's watchdog, null for the others.
inline std::unique_ptr<orvalis::test::FifoWatchdog> make(Kind kind, const std::filesystem::path &path,
                                                         const char *device = "/dev/zero")
{
    if (kind == Fifo)
        return std::make_unique<orvalis::test::FifoWatchdog>(path);
    if (kind == Device)
        std::filesystem::create_symlink(device, path);
    else
        std::filesystem::create_directory(path);
    return nullptr;
}

}  // namespace nonregular
