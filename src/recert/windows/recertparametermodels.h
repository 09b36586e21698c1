#pragma once

// The texts and file rules of the granted-parameters, start-date and
// save-certificate dialogs, without widgets.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class RecertificationParametersModel {
    Q_DECLARE_TR_FUNCTIONS(RecertificationParametersModel)
public:
    // " miesiąc", " miesiące" or " miesięcy" by the Polish plural rule.
    static QString monthsUnit(int months);
    // "12 miesięcy", followed with `plusRemainingDays` by
    // " + pozostający okres ważności\nbieżącego certyfikatu (max 90 dni)".
    static QString validityText(int validPeriod, bool plusRemainingDays, int additionalDays);
    // "dotychczasowy nośnik", "nowa karta", "chmura (zVera)"; empty for any
    // other carrier (the form's place-holder stays).
    static QString keyHolderText(int carriereType);
    // "Ukryj numer PESEL", else "Przywróć numer PESEL"; empty when neither
    // option is granted (caption and value hidden).
    static QString documentNumberText(bool hideDocumentNumber, bool restoreDocumentNumber);
};

class RecertificationSaveCertificateModel {
    Q_DECLARE_TR_FUNCTIONS(RecertificationSaveCertificateModel)
public:
    // The certificate's notBefore as local time, "yyyy-MM-dd hh:mm:ss";
    // false when the bytes are not a DER certificate with a valid time.
    static bool validFromText(const QByteArray &der, QString &text);
    // The label: issued, valid from that date, run the program again then.
    static QString announcement(const QString &validFrom);
    static QString fileFilters();
    // The absolute path of the chosen file, ".crt" appended unless the name
    // ends with it (case-sensitive).
    static QString targetPath(const QString &chosen);

    // Writes the bytes unchanged to the target (truncated): the text of the
    // box that follows and whether it tells an error.
    struct SaveResult {
        bool failed;
        QString text;
    };
    static SaveResult save(const QString &target, const QByteArray &der);
};
