#pragma once

// The contact data dialog: the e-mail address, the mobile telephone number
// (a country dial code from a fixed list and the typed number) and the two
// marketing consents with their full texts. It refuses to close while either
// entry is wrong; exec() is 1 only through "Dalej" (or Return or Enter),
// 0 when the window is closed; Escape does nothing.

#include <QDialog>
#include <QList>
#include <QString>

#include "src/recert/windows/maildialogmodel.h"
#include "src/recert/windows/recertdata.h"

class MailDialog : public QDialog {
    Q_OBJECT
public:
    // `mode` 0 e-mail and telephone, 1 e-mail only, 2 telephone only.
    MailDialog(int mode, bool phoneOptional, bool showConsents, QWidget *parent);

    // The e-mail line without surrounding white space.
    QString mail() const;
    // Prefills the telephone part from a stored number: the last nine
    // characters into the field, the rest selects the dial code's last row.
    void setPhoneNumber(const QString &number);
    QList<MarketingAgreement> marketingAgreements() const;
    // The row list the combo box shows, reassigned by every construction.
    static QList<CountryDialCode> countryDialCodes;

private:
    MailDialogModel model_;

public:
    // The composed telephone number: empty, or one that matches
    // "\+[0-9]{10,14}" after an accepted run.
    QString &phoneNumber = model_.phoneNumber;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_nextButton_clicked();
    void on_fullTextEmailToolButton_clicked();
    void on_fullTextPhoneQToolButton_clicked();
    void on_userDataToolButton_clicked();

private:
    void buildForm();
    void fillCountryCodes();
    void information(const QString &text);
};
