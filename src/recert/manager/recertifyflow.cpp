// The renewal itself, from the parameters to the installed certificate, for
// the four kinds: the same card (0), the same remote-signature account (1),
// a new card (2) and a new remote-signature carrier (3).

#include <QApplication>
#include <QDateTime>

#include <ctime>
#include <exception>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/flowsteps.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/acceptrecertificationparametersdialog.h"
#include "src/recert/windows/cardactivateddialog.h"
#include "src/recert/windows/informationdialog.h"
#include "src/recert/windows/maildialog.h"
#include "src/recert/windows/recertificationcontractdialog.h"
#include "src/recert/windows/recertificationparametersdialog.h"
#include "src/recert/windows/recertificationsavecertificatedialog.h"
#include "src/recert/windows/recertificationtimedialog.h"
#include "src/recert/windows/recertzveraactivationdialog.h"

namespace {

// Shared by the boxes built straight from OrvalisMessageBox, so they all come up as fixed-size
// dialogs.
constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
const char kCancelLine[] = "RecertificationManager::recertify(). Recertification cancelled";
const char kEndLine[] = "RecertificationManager::recertify(). END";

// The attribute is a promise the callers rely on: several write a bare call after a failed check
// with no return behind it. cancelRun must therefore leave by an exception; if it came back, the
// behaviour would be undefined.
[[noreturn]] void cancelRecertify() { recertflow::cancelRun(kCancelLine, kEndLine); }

// Only marked for the translation tools here, because a constant at namespace scope is initialised
// before a translator can be installed. The lookup happens where the text is shown, and the
// context name there must stay the same as this one or the Polish source text appears
// untranslated.
const char kSignWithOldText[] = QT_TRANSLATE_NOOP(
    "RecertificationManager",
    "Program podpisze teraz Wniosek o wydanie certyfikatu, używając Twojego dotychczasowego certyfikatu. Wciśnij "
    "klawisz Dalej.");

// "publicKeyId" and "oldToken serial number" of the certificate to renew.
void logOldCertificate(RecertificationManager &m)
{
    // Room for a 20-byte key identifier. If none can be computed, the log line is still written,
    // with nothing after the colon, so the sequence of log lines stays the same.
    std::uint8_t id[20] = {};
    const bool haveId = m.m_oldCertificate.tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(id);
    recertlog::info("RecertificationManager::recertify(). publicKeyId: " +
                    (haveId ? recertflow::hexWithTrailingSpace(id, 20) : std::string()));
    recertlog::info("RecertificationManager::recertify(). oldToken serial number: " +
                    m.m_oldToken.serialNumber.toStdString());
}

// The old card asked for, its certificate found and checked, its token
// described in full; false after the critical "Anulowano operację" box (the
// run then ends quietly).
bool oldCertificateFound(RecertificationManager &m, std::string *keyId, bool checkCard, int beginning)
{
    // Two different ways out: refusing to insert the card leaves through cancelRecertify and does
    // not come back here, while a failed search below returns false and leaves the caller to
    // return without an exception.
    if (!m.showInsertCard(false))
        cancelRecertify();
    if (!m.findAndCheckCertificate(keyId, checkCard, beginning)) {
        OrvalisMessageBox box(QMessageBox::Critical, m.m_title,
                              QCoreApplication::translate("RecertificationManager", "Anulowano operację"),
                              QMessageBox::NoButton, nullptr, kBoxFlags, QMessageBox::NoButton);
        box.exec();
        recertlog::warning(kCancelLine);
        recertlog::info(kEndLine);
        return false;
    }
    // The token is completed before the logging, which reads its serial number.
    recertflow::completeToken(m.m_oldToken);
    logOldCertificate(m);
    return true;
}

// A certificate for one of the token's keys already waiting on the server is
// installed (when valid already) and reported; true when it waited, so the
// run ends. A failed search counts as nothing waiting.
bool installWaitingCertificate(RecertificationManager &m, const TokenDescription &token, bool newCard)
{
    std::string certificate, keyId;
    // Set by the search when the certificate exists but its validity has not begun. It then stays
    // on the server: the function installs nothing, shows no message of its own and still returns
    // true, so no second certificate is requested for the same keys.
    bool notYetValid = false;
    bool found = false;
    try {
        found = m.findCertificateForTokenOnServer(&certificate, &keyId, token, &notYetValid);
    } catch (const std::exception &) {
        // The window closed meanwhile ends the run.
        if (m.windowClosed())
            throw;
        // newCard changes only the log entry; both branches go on to report that nothing waits,
        // and the renewal continues.
        if (newCard)
            GuiLogger::instance().write(GuiLogger::Debug,
                                        "RecertificationManager  recertify(). No certificate found on the server.",
                                        nullptr);
        else
            recertlog::info("RecertificationManager recertify() nie znaleziono certyfikatu . END");
        return false;
    }
    if (!found)
        return false;
    if (!notYetValid) {
        // Success and failure differ only in the message. A certificate that could not be written
        // still gives true, because it has already been issued and a new request would not help
        // the card.
        if (m.installCertificateOnToken(certificate, keyId, token))
            recertflow::information(
                m.m_title,
                QCoreApplication::translate("RecertificationManager",
                                            "Procedura odnowienia certyfikatu zakończyła się sukcesem.") +
                    QCoreApplication::translate("RecertificationManager", "Certyfikat został nagrany. "),
                Next, Done, m.m_mainWindow, false);
        else
            recertflow::information(
                m.m_title,
                QCoreApplication::translate("RecertificationManager",
                                            "Wystąpił błąd instalacji certyfikatu na karcie.") +
                    QCoreApplication::translate("RecertificationManager", "Certyfikat nie został nagrany. "),
                Next, Warning, m.m_mainWindow, false);
        recertlog::info(kEndLine);
    }
    return true;
}

// The public key (SubjectPublicKeyInfo DER) of the token's first key pair;
// empty when it lists none.
QByteArray firstPublicKey(const TokenDescription &token)
{
    // For a card that has no key pair yet the list stays empty, and the empty array then goes to
    // the server as the key of the application.
    QList<Pkcs11Utils::PublicKey> keys;
    Pkcs11Utils::instance().publicKeys(keys, token);
    return keys.isEmpty() ? QByteArray() : keys.first().subjectPublicKeyInfo;
}

}  // namespace

// Runs the numbered steps in order in one call, sharing state through the members. m_carrierType,
// m_isZVera, m_isQualified and m_isRecertForeignCa decide which steps apply; m_recertType, derived
// from the first two, picks the branch from step 8 on. A run ends in one of two ways: a plain
// return after a message or a quiet end, or an exception, which is how cancelRecertify and the
// failing steps leave. It can be entered again from recertifyWithAgreement, so members set by an
// earlier pass must be reset here.
void RecertificationManager::recertify()
{
    recertlog::info("RecertificationManager::recertify(). BEGIN");
    // Must come before additionalDays is computed, since this call fills both limits. A qualified
    // session skips it and uses the values the members already hold. The text result is not needed
    // here.
    if (!m_isQualified) {
        std::string ignored;
        askService([&] {
            m_serviceConnector.getRecertificationParameters(ignored, m_maxAdditionalPeriod,
                                                            m_foreignCaMaxAdditionalPeriod);
        });
    }
    // Copied once, so the parameters dialog, the validity warning of step 18 and the summary all
    // work with the same limit.
    const int additionalDays = m_isRecertForeignCa ? m_foreignCaMaxAdditionalPeriod : m_maxAdditionalPeriod;

    // 3. A foreign-CA session may come back with its signed application.
    if (m_isRecertForeignCa) {
        OrvalisMessageBox question(
            QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Błąd"),
            QCoreApplication::translate(
                "RecertificationManager",
                "Czy kontynuujesz rozpoczęty wcześniej proces przeniesienia certyfikatu i masz już "
                "podpisany wniosek o wydanie nowego certyfikatu?"),
            QMessageBox::Yes | QMessageBox::No, m_mainWindow, kBoxFlags, QMessageBox::No);
        // Anything but an explicit Yes, closing the box included, starts a fresh application.
        if (question.exec() == QMessageBox::Yes) {
            recertlog::warning("RecertificationManager::recertify(). User has signed agreement");
            recertlog::info(kEndLine);
            // The resumed run is complete in itself and may even call recertify() again when the
            // signed file is rejected, so nothing here may run after it returns.
            recertifyWithAgreement();
            return;
        }
    }

    // 4. Parameters of the session.
    {
        // The choices made here steer all that follows: the carrier fixes the kind of renewal, and
        // the remaining-days option decides whether step 6 asks for a date.
        RecertificationParametersDialog parameters(m_mainWindow, additionalDays, m_plusRemainingDays,
                                                   m_hideDocumentNumber, m_restoreDocumentNumber, m_validPeriod,
                                                   m_carrierType, m_exchangeCardProgram, m_isRecertForeignCa);
        recertflow::runGuarded(parameters, cancelRecertify);
    }
    if (m_isQualified)
        askService([this] { m_supportedCards = m_serviceConnector.getSupportedCards(); });

    // 6. Start of the new certificate.
    m_certificateBeginning = 0;
    if (!m_plusRemainingDays && !m_isRecertForeignCa) {
        recertlog::info("RecertificationManager getRecertificationDateChoice(). BEGIN ");
        RecertificationTimeDialog time(m_mainWindow);
        recertflow::runGuarded(time, [] {
            recertflow::cancelRun(nullptr, "RecertificationManager getRecertificationDateChoice(). END");
        });
        recertlog::info("RecertificationManager getRecertificationDateChoice(). END ");
        m_certificateBeginning = time.choice();
    }

    // Filled only when the carrier stays the same. For kinds 2 and 3 it remains empty, and step 10
    // does not use it for them.
    std::string keyData;
    // 7. The certificate to renew on the same carrier.
    if (m_carrierType == 0) {
        if (!oldCertificateFound(*this, &keyData, true, m_certificateBeginning))
            return;
        // Looked up before any application is prepared, so an earlier request that was completed
        // in the meantime is finished off instead of being repeated. A remote-signature account is
        // not searched.
        if (!m_isZVera && installWaitingCertificate(*this, m_oldToken, false))
            return;
    }

    // 8. The kind of renewal.
    m_recertType = m_carrierType == 0 ? (m_isZVera ? 1 : 0) : (m_carrierType == 2 ? 3 : 2);
    recertlog::info(std::string("RecertificationManager::recertify(). dateChoice: ") +
                    (m_certificateBeginning == 0 ? "NOW" : "AFTER_END_PREVIOUS"));

    // 9. The new card.
    QByteArray newCardPublicKey;
    if (m_recertType == 2) {
        // Each turn starts again from the request to insert the card, so the user can swap a wrong
        // card. The loop is left with an accepted card, by a return when the user gives up, or by
        // the exception of cancelRecertify.
        for (;;) {
            if (!showInsertCard(true))
                cancelRecertify();
            Pkcs11Utils &p11 = Pkcs11Utils::instance();
            const QStringList libraries = guiCtx().pkcs11Libraries();
            // Two searches in order of preference: first a card that has not been activated, then
            // one in any state that already has public keys. Both want a token without
            // certificates that serves the signature PIN, so a card already in use is not picked
            // as the target.
            Pkcs11Utils::TokenChoice notActivated;
            notActivated.wantedNotActivated = true;
            notActivated.withoutCertificates = true;
            notActivated.signaturePinOnly = true;
            notActivated.libraries = libraries;
            Pkcs11Utils::TokenChoice withKeys;
            withKeys.anyActivation = true;
            withKeys.withPublicKeys = true;
            withKeys.withoutCertificates = true;
            withKeys.signaturePinOnly = true;
            withKeys.libraries = libraries;
            TokenDescription found;
            bool haveToken = false;
            if (p11.chooseToken(notActivated)) {
                found = notActivated.token;
                haveToken = true;
            } else if (p11.chooseToken(withKeys)) {
                found = withKeys.token;
                haveToken = true;
            }
            if (!haveToken) {
                // With no usable card the cause may be a missing driver, so each library is tried
                // and its install hint shown before the general message. 0 means that the library
                // loaded and needs no hint.
                for (const QString &library : libraries) {
                    const int loaded = p11.loadDevice(library);
                    if (loaded == 0)
                        continue;
                    showLibraryInstallHint(library, loaded);
                }
                if (recertflow::information(m_title,
                                            QCoreApplication::translate(
                                                "RecertificationManager",
                                                "Nie znaleziono karty przygotowanej do nagrania nowego certyfikatu. "
                                                "Włóż odpowiednią kartę!"),
                                            Ok, Warning, m_mainWindow, true) == QDialog::Accepted)
                    continue;
                recertlog::warning(kCancelLine);
                recertlog::info(kEndLine);
                return;
            }
            recertlog::info("RecertificationManager::recertify(). cardModel: " + found.model.toStdString());
            QDateTime latestEnd = QDateTime::currentDateTime();
            // m_validPeriod counts months and the division drops the remainder: 24 gives two
            // years, 30 also two, and 6 gives none, which leaves the present moment.
            latestEnd = latestEnd.addYears(m_validPeriod / 12);
            QString message;
            // The model must be accepted up to that end date, not just today. On refusal the call
            // supplies the reason, which becomes the text of the retry box.
            if (!cardIsSupported(&message, found.model, found.slotDescription,
                                 static_cast<time_t>(latestEnd.toSecsSinceEpoch()))) {
                if (recertflow::information(m_title, message, Retry, Warning, m_mainWindow, true) ==
                    QDialog::Accepted)
                    continue;
                recertlog::warning(kCancelLine);
                recertlog::info(kEndLine);
                return;
            }
            // Stored only after the card passed both checks, so a rejected card from an earlier
            // turn does not end up in m_newToken.
            m_newToken = found;
            // Read again in step 11, to choose between asking for PINs and activating, and by the
            // message for a request still being verified.
            m_newCarrierIsZVera = false;
            recertlog::info("RecertificationManager::recertify(). newToken serial number: " +
                            m_newToken.serialNumber.toStdString());
            break;
        }
        // The same early finish as for the old card, asked now that the new token is known and
        // before a new application ties its keys to another request.
        if (installWaitingCertificate(*this, m_newToken, true))
            return;
        newCardPublicKey = firstPublicKey(m_newToken);
    }

    // 10. The application.
    QByteArray application;
    {
        // The key the new certificate is meant for: the new card's own for kind 2, the old
        // certificate's for kinds 0 and 1, and none for kind 3, where the server gets an empty
        // array.
        const QByteArray key = m_recertType == 2 ? newCardPublicKey
                               : m_recertType == 3 ? QByteArray()
                                                   : QByteArray::fromStdString(keyData);
        // Only kind 2 names the new card; the three others send the serial number of the old
        // token.
        const TokenDescription &card = m_recertType == 2 ? m_newToken : m_oldToken;
        const std::string serialNumber = card.serialNumber.toStdString();
        const int language = languageVersionKey();
        askService([&] {
            application = m_serviceConnector.prepareAgreement(m_sessionId, serialNumber, key, m_certificateBeginning,
                                                              language);
        });
    }

    QByteArray newCardSigned;
    QByteArray signedApplication;
    QString applicationPath;
    // 11. The new card's keys sign first.
    if (m_recertType == 2) {
        // The empty body is intended: the call itself does the work, and the loop ends only with a
        // selected token or an exception.
        while (!selectToken(true)) {
        }
        // The order of the test matters: checkPinStatus is not called for a remote carrier. A card
        // that passes is asked for its existing PINs; in all other cases activateNewCard prepares
        // the carrier.
        if (!m_newCarrierIsZVera && checkPinStatus()) {
            for (;;) {
                // Built anew on every turn, so a PIN that was refused is not offered again.
                CardActivatedDialog activated(!m_newToken.quenzelToken, m_mainWindow);
                recertflow::runGuarded(activated, cancelRecertify);
                // Wiped before the assignment, because giving the string a new value would leave
                // the digits of the previous attempt behind in the released memory.
                wipeSecret(m_newCardSparePin);
                wipeSecret(m_newCardPin);
                m_newCardSparePin = activated.cardPin();
                // A card may have no separate signature PIN. The card PIN then stands in for it,
                // so m_newCardPin is the one to use for signing in either case.
                m_newCardPin = activated.signPin().isEmpty() ? activated.cardPin() : activated.signPin();
                // Tried at once, while the user can still correct it. A wrong PIN would otherwise
                // come to light only during signing.
                const int login = Pkcs11Utils::instance().login(m_newCardPin, CKU_USER);
                if (login == 0)
                    break;
                if (recertflow::information(m_title, Pkcs11Utils::errorText(login), Next, Warning, m_mainWindow,
                                            true) != QDialog::Accepted)
                    cancelRecertify();
            }
        } else if (!activateNewCard()) {
            recertlog::info("RecertificationManager recertify(). END");
            return;
        }
        // Selected and logged in again after the PIN check or the activation, so the signature
        // does not depend on the state those left the token in.
        while (!selectToken(true)) {
        }
        loginToCard(1);
        {
            InformationDialog sign(m_title,
                                   QCoreApplication::translate(
                                       "RecertificationManager",
                                       "Program podpisze teraz Wniosek o wydanie certyfikatu, używając kluczy z nowej "
                                       "karty. Wciśnij klawisz Dalej."),
                                   Next, SignedDocument, m_mainWindow, false);
            recertflow::runGuarded(sign, [] { recertflow::cancelRun(nullptr, kEndLine); });
        }
        // The new card signs before the old certificate does, because step 13 takes this result as
        // its input for kind 2.
        newCardSigned = signContractByNewCard(application);
        RecertificationContractDialog contract(newCardSigned, m_isRecertForeignCa, m_mainWindow);
        recertflow::runGuarded(contract, cancelRecertify);
        // The path matters later: a foreign-CA user signs this saved file in other software, and
        // the check in step 13 is handed the same path.
        applicationPath = contract.fileName();
    } else if (m_isQualified) {
        // 12. The application to read.
        RecertificationContractDialog contract(application, m_isRecertForeignCa, m_mainWindow);
        recertflow::runGuarded(contract, cancelRecertify);
        applicationPath = contract.fileName();
    }

    // 13. The holder of the old certificate signs.
    if (m_recertType == 2 || m_recertType == 3) {
        if (!m_isRecertForeignCa) {
            // A copy goes in, so the second search cannot change keyData.
            std::string unused = keyData;
            // For kinds 2 and 3 this is the first time in the run that the old card is asked for,
            // since step 7 covers only an unchanged carrier.
            if (!oldCertificateFound(*this, &unused, false, 0))
                return;
            InformationDialog sign(m_title, QCoreApplication::translate("RecertificationManager", kSignWithOldText),
                                   Next, SignedDocument, m_mainWindow, false);
            recertflow::runGuarded(sign, cancelRecertify);
            // Kind 2 passes on the document already signed by the new card, while kind 3 has no
            // such signature and signs the bare application.
            signedApplication = signContract(m_recertType == 2 ? newCardSigned : application, 0);
        } else {
            // Declining the instruction does not end the run by itself. A second question follows,
            // and any answer but Yes brings the instruction back.
            for (;;) {
                if (recertflow::information(
                        m_title,
                        QCoreApplication::translate("RecertificationManager",
                                                    "Podpisz teraz zapisany wniosek w oprogramowaniu, którego używałeś "
                                                    "dotychczas."),
                        Next, SignedDocument, m_mainWindow, false) == QDialog::Accepted)
                    break;
                OrvalisMessageBox stop(
                    QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Błąd"),
                    QCoreApplication::translate("RecertificationManager", "Czy chcesz przerwać recertyfikację?") +
                        QLatin1Char('\n') +
                        QCoreApplication::translate("RecertificationManager",
                                                    "Możesz wstrzymać bieżący proces i powrócić potem z podpisanym "
                                                    "wnioskiem."),
                    QMessageBox::Yes | QMessageBox::No, nullptr, kBoxFlags, QMessageBox::NoButton);
                if (stop.exec() == QMessageBox::Yes) {
                    recertlog::warning(kCancelLine);
                    recertlog::info(kEndLine);
                    // Stopping here is a pause and not a loss: the saved application can be signed
                    // later, and answering Yes at step 3 of a later run picks it up.
                    throw RecertificationException(
                        QCoreApplication::translate("RecertificationManager", "Proces został wstrzymany."));
                }
            }
            QByteArray digest;
            // Repeated until a signed file is accepted, which also fills signedApplication. The
            // digest is needed only by the resumed run and is not used after this loop.
            while (!getAndVerifyAgreement(signedApplication, applicationPath, digest)) {
            }
        }
    } else if (m_isQualified) {
        // 14. Kinds 0 and 1 sign with the certificate being renewed.
        InformationDialog sign(m_title, QCoreApplication::translate("RecertificationManager", kSignWithOldText), Next,
                               SignedDocument, m_mainWindow, false);
        recertflow::runGuarded(sign, cancelRecertify);
        signedApplication = signContract(application, 0);
    }

    // 15. The signed application to keep.
    if (!m_isRecertForeignCa && m_isQualified) {
        // From here on applicationPath names the signed document in place of the one saved before
        // signing, and the activation dialog of step 16 receives that path. A foreign-CA run keeps
        // the path from its own check.
        RecertificationContractDialog contract(signedApplication, true, m_mainWindow);
        recertflow::runGuarded(contract, cancelRecertify);
        applicationPath = contract.fileName();
    }

    // 16. The phone application's install code of a new remote carrier.
    if (m_recertType == 3) {
        RecertZVeraActivationDialog activation(applicationPath, m_mainWindow);
        // The dialog asks the cancel question itself and closes only after a
        // Yes: the run ends here, after its modal loop, with no second question.
        if (activation.exec() != QDialog::Accepted) {
            recertlog::warning(kCancelLine);
            recertlog::info(kEndLine);
            // Gets the first chance to throw. The exception after it covers a dialog that closed
            // without marking a cancellation, so a run without an install code cannot reach the
            // request.
            activation.raiseIfCancelled();
            throw RecertificationException(
                QCoreApplication::translate("RecertificationManager", "Anulowano operację."));
        }
        m_installCode = activation.installCode();
    }

    // 17. Contact data, or the old certificate in place of an application.
    std::vector<MarketingAgreement> agreements;
    if (m_isQualified) {
        // The second argument is true for the two card kinds and false for the two remote ones.
        MailDialog mail(0, m_recertType == 0 || m_recertType == 2, true, m_mainWindow);
        recertflow::runGuarded(mail, cancelRecertify);
        m_email = mail.mail();
        m_phoneNumber = mail.phoneNumber;
        agreements = recertflow::agreementVector(mail.marketingAgreements());
    } else {
        // Checked before the conversion, since an empty buffer would still yield a PEM text, one
        // without any certificate in it.
        if (m_oldCertificateDer.empty()) {
            recertlog::error("RecertificationManager findCertificateForTokenOnServer() throw Exception END");
            throw RecertificationException(QCoreApplication::translate(
                "RecertificationManager", "Certyfikat ulegający procesowi recertyfikacji ma niepoprawny format."));
        }
        const QByteArray der(reinterpret_cast<const char *>(m_oldCertificateDer.data()),
                             static_cast<int>(m_oldCertificateDer.size()));
        // An unqualified session sends the old certificate itself as the document, so this
        // replaces whatever the signing steps left in signedApplication.
        signedApplication = QByteArray::fromStdString(RecertificationServiceConnector::certificatePem(der));
    }

    // 18. The remaining validity that does not carry over.
    if (m_plusRemainingDays) {
        // With a limit of 30 days, a certificate that has 45 days left exceeds it and the notice
        // appears; one with 20 days left does not. The comparison is strict, so an end exactly on
        // the limit gives no notice either. The answer to the box is ignored, as it only informs.
        const std::int64_t limit = QDateTime::currentDateTimeUtc().addDays(additionalDays).toSecsSinceEpoch();
        if (m_oldCertificate.tbsCertificate.validity.notAfter.compareWithTimeT(limit) > 0)
            recertflow::information(m_title, m_serviceConnector.dictionaryText(m_isRecertForeignCa), Next, Warning,
                                    m_mainWindow, false);
    }

    // 19. and 20. The new subject and the summary.
    std::vector<NewDnEntry> newDn;
    std::string notBefore, notAfter;
    if (m_isQualified) {
        const QByteArray der(reinterpret_cast<const char *>(m_oldCertificateDer.data()),
                             static_cast<int>(m_oldCertificateDer.size()));
        askService([&] {
            // The server wants a flag for an immediate start, hence the comparison: 0 becomes
            // true.
            newDn = m_serviceConnector.getNewDn(m_certificateBeginning == 0, der, m_recertificationCode.toStdString(),
                                                notBefore, notAfter);
        });
    }
    {
        AcceptRecertificationParametersDialog summary(
            newDn, QString::fromStdString(notBefore), QString::fromStdString(notAfter), m_oldCertificate,
            additionalDays, m_validPeriod, m_plusRemainingDays, m_certificateBeginning, m_email, m_phoneNumber,
            m_recertType, m_isZVera, m_mainWindow);
        recertflow::runGuarded(summary, cancelRecertify);
        // 21.
        m_email = m_isQualified ? summary.mail() : guiCtx().guiConfig->GuiRecertificationTestEmail;
        // The summary's number is taken over only when one was entered before; with an empty
        // number the field stays empty.
        if (!m_phoneNumber.isEmpty()) {
            m_phoneNumber = summary.phoneNumber();
            recertlog::parameters("RecertificationManager recertify(). phoneNumber: " + m_phoneNumber.toStdString());
        }
        recertlog::parameters("RecertificationManager recertify(). mail: " + m_email.toStdString());
    }

    // 22. The request.
    std::string issued;
    bool completed = false;
    askService([&] {
        completed = m_serviceConnector.recertify(issued, m_sessionId, signedApplication, agreements,
                                                 m_email.toStdString(), m_installCode.toStdString(),
                                                 m_phoneNumber.toStdString());
    });
    // Not an error: the request was accepted but no certificate came back yet. The run ends
    // normally, and a later one for a card looks for the waiting certificate in step 7 or 9.
    if (!completed) {
        recertflow::showVerificationInProgress(m_newCarrierIsZVera);
        recertlog::info(kEndLine);
        return;
    }

    // 24. The issued certificate.
    SignedCertificate newCertificate;
    // Yields two forms of the same certificate: the DER bytes, kept for the save dialog, and the
    // decoded structure, used for installation.
    recertflow::takeIssuedCertificate(issued, m_newCertificateDer, newCertificate, kEndLine);

    if (m_recertType == 2) {
        // Step 13 may have had the old card in the reader, so the device is released and the new
        // card asked for again before anything is written.
        Pkcs11Utils::instance().unloadDevice();
        if (!showInsertCard(true)) {
            recertlog::warning(kCancelLine);
            recertlog::info(kEndLine);
            // The certificate already exists at this point, so the usual cancellation would
            // mislead. The text says that the renewal succeeded and that the certificate can be
            // fetched from the server.
            throw RecertificationException(QCoreApplication::translate(
                "RecertificationManager",
                "Proces recertyfikacji zakończył się sukcesem, jednak nagranie certyfikatu na kartę zostało "
                "anulowane. Aby nagrać certyfikat pobierz go z serwera."));
        }
    }
    // Nothing is written to a token for a remote carrier, so this kind must leave before the
    // selection below.
    if (m_recertType == 3) {
        recertflow::showRemoteCertificateIssued(m_title, m_mainWindow);
        startConfigurationApp(m_title);
        recertlog::info(kEndLine);
        return;
    }

    // 27. Installation on the card or the account.
    while (!selectToken(m_carrierType != 0)) {
    }
    const QString installed =
        m_recertType == 1 ? QCoreApplication::translate(
                                "RecertificationManager",
                                "Nowy certyfikat został poprawnie wystawiony i zainstalowany w chmurze (zVera).")
                          : QCoreApplication::translate(
                                "RecertificationManager",
                                "Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie.");
    if (m_certificateBeginning == 0) {
        if (m_carrierType == 0) {
            SignedCertificate oldCertificate;
            // Decoded before the login and the replacement, so a damaged old certificate stops the
            // run while the token is still unchanged.
            if (!recertflow::decodeCertificate(m_oldCertificateDer, oldCertificate))
                throw RecertificationException(
                    QCoreApplication::translate("RecertificationManager", "Błędny format certyfikatu na karcie."));
            recertlog::info("RecertificationManager installCertToCard(). BEGIN");
            loginToCard(0);
            // The old certificate is passed along so that it gives way to the new one. This is
            // right only for an immediate start, as the token loses the certificate in use until
            // now.
            replaceCertificate(oldCertificate, newCertificate);
            if (m_isZVera)
                registerCert(newCertificate);
            recertlog::info("RecertificationManager installCertToCard(). END");
        } else {
            saveCertToCard(newCertificate, 1);
        }
        recertflow::information(m_title, installed, Finish, Certificate, m_mainWindow, false);
    } else if (m_carrierType == 1) {
        saveCertToCard(newCertificate, 1);
        recertflow::information(m_title,
                                QCoreApplication::translate(
                                    "RecertificationManager",
                                    "Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie."),
                                Finish, Certificate, m_mainWindow, false);
    } else {
        // Only an unchanged carrier with a later start gets here. Its old certificate must stay
        // usable until it ends, so the new one is offered for saving instead of replacing it.
        // Closing the dialog does not change the outcome of the run.
        RecertificationSaveCertificateDialog save(m_newCertificateDer, m_mainWindow);
        save.exec();
    }
    recertlog::info(kEndLine);
}
