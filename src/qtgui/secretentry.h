#pragma once

// A line edit in which the user types a PIN or password.

class QLineEdit;
class QString;

// The entry without blanks at either end, in a buffer of its own.
QString trimmedSecretCopy(const QLineEdit &entry);
// Nothing but blanks typed; no copy of the text outlives the call.
bool secretEntryIsBlank(const QLineEdit &entry);
// Overwrites the typed characters in the line edit's own buffer, then clears it.
void wipeSecretEntry(QLineEdit &entry);
