#pragma once

// Asks for the path of an application the user signed outside the program.
// exec() is 1 once the path names an existing file, 0 when closed from the
// title bar or with Escape.

#include <QDialog>
#include <QString>

class RecertificationForeignCaDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecertificationForeignCaDialog(QWidget *parent);

    // The path exactly as typed or chosen (not trimmed).
    QString fileName() const { return fileName_; }

private slots:
    void onSelectButtonClicked();
    void onNextButtonClicked();

private:
    void buildForm();

    QString fileName_;
};
