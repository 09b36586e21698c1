/*
 * Builds the chosen kind of object in the constructor, keeping a watchdog only for a FIFO, and
 * clears the path in the destructor.
 */
#include "testsupport/not_regular_file.h"

namespace orvalis::test {

NotRegularFile::NotRegularFile(std::filesystem::path path, Kind kind, const char *device, std::chrono::seconds bound)
    : path_(std::move(path)) {
    switch (kind) {
    case Fifo: fifo_ = std::make_unique<FifoWatchdog>(path_, bound); break;
    case Device: std::filesystem::create_symlink(device, path_); break;
    case Folder: std::filesystem::create_directory(path_); break;
    }
}

NotRegularFile::~NotRegularFile() {
    // The watchdog ends first, before the path is removed.
    fifo_.reset();
    // remove_all deletes a link itself, not the device behind it; errors are dropped because a
    // destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const char *NotRegularFile::name(Kind kind) {
    switch (kind) {
    case Fifo: return "FIFO";
    case Device: return "device";
    case Folder: return "folder";
    }
    return "";
}

bool NotRegularFile::fired() { return fifo_ && fifo_->fired(); }

}  // namespace orvalis::test
