#pragma once

// What the renewal program's dialogs share: the program title, the two
// gradient style sheets, the window set-up, placement over the parent, fonts
// and the system viewer of a saved file.

#include <QCoreApplication>
#include <QFont>
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// The renewal program's title; recertProgramTitle() is it translated.
inline constexpr char kRecertProgramTitle[] = QT_TRANSLATE_NOOP("RecertDialogs", "Orvalis Odnowienie certyfikatu");
QString recertProgramTitle();

enum class RecertGradient { Horizontal, Vertical };

// The style sheet of a renewal dialog: a gradient from #004f87 to #709ccf,
// left to right (with a fading bottom border) or top to bottom.
QString recertStyleSheet(RecertGradient gradient);

// Window icon, the translated program title, the style sheet and a title bar
// without the context-help button.
void prepareRecertDialog(QDialog &dialog, RecertGradient gradient);

// Moves `widget` so that it is centred over `parent`'s geometry (integer
// halves); nothing without a parent.
void centreOverParent(QWidget &widget, const QWidget *parent);

// Resizes to 100 × 100 at the same top-left corner and lets the widget adjust
// to its contents.
void refitToContents(QWidget &widget);

QFont recertFont(int points, bool bold);

// Opens a local file with the system's handler for its type; false when
// the path is empty or no handler could be started.
bool openWithSystemViewer(const QString &path);

// An OrvalisMessageBox run modally; an empty title means the renewal
// program's title. The button pressed.
int showRecertBox(QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *parent,
                  QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// "Czy chcesz anulować recertyfikację?" with Yes and No, no parent; true for
// Yes. `title` is the calling dialog's own caption.
bool askCancelRenewal(const QString &title);
