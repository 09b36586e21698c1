#include "src/orvalis-zVeraConfiguration/unreadablefile.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstring>

#include "file/fileio.h"

namespace {

std::string translated(const char *source) {
    return QCoreApplication::translate("QObject", source).toUtf8().toStdString();
}

}  // namespace

std::string unreadableFileReason(const std::string &path, std::uint64_t maxBytes) {
    namespace platform = orvalis::platform;
    std::uint64_t size = 0;
    const platform::FileHandle file = platform::openRegularFile(path.c_str(), platform::kFileRead, true, &size);
    if (file != platform::kInvalidFileHandle) {
        platform::closeFile(file);
        return size > maxBytes ? translated(QT_TRANSLATE_NOOP("QObject", "plik jest za duży")) : std::string();
    }
    switch (errno) {
    case ENOENT:
    case ENOTDIR: return translated(QT_TRANSLATE_NOOP("QObject", "plik nie istnieje"));
    case EINVAL: return translated(QT_TRANSLATE_NOOP("QObject", "to nie jest zwykły plik, lecz potok, urządzenie lub folder"));
    case EACCES:
    case EPERM: return translated(QT_TRANSLATE_NOOP("QObject", "brak prawa do odczytu pliku"));
    default: return QString::fromLocal8Bit(std::strerror(errno)).toUtf8().toStdString();
    }
}
