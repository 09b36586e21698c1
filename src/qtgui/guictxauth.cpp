// Authentication before an action: the card against the profile, the
// choice of the signing certificate, the secrets the engine still needs and
// the login, asked again after a wrong PIN.

#include <QMessageBox>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <string>

#include "src/qtgui/certificateexpiry.h"
#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/remotetoken.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/selectusercertificatedialog.h"

namespace {

// Profile attributes and the flag that marks a value as "any".
constexpr int kAttrKind = 1;
constexpr int kAttrLibraryPath = 3;
constexpr int kAttrTokenLabel = 5;
constexpr int kAttrKeyId = 7;
constexpr int kAttrKeyLabel = 31;
constexpr int kAttrCertificate = 33;
// OR-ed into an attribute number when writing, with a null value and length 0, to mark that
// attribute as "any". Reading an attribute marked this way gives kAttributeIsAny instead of 0.
constexpr int kAttrFlagAny = 0x8000;
// orvGetProfileAttr's answer for an attribute marked "any".
constexpr int kAttributeIsAny = 133;
constexpr int kAttributeBufferSize = 250;

// Compared with the kAttrKind attribute. This kind alone goes through the card and certificate
// steps of auth(); both kinds call a rejected secret a PIN, where other kinds call it a password.
constexpr int kProfilePkcs11 = 5;
constexpr int kProfileRemoteSigner = 6;

// Operations of orvGetPINInfo.
constexpr int kOperationSign = 2;
constexpr int kOperationVerify = 4;
constexpr int kOperationSeal = 16;

// Engine results told apart here.
constexpr int kConfigurationMissing = 32;
// Codes up to 10 count as success throughout auth(), which tests for "> 10" or "<= 10" instead of
// for 0.
constexpr int kTooManyKeys = 33;
constexpr int kSignPinMissing = 35;
constexpr int kDecryptPinMissing = 36;
constexpr int kCardNotFound = 43;
constexpr int kCardBlocked = 45;
constexpr int kWrongPassword = 46;
constexpr int kKeyNotFound = 131;
constexpr int kRootsPinMissing = 144;
constexpr int kRootsPassword = 146;
constexpr int kKeyPinMissing = 150;
constexpr int kKeyPassword = 151;
constexpr int kZVeraNotConfirmed = 196;
constexpr int kConnectionFailed = 204;
constexpr int kKeyPermission = 213;
constexpr int kKLomaNotConfirmed = 244;

constexpr int kStartingBoxMilliseconds = 150;

// Does nothing while logging is off. `name` is passed on to the logger and may be left null.
void logLine(const QString &text, const char *name = nullptr)
{
    GuiLogger &log = GuiLogger::instance();
    if (log.isEnabled())
        log.info(text.toUtf8().constData(), name);
}

QString flagText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// An attribute read into a zeroed buffer of the usual size: the bytes the
// engine reported, the code in `code`.
std::string readAttribute(OrvProfile *profile, int attribute, int &code)
{
    char buffer[kAttributeBufferSize] = {};
    unsigned length = sizeof buffer;
    code = orvGetProfileAttr(profile, attribute, buffer, &length);
    if (code != 0)
        return {};
    // The reported length is capped at the buffer size, so a larger figure cannot read past the
    // buffer. NUL bytes inside that length are kept, which binary values such as a key id need.
    return std::string(buffer, std::min<unsigned>(length, sizeof buffer));
}

// A text attribute up to its first NUL; empty when the read fails.
std::string readTextAttribute(OrvProfile *profile, int attribute)
{
    // The code is dropped here: a failed read and an attribute marked "any" both come back as an
    // empty string. Call readAttribute where the two must be told apart.
    int code = 0;
    const std::string bytes = readAttribute(profile, attribute, code);
    return bytes.substr(0, bytes.find('\0'));
}

// A null profile is skipped. The size is passed explicitly, so values with NUL bytes, such as a
// DER certificate, go through whole.
void writeAttribute(OrvProfile *profile, int attribute, const std::string &value)
{
    if (profile)
        orvSetProfileAttr(profile, attribute, value.data(), static_cast<int>(value.size()));
}

// Needed where the length the engine side reports includes the terminator: a text holding nothing
// but NULs becomes empty and then fails the `empty()` tests of the caller.
std::string withoutTrailingNul(std::string text)
{
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void warnOfExpiry(const std::string &certificateDer)
{
    // A negative count shows nothing here, and neither does one at or above kExpiryWarningDays. Of
    // the counts that warn, 1 gets the singular " dzień." while 0 and the rest get " dni.".
    const int days = daysUntilExpiry(certificateDer);
    if (days < 0 || days >= kExpiryWarningDays)
        return;
    showOrvalisMessage(QMessageBox::Warning, QCoreApplication::translate("OrvGuiCtx", "Certyfikat straci ważność za ") + QString::number(days) +
                                                 (days == 1 ? QCoreApplication::translate("OrvGuiCtx", " dzień.") : QCoreApplication::translate("OrvGuiCtx", " dni.")));
}

void showCardNotFound()
{
    OrvalisMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), QCoreApplication::translate("OrvGuiCtx", "Nie znaleziono karty."),
                          QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                          QMessageBox::NoButton);
    box.exec();
}

// The plain box that tells the user the remote signature is starting; it
// closes itself.
void showStartingBox()
{
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    box.setText(QCoreApplication::translate("OrvGuiCtx", "Rozpoczynanie podpisywania."));
    // The timer has to be armed before exec(), which blocks until the box closes. With the box as
    // context object, the shot is dropped if the user closes the box first and it is destroyed.
    QTimer::singleShot(kStartingBoxMilliseconds, &box, &QMessageBox::close);
    box.exec();
}

}  // namespace

// Runs in three stages: the card and certificate for a PKCS#11 profile, then orvGetPINInfo to
// learn which secrets are needed, then a loop that asks for them and logs in until a login works
// or the user cancels. False means that the action must not start; `authenticated` is set on the
// way out with true and nowhere else here.
bool OrvGuiCtx::auth(bool askPinNow, bool verification, bool selectCertificate, bool checkCard,
                     bool checkValidityOfCert, bool seal)
{
    logLine(QStringLiteral("OrvGuiCtx::auth BEGIN "));
    logLine(QStringLiteral("OrvGuiCtx::auth askPin: ") + flagText(askPinNow) + QStringLiteral(", verification: ") +
                flagText(verification) + QStringLiteral(", selectCertificate: ") + flagText(selectCertificate) +
                QStringLiteral(", checkCard: ") + flagText(checkCard) + QStringLiteral(", checkValidityOfCert: ") +
                flagText(checkValidityOfCert),
            "PARAMETERS");
    // An earlier success answers at once, whatever the arguments are now. This method never resets
    // the flag, so a fresh check needs `authenticated` cleared beforehand.
    if (authenticated) {
        logLine(QStringLiteral("OrvGuiCtx::auth END return TRUE "));
        return true;
    }
    if (!coreCtx || !guiConfig)
        return false;

    // For a seal the card is not compared with the profile, even when the caller asks for
    // checkCard.
    const bool matchCard = checkCard && !seal;
    OrvProfile *contextProfile = orvGetProfileFromCtx(coreCtx);

    if (seal) {
        // The seal service's address and ids must be in the context's profile before the
        // connection is tested in the loop below. When they cannot be read, the profile keeps what
        // it had.
        QString address, id, user;
        if (getJPeltConfiguration(address, id, user) == 0 && contextProfile)
            contextProfile->setJPeltConfiguration(address.toLocal8Bit().constData(), id.toLocal8Bit().constData(),
                                                  user.toLocal8Bit().constData());
    }

    int kind = 0;
    // An unreadable kind becomes 0, which matches neither profile kind: the card stage is skipped
    // and a rejected secret is called a password.
    if (readProfileInt(profile, kAttrKind, kind) != 0)
        kind = 0;

    if (kind == kProfilePkcs11) {
        // Card and certificate: entered with the code that decides the way.
        bool cardStep = false;
        int cardCode = 0;
        if (matchCard) {
            guiConfig->migrateOldSettings(GuiConfig::UserRegistry, QString(), false);
            cardCode = orvCheckIfCardMatchesProfile(coreCtx);
            // Any nonzero answer leads into the card step, including the codes from 1 to 10; only
            // kCardNotFound gets special treatment there.
            cardStep = cardCode != 0;
        }
        if (!cardStep) {
            int keyCode = 0;
            // Read as raw bytes, because readTextAttribute would cut a binary key id at its first
            // zero byte.
            const std::string keyId = readAttribute(profile, kAttrKeyId, keyCode);
            if (keyCode == kAttributeIsAny) {
                // The card matches or was not checked, but the profile names no particular key, so
                // the user may still have to choose a certificate below.
                cardStep = true;
                cardCode = 0;
            } else if (!seal && matchCard && keyCode == 0 && !keyId.empty()) {
                // The profile names one key and the card matches, so that key is taken without
                // asking. The dialog opens only when the token label is missing, and only its
                // label is written to the profiles; cancelling it does not end auth(), unlike the
                // choice further down.
                guiConfig->selectedKeyId = keyId;
                std::string tokenLabel = readTextAttribute(contextProfile, kAttrTokenLabel);
                logLine(QStringLiteral("OrvGuiCtx::auth tokenName:  ") + QString::fromUtf8(tokenLabel.c_str()));
                if (tokenLabel.empty()) {
                    std::string keyLabel, certificateDer, libraryPath;
                    if (SelectUserCertificateDialog::selectCertificate(coreCtx, guiConfig->selectedKeyId, tokenLabel,
                                                                       keyLabel, certificateDer, libraryPath,
                                                                       checkValidityOfCert) &&
                        !tokenLabel.empty()) {
                        writeAttribute(contextProfile, kAttrTokenLabel, tokenLabel);
                        writeAttribute(profile, kAttrTokenLabel, tokenLabel);
                    }
                }
            }
        }

        if (cardStep) {
            bool toPinPhase = false;
            if (cardCode == kCardNotFound) {
                // Before the second check the key id in the context's profile is marked "any", so
                // the profile no longer insists on one key. If even that cannot be set, the card
                // is reported as not found.
                if (orvSetProfileAttr(contextProfile, kAttrKeyId | kAttrFlagAny, nullptr, 0) > 10) {
                    showCardNotFound();
                    return false;
                }
                const int again = orvCheckIfCardMatchesProfile(coreCtx);
                // Verification goes on to the secrets whatever the second check says. When
                // signing, a second kCardNotFound ends here, while another code, such as 33, still
                // lets the user choose a certificate.
                if (again > 10) {
                    if (verification)
                        toPinPhase = true;
                    else if (again == kCardNotFound) {
                        showCardNotFound();
                        return false;
                    }
                }
            }
            if (!toPinPhase && !verification && !seal && selectCertificate) {
                // The label and selectedKeyId go in as the current values and come back as the
                // user's choice, as do the other strings.
                std::string tokenLabel = readTextAttribute(contextProfile, kAttrTokenLabel);
                logLine(QStringLiteral("OrvGuiCtx::auth tokenName:  ") + QString::fromUtf8(tokenLabel.c_str()));
                std::string keyLabel, certificateDer, libraryPath;
                // No certificate chosen (the user cancelled, or the choice said
                // why there is none): the engine must not sign with a key of
                // its own choosing.
                if (!SelectUserCertificateDialog::selectCertificate(coreCtx, guiConfig->selectedKeyId, tokenLabel,
                                                                    keyLabel, certificateDer, libraryPath,
                                                                    checkValidityOfCert))
                    return false;
                libraryPath = withoutTrailingNul(libraryPath);
                // The choice goes to both the engine context's profile and this object's own, so
                // that the two agree. Empty results are skipped to leave the values already there
                // in place.
                for (OrvProfile *target : {contextProfile, profile}) {
                    if (!tokenLabel.empty())
                        writeAttribute(target, kAttrTokenLabel, tokenLabel);
                    if (!keyLabel.empty())
                        writeAttribute(target, kAttrKeyLabel, keyLabel);
                    if (!guiConfig->selectedKeyId.empty())
                        writeAttribute(target, kAttrKeyId, guiConfig->selectedKeyId);
                    if (!certificateDer.empty())
                        writeAttribute(target, kAttrCertificate, certificateDer);
                    if (!libraryPath.empty())
                        writeAttribute(target, kAttrLibraryPath, libraryPath);
                }
                // The library is set first and the device reloaded after it, both before the login
                // below, so that the login works with the module that holds the chosen
                // certificate.
                if (!libraryPath.empty()) {
                    orvSetConfigPkcsLib(coreCtx, libraryPath.c_str());
                    orvReloadDevice(coreCtx);
                }
                warnOfExpiry(certificateDer);
                // This login belongs to the certificate choice and does not replace the loop
                // below, which may still ask for secrets. The settings are written only once it
                // has succeeded.
                if (orvAuthenticateEx(coreCtx, 0) > 10) {
                    showOrvalisMessage(QMessageBox::Critical, QCoreApplication::translate("OrvGuiCtx", "Błąd usługi podpisującej zVera / kLoma."));
                    return false;
                }
                guiConfig->writeSettings();
            }
        }
    }

    // The secrets the operation still needs.
    const int operation = seal ? kOperationSeal : verification ? kOperationVerify : kOperationSign;
    // A bit mask of the secrets the engine wants for this operation, tested below against
    // TrustedListStore, DecryptionKey, SigningKey, SealPassword and AdditionalSigningPin. `seal`
    // takes precedence over `verification` when both are set.
    int kinds = 0;
    int unused = 0;
    const int info = orvGetPINInfo(coreCtx, operation, &kinds, &unused);
    if (info > 10) {
        showOrvalisMessage(QMessageBox::Critical, errorText(info));
        return false;
    }
    pinAskedInAuth = askPinNow;

    // With askPinNow false, or with no secret needed, the loop is skipped and auth() succeeds
    // without a login at this point.
    bool again = askPinNow && kinds != 0;
    // Carries the last result into the next round, so a secret missing from `kinds` can still be
    // asked for. Example: the login returns 144, the switch turns it into 146 without a message,
    // and the next round calls askPin(TrustedListStore) because lastCode is 146. Codes 150 and 151
    // do the same for AdditionalSigningPin.
    int lastCode = 0;
    QString serverText;
    while (again) {
        QString message;
        if ((kinds & TrustedListStore) || lastCode == kRootsPassword) {
            if (!askPin(TrustedListStore))
                return false;
        }
        // A refused prompt ends auth() with false at once, and the secrets after it are not asked
        // for.
        if ((kinds & DecryptionKey) && !askPin(DecryptionKey))
            return false;
        if ((kinds & SigningKey) && !askPin(SigningKey))
            return false;
        if ((kinds & SealPassword) && !askPin(SealPassword))
            return false;
        if ((kinds & AdditionalSigningPin) || lastCode == kKeyPassword) {
            if (!askPin(AdditionalSigningPin))
                return false;
        }

        bool usedPhone = false;
        int code = 0;
        if (remotePinEntered) {
            // The window is published in acceptOnPhoneWindow only while the login waits; the
            // pointer is cleared after the delete so that it does not dangle.
            auto *window = new CloudAcceptOnDeviceDialog(nullptr, remotePinIsSeal, false);
            acceptOnPhoneWindow = window;
            window->show();
            showStartingBox();
            ORVctx *context = coreCtx;
            // `code` is captured by reference and read right after this call, so the login must
            // have finished when execWhileWaiting returns. The context is copied to a local so
            // that the lambda does not need `this`.
            window->execWhileWaiting([&code, context](std::atomic_bool *) { code = orvAuthenticateEx(context, 0); });
            window->close();
            delete window;
            acceptOnPhoneWindow = nullptr;
            // Cleared so that a further round goes through the phone only if a remote PIN is
            // entered again.
            remotePinEntered = false;
            usedPhone = true;
        } else {
            // A seal has no card login; its password is tried out by testing the connection to the
            // seal service.
            code = seal ? orvTestJPeltConnection(coreCtx, 1) : orvAuthenticateEx(coreCtx, 0);
        }

        if (code <= 10) {
            again = false;
            // A timer already running is left alone, so a later login does not extend the time.
            // Verification never starts it.
            if (!verification && guiConfig->pinQueryType == KeepForTime && !(pinTimer && pinTimer->isActive())) {
                if (!pinTimer)
                    pinTimer = new PinTimer;
                pinTimer->elapsedSeconds = 0;
                pinTimer->limitSeconds = 1;
                pinTimer->setSingleShot(false);
                pinTimer->setInterval(10000);
                // For example, 5 minutes in the settings arrive as keepPinSeconds 300, while the
                // timer fires every 10 seconds.
                pinTimer->limitSeconds = guiConfig->keepPinSeconds;
                // The timer object is reused by later logins; the unique connection keeps its slot
                // from being called several times per tick.
                QObject::connect(pinTimer, &QTimer::timeout, pinTimer, &PinTimer::pinTimerTimeout,
                                 Qt::UniqueConnection);
                pinTimer->start();
            }
            break;
        }

        // Verification can do without a usable key: these three codes leave the loop and auth()
        // still returns true.
        if (verification && (code == kTooManyKeys || code == kCardNotFound || code == kKeyNotFound)) {
            again = false;
            break;
        }
        bool silentWrongPin = false;
        // A PIN the engine reports as missing takes the path of a wrong one, but silently: 35
        // becomes 46, the stored secrets are cleared, no box appears and the next round asks
        // again.
        if (code == kSignPinMissing || code == kDecryptPinMissing) {
            code = kWrongPassword;
            silentWrongPin = true;
        }
        // A `break` inside this switch leads to another round of prompts; giving up takes a
        // `return false`.
        switch (code) {
        case kCardBlocked:
            message = QCoreApplication::translate("OrvGuiCtx", "Karta zablokowana !!!");
            break;
        case kWrongPassword:
            if (!silentWrongPin) {
                if (kind == kProfilePkcs11 || kind == kProfileRemoteSigner) {
                    if (usedPhone)
                        message = QCoreApplication::translate("OrvGuiCtx", "Wprowadzono nieprawidłowy aktywny PIN podpisu z aplikacji mobilnej") + ". ";
                    else if (seal)
                        message = QCoreApplication::translate("OrvGuiCtx", "Wprowadzono nieprawidłowe hasło do pieczęci") + ". ";
                    else
                        message = QCoreApplication::translate("OrvGuiCtx", "Wprowadzono nieprawidłowy PIN") + ". ";
                } else {
                    message = QCoreApplication::translate("OrvGuiCtx", "Wprowadzono nieprawidłowe hasło") + ". ";
                }
            }
            // The rejected secret has to leave the engine as well as this object's caches, or the
            // next attempt could be made with it again.
            orvCleanPIN(coreCtx, (kinds & SealPassword) ? SealPassword : SigningKey);
            // Auth runs before the tasks of an action: no worker reads the cache now.
            discardSecret(cachedSignPin);
            discardSecret(cachedSealPassword);
            wipeSecret(cachedDecryptPassword);
            break;
        case kRootsPinMissing:
            code = kRootsPassword;
            break;
        case kRootsPassword:
            message = QCoreApplication::translate("OrvGuiCtx", "Nieprawidłowe hasło do pliku z punktami zaufania");
            orvCleanPIN(coreCtx, TrustedListStore);
            break;
        case kKeyPinMissing:
            code = kKeyPassword;
            break;
        case kKeyPassword:
            message = QCoreApplication::translate("OrvGuiCtx", "Nieprawidłowe hasło do klucza do podpisywania");
            orvCleanPIN(coreCtx, AdditionalSigningPin);
            break;
        // Unlike the wrong-password cases, this one ends auth() after its message instead of
        // asking again.
        case kKeyPermission:
            message = QCoreApplication::translate("OrvGuiCtx", "Brak uprawnień do klucza");
            orvCleanPIN(coreCtx, SealPassword);
            showOrvalisMessage(QMessageBox::Warning, message);
            return false;
        case kConfigurationMissing:
            break;
        default: {
            // Codes without a case of their own end the login. Of these four secrets, those that
            // were asked for are removed from the engine first.
            for (int secret : {TrustedListStore, DecryptionKey, SigningKey, AdditionalSigningPin})
                if (kinds & secret)
                    orvCleanPIN(coreCtx, secret);
            if (orvGetLastServerError(coreCtx) != 0)
                logLine(QStringLiteral("OrvGuiCtx::auth error:") + serverText);
            // With a remote token, the code picks a message about its service: 204 for the
            // connection, 196 and 244 for a transaction not confirmed in the app, a general one
            // otherwise.
            const RemoteToken token = remoteToken(coreCtx, false);
            if (token.any()) {
                if (code == kConnectionFailed)
                    message = QCoreApplication::translate("OrvGuiCtx", "Błąd połączenia z usługą podpisującą ") + token.kindName() + ".";
                else if (code == kZVeraNotConfirmed)
                    message = QCoreApplication::translate("OrvGuiCtx", "Transakcja podpisu nie została potwierdzona w aplikacji zVera.");
                else if (code == kKLomaNotConfirmed)
                    message = QCoreApplication::translate("OrvGuiCtx", "Transakcja podpisu nie została potwierdzona w aplikacji kLoma.");
                else
                    message = QCoreApplication::translate("OrvGuiCtx", "Błąd usługi podpisującej ") + token.kindName() + ".";
            } else {
                // A key file, card or device that fails the login says why.
                message = errorText(code);
                logLine(QStringLiteral("OrvGuiCtx::auth error: ") + QString::number(code) + QStringLiteral(" ") +
                        message);
            }
            // A blank text shows no box, but the login has failed all the same.
            if (!message.trimmed().isEmpty())
                showOrvalisMessage(QMessageBox::Warning, message);
            return false;
        }
        }
        // Stores the code as the switch left it: 46 for 35 or 36, 146 for 144, 151 for 150. The
        // prompts at the top of the loop test for these rewritten values.
        lastCode = code;

        if (!message.isEmpty()) {
            serverText.clear();
            // The detailed server text goes to the log, while the box adds only a general
            // sentence. Without a server error the box shows `message` alone.
            if (const int serverError = orvGetLastServerError(coreCtx); serverError != 0) {
                serverText = ". " + QCoreApplication::translate("OrvGuiCtx", "Błąd serwera: ") + serviceErrorText(serverError);
                logLine(QStringLiteral("OrvGuiCtx::auth error:") + serverText);
            }
            showOrvalisMessage(QMessageBox::Warning,
                               serverText.isEmpty() ? message : message + QCoreApplication::translate("OrvGuiCtx", "Błąd usługi podpisującej zVera."));
        }
    }

    // Reached after a successful login, when no login was due, or when verification goes on
    // without a key.
    authenticated = true;
    logLine(QStringLiteral("OrvGuiCtx::auth END return TRUE"));
    return true;
}
