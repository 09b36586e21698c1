#include "src/recert/windows/applicationfile.h"

#include <QCoreApplication>
#include <QFile>

#include "src/recert/windows/recertificationexception.h"

void writeApplicationFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Nie udało się otworzyć pliku do zapisu."));
    // A short write (a full disk) must not pass for a saved application.
    if (file.write(data) != data.size() || !file.flush())
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Nie udało się zapisać Wniosku na dysku."));
    file.close();
}
