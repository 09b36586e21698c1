/*
 * Turns granted renewal parameters and a new certificate's bytes into the texts that dialogs show,
 * and writes that certificate to a file. The functions keep no state and open no boxes: results
 * and error texts go back to the caller, which shows them. For saving, targetPath first settles
 * the file name, then save writes to it.
 */
#include "src/recert/windows/recertparametermodels.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdint>

#include "libutils/src/regularfile.h"
#include "libx509/certificate.h"
#include "src/qtgui/ovguiutils.h"

// The unit carries its own leading space, so callers append it directly to the number. Examples: 3
// and 22 give " miesiące", while 0, 5, 12 and 21 give " miesięcy"; the test for more than 20 keeps
// 12 to 14 out of the second form.
QString RecertificationParametersModel::monthsUnit(int months) {
    if (months == 1) return tr(" miesiąc");
    const int last = months % 10;
    if ((months >= 2 && months <= 4) || (months > 20 && last >= 2 && last <= 4)) return tr(" miesiące");
    return tr(" miesięcy");
}

QString RecertificationParametersModel::validityText(int validPeriod, bool plusRemainingDays, int additionalDays) {
    QString text = QString::number(validPeriod) + monthsUnit(validPeriod);
    if (plusRemainingDays)
        text += QStringLiteral(" + ") +
                tr("pozostający okres ważności\nbieżącego certyfikatu (max %1 dni)").arg(additionalDays);
    return text;
}

QString RecertificationParametersModel::keyHolderText(int carriereType) {
    switch (carriereType) {
    case 0: return tr("dotychczasowy nośnik");
    case 1: return tr("nowa karta");
    case 2: return tr("chmura (zVera)");
    default: return QString();
    }
}

QString RecertificationParametersModel::documentNumberText(bool hideDocumentNumber, bool restoreDocumentNumber) {
    if (hideDocumentNumber) return tr("Ukryj numer PESEL");
    if (restoreDocumentNumber) return tr("Przywróć numer PESEL");
    return QString();
}

// `text` is written only on success, so a caller's earlier value survives a false result.
bool RecertificationSaveCertificateModel::validFromText(const QByteArray &der, QString &text) {
    SignedCertificate certificate;
    if (der.isEmpty() ||
        certificate.readFrom(reinterpret_cast<const std::uint8_t *>(der.constData()), der.size(), 0) <= 0)
        return false;
    const std::int64_t seconds = certificate.tbsCertificate.validity.notBefore.toTimeT(true);
    if (seconds == X509time::INVALID_TIME_T) return false;
    // The certificate's time is read as UTC and then converted: 23:30 UTC shows as 00:30 of the
    // next day on a computer one hour ahead.
    text = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return true;
}

QString RecertificationSaveCertificateModel::announcement(const QString &validFrom) {
    return tr("Nowy certyfikat został poprawnie wystawiony, ale będzie ważny od daty: ") + validFrom +
           tr(". Uruchom ponownie program po tym terminie, żeby zainstalować nowy certyfikat na Twojej karcie lub w "
              "Twojej konfiguracji zVera.");
}

QString RecertificationSaveCertificateModel::fileFilters() {
    return tr("Pliki certyfikatów (*.crt)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)");
}

// A relative name is resolved against the current directory. The extension is added and never
// replaced: "a.txt" becomes "a.txt.crt" and "a.CRT" becomes "a.CRT.crt".
QString RecertificationSaveCertificateModel::targetPath(const QString &chosen) {
    QString target = QFileInfo(chosen).absoluteFilePath();
    if (!target.endsWith(QLatin1String(".crt"), Qt::CaseSensitive)) target += QLatin1String(".crt");
    return target;
}

RecertificationSaveCertificateModel::SaveResult RecertificationSaveCertificateModel::save(const QString &target,
                                                                                        const QByteArray &der) {
    // Both failures return from inside the switch with their own text; only Written goes on to the
    // success text below.
    switch (writeRegularFile(QFile::encodeName(target).toStdString(), der.constData(),
                             static_cast<std::size_t>(der.size()))) {
    case FileWrite::Written: break;
    case FileWrite::NotOpened: return {true, OVGuiUtils::fileOpenErrorText(target)};
    case FileWrite::WriteFailed: return {true, tr("Wystapił błąd podczas zapisywania pliku:\n") + target};
    }
    return {false, tr("Certyfikat został poprawnie zapisany do pliku:\n") + target};
}
