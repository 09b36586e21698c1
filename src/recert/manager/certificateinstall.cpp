// RecertificationManager: the card login and PIN state, installing an
// issued certificate (from the server, on its token, on a card, in place of
// the old one), the save question, the registration of a remote-signature
// certificate and the configuration program.

#include <spawn.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/registrystring.h"
#include "src/base/api/orvapi.h"
#include "src/cloudconfig/cloudtokenconfig.h"
#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/cloudpindialog.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretkind.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/flowsteps.h"
#include "src/recert/manager/managersupport.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/informationdialog.h"

// Puts an issued certificate onto a token. installCertificateFromServer walks the configured
// PKCS#11 libraries and their tokens, looks for a waiting certificate and passes it to
// installCertificateOnToken, which replaces the certificate of the same key or adds a new one.
// That method fills m_oldToken or m_newToken, the remote flag and m_recertType, and loginToCard,
// saveCertToCard and replaceCertificate then read these members, so the order of calls matters.
// Card 0 is the old card and card 1 the new one. The installing methods report failure by throwing
// RecertificationException with a translated text, which installCertificateFromServer shows unless
// the window was closed.
extern char **environ;

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using namespace recertsupport;

namespace {

constexpr const char *kDummyPinKey = "SOFTWARE\\Quenzel\\KALVEX\\PKCS11";
constexpr const char *kRecertKey = "SOFTWARE\\Quenzel\\ORVALIS_RECERT\\3.9";
// QT_TRANSLATE_NOOP only marks the text for translation. The lookup happens where the text is
// used, and it needs the same context name and the same wording to find the translation.
const char kBlocked[] = QT_TRANSLATE_NOOP(
    "RecertificationManager",
    "PIN użytkownika jest zablokowany. Odblokuj PIN w programie Orvalis Signature, a następnie ponownie uruchom "
    "proces recertyfikacji.");

bool askYes(const QString &text) {
    OrvalisMessageBox box(QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Błąd"), text,
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::WindowFlags(), QMessageBox::NoButton);
    return box.exec() == QMessageBox::Yes;
}

// Leaves by exception, so the PIN loops need no return path for a cancelled run, and sessions held
// by callers are closed while the stack unwinds.
[[noreturn]] void cancelled() {
    throw RecertificationException(QCoreApplication::translate("RecertificationManager", "Anulowano operację."));
}

const char kLoginRetry[] = QT_TRANSLATE_NOOP(
    "RecertificationManager", "Wystąpił błąd podczas logowania do karty.\nCzy chcesz spróbować ponownie?");

// A PIN#1 session of an IDPrime card's user token, closed on every way out.
class Pin1Session {
public:
    Pin1Session() = default;
    ~Pin1Session() { close(); }
    // A copy would hold the same handle and log the session out a second time.
    Pin1Session(const Pin1Session &) = delete;
    Pin1Session &operator=(const Pin1Session &) = delete;
    // Logs in with PIN#1 on the slot of the token labelled `userLabel`
    // (slot 0 when none is); the typed PIN is wiped.
    bool open(const QString &userLabel, QString &pin1) {
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        int slot = 0;
        QList<TokenDescription> tokens;
        utils.listTokens(tokens, false, false);
        for (const TokenDescription &token : tokens)
            if (token.label == userLabel) {
                slot = token.slotIndex;
                break;
            }
        CK_SESSION_HANDLE session = 0;
        const int r = utils.loginOnSlot(slot, pin1, CKU_USER, session);
        // Wiped before the result is looked at, so a refused PIN is cleared as well and a new
        // attempt needs a new dialog.
        forgetPin(pin1);
        if (r != 0) return false;
        // Recorded only after a successful login. With open_ still false, close() has no session
        // to log out.
        session_ = session;
        open_ = true;
        return true;
    }
    void close() {
        if (open_) Pkcs11Utils::instance().logout(session_);
        open_ = false;
    }

private:
    CK_SESSION_HANDLE session_ = 0;
    bool open_ = false;
};

// The PIN#1 dialog until a login on the user token succeeds; "Anulowano
// operację." when the user gives up.
void loginWithPin1(Pin1Session &session, const QString &userLabel, QWidget *parent, const QString &title) {
    for (;;) {
        showArrowCursor();
        PinDialog dialog(CardPin1, parent, true, title);
        if (dialog.exec() != QDialog::Accepted) {
            if (askYes(QCoreApplication::translate("RecertificationManager", "Czy chcesz anulować recertyfikację?")))
                cancelled();
            continue;
        }
        QString pin1 = dialog.pin();
        if (session.open(userLabel, pin1)) return;
        // Here the answers are the other way round from the question above: Yes tries again and No
        // cancels.
        if (!askYes(QCoreApplication::translate("RecertificationManager", kLoginRetry))) cancelled();
    }
}

// A token of the remote-signature service: "zVera" in its reader's name
// and, as `cardLine` says, the card line's module or token.
bool remoteSignatureToken(const TokenDescription &token, bool cardLine) {
    // The two callers take cardLine from different tests: the library path for a token whose
    // certificate is replaced, the quenzelToken flag for one that gets a new certificate.
    return token.slotDescription.contains(QLatin1String("zVera")) && cardLine;
}

// useDummyPin back to 0 on every way out of a registration.
class DummyPin {
public:
    DummyPin() = default;
    ~DummyPin() {
        if (!set_) return;
        RegistryKey key;
        if (RegistryKey::open(RegistryHive::CurrentUser, kDummyPinKey, key) == 0)
            key.setValue("useDummyPin", orvalis::platform::registryDword(0));
    }
    DummyPin(const DummyPin &) = delete;
    DummyPin &operator=(const DummyPin &) = delete;
    void markSet() { set_ = true; }

private:
    bool set_ = false;
};

}  // namespace

// Logs in with a stored PIN when there is one and otherwise asks until a login succeeds, the PIN
// is blocked or the user cancels. The login call gets no token as argument, so the caller selects
// one first, as installCertificateOnToken does. After a successful login the PIN stays in the
// member, because saveCertToCard logs in with it again.
void RecertificationManager::loginToCard(int card) {
    if (card != 0 && card != 1) return;
    bool &loggedIn = card == 0 ? m_oldCardLoggedIn : m_newCardLoggedIn;
    QString &pin = card == 0 ? m_oldCardPin : m_newCardPin;
    QString &spare = card == 0 ? m_oldCardSparePin : m_newCardSparePin;
    const bool remote = card == 0 ? m_isZVera : m_newCarrierIsZVera;
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    if (loggedIn) return;
    if (!pin.isEmpty() || !spare.isEmpty()) {
        // The spare PIN is tried only when the main one is empty. With both present, a refused
        // main PIN leads to the dialog without a try of the spare.
        const QString &stored = !pin.isEmpty() ? pin : spare;
        int result = 0;
        // A remote token's login asks its service.
        if (remote)
            askService([&] { result = utils.login(stored, CKU_USER); });
        else
            result = utils.login(stored, CKU_USER);
        if (result == 0) {
            // saveCertToCard reads only the main PIN, so a spare that worked is copied there.
            if (pin.isEmpty()) pin = spare;
            loggedIn = true;
            return;
        }
        // Both are dropped after a refusal, so that the same stored PIN is not presented to the
        // card again.
        forgetPin(pin);
        forgetPin(spare);
    }
    for (;;) {
        QString typed;
        bool accepted = false;
        if (remote) {
            CloudPinDialog dialog(m_mainWindow, false);
            accepted = dialog.exec() == QDialog::Accepted;
            if (accepted) typed = dialog.pin();
        } else {
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
            PinDialog dialog(1, m_mainWindow, true, m_title);
            accepted = dialog.exec() == QDialog::Accepted;
            QApplication::restoreOverrideCursor();
            if (accepted) typed = dialog.pin();
        }
        if (!accepted) {
            if (askYes(QCoreApplication::translate("RecertificationManager", "Czy chcesz anulować recertyfikację?")))
                cancelled();
            continue;
        }
        pin = std::move(typed);  // a copy would share the buffer the wipe below zeroes
        forgetPin(typed);
        int result = 0;
        if (remote) {
            // Off the window's thread while the confirmation on the phone is awaited.
            CloudAcceptOnDeviceDialog accept(m_mainWindow, 0, false);
            // The lambda writes result by reference, and it is read right after this call, so the
            // call must not return before the login has ended.
            accept.execWhileWaiting([&](std::atomic_bool *) { result = utils.login(pin, CKU_USER); });
        } else {
            result = utils.login(pin, CKU_USER);
        }
        if (result == 0) {
            loggedIn = true;
            return;
        }
        forgetPin(pin);
        forgetPin(spare);
        // Code 5 is the blocked case. It ends the loop with its own message, since asking for the
        // PIN again could not succeed.
        if (result == 5) {
            const QString blocked = QCoreApplication::translate("RecertificationManager", kBlocked);
            throw RecertificationException(remote ? blocked + QLatin1Char(' ') : blocked);
        }
        if (!askYes(QCoreApplication::translate("RecertificationManager", kLoginRetry))) cancelled();
    }
}

void RecertificationManager::registerCert(SignedCertificate &certificate) {
    // Declared ahead of the block below so that it lives to the end of the method: the value goes
    // back to 0 after the registration, not before it.
    DummyPin dummy;
    {
        RegistryKey key;
        if (RegistryKey::open(RegistryHive::CurrentUser, kDummyPinKey, key) != 0)
            throw RecertificationException(QCoreApplication::translate(
                "RecertificationManager", "Nie udało się zainstalować certyfikatu na karcie."));
        if (key.setValue("useDummyPin", orvalis::platform::registryDword(1)) != 0)
            throw RecertificationException(QCoreApplication::translate(
                "RecertificationManager", "Nie udało się zainstalować certyfikatu w systemie."));
        // Comes after both checks, so only a value that was really written is reset.
        dummy.markSet();
    }
    int registered = 0;
    try {
        // Zero means failure. A standard exception is logged and turned into zero too, so both end
        // in the same message below.
        registered = CspContainers::registerInKalvexCsp(certificate, "zVera");
    } catch (const std::exception &e) {
        recertlog::error(std::string("RecertificationManager::registerCert(). ") + e.what());
        registered = 0;
    }
    if (registered == 0)
        throw RecertificationException(QCoreApplication::translate(
            "RecertificationManager", "Nie można zarejestrować certyfikatu w magazynie systemowym."));
}

void RecertificationManager::startConfigurationApp(const QString &title) {
    std::string folder;
    if (!orvalis::platform::readRegistryString(RegistryHive::LocalMachine, kRecertKey, "InstDir", 256, folder)) return;
    const auto failed = [&] {
        QMessageBox::critical(
            m_mainWindow, title,
            QCoreApplication::translate("RecertificationManager",
                                        "Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!"));
    };
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        failed();
        return;
    }
    if (folder.back() != '/') folder.push_back('/');
    // By its full path, with an argument vector and no shell; not waited for.
    std::string program = folder + "orvalis_zVeraConfiguration";
    // posix_spawn takes writable char pointers and a list closed by a null pointer. The entry
    // points into program, which therefore must not change or go away before the call.
    std::vector<char *> argv{program.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) failed();
}

// Reads the PIN state of m_newToken and returns false for 2 and 4, true for a state not singled
// out below. States 1 and 3 throw. For example, a getPinInfo result of 13 followed by a
// getPinStatus that reads 2 gives false.
bool RecertificationManager::checkPinStatus() {
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    utils.selectToken(m_newToken.serialNumber, m_newToken.label, m_newToken.slotDescription);
    // Starts as unknown, so an error that leaves the state unread ends in the exception for 1
    // instead of passing for a usable PIN.
    int state = 1;
    int minLength = 0, maxLength = 0, read = 1, tries = 0;
    bool soLoginUnblock = false;
    const int r = utils.getPinInfo(minLength, maxLength, read, tries, soLoginUnblock);
    if (r == 0) {
        state = read;
    } else if (r == 13 && utils.getPinStatus(read) == 0) {
        state = read;
    }
    switch (state) {
        case 1:
            throw RecertificationException(
                QCoreApplication::translate("RecertificationManager", "Status PIN'u nieznany!"));
        case 3:
            throw RecertificationException(QCoreApplication::translate("RecertificationManager", "PIN zablokowany!"));
        case 2:
        case 4: return false;
        default: return true;
    }
}

// Returns false only when no token was found to have a certificate waiting. A reported error also
// gives true, because the user has already been told.
bool RecertificationManager::installCertificateFromServer(bool qualified) {
    m_serviceConnector.init(qualified);
    const auto shown = [this](const QString &text) {
        showArrowCursor();
        OrvalisMessageBox box(QMessageBox::Warning, m_title, text, QMessageBox::Ok, nullptr, Qt::WindowFlags(),
                              QMessageBox::NoButton);
        box.exec();
        return true;
    };
    try {
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        bool found = false;
        for (const QString &library : guiCtx().pkcs11Libraries()) {
            // Tested here and not at the end of the round, so the library that held the token is
            // unloaded before the search stops.
            if (found) break;
            if (utils.loadDevice(library) != 0) continue;
            QList<TokenDescription> tokens;
            utils.listTokens(tokens, true, false);
            if (tokens.isEmpty()) {
                recertlog::warning("Token list is empty.");
                continue;
            }
            GuiLogger::instance().write(GuiLogger::Debug,
                                        ("Found " + std::to_string(tokens.size()) + " tokens.").c_str(), nullptr);
            for (const TokenDescription &token : tokens) {
                std::string certificate, keyId;
                bool notYetValid = false;
                if (!findCertificateForTokenOnServer(&certificate, &keyId, token, &notYetValid)) continue;
                // Set for a certificate that is not yet valid as well. In that case the
                // certificate string is empty and the token is left as it is.
                found = true;
                // Only a valid one comes back; a later one is installed then.
                if (!certificate.empty()) {
                    installCertificateOnToken(certificate, keyId, token);
                    recertflow::information(
                        QCoreApplication::translate("RecertificationManager", "Orvalis Odnowienie certyfikatu"),
                        QCoreApplication::translate("RecertificationManager", "Certyfikat został nagrany. ") +
                            QCoreApplication::translate("RecertificationManager",
                                                        "Procedura odnowienia certyfikatu zakończyła się sukcesem."),
                        Finish, Done, m_mainWindow, false);
                }
                break;
            }
            utils.unloadDevice();
        }
        return found;
    } catch (const RecertificationException &e) {
        // The start window closed during a service call: the run ends without a message.
        if (windowClosed()) throw;
        return shown(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        return shown(QCoreApplication::translate("RecertificationManager", "Wystąpił nieznany błąd. ") +
                     QString::fromUtf8(e.what()));
    } catch (...) {
        return shown(QCoreApplication::translate("RecertificationManager", "Wystąpił nieznany błąd."));
    }
}

bool RecertificationManager::installCertificateOnToken(const std::string &certificateDer, const std::string &keyId,
                                                       const TokenDescription &token) {
    SignedCertificate issued;
    // Decoded before the token is touched, so a malformed answer changes nothing on the card.
    if (!recertflow::decodeCertificate(recertflow::issuedCertificateBytes(certificateDer), issued))
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Otrzymano błędny format odpowiedzi od serwera."));
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    utils.selectTokenSlot(token);
    SignedCertificate onToken;
    if (utils.findCertificate(onToken, token, QByteArray::fromStdString(keyId)) == 0) {
        // The same card or account holds this key's certificate: replaced.
        m_oldToken = token;
        m_isZVera = remoteSignatureToken(token, Pkcs11Utils::findKalvexModule(token.libraryPath));
        loginToCard(0);
        // 0 stands for a card and 1 for a remote token whose certificate is replaced, 2 and 3 for
        // the same two with a new certificate. It has to be set before replaceCertificate, which
        // returns at once on a leftover 2 or 3.
        m_recertType = m_isZVera ? 1 : 0;
        replaceCertificate(onToken, issued);
        if (m_isZVera) registerCert(issued);
        // Comes last because replaceCertificate may log in again with the stored PIN.
        wipePin(true);
    } else {
        m_newToken = token;
        m_newCarrierIsZVera = remoteSignatureToken(token, token.quenzelToken);
        loginToCard(1);
        m_recertType = m_newCarrierIsZVera ? 3 : 2;
        saveCertToCard(issued, 1);
        if (m_newCarrierIsZVera) registerCert(issued);
        wipePin(false);
    }
    return true;
}

// Writes the certificate to m_newToken for card 1 and otherwise to m_oldToken, after a fresh user
// login. For the old card no user PIN is asked for here, so loginToCard(0) must have stored one.
void RecertificationManager::saveCertToCard(SignedCertificate &certificate, int card) {
    const QString kind = OVGuiUtils::hasQcCompliance(certificate) ? QStringLiteral("QUALIFIED") : QString();
    const TokenDescription &token = card == 1 ? m_newToken : m_oldToken;
    const bool idPrime = token.libraryPath.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive);
    // Closed on every way out, a failed write included.
    Pin1Session pin1;
    // For the old card the ordinary login flag decides. It is already set when replaceCertificate
    // calls in with its own PIN#1 session open, so the dialog does not come a second time.
    const bool pin1Done = card == 0 ? m_oldCardLoggedIn : m_newCardPin1LoggedIn;
    if (idPrime && !pin1Done) {
        loginWithPin1(pin1, idPrimeUserLabel(token.label), m_mainWindow, m_title);
        if (card == 1) m_newCardPin1LoggedIn = true;
    }
    if (card == 1 && m_newCardPin.isEmpty()) loginToCard(1);
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    if (const int r = utils.login(card == 1 ? m_newCardPin : m_oldCardPin, CKU_USER); r != 0) {
        recertlog::error("RecertificationManager::saveCertToCard(). login: " + std::to_string(r));
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Nie udało się zalogować."));
    }
    // The log gets the code, while the user sees only the general text. A PIN#1 session opened
    // above is still open at this point.
    if (const int r = utils.importCertificate(certificate, kind); r != 0) {
        recertlog::error("RecertificationManager::saveCertToCard(). importCertificate: " + std::to_string(r));
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Nie udało się zainstalować certyfikatu na karcie."));
    }
}

void RecertificationManager::replaceCertificate(SignedCertificate &oldCertificate, SignedCertificate &newCertificate) {
    if (m_recertType == 2 || m_recertType == 3) return;
    if (m_isZVera) {
        const QString path = remoteTokenFilePath(guiCtx().guiConfig ? guiCtx().guiConfig->GuiZVeraConfigurationPath
                                                                    : QString());
        try {
            // A remote token is handled through its configuration: the entries are read first,
            // then the new certificate is put in. The old certificate is not needed for that.
            CloudTokenConfig config = CloudTokenConfig::createDefault(path.toStdString(), {}, {}, {}, false);
            config.readTokens();
            config.replaceCertificate(newCertificate);
        } catch (const std::exception &e) {
            recertlog::error(std::string("RecertificationManager::replaceCertificate(). ") + e.what());
            throw RecertificationException(
                QCoreApplication::translate("RecertificationManager", "Nie udało się zapisać nowego certyfikatu."));
        }
        return;
    }
    if (Pkcs11Utils::findKalvexModule(m_oldToken.libraryPath)) {
        // The card line: the new one written first, the old one removed after.
        saveCertToCard(newCertificate, 0);
        // Reached only if the write did not throw, so a failed write leaves the card with its old
        // certificate.
        deleteOldCertificate(oldCertificate);
        return;
    }
    // An IDPrime card: PIN#1 on the user token of the profile's label, the
    // old certificate removed, then the new one written.
    char label[129] = {};
    // One less than the buffer, so that a zero byte remains after a label of full length.
    unsigned length = 128;
    if (orvGetProfileAttr(orvGetProfileFromCtx(guiCtx().coreCtx), kProfileLabel, label, &length) != 0) length = 0;
    // The length is held to 128 and cut at the first zero byte: a reported 200 counts as 128. A
    // failed read gives an empty label, and open() falls back to slot 0 if no token matches.
    const QString userLabel =
        idPrimeUserLabel(QString::fromUtf8(label, static_cast<int>(strnlen(label, std::min<unsigned>(length, 128)))));
    Pin1Session pin1;
    loginWithPin1(pin1, userLabel, m_mainWindow, m_title);
    if (Pkcs11Utils::instance().login(m_oldCardPin, CKU_USER) != 0)
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Wystąpił błąd podczas logowania do karty."));
    deleteOldCertificate(oldCertificate);
    saveCertToCard(newCertificate, 0);
}

// Only asks for a file name and leaves the writing to the caller. path is changed only after a
// choice, and the returned reference is the argument itself.
QString &RecertificationManager::saveCertificateToFile(QString &path) {
    const QString filters = QCoreApplication::translate("RecertificationManager", "Certyfikat (*.crt *.cer *.") +
                            QStringLiteral("pem)") + QStringLiteral(";;") +
                            QCoreApplication::translate("RecertificationManager", "Wszystkie pliki (*.*)");
    const QString proposed = QDir(OVGuiUtils::documentsDir()).absolutePath() + QLatin1Char('/') +
                             QCoreApplication::translate("RecertificationManager", "certyfikat") +
                             QStringLiteral(".cer");
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, QCoreApplication::translate("RecertificationManager", "Zapisz certyfikat"), proposed, filters,
        nullptr, OVGuiUtils::fileDialogOptions());
    // The dialog gives an empty name when it is cancelled, so cancelling here is an exception that
    // the caller has to expect.
    if (chosen.isEmpty())
        throw RecertificationException(QCoreApplication::translate(
            "RecertificationManager", "Błąd podczas wyboru ścieżki pod którą ma być zapisany certyfikat."));
    path = chosen;
    return path;
}
