#include "src/qtgui/secretentry.h"

#include <QLineEdit>
#include <QString>

#include "src/qtgui/secretwipe.h"

QString trimmedSecretCopy(const QLineEdit &entry)
{
    const QString trimmed = entry.text().trimmed();
    return QString(trimmed.constData(), trimmed.size());
}

bool secretEntryIsBlank(const QLineEdit &entry)
{
    // The trimmed text may share the line edit's buffer: dropped, not wiped.
    return entry.text().trimmed().isEmpty();
}

void wipeSecretEntry(QLineEdit &entry)
{
    // text() shares the line edit's own buffer, so wiping it wipes the
    // typed characters there.
    QString typed = entry.text();
    wipeSecret(typed);
    typed = QString();
    entry.clear();
}
