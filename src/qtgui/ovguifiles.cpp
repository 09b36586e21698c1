// File copies and removals of the start-up and the task files.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "src/qtgui/ovguiutils.h"

namespace {

constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

}  // namespace

namespace OVGuiUtils {

int copyFile(const QString &source, const QString &target, bool keepExisting)
{
    if (source.isEmpty() || target.isEmpty())
        return 3;
    if (!QFileInfo::exists(source))
        return 2;
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        if (keepExisting)
            return 1;
        if (!QFile::remove(target))
            return 5;
    }
    return QFile::copy(source, target) ? 0 : 5;
}

void removeFiles(const QString &folder, const QString &patterns)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(patterns.split(';', Qt::SkipEmptyParts), QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

bool removeDirectory(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link is removed itself; what it points to stays.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(folder);
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(kEveryEntry)) {
        const bool removed = entry.isDir() && !entry.isSymLink() ? removeDirectory(entry.filePath())
                                                                 : QFile::remove(entry.filePath());
        if (!removed)
            return false;
    }
    return dir.rmdir(folder);
}

}  // namespace OVGuiUtils
