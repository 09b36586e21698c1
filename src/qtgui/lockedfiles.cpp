/*
 * Takes the write permission from files and remembers their earlier modes, keyed by path, so that
 * unlocking can give them back.
 */
#include "src/qtgui/lockedfiles.h"

#include <sys/stat.h>

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

void restore(const LockedFile &file)
{
    // A mode that cannot be given back is left as it is.
    if (file.readOnlySet)
        (void)::chmod(file.path.c_str(), file.previousAttributes);
}

}  // namespace

int LockedFiles::lockFile(const QString &path, bool setReadOnly)
{
    // Gives the old mode back first. Otherwise a file locked twice would have its stripped mode
    // saved, 0444 in place of 0644, and stay read-only after unlocking.
    if (files_.contains(path))
        unlockFile(path);
    auto record = std::make_shared<LockedFile>();
    record->path = path.toUtf8().toStdString();
    if (setReadOnly) {
        struct stat status {};
        if (::stat(record->path.c_str(), &status) != 0)
            return 1;
        // Keeps the permission bits and drops the file type that st_mode also holds.
        const mode_t mode = status.st_mode & 07777;
        if (::chmod(record->path.c_str(), mode & ~kWriteBits) != 0)
            return 1;
        record->previousAttributes = mode;
        record->readOnlySet = true;
        files_.insert(path, record);
    }
    return 0;
}

int LockedFiles::unlockFile(const QString &path)
{
    const auto found = files_.find(path);
    if (found != files_.end()) {
        restore(**found);
        files_.erase(found);
    }
    return 1;
}

void LockedFiles::unlockAll()
{
    for (const auto &file : files_)
        restore(*file);
    files_.clear();
}
