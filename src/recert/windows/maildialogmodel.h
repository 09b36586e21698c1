#pragma once

// The contact data dialog's rules, without widgets: the e-mail check, the
// telephone number composed from a country dial code and the typed number,
// a stored number split back into its parts, the consents, and the country
// dial-code table.

#include <QCoreApplication>
#include <QList>
#include <QString>

#include "src/recert/windows/recertdata.h"

struct CountryDialCode {
    QString dialCode;     // "+" and one to four digits
    QString countryName;  // translated
    QString flagCode;     // ":/images/images/flags/<flagCode>.png"
};

class MailDialogModel {
    Q_DECLARE_TR_FUNCTIONS(MailDialog)
public:
    // 0 e-mail and telephone, 1 e-mail only, 2 telephone only.
    MailDialogModel(int mode, bool phoneOptional) : mode(mode), phoneOptional(phoneOptional) {}

    // The 144 countries in list order, names translated now.
    static QList<CountryDialCode> countryDialCodeRecords();

    // Not empty, an ASCII letter or digit first, an at sign and a full stop,
    // the last full stop after the last at sign and not the last byte.
    static bool mailValid(const QString &mail);
    // A plus sign and 10 to 14 digits 0-9, nothing else.
    static bool phoneNumberValid(const QString &number);

    // The dial-code part (all but the last nine characters) and the local
    // part (the last nine); a shorter text is both.
    struct PhoneParts {
        QString dialCode, local;
    };
    static PhoneParts splitStoredPhoneNumber(const QString &number);
    // The last row carrying `dialCode` (exact comparison), or -1.
    static int lastRowWithDialCode(const QList<CountryDialCode> &codes, const QString &dialCode);

    // What "Dalej" does with the entries (`dialCode` of the current row).
    enum class Next { Accept, BadMail, BadPhone };
    // BadPhone empties phoneNumber (the view empties the telephone field);
    // an empty optional telephone leaves phoneNumber empty too, so that a
    // prefilled number the user deleted comes back as absent.
    Next next(const QString &mailText, const QString &dialCode, const QString &phoneText);

    // "MAIL_AGREEMENT" then "PHONE_AGREEMENT", both version 1.
    static QList<MarketingAgreement> marketingAgreements(bool mailAgreed, bool phoneAgreed);

    const int mode;
    const bool phoneOptional;
    QString phoneNumber;
};
