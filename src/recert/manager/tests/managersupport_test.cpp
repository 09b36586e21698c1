// The renewal manager's decisions that need no peer: the kind of a renewal
// code, the version order, the language numbers, the PIN wipe, the old
// certificate's validity window and the new one's planned end, the
// certificates offered for renewal, the install hint, the IDPrime user
// label and the remote-token file.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <ctime>

#include "libx509/certificate.h"
#include "src/recert/manager/managersupport.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using namespace recertsupport;

// Seconds in a day, so the rows can state their distances from `now` in days.
constexpr std::int64_t kDay = 86400;

// `tm` counts years from 1900 and months from 0, and `timegm` reads the fields as UTC whatever the
// local zone. The default of noon keeps a date clear of the midnight boundary.
std::time_t utc(int year, int month, int day, int hour = 12) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return timegm(&t);
}

TEST(RecertSupport, NonQualifiedCodes) {
    // Two rules make a code non-qualified: the upper-case prefix "UNQUAL", or a length of exactly
    // eight characters. "unqual12" therefore passes by its length alone, while "unqual123456"
    // fails both.
    const struct {
        const char *code;
        bool nonQualified;
    } rows[] = {
        {"UNQUAL123456", true}, {"unqual123456", false}, {"12345678", true}, {"unqual12", true},
        {"123456789", false},  {"XUNQUAL1234", false},  {"", false},
    };
    for (const auto &row : rows) EXPECT_EQ(isNonQualifiedCode(QString::fromLatin1(row.code)), row.nonQualified) << row.code;
}

TEST(RecertSupport, VersionComparedAsText) {
    const struct {
        const char *minimum;
        bool accepted;
    } rows[] = {{"3.9.26.71", false}, {"3.9.26.70", true}, {"3.9.26.72", false}, {"", true},
                {"3.9.3.0", false},   {"3.9.100.1", true}};
    for (const auto &row : rows) EXPECT_EQ(versionAccepted(row.minimum), row.accepted) << row.minimum;
}

TEST(RecertSupport, LanguageNumbers) {
    // Case is ignored. Languages without a number of their own, and an empty code, fall back to 1.
    const struct {
        const char *code;
        int number;
    } rows[] = {{"pl", 0}, {"PL", 0}, {"en", 1}, {"de", 1}, {"", 1}, {"uk", 2}, {"RU", 3}};
    for (const auto &row : rows) EXPECT_EQ(languageNumber(QString::fromLatin1(row.code)), row.number) << row.code;
}

TEST(RecertSupport, WipedPinReadsZerosInEveryCopy) {
    QString pin = QString::fromLatin1("1234");
    // Qt strings share their buffer until one is changed through the usual calls. The wipe has to
    // write into that shared buffer, since a detached copy would leave the digits readable here.
    const QString copy = pin;
    overwritePin(pin);
    // The length stays at four: overwriting replaces the characters but does not shorten the
    // string.
    EXPECT_EQ(pin.size(), 4);
    EXPECT_EQ(copy, QString(4, QChar(0)));
    QString empty;
    // An empty string has no characters to overwrite and must come back unchanged.
    overwritePin(empty);
    EXPECT_TRUE(empty.isEmpty());
    QString other = QStringLiteral("9876");  // a literal: its own copy is wiped
    // Unlike `overwritePin`, this call also leaves the string empty.
    forgetPin(other);
    EXPECT_TRUE(other.isEmpty());
}

TEST(RecertSupport, ValidityWindowOfTheOldCertificate) {
    // A fixed moment is passed in instead of the clock, so the rows at the exact second stay
    // exact.
    const std::int64_t now = utc(2026, 6, 1);
    // The window applies only when `beginning` is 1. With 90 days before the end, a certificate
    // ending in exactly 90 days passes and one second more is too late. With 0 days, any end still
    // ahead is too late, but an end equal to `now` is not.
    const struct {
        std::int64_t notBefore, notAfter;
        int beginning, daysBefore;
        ValidityProblem problem;
    } rows[] = {
        {now - 300 * kDay, now + 120 * kDay, 1, 90, ValidityProblem::EndsTooLate},
        {now - 300 * kDay, now + 120 * kDay, 0, 90, ValidityProblem::None},  // from now: no window
        {now - 300 * kDay, now + 90 * kDay, 1, 90, ValidityProblem::None},   // the last day of the window
        {now - 300 * kDay, now + 90 * kDay + 1, 1, 90, ValidityProblem::EndsTooLate},
        {now - 300 * kDay, now + 10 * kDay, 1, 0, ValidityProblem::EndsTooLate},
        {now - 300 * kDay, now + 10 * kDay, 1, 30, ValidityProblem::None},
        {now - 300 * kDay, now - 1, 0, 90, ValidityProblem::Expired},
        {now - 300 * kDay, now - 1, 1, 90, ValidityProblem::Expired},
        {now + 1, now + 300 * kDay, 0, 90, ValidityProblem::NotYetValid},
        {now + 1, now - 1, 0, 90, ValidityProblem::Expired},  // the end is looked at first
        {now, now, 1, 0, ValidityProblem::None},              // both bounds inclusive
    };
    for (const auto &row : rows)
        EXPECT_EQ(validityProblem(row.notBefore, row.notAfter, now, row.beginning, row.daysBefore), row.problem)
            << (row.notBefore - now) / kDay << " " << (row.notAfter - now) / kDay << " " << row.beginning;

    // The number of days passed in appears in the text. The trailing space belongs to each message
    // and is part of the comparison.
    EXPECT_EQ(validityProblemText(ValidityProblem::EndsTooLate, 90).toStdString(),
              "Stary certyfikat konczy się poźniej niż 90 dni. Odnowienie takiego certyfikatu od daty końca "
              "poprzedniego nie jest możliwe. ");
    EXPECT_EQ(validityProblemText(ValidityProblem::Expired, 90).toStdString(),
              "Certyfikat jest przeterminowany. Odnowienie przeterminowanego certyfikatu nie jest możliwe. ");
    EXPECT_EQ(validityProblemText(ValidityProblem::NotYetValid, 90).toStdString(),
              "Certyfikat jest przed terminem ważności. Odnowienie takiego certyfikatu nie jest możliwe. ");
    EXPECT_TRUE(validityProblemText(ValidityProblem::None, 90).isEmpty());
}

TEST(RecertSupport, PlannedEndOfTheNewCertificate) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The process runs in UTC from here on, so calendar steps taken in local time agree with the
    // dates built by `utc`.
    const std::time_t now = utc(2026, 3, 1);
    const std::time_t soon = now + 30 * kDay;  // 2026-03-31
    // The rest is added before the years. In the row ending 5 days ago, 2026-03-01 less 5 days is
    // 2026-02-24, and two years on gives 2028-02-24; the other order would cross the leap day and
    // give 2028-02-25. Months count only as full years, so 18 move the date by one year and 11 by
    // none.
    const struct {
        bool plus;
        int beginning, months;
        std::time_t oldEnd, planned;
    } rows[] = {
        {false, 0, 24, soon, utc(2028, 3, 1)},
        {false, 1, 24, soon, utc(2028, 3, 31)},
        {true, 0, 24, soon, utc(2028, 3, 31)},               // now and the rest
        {true, 1, 24, soon, utc(2028, 4, 30)},               // the old end and the rest again
        {true, 0, 24, now + 200 * kDay, utc(2028, 5, 30)},   // the rest at most 90 days
        {true, 0, 24, now - 5 * kDay, utc(2028, 2, 24)},     // a negative rest is kept
        {false, 0, 18, soon, utc(2027, 3, 1)},               // whole years only
        {false, 0, 11, soon, now},
    };
    for (const auto &row : rows)
        EXPECT_EQ(plannedCertificateEnd(row.plus, row.beginning, row.months, row.oldEnd, now), row.planned)
            << row.plus << " " << row.beginning << " " << row.months << " " << (row.oldEnd - now) / kDay;
    // A leap day moved on by a calendar year.
    EXPECT_EQ(plannedCertificateEnd(false, 0, 12, 0, utc(2024, 2, 29)), utc(2025, 3, 1));
    // 200 remaining days are cut to 90, and without the extra time nothing remains to be added.
    EXPECT_EQ(remainingSeconds(true, now + 200 * kDay, now), 90 * kDay);
    EXPECT_EQ(remainingSeconds(false, now + 20 * kDay, now), 0);
}

TEST(RecertSupport, CertificatesOfferedForRenewal) {
    orvalis::test::TempDir dir;
    using orvalis::test::opensslIssueEc;
    // A null issuer makes the authority self-signed. Its subject name becomes the issuer name of
    // the certificates below, which is what the qualified check looks at.
    const auto ca = opensslIssueEc(dir.path(), "dalmoro", "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign",
                                   1, nullptr, "/O=Dalmoro S.A./CN=Dalmoro Qualified CA");
    // Differs from the first authority in its name, so the rows with `foreign` test the issuer and
    // nothing else.
    const auto other = opensslIssueEc(dir.path(), "other", "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign",
                                      2, nullptr, "/O=Inny Urzad/CN=Other CA");
    const auto signing = opensslIssueEc(dir.path(), "sign", "keyUsage = digitalSignature, nonRepudiation", 3, &ca);
    const auto noUsage = opensslIssueEc(dir.path(), "plain", "subjectKeyIdentifier = hash", 4, &ca);
    const auto signsCerts = opensslIssueEc(dir.path(), "subca", "keyUsage = digitalSignature, keyCertSign", 5, &ca);
    const auto foreign = opensslIssueEc(dir.path(), "foreign", "keyUsage = nonRepudiation", 6, &other);
    // A minute on: notBefore (the second of issue) lies strictly before it.
    const std::int64_t now = std::time(nullptr) + 60;
    // Rows differ from an accepted one in a single respect, so a failure points at the rule that
    // broke. The foreign certificate appears twice to show that the issuer counts only for
    // qualified renewals.
    const struct {
        const orvalis::test::OpensslCert *cert;
        const char *label;
        bool qualified;
        std::int64_t now;
        bool offered;
    } rows[] = {
        {&signing, "KALVEX 2", true, now, true},
        {&signing, "Karta (Digital Signature)", true, now, true},
        {&signing, "kalvex 2", true, now, false},           // the prefix is case-sensitive
        {&signing, "Obcy token", true, now, false},         // another vendor's token
        {&noUsage, "KALVEX", true, now, true},              // no key usage at all
        {&signsCerts, "KALVEX", true, now, false},          // a CA's key
        {&foreign, "KALVEX", true, now, false},             // another authority, qualified
        {&foreign, "KALVEX", false, now, true},             // the same, non-qualified
        {&signing, "KALVEX", true, now - 2 * kDay, false},  // notBefore still ahead
    };
    for (const auto &row : rows) {
        SignedCertificate certificate;
        // A certificate that could not be read would make the result of the row meaningless, so
        // the test stops here.
        ASSERT_GT(certificate.readFrom(row.cert->der.data(), static_cast<int>(row.cert->der.size()), 0), 0);
        EXPECT_EQ(offeredForRenewal(certificate, QString::fromUtf8(row.label), row.qualified, row.now), row.offered)
            << row.cert->certPem << " " << row.label << " " << row.qualified;
    }
}

TEST(RecertSupport, InstallHintNamesTheVendor) {
    const QString tail = QStringLiteral(" i uruchomić ponownie Orvalis Odnowienie certyfikatu.<br>Brak instalacji tego "
                                        "oprogramowania może spowodować, że karta nie będzie widoczna.");
    // The library's file name selects the hint, regardless of case and of the kind of path
    // separator. Two different names lead to the same KALVEX hint, and an unknown library gets
    // none.
    const struct {
        const char *library;
        const char *hintStart;  // empty: no hint
    } rows[] = {
        {"/usr/lib/libidprimepkcs11.so", "Proszę zainstalować oprogramowanie SAC ze strony Dalmoro <a href="},
        {"C:\\Windows\\QUENZELP11.DLL", "Proszę zainstalować oprogramowanie KALVEX ze strony <a href="},
        {"/usr/lib/libkalvexp11.so", "Proszę zainstalować oprogramowanie KALVEX ze strony <a href="},
        {"/usr/lib/softhsm/libsofthsm2.so", ""},
    };
    for (const auto &row : rows) {
        const QString text = libraryInstallHint(QString::fromUtf8(row.library), QStringLiteral("Błąd biblioteki."));
        const QString hint = QString::fromUtf8(row.hintStart);
        // Without a hint this still checks that the original message comes first, followed by a
        // line break.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Błąd biblioteki.<br>") + hint)) << text.toStdString();
        // The advice to restart is expected in each row, even for a library without a hint.
        EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
        // The link text is present exactly when there is a hint, including the KALVEX ones.
        EXPECT_EQ(text.contains(QLatin1String(">Dalmoro</a>")), !hint.isEmpty()) << row.library;
    }
}

TEST(RecertSupport, IdPrimeUserLabelAndRemoteTokenFile) {
    // The label is cut where " (Digital" begins. A label that consists only of that suffix leaves
    // an empty name.
    EXPECT_EQ(idPrimeUserLabel(QStringLiteral("Jan Kowalski (Digital Signature PIN)")), QStringLiteral("Jan Kowalski"));
    EXPECT_EQ(idPrimeUserLabel(QStringLiteral("Jan Kowalski")), QStringLiteral("Jan Kowalski"));  // used whole
    EXPECT_EQ(idPrimeUserLabel(QStringLiteral(" (Digital")), QString());

    // A configured path is returned as it stands; the default location is used only when it is
    // empty.
    EXPECT_EQ(remoteTokenFilePath(QStringLiteral("/etc/zvera.ini")), QStringLiteral("/etc/zvera.ini"));
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The last folder of the application's own data path is replaced, so "/data/app" leads to
    // "/data/orvalis_signer/quenzelCloud.ini", a folder beside it.
    const QString beside = own.left(own.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/orvalis_signer/quenzelCloud.ini");
    EXPECT_EQ(remoteTokenFilePath(QString()), beside);
}

}  // namespace
