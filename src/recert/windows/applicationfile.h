#pragma once

// The renewal application written to a file.

#include <QByteArray>
#include <QString>

// Creates or truncates the file and writes the bytes. Throws
// RecertificationException "Nie udało się otworzyć pliku do zapisu." when
// the file cannot be opened for writing, and "Nie udało się zapisać Wniosku
// na dysku." when not every byte could be written.
void writeApplicationFile(const QString &path, const QByteArray &data);
