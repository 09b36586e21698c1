#pragma once

// Wiping secrets held in Qt strings. A wiped secret keeps its length, all
// its characters NUL, and counts as absent (isUsableSecret).

class QByteArray;
class QString;

// Overwrites the characters with NUL in place, in the buffer every implicit
// copy of `secret` shares, so that no copy keeps the characters.
void wipeSecret(QString &secret);
// The same for bytes (UTF-8 forms of a secret).
void wipeSecret(QByteArray &secret);
// Wipes, then empties.
void discardSecret(QString &secret);
void discardSecret(QByteArray &secret);
// Not empty and not wiped.
bool isUsableSecret(const QString &secret);
