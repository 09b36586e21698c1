/*
 * Saves bytes to a path and turns the outcome of writeRegularFile() into a normal return or a
 * RecertificationException with a translated message.
 */
#include "src/recert/windows/applicationfile.h"

#include <QCoreApplication>
#include <QFile>

#include "libutils/src/regularfile.h"
#include "src/recert/windows/recertificationexception.h"

void writeApplicationFile(const QString &path, const QByteArray &data) {
    // A short write (a full disk) must not pass for a saved application.
    switch (writeRegularFile(QFile::encodeName(path).toStdString(), data.constData(),
                             static_cast<std::size_t>(data.size()))) {
    case FileWrite::Written: return;
    case FileWrite::NotOpened:
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Nie udało się otworzyć pliku do zapisu."));
    // Only leaves the switch: the throw below reports it, so no outcome other than Written can
    // return normally.
    case FileWrite::WriteFailed: break;
    }
    throw RecertificationException(
        QCoreApplication::translate("RecertificationManager", "Nie udało się zapisać Wniosku na dysku."));
}
