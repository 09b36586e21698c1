/*
 * Overwrites secrets in place, so strings sharing the buffer lose the text too.
 */
#include "src/qtgui/secretwipe.h"

#include <QByteArray>
#include <QString>

#include "libalispp/labasic/lasecure.h"

void wipeSecret(QString &secret)
{
    // Static data (literals) is read-only and holds no typed secret.
    if (secret.isEmpty() || secret.data_ptr()->ref.isStatic())
        return;
    // constData() does not detach; data() could copy a shared buffer and the zeros would miss the
    // original.
    laSecureZero(const_cast<QChar *>(secret.constData()), sizeof(QChar) * std::size_t(secret.size()));
}

void wipeSecret(QByteArray &secret)
{
    if (secret.isEmpty() || secret.data_ptr()->ref.isStatic())
        return;
    laSecureZero(const_cast<char *>(secret.constData()), std::size_t(secret.size()));
}

void discardSecret(QString &secret)
{
    // Wiped first, because clear() lets go of the buffer.
    wipeSecret(secret);
    secret.clear();
}

void discardSecret(QByteArray &secret)
{
    wipeSecret(secret);
    secret.clear();
}

bool isUsableSecret(const QString &secret)
{
    // A wiped string keeps its length but holds only nulls, so the length alone proves nothing.
    for (QChar c : secret)
        if (!c.isNull())
            return true;
    return false;
}
