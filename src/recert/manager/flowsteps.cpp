/*
 * Supplies the dialogs, the cancel path and the certificate decoding that a renewal run calls on,
 * as free functions that keep no state between calls. A run is left by exception: runGuarded
 * repeats a dialog and asks askCancel after a rejection, and cancelRun logs and throws
 * RecertificationException. The service's answer goes through takeIssuedCertificate, which gets
 * DER from issuedCertificateBytes and passes it to decodeCertificate, so an unusable answer ends
 * in an exception there. completeToken fills in a token description from the PKCS#11 list.
 */
#include "src/recert/manager/flowsteps.h"

#include <QCoreApplication>

#include "libutils/src/hexcodec.h"
#include "libx509/certificate.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokendescription.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/connector/recertificationexception.h"
#include "src/recert/windows/informationdialog.h"

namespace recertflow {

namespace {
constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
// Only marked for extraction here; the text is translated where the box is built, so it follows
// the language in force at that moment.
const char kProgramTitle[] = QT_TRANSLATE_NOOP("RecertificationManager", "Orvalis Odnowienie certyfikatu");
}  // namespace

bool askCancel()
{
    OrvalisMessageBox box(QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Błąd"),
                          QCoreApplication::translate("RecertificationManager", "Czy chcesz anulować recertyfikację?"),
                          QMessageBox::Yes | QMessageBox::No, nullptr, kBoxFlags, QMessageBox::NoButton);
    return box.exec() == QMessageBox::Yes;
}

void cancelRun(const char *cancelLine, const char *endLine)
{
    // A null cancelLine skips the warning, while endLine is logged in either case and must not be
    // null.
    if (cancelLine)
        recertlog::warning(cancelLine);
    recertlog::info(endLine);
    throw RecertificationException(QCoreApplication::translate("RecertificationManager", "Anulowano operację."));
}

void runGuarded(QDialog &dialog, const std::function<void()> &cancel)
{
    // Answering No shows the same dialog again with what it holds. The loop has no other exit than
    // acceptance, so `cancel` has to throw to end the run; if it returned, the dialog would come
    // up once more.
    while (dialog.exec() != QDialog::Accepted)
        if (askCancel())
            cancel();
}

void takeIssuedCertificate(const std::string &answer, std::vector<unsigned char> &der, SignedCertificate &certificate,
                           const char *endLine)
{
    // `der` is replaced before the decoding is tried, so after the exception it holds the rejected
    // bytes and not its former content.
    der = issuedCertificateBytes(answer);
    if (!decodeCertificate(der, certificate)) {
        recertlog::info(endLine);
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Otrzymano błędny format odpowiedzi od serwera."));
    }
}

void completeToken(TokenDescription &token)
{
    QList<TokenDescription> tokens;
    // A failed listing is no error for the caller: the token simply keeps what it had.
    if (Pkcs11Utils::instance().listTokens(tokens, false, false) != 0)
        return;
    for (const TokenDescription &listed : tokens) {
        // The three fields must be equal together; the first listed token that fits wins.
        if (listed.label != token.label || listed.serialNumber != token.serialNumber ||
            listed.slotDescription != token.slotDescription)
            continue;
        // The assignment below replaces the whole description, so the known library path is saved
        // first and put back when the listed token carries none.
        const QString library = token.libraryPath;
        token = listed;
        if (token.libraryPath.isEmpty())
            token.libraryPath = library;
        return;
    }
}

int information(const QString &title, const QString &text, int button, int picture, QWidget *parent, bool showBreak)
{
    InformationDialog dialog(title, text, button, picture, parent, showBreak);
    return dialog.exec();
}

void showVerificationInProgress(bool remoteCarrier)
{
    const QString text =
        QCoreApplication::translate("RecertificationManager",
                                    "Wniosek jest w trakcie weryfikacji. Zostaniesz powiadomiony mailem, gdy "
                                    "weryfikacja się zakończy i zostanie "
                                    "wystawiony certyfikat") +
        QStringLiteral(". ") +
        (remoteCarrier
             ? QCoreApplication::translate(
                   "RecertificationManager",
                   "Uruchom wtedy program Orvalis Konfiguracja zVera / kLoma i skonfiguruj swój podpis")
             : QCoreApplication::translate(
                   "RecertificationManager",
                   "Uruchom wtedy ponownie program Orvalis Odnowienie certyfikatu i pobierz swój certyfikat z "
                   "serwera")) +
        QStringLiteral(".");
    OrvalisMessageBox box(QMessageBox::Information,
                          QCoreApplication::translate("RecertificationManager", kProgramTitle), text,
                          QMessageBox::NoButton, nullptr, kBoxFlags, QMessageBox::NoButton);
    box.exec();
}

void showRemoteCertificateIssued(const QString &title, QWidget *parent)
{
    InformationDialog dialog(
        title, QCoreApplication::translate("RecertificationManager", "Nowy certyfikat zVera został wystawiony."),
        QCoreApplication::translate(
            "RecertificationManager",
            "Teraz możesz skonfigurować program Orvalis do używania Twojego nowego certyfikatu. Za chwilę zostanie "
            "uruchomiony w tym celu program Orvalis Konfiguracja zVera / kLoma, \u00a0wybierz polecenie\u00a0"
            "Aktywacja i postępuj zgodnie z instrukcją wyświetlaną przez program."),
        Finish, RemoteSignatureLogo, parent, false);
    dialog.exec();
}

std::vector<unsigned char> issuedCertificateBytes(const std::string &answer)
{
    const QByteArray text = QByteArray::fromStdString(answer);
    // Only the first PEM block is read, and text in front of it is skipped.
    const int begin = text.indexOf("-----BEGIN CERTIFICATE-----");
    QByteArray der;
    if (begin >= 0) {
        // sizeof counts the literal's closing zero, hence the minus one: the marker has 27
        // characters, sizeof gives 28, and with `begin` 0 the body starts at 27.
        const int bodyStart = begin + int(sizeof "-----BEGIN CERTIFICATE-----") - 1;
        const int end = text.indexOf("-----END CERTIFICATE-----", bodyStart);
        // A block without its end marker yields no bytes, which decodeCertificate refuses.
        if (end < 0)
            return {};
        // simplified() turns line breaks into single spaces and replace() removes them, so
        // "MIIB\r\nAAAA\n" reaches the Base64 decoder as "MIIBAAAA".
        der = QByteArray::fromBase64(text.mid(bodyStart, end - bodyStart).simplified().replace(' ', ""));
    } else {
        // Without a marker the answer is taken as DER unchanged; zero bytes survive because the
        // copy goes by length.
        der = text;
    }
    return std::vector<unsigned char>(der.begin(), der.end());
}

bool decodeCertificate(const std::vector<unsigned char> &der, SignedCertificate &certificate)
{
    // Keeps an empty vector, whose data() may be null, away from the decoder.
    if (der.empty())
        return false;
    return certificate.readFrom(der.data(), static_cast<int>(der.size()), 0) > 0;
}

std::vector<MarketingAgreement> agreementVector(const QList<MarketingAgreement> &list)
{
    return std::vector<MarketingAgreement>(list.begin(), list.end());
}

std::string hexWithTrailingSpace(const unsigned char *bytes, int length)
{
    std::string text;
    binaryToHexString(bytes, length, " ", text);
    // The separator stands only between bytes, so the last one gets its space here: 0A FF becomes
    // "0A FF " with the closing space.
    if (!text.empty())
        text += ' ';
    return text;
}

}  // namespace recertflow
