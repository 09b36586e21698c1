// File copies and removals of the start-up and the task files.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>

#include <cstdint>

#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "platform/file/fileattributes.h"

namespace {

constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Windows file times count 100 ns from 1601-01-01.
constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000u;

std::uint64_t fileTime(const QDateTime &time)
{
    return kFileTimeOfUnixEpoch + static_cast<std::uint64_t>(time.toMSecsSinceEpoch()) * 10000u;
}

}  // namespace

namespace OVGuiUtils {

int fileAttributes(const QString &path)
{
    return static_cast<int>(orvalis::platform::getFileAttributes(QFile::encodeName(path).constData()));
}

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

int readFileTimes(OVTaskParam &task)
{
    QFile input(task.inputPath);
    if (!input.open(QIODevice::ReadOnly))
        return 56;
    const QDateTime written = input.fileTime(QFileDevice::FileModificationTime);
    const QDateTime accessed = input.fileTime(QFileDevice::FileAccessTime);
    if (!written.isValid() || !accessed.isValid())
        return 56;
    // Without a birth time the file system's oldest time stands in for it.
    QDateTime created = input.fileTime(QFileDevice::FileBirthTime);
    if (!created.isValid())
        created = input.fileTime(QFileDevice::FileMetadataChangeTime);
    if (!created.isValid() || created > written)
        created = written;
    task.creationTime = fileTime(created);
    task.lastAccessTime = fileTime(accessed);
    task.lastWriteTime = fileTime(written);
    task.timesValid = true;
    return 0;
}

int touchOutputFile(OVTaskParam &task)
{
    if (!task.timesValid)
        return 0;
    QFile output(task.outputPath);
    if (!QFileInfo(task.outputPath).isFile() || !output.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return 57;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!output.setFileTime(now, QFileDevice::FileAccessTime) ||
        !output.setFileTime(now, QFileDevice::FileModificationTime))
        return 57;
    return 0;
}

}  // namespace OVGuiUtils
