#include "src/base/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "src/base/filereplace.h"
#include "src/base/securedelete.h"

namespace {

// The write-back of a file synced at its close starts after this many bytes.
constexpr std::int64_t kWriteBackStep = 8 << 20;

// The file `path` names: the target of a symbolic link that resolves, else
// the path itself.
std::string resolvedOutput(const char *path) {
    struct stat link {};
    if (::lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

}  // namespace

SafeFile::~SafeFile() {
    if (!target_.empty() && removalMode == kKeep) {
        commit();
        return;
    }
    Close();
    remove();
}

void SafeFile::remove() {
    if (path_.empty()) return;
    // Only the file created here: one made at that name since (after the
    // work's gate removed this one) stays.
    if (removalMode == kWipe) {
        FileIdentity current;
        if (!createdKnown_ || (fileIdentity(path_, current) && current == created_)) secureDeleteFile(path_.c_str());
    } else if (removalMode == kDelete) {
        if (createdKnown_)
            removeIfSame(path_, created_);
        else
            ::unlink(path_.c_str());
    }
    path_.clear();
    createdKnown_ = false;
}

bool SafeFile::open(const char *path, const char *mode) {
    if (!path) return false;
    struct stat existing {};
    const bool exists = ::stat(path, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // Not a file this object could replace: written in place, never removed.
        if (Open(path, mode) != 0) return false;
        path_.clear();
        target_.clear();
        closeFailed_ = false;
        return true;
    }
    const std::string target = resolvedOutput(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string beside = temporaryNameBeside(target);
        if (CreateNew(beside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        path_ = beside;
        target_ = target;
        closeFailed_ = false;
        createdKnown_ = fileIdentity(handle, created_);
        if (createdKnown_) noteOwnFile(beside, created_);
        // A replaced file keeps its permissions and, where allowed, its owner;
        // failing that, it stays readable by its creator only.
        if (exists) {
            [[maybe_unused]] const int owner = ::fchown(handle, existing.st_uid, existing.st_gid);
            [[maybe_unused]] const int modeSet = ::fchmod(handle, existing.st_mode & 07777);
        }
        return true;
    }
    return false;
}

bool SafeFile::close() {
    bool synced = true;
    if (!target_.empty() && handle != InvalidFileHandleValue) synced = ::fsync(handle) == 0;
    if (Close() != 0 || !synced) closeFailed_ = true;
    return !closeFailed_;
}

bool SafeFile::commit() {
    const bool closed = close();
    if (!target_.empty()) {
        if (!closed || !publishFile(path_, target_)) {
            if (removalMode == kKeep) removalMode = kDelete;
            remove();
            target_.clear();
            return false;
        }
        path_.clear();
        target_.clear();
        createdKnown_ = false;
    }
    removalMode = kKeep;
    return closed;
}

std::int16_t SafeFile::Write(std::int32_t len, const void *buf) {
    const std::int16_t written = File::Write(len, buf);
    if (written != 0 || target_.empty()) return written;
    unsynced_ += len;
    if (unsynced_ >= kWriteBackStep) {
        // Only started: the dirty pages go to the disk while the caller goes on.
        ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
    return 0;
}

std::int32_t SafeFile::write(const void *buffer, std::int32_t size, std::int32_t count) {
    const std::int64_t total = static_cast<std::int64_t>(size) * count;
    if (size < 0 || count < 0 || total > INT32_MAX) return -1;
    return Write(static_cast<std::int32_t>(total), buffer) == 0 ? count : -1;
}
