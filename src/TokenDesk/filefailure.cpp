/*
 * Words the reason a file failed: the path's kind is checked first, and only an ordinary path gets
 * the system's error text.
 */
#include "src/TokenDesk/filefailure.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include "libutils/src/regularfile.h"

CString FileFailureReason(const CString &path, int error)
{
    if (isNotRegularFile(QFile::encodeName(path).toStdString()))
        return QString::fromUtf8("to nie jest zwykły plik, lecz potok, urządzenie lub folder");
    // A zero error becomes EIO, so the box doesn't give success as the reason.
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

CString FileFailureText(const CString &text, const CString &path, int error)
{
    return text + QLatin1Char('\n') + path + QStringLiteral(": ") + FileFailureReason(path, error);
}
