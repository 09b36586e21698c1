// File copies and removals of the start-up and the task files.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "file/fileattributes.h"
#include "file/fileio.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/userfiles.h"
#include "platform/file/fileattributes.h"

namespace {

// Copies and deletes files and folders, and moves file times between a task record and the disk.
// Copying ends in copyRegularFile, which creates its target and refuses a name already in use, so
// copyFile clears that name first. The time functions work as a pair: readFileTimes fills the task
// and sets timesValid, and touchOutputFile does nothing until that flag is set. Failures come back
// as int codes or a bool, except in removeFiles, which reports nothing.
constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// The regular file `source` copied to `target`, which this call creates
// (a name that exists, a FIFO too, is refused) and then gives the source's
// permissions; a failed copy is removed.
bool copyRegularFile(const QString &source, const QString &target)
{
    namespace platform = orvalis::platform;
    const platform::FileHandle from =
        platform::openRegularFile(QFile::encodeName(source).constData(), platform::kFileRead, true);
    if (from == platform::kInvalidFileHandle)
        return false;
    const platform::FileHandle to = platform::openFile(QFile::encodeName(target).constData(), platform::kFileWrite,
                                                       platform::FileDisposition::CreateNew);
    bool copied = to != platform::kInvalidFileHandle && OVGuiUtils::copyFileContent(from, to);
    platform::closeFile(from);
    // No file was created here, so none is removed: the name may belong to something that was
    // there before.
    if (to == platform::kInvalidFileHandle)
        return false;
    // A failed close counts as a failed copy, since written data can still be refused at that
    // point.
    if (!platform::closeFile(to))
        copied = false;
    if (!copied) {
        QFile::remove(target);
        return false;
    }
    // Done last, when the content is complete and closed; its result does not change the return
    // value.
    QFile::setPermissions(target, QFile::permissions(source));
    return true;
}

}  // namespace

namespace OVGuiUtils {

int copyFile(const QString &source, const QString &target, bool keepExisting)
{
    if (source.isEmpty() || target.isEmpty())
        return 3;
    if (!QFileInfo::exists(source))
        return 2;
    const QFileInfo existing(target);
    // exists() follows links and is false for a dangling one, yet the name is taken and creating
    // the target would fail; isSymLink() covers that case.
    if (existing.exists() || existing.isSymLink()) {
        if (keepExisting)
            return 1;
        if (!QFile::remove(target))
            return 5;
    }
    return copyRegularFile(source, target) ? 0 : 5;
}

void removeFiles(const QString &folder, const QString &patterns)
{
    const QDir dir(folder);
    // "*.tmp;;*.log" gives the two filters *.tmp and *.log. Subfolders are not searched, and a
    // file that cannot be removed does not stop the loop.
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
    // Hidden and system entries are included because rmdir refuses a folder that still holds
    // anything. Only real folders are entered, and the first failure ends the walk with earlier
    // entries already gone.
    for (const QFileInfo &entry : dir.entryInfoList(kEveryEntry)) {
        const bool removed = entry.isDir() && !entry.isSymLink() ? removeDirectory(entry.filePath())
                                                                 : QFile::remove(entry.filePath());
        if (!removed)
            return false;
    }
    return dir.rmdir(folder);
}

int fileAttributes(const QString &path)
{
    return static_cast<int>(orvalis::platform::getFileAttributes(path.toUtf8().constData()));
}

int readFileTimes(OVTaskParam &task)
{
    using namespace orvalis::platform;
    const FileHandle input = openFile(task.inputPath.toUtf8().constData(), kFileRead, FileDisposition::OpenExisting);
    if (input == kInvalidFileHandle)
        return 56;
    FileTimes times;
    // Qualified to reach the platform's function, not the one of the same name being defined here.
    const bool read = orvalis::platform::readFileTimes(input, times);
    closeFile(input);
    if (!read)
        return 56;
    // The task is changed only after a successful read, so a failure leaves its earlier times and
    // flag in place.
    task.creationTime = times.creation;
    task.lastAccessTime = times.lastAccess;
    task.lastWriteTime = times.lastWrite;
    task.timesValid = true;
    return 0;
}

int touchOutputFile(OVTaskParam &task)
{
    using namespace orvalis::platform;
    // Only the flag is used from the task; the input's times themselves are not written to the
    // output.
    if (!task.timesValid)
        return 0;
    const FileHandle output =
        openFile(task.outputPath.toUtf8().constData(), kFileWrite, FileDisposition::OpenExisting);
    if (output == kInvalidFileHandle)
        return 57;
    FileTimes times;
    // writeFileTimes takes all three times, so the output's own creation time is read first to be
    // written back; if it cannot be read, the current time stands in.
    if (!orvalis::platform::readFileTimes(output, times))
        times.creation = currentFileTime();
    times.lastAccess = times.lastWrite = currentFileTime();
    const bool written = writeFileTimes(output, times);
    closeFile(output);
    return written ? 0 : 57;
}

}  // namespace OVGuiUtils
