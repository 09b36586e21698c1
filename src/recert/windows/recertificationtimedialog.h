#pragma once

// From when the new certificate is valid: now (choice 0, "NOW") or from the
// end of the old certificate (1, "AFTER_END_PREVIOUS"). exec() is 1 after
// either button, 0 when closed from the title bar or with Escape.

#include <QDialog>

class RecertificationTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecertificationTimeDialog(QWidget *parent);
    int choice() const { return choice_; }

private slots:
    void on_dateNowButton_clicked();
    void on_oldCertEndDateButton_clicked();

private:
    void buildForm();

    int choice_ = 0;
};
