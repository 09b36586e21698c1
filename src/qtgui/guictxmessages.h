#pragma once

// The GUI context's own message boxes, shown modally on the GUI thread.

#include <QString>

// A text of the GUI context, translated.
QString contextText(const char *text);

// A critical box titled "Błąd!" with the single button Ok.
void showErrorBox(const QString &text);
// An information box titled "Błąd!" (a warning the start-up goes on after).
void showErrorInformation(const QString &text);
// A plain box with the application title.
void showPlainBox(const QString &text);
