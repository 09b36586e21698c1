/*
 * Reads, writes and copies file contents through the platform layer, converting Qt paths and byte
 * arrays on the way. The two readers clear their output first and fill it only after full success,
 * so a failure never leaves partial or old bytes.
 */
#include "src/qtgui/userfiles.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform = orvalis::platform;

namespace OVGuiUtils {

bool readUserFile(const QString &path, QByteArray &bytes, qint64 maxBytes)
{
    bytes.clear();
    std::vector<std::uint8_t> content;
    // A negative limit is refused before the cast, which would turn -1 into the largest unsigned
    // value and lift the limit.
    if (maxBytes < 0 || platform::readRegularFile(QFile::encodeName(path).constData(),
                                                  static_cast<std::uint64_t>(maxBytes), content) !=
                            platform::WholeFileRead::Read)
        return false;
    bytes = QByteArray(reinterpret_cast<const char *>(content.data()), static_cast<int>(content.size()));
    return true;
}

bool readUserFileStart(const QString &path, QByteArray &bytes, qint64 maxBytes)
{
    bytes.clear();
    const platform::FileHandle file =
        platform::openRegularFile(QFile::encodeName(path).constData(), platform::kFileRead, true);
    if (file == platform::kInvalidFileHandle)
        return false;
    // A negative limit counts as 0 here and gives an empty, successful read.
    QByteArray read(static_cast<int>(std::max<qint64>(maxBytes, 0)), Qt::Uninitialized);
    int done = 0;
    bool ok = true;
    // One read may return less than asked, so it repeats until the buffer is full or a read gives
    // 0 bytes. `got` starts at 1 to let the loop begin. With a limit of 10 and a file of 4 bytes,
    // `done` ends at 4.
    for (std::size_t got = 1; ok && got != 0 && done < read.size(); done += static_cast<int>(got))
        ok = platform::readFile(file, read.data() + done, static_cast<std::size_t>(read.size() - done), got);
    platform::closeFile(file);
    if (!ok)
        return false;
    // Cuts off the uninitialised tail.
    read.truncate(done);
    bytes = read;
    return true;
}

FileWrite writeUserFile(const QString &path, const QByteArray &bytes)
{
    return writeRegularFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                            static_cast<std::size_t>(bytes.size()));
}

bool copyFileContent(platform::FileHandle from, platform::FileHandle to)
{
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        if (!platform::readFile(from, buffer, sizeof buffer, got))
            return false;
        if (got == 0)
            return true;
        if (!platform::writeFile(to, buffer, got))
            return false;
    }
}

}  // namespace OVGuiUtils
