// RecertificationManager: the card login, the registration of a
// remote-signature certificate and the configuration program.

#include <spawn.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/registrystring.h"
#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/cloudpindialog.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/managersupport.h"
#include "src/recert/manager/recertificationmanager.h"

extern char **environ;

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using namespace recertsupport;

namespace {

constexpr const char *kDummyPinKey = "SOFTWARE\\Quenzel\\KALVEX\\PKCS11";
constexpr const char *kRecertKey = "SOFTWARE\\Quenzel\\ORVALIS_RECERT\\3.9";
const QString kBlocked = QStringLiteral(
    "PIN użytkownika jest zablokowany. Odblokuj PIN w programie Orvalis Signature, a następnie ponownie uruchom "
    "proces recertyfikacji.");

bool askYes(const QString &text) {
    OrvalisMessageBox box(QMessageBox::Question, QStringLiteral("Błąd"), text, QMessageBox::Yes | QMessageBox::No,
                          nullptr, Qt::WindowFlags(), QMessageBox::NoButton);
    return box.exec() == QMessageBox::Yes;
}

[[noreturn]] void cancelled() { throw RecertificationException(QStringLiteral("Anulowano operację.")); }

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

void RecertificationManager::loginToCard(int card) {
    if (card != 0 && card != 1) return;
    bool &loggedIn = card == 0 ? m_oldCardLoggedIn : m_newCardLoggedIn;
    QString &pin = card == 0 ? m_oldCardPin : m_newCardPin;
    QString &spare = card == 0 ? m_oldCardSparePin : m_newCardSparePin;
    const bool remote = card == 0 ? m_isZVera : m_newCarrierIsZVera;
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    if (loggedIn) return;
    if (!pin.isEmpty() || !spare.isEmpty()) {
        const QString &stored = !pin.isEmpty() ? pin : spare;
        if (utils.login(stored, CKU_USER) == 0) {
            if (pin.isEmpty()) pin = spare;
            loggedIn = true;
            return;
        }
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
            if (askYes(QStringLiteral("Czy chcesz anulować recertyfikację?"))) cancelled();
            continue;
        }
        pin = typed;
        forgetPin(typed);
        int result = 0;
        if (remote) {
            CloudAcceptOnDeviceDialog accept(m_mainWindow, 0, false);
            accept.show();
            result = utils.login(pin, CKU_USER);
            accept.close();
        } else {
            result = utils.login(pin, CKU_USER);
        }
        if (result == 0) {
            loggedIn = true;
            return;
        }
        forgetPin(pin);
        forgetPin(spare);
        if (result == 5) throw RecertificationException(remote ? kBlocked + QLatin1Char(' ') : kBlocked);
        if (!askYes(QStringLiteral("Wystąpił błąd podczas logowania do karty.\nCzy chcesz spróbować ponownie?")))
            cancelled();
    }
}

void RecertificationManager::registerCert(SignedCertificate &certificate) {
    DummyPin dummy;
    {
        RegistryKey key;
        if (RegistryKey::open(RegistryHive::CurrentUser, kDummyPinKey, key) != 0)
            throw RecertificationException(QStringLiteral("Nie udało się zainstalować certyfikatu na karcie."));
        if (key.setValue("useDummyPin", orvalis::platform::registryDword(1)) != 0)
            throw RecertificationException(QStringLiteral("Nie udało się zainstalować certyfikatu w systemie."));
        dummy.markSet();
    }
    int registered = 0;
    try {
        registered = CspContainers::registerInKalvexCsp(certificate, "zVera");
    } catch (const std::exception &e) {
        recertlog::error(std::string("RecertificationManager::registerCert(). ") + e.what());
        registered = 0;
    }
    if (registered == 0)
        throw RecertificationException(QStringLiteral("Nie można zarejestrować certyfikatu w magazynie systemowym."));
}

void RecertificationManager::startConfigurationApp(const QString &title) {
    std::string folder;
    if (!orvalis::platform::readRegistryString(RegistryHive::LocalMachine, kRecertKey, "InstDir", 256, folder)) return;
    const auto failed = [&] {
        QMessageBox::critical(m_mainWindow, title,
                              QStringLiteral("Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!"));
    };
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        failed();
        return;
    }
    if (folder.back() != '/') folder.push_back('/');
    // By its full path, with an argument vector and no shell; not waited for.
    std::string program = folder + "orvalis_zVeraConfiguration";
    std::vector<char *> argv{program.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) failed();
}
