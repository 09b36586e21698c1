#pragma once

// Documents made read-only while a viewer shows them, with the modes they
// had before, so that they can be given back.

#include <QHash>
#include <QString>

#include <memory>
#include <string>

#include <sys/types.h>

struct LockedFile {
    std::string path;  // UTF-8
    bool readOnlySet = false;
    mode_t previousAttributes = 0;
};

class LockedFiles {
public:
    LockedFiles() = default;
    LockedFiles(const LockedFiles &) = delete;
    LockedFiles &operator=(const LockedFiles &) = delete;
    ~LockedFiles() { unlockAll(); }

    // 0, or 1 when the mode cannot be read or changed. An entry already held
    // for the path is restored first.
    int lockFile(const QString &path, bool setReadOnly);
    // Restores and forgets the entry of `path`; always 1.
    int unlockFile(const QString &path);
    void unlockAll();
    bool isLocked(const QString &path) const { return files_.contains(path); }

private:
    QHash<QString, std::shared_ptr<LockedFile>> files_;
};
