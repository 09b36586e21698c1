#pragma once

// The program's message box: its icon, the application title when none is
// given, and a minimum width that keeps long titles readable.

#include <QMessageBox>

class OrvalisMessageBox : public QMessageBox {
    Q_OBJECT
public:
    OrvalisMessageBox();
    OrvalisMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                      QMessageBox::StandardButtons buttons, QWidget *parent, Qt::WindowFlags flags,
                      QMessageBox::StandardButton defaultButton);
};

// A box with `icon` and `text`, shown modally.
void showOrvalisMessage(QMessageBox::Icon icon, const QString &text);
