#pragma once

// The first question of a renewal: the renewal code and an optional POK
// code. exec() is 1 after "Dalej" (the button, Return or Enter) with a code
// that is not empty after trimming, 0 when closed from the title bar;
// Escape does nothing.

#include <QDialog>
#include <QString>

#include "src/recert/windows/recertcodemodels.h"

class RecertificationCodeDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecertificationCodeDialog(QWidget *parent);

    // Shows or hides the POK caption and line together.
    void setPokVisible(bool visible);
    QString recertificationCode() const { return model_.recertificationCode; }
    QString pokCode() const { return model_.pokCode; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_continueButton_clicked();
    void recertificationCode_edited(const QString &text);

public:
    // Rejects; no widget of the form is bound to it (not a slot, so that the
    // by-name binding does not look for one).
    void on_cancelButton_clicked();

private:
    void buildForm();

    RecertificationCodeModel model_;
    QWidget *parent_;
    bool pokVisible_ = true;
};
