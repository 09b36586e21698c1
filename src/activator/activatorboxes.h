#pragma once

// The activation program's message boxes and its module-logging switch: the program's title (unless the
// caller names another), one OK button, no parent unless given.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace activatorboxes {

// "Orvalis Aktywacja Kart", translated.
QString programTitle();
void show(QMessageBox::Icon icon, const QString &text);
void showTitled(QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *parent = nullptr);
// A Yes/No question of fixed size; true for Yes.
bool ask(const QString &title, const QString &text, QWidget *parent = nullptr);

// The card line's module logging through the environment (the GUI
// context's configuration), before a module is loaded; off clears it.
void setModuleLogging(bool on);

}  // namespace activatorboxes
