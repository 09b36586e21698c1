#pragma once

// Helpers of the renewal manager's steps, shared by its sources; Qt Core
// and the engine only, so that the tests and the fuzz target reach them.

#include <QByteArray>
#include <QString>

#include <string>

namespace recertsupport {

// Overwrites the characters in the string's own buffer, so that it and
// every copy sharing it read as zeros; the length stays.
void overwritePin(QString &pin);
// Overwrites, then empties.
void forgetPin(QString &pin);
// "Orvalis Odnowienie certyfikatu", translated.
QString programTitle();
// A code beginning with "UNQUAL" (case-sensitive) or of exactly 8 characters.
bool isNonQualifiedCode(const QString &code);
// The server's minimum below the program's version "3.9.26.71" as text
// (byte order), or empty.
bool versionAccepted(const std::string &minimumVersion);
// 0 "pl", 2 "uk", 3 "ru", 1 any other code (case ignored).
int languageNumber(const QString &code);

}  // namespace recertsupport
