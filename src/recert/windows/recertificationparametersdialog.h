#pragma once

// What the renewal service granted, read-only, with one "Dalej" button.
// exec() is 1 after "Dalej" or Return/Enter, 0 only when closed from the
// title bar; Escape does nothing.

#include <QDialog>

class RecertificationParametersDialog : public QDialog {
    Q_OBJECT
public:
    RecertificationParametersDialog(QWidget *parent, int additionalDays, bool plusRemainingDays,
                                    bool hideDocumentNumber, bool restoreDocumentNumber, int validPeriod,
                                    int carriereType, bool exchangeCardProgram, bool isRecertForeignCA);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_nextButton_clicked();

private:
    void buildForm();
};
