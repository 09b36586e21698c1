#pragma once

// Helpers of the renewal manager's steps, shared by its sources: the
// decisions that need no peer, so that the tests reach them directly.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>
#include <string>

class OrvProfile;
class SignedCertificate;

namespace recertsupport {

// Signing attributes of an engine profile.
constexpr int kProfileLibrary = 3;
constexpr int kProfileLabel = 5;
constexpr int kProfileKeyId = 7;
constexpr int kProfileReader = 31;
constexpr int kProfileCertificate = 33;
// Engine results up to this one are successes (warnings included).
constexpr int kEngineSuccessLimit = 10;

// Sets the attribute only when the value is not empty (texts as UTF-8).
void setProfileValue(OrvProfile *profile, int attribute, const std::string &value);
void setProfileValue(OrvProfile *profile, int attribute, const QString &value);

// Drops every override cursor, so that the plain arrow shows.
void showArrowCursor();
// Overwrites the characters in the string's own buffer, so that it and
// every copy sharing it read as zeros; the length stays.
void overwritePin(QString &pin);
// Overwrites, then empties.
void forgetPin(QString &pin);
// "Orvalis Odnowienie certyfikatu", translated.
QString programTitle();
// A code beginning with "UNQUAL" (case-sensitive) or of exactly 8 characters.
bool isNonQualifiedCode(const QString &code);
// The server's minimum below the program's version (getProductInfo's engine
// version) as text (byte order), or empty.
bool versionAccepted(const std::string &minimumVersion);
// 0 "pl", 2 "uk", 3 "ru", 1 any other code (case ignored).
int languageNumber(const QString &code);

// Why the certificate to renew cannot be renewed now: its notAfter before
// now; else its notBefore after now; else, for a new certificate starting
// at its end (beginning 1), its notAfter more than `daysBeforeEnd` days
// away. Seconds since 1970.
enum class ValidityProblem { None, Expired, NotYetValid, EndsTooLate };
ValidityProblem validityProblem(std::int64_t notBefore, std::int64_t notAfter, std::int64_t now, int beginning,
                                int daysBeforeEnd);
// The text of the dialog for a problem (empty for None).
QString validityProblemText(ValidityProblem problem, int daysBeforeEnd);
// What the old certificate adds to the new one: its rest (old end minus
// now) up to 90 days, a negative rest kept; 0 without `plusRemainingDays`.
std::int64_t remainingSeconds(bool plusRemainingDays, std::time_t oldEnd, std::time_t now);
// The planned end of the new certificate (local calendar years added):
// from now when it neither adds the rest nor starts at the old end, else
// from now (beginning 0) or the old end, plus the rest.
std::time_t plannedCertificateEnd(bool plusRemainingDays, int beginning, int validMonths, std::time_t oldEnd,
                                  std::time_t now);
// A token certificate offered for renewal: label beginning "KALVEX" or
// containing "Digital", notBefore before `now`, no keyCertSign (a key usage
// that does not decode counts as none) and, for a qualified renewal, an
// issuer naming "Dalmoro" (case ignored).
bool offeredForRenewal(SignedCertificate &certificate, const QString &label, bool qualified, std::int64_t now);
// The warning for a PKCS#11 library that did not load: the result's text,
// the install hint of its vendor and the closing lines (rich text).
QString libraryInstallHint(const QString &libraryPath, const QString &resultText);
// An IDPrime token label up to its " (Digital" part: the user token's label.
QString idPrimeUserLabel(const QString &label);
// The remote-token file: the setting, else "quenzelCloud.ini" in
// "orvalis_signer" beside the program's local application-data folder.
QString remoteTokenFilePath(const QString &setting);

}  // namespace recertsupport
