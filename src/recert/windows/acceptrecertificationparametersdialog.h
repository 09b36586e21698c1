#pragma once

// The renewal summary: the certificate being renewed beside the one to be
// issued (validity, carrier, subject) and the contact data, which
// "Popraw dane kontaktowe" corrects through the contact data dialog.
// exec() is 1 only through "Dalej", 0 when the window is closed.

#include <QDialog>
#include <QString>

#include <vector>

#include "src/recert/windows/recertdata.h"

class SignedCertificate;

class AcceptRecertificationParametersDialog : public QDialog {
    Q_OBJECT
public:
    // `beginning` 0 today, else the old certificate's end; `carrierChoice`
    // 0 the same card, 1 the same remote carrier, 2 a new card, 3 the remote
    // signature service. The parent must not be null.
    AcceptRecertificationParametersDialog(const std::vector<NewDnEntry> &newDn, const QString &validFrom,
                                          const QString &validTo, const SignedCertificate &certificate,
                                          int maxAdditionalDays, int validPeriod, bool plusRemainingDays,
                                          int beginning, const QString &mail, const QString &phoneNumber,
                                          int carrierChoice, bool oldInRemoteService, QWidget *parent);

    QString mail() const { return mail_; }
    QString phoneNumber() const { return phoneNumber_; }

    // The first value of that attribute type in the certificate's subject
    // name, or empty.
    static QString subjectAttribute(const SignedCertificate &certificate, int attributeType);
    static QString newDnValue(const std::vector<NewDnEntry> &entries, int attributeType);
    static QString formatDate(int year, int month, int day);

private slots:
    void on_changeContactButton_clicked();
    void on_nextButton_clicked();

private:
    void buildForm();
    void showPhoneNumber();

    QString mail_;
    QString phoneNumber_;
};
