#pragma once

// The program's message box (no parent, the application's title and icon).

#include <QIcon>
#include <QMessageBox>

class OrvalisMessageBox : public QMessageBox {
public:
    OrvalisMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                      QWidget *parent, Qt::WindowFlags flags, StandardButton defaultButton)
        : QMessageBox(icon, title, text, buttons, parent, flags)
    {
        setWindowIcon(QIcon(":/images/images/app_icon.png"));
        if (defaultButton != NoButton)
            setDefaultButton(defaultButton);
    }
    OrvalisMessageBox() : QMessageBox()
    {
        setWindowIcon(QIcon(":/images/images/app_icon.png"));
        setWindowTitle("Orvalis Signature");
    }
};
