#pragma once

// Whole reads and writes of the user's files that never wait: a FIFO, a
// device or a folder is refused at once, as a file that cannot be opened.
// Paths are encoded as QFile encodes them. Qt Core only.

#include <QByteArray>
#include <QString>

#include "file/fileio.h"
#include "libutils/src/regularfile.h"

namespace OVGuiUtils {

// The whole regular file `path` into `bytes` when it holds at most
// `maxBytes`; false (`bytes` empty) otherwise.
bool readUserFile(const QString &path, QByteArray &bytes, qint64 maxBytes);
// At most the first `maxBytes` of the regular file `path`; false (`bytes`
// empty) when it cannot be opened or read.
bool readUserFileStart(const QString &path, QByteArray &bytes, qint64 maxBytes);

// Writes `bytes` as the whole file `path` (writeRegularFile).
FileWrite writeUserFile(const QString &path, const QByteArray &bytes);

// The rest of the open file `from` appended to the open file `to`; false on
// the first failed read or write.
bool copyFileContent(orvalis::platform::FileHandle from, orvalis::platform::FileHandle to);

}  // namespace OVGuiUtils
