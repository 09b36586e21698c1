// Helpers of the renewal manager's steps, shared by its sources.

#include "src/recert/manager/managersupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <exception>

#include "libasn/asnbitst.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/misc/copyrigh.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretwipe.h"

namespace recertsupport {

namespace {
constexpr std::int64_t kDay = 86400;
// 90 * 86400 = 7776000 seconds.
constexpr std::int64_t kMaxRemaining = 90 * kDay;
// Bit number of keyCertSign in the X.509 key usage bit string, counted from 0.
constexpr int kKeyCertSignBit = 5;

// The local calendar year of `when` moved on by `years`.
std::time_t addYears(std::time_t when, int years) {
    // Works on calendar fields and not on a fixed number of seconds, so leap years do not shift
    // the date. mktime normalises a day that does not exist: 29 February 2024 plus one year
    // becomes 1 March 2025.
    std::tm local{};
    localtime_r(&when, &local);
    local.tm_year += years;
    // Lets mktime find out whether summer time applies on the target date; the flag of the
    // starting date could move the result by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool signsCertificates(SignedCertificate &certificate) {
    Extension *keyUsage = certificate.getExtensions()->inner.findByOidText("2.5.29.15");
    if (!keyUsage) return false;
    ASNbitstr bits;
    try {
        // The extension value is itself encoded and needs a decoding step of its own. Failure by
        // return value and failure by exception end alike, so one malformed certificate does not
        // break off the caller's search.
        if (bits.readFrom(keyUsage->extnValue, 0) <= 0) return false;
    } catch (const std::exception &) {
        return false;
    }
    return bits.getBit(kKeyCertSignBit) == 1;
}
}  // namespace

void setProfileValue(OrvProfile *profile, int attribute, const std::string &value) {
    // An empty value leaves the attribute as the profile had it and does not clear it. The size is
    // passed along, so binary values containing zero bytes are not cut short at this point.
    if (!value.empty()) orvSetProfileAttr(profile, attribute, value.data(), static_cast<int>(value.size()));
}

void setProfileValue(OrvProfile *profile, int attribute, const QString &value) {
    setProfileValue(profile, attribute, value.toUtf8().toStdString());
}

void showArrowCursor() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void overwritePin(QString &pin) {
    // A literal's read-only data is no typed secret: a copy of its own.
    if (!pin.isEmpty() && pin.data_ptr()->ref.isStatic()) {
        pin.fill(QChar(0));
        return;
    }
    // Through the shared buffer itself: every copy sharing it reads zeros.
    wipeSecret(pin);
}

void forgetPin(QString &pin) {
    // The order matters: clear() only lets go of the buffer, and the characters would stay in
    // memory if they were not overwritten before.
    overwritePin(pin);
    pin.clear();
}

QString programTitle() { return QCoreApplication::translate("RecertificationManager", "Orvalis Odnowienie certyfikatu"); }

bool isNonQualifiedCode(const QString &code) {
    // "UNQUAL-12345" passes by its prefix and "ABCD1234" by its length; "unqual-12345" passes by
    // neither and counts as qualified.
    return code.startsWith(QLatin1String("UNQUAL"), Qt::CaseSensitive) || code.size() == 8;
}

bool versionAccepted(const std::string &minimumVersion) {
    // Compared as text, byte by byte.
    return minimumVersion.empty() || minimumVersion < std::string(getProductInfo(4));
}

int languageNumber(const QString &code) {
    if (code.compare(QLatin1String("pl"), Qt::CaseInsensitive) == 0) return 0;
    if (code.compare(QLatin1String("uk"), Qt::CaseInsensitive) == 0) return 2;
    if (code.compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0) return 3;
    return 1;
}

ValidityProblem validityProblem(std::int64_t notBefore, std::int64_t notAfter, std::int64_t now, int beginning,
                                int daysBeforeEnd) {
    // The order of the tests decides which problem is reported when several apply. Both limits are
    // strict: a certificate ending or starting exactly at `now` has no problem.
    if (notAfter < now) return ValidityProblem::Expired;
    if (notBefore > now) return ValidityProblem::NotYetValid;
    // With `daysBeforeEnd` 30 the limit lies 2592000 seconds after `now`; an end exactly there is
    // accepted, one second later is too late. Any `beginning` other than 1 skips this test.
    if (beginning == 1 && notAfter > now + std::int64_t(daysBeforeEnd) * kDay) return ValidityProblem::EndsTooLate;
    return ValidityProblem::None;
}

QString validityProblemText(ValidityProblem problem, int daysBeforeEnd) {
    switch (problem) {
    case ValidityProblem::Expired:
        return QCoreApplication::translate(
            "RecertificationManager",
            "Certyfikat jest przeterminowany. Odnowienie przeterminowanego certyfikatu nie jest możliwe. ");
    case ValidityProblem::NotYetValid:
        return QCoreApplication::translate(
            "RecertificationManager",
            "Certyfikat jest przed terminem ważności. Odnowienie takiego certyfikatu nie jest możliwe. ");
    case ValidityProblem::EndsTooLate:
        return QCoreApplication::translate("RecertificationManager", "Stary certyfikat konczy się poźniej niż %1 dni. ")
                   .arg(daysBeforeEnd) +
               QCoreApplication::translate(
                   "RecertificationManager",
                   "Odnowienie takiego certyfikatu od daty końca poprzedniego nie jest możliwe. ");
    // No default branch, so a compiler that checks enum switches can point out a value added
    // later; None falls through to the empty string.
    case ValidityProblem::None:
        break;
    }
    return QString();
}

std::int64_t remainingSeconds(bool plusRemainingDays, std::time_t oldEnd, std::time_t now) {
    if (!plusRemainingDays) return 0;
    // Only the upper side is capped. 120 days left give 7776000 seconds (90 days), 40 days give
    // 3456000, and an end 10 days past gives -864000, which shortens the new period.
    return std::min<std::int64_t>(std::int64_t(oldEnd) - now, kMaxRemaining);
}

std::time_t plannedCertificateEnd(bool plusRemainingDays, int beginning, int validMonths, std::time_t oldEnd,
                                  std::time_t now) {
    // Integer division keeps whole years: 24 months give 2.
    const int years = validMonths / 12;
    if (!plusRemainingDays && beginning != 1) return addYears(now, years);
    // Reached when the rest is added or the new certificate starts at the old end. With the rest,
    // `beginning` 0, 40 days left and 24 months, the end is now plus 40 days, moved on by 2
    // calendar years. Without the rest and with `beginning` 1, the added seconds are 0 and the
    // years count from the old end.
    const std::time_t base = beginning == 0 ? now : oldEnd;
    return addYears(base + static_cast<std::time_t>(remainingSeconds(plusRemainingDays, oldEnd, now)), years);
}

bool offeredForRenewal(SignedCertificate &certificate, const QString &label, bool qualified, std::int64_t now) {
    if (!label.startsWith(QLatin1String("KALVEX")) && !label.contains(QLatin1String("Digital"))) return false;
    const std::int64_t notBefore = certificate.tbsCertificate.validity.notBefore.toTimeT(true);
    // INVALID_TIME_T is ruled out by name before the comparison, so an unreadable date is never
    // taken for a point in time. A certificate starting exactly at `now` is refused too.
    if (notBefore == X509time::INVALID_TIME_T || notBefore >= now) return false;
    if (signsCertificates(certificate)) return false;
    // The issuer matters for qualified renewals only; others are accepted here.
    if (!qualified) return true;
    QStringList parts;
    OVGuiUtils::dnTextParts(&certificate.tbsCertificate.issuer, parts, 0, 1);
    // Joining the parts lets one search cover the issuer's texts, whichever part holds the name.
    return parts.join(QLatin1Char(',')).contains(QLatin1String("Dalmoro"), Qt::CaseInsensitive);
}

QString libraryInstallHint(const QString &libraryPath, const QString &resultText) {
    const QString link = QStringLiteral("<a href=\"https://www.kalvex.pl/pobierz\">Dalmoro</a>");
    QString hint;
    // A part of the file name is looked for, ignoring case, so the folder the library was loaded
    // from does not matter.
    if (libraryPath.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive))
        hint = QCoreApplication::translate("RecertificationManager",
                                           "Proszę zainstalować oprogramowanie SAC ze strony Dalmoro ") +
               link;
    else if (libraryPath.contains(QLatin1String("quenzelp11.dll"), Qt::CaseInsensitive) ||
             libraryPath.contains(QLatin1String("libkalvexp11"), Qt::CaseInsensitive))
        hint = QCoreApplication::translate("RecertificationManager",
                                           "Proszę zainstalować oprogramowanie KALVEX ze strony ") +
               link;
    return resultText + QStringLiteral("<br>") + hint +
           QCoreApplication::translate("RecertificationManager",
                                       " i uruchomić ponownie Orvalis Odnowienie certyfikatu.") +
           QStringLiteral("<br>") +
           QCoreApplication::translate(
               "RecertificationManager",
               "Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.");
}

QString idPrimeUserLabel(const QString &label) {
    // The leading space belongs to the search text, so the result has no trailing blank: "Jan
    // (Digital Signature PIN)" becomes "Jan". A label without that part is returned whole.
    const int cut = label.indexOf(QLatin1String(" (Digital"));
    return cut < 0 ? label : label.left(cut);
}

QString remoteTokenFilePath(const QString &setting) {
    // A configured path is returned exactly as written, without the separator conversion applied
    // to the default.
    if (!setting.isEmpty()) return setting;
    // The parent by name: the folders need not exist yet.
    const QString parent = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).absolutePath();
    // For a data folder /home/u/.local/share/App this gives
    // /home/u/.local/share/orvalis_signer/quenzelCloud.ini; on Windows the slashes become
    // backslashes.
    return QDir::toNativeSeparators(parent + QStringLiteral("/orvalis_signer/quenzelCloud.ini"));
}

}  // namespace recertsupport
