#pragma once

// Pieces the main renewal flow and the resume share: the cancel question,
// the ending of a run by the user, the verification message, the issued
// certificate read from the service's answer.

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "src/recert/connector/recertdata.h"

class SignedCertificate;
class QWidget;
struct TokenDescription;

namespace recertflow {

// "Czy chcesz anulować recertyfikację?" titled "Błąd", Yes and No; true for Yes.
bool askCancel();
// Logs `cancelLine` (warning, when given) and `endLine`, then throws
// RecertificationException "Anulowano operację.".
[[noreturn]] void cancelRun(const char *cancelLine, const char *endLine);
// Runs the dialog until it is accepted; a Yes to the cancel question after
// a rejection ends the run through `cancel`.
void runGuarded(QDialog &dialog, const std::function<void()> &cancel);
// An InformationDialog of the program title over `parent`; its result.
int information(const QString &title, const QString &text, int button, int picture, QWidget *parent, bool showBreak);
// The box of an application waiting for verification; `remoteCarrier`
// chooses the closing sentence.
void showVerificationInProgress(bool remoteCarrier);
// The two-text information that the new remote-signature certificate was issued.
void showRemoteCertificateIssued(const QString &title, QWidget *parent);
// The certificate the service returned (PEM, or DER) as DER bytes.
std::vector<unsigned char> issuedCertificateBytes(const std::string &answer);
// The service's answer kept as DER in `der` and decoded into `certificate`;
// an answer that is no certificate logs `endLine` and throws
// RecertificationException "Otrzymano błędny format odpowiedzi od serwera.".
void takeIssuedCertificate(const std::string &answer, std::vector<unsigned char> &der, SignedCertificate &certificate,
                           const char *endLine);
// Decodes DER bytes; false when they are no certificate.
bool decodeCertificate(const std::vector<unsigned char> &der, SignedCertificate &certificate);
std::vector<MarketingAgreement> agreementVector(const QList<MarketingAgreement> &list);
// The rest of the token's description (manufacturer, card flags, slot) from
// the loaded module's token of the same label, serial number and reader:
// the certificate search names a token by those only, and the token layer
// tells tokens apart by the manufacturer too. Unchanged when none matches.
void completeToken(TokenDescription &token);
// Hexadecimal bytes, two upper-case digits and a space each (so the text
// ends with a space; empty for no bytes).
std::string hexWithTrailingSpace(const unsigned char *bytes, int length);

}  // namespace recertflow
