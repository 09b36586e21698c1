/*
 * Runs the administrator-PIN download in two steps and reports through signals alone. Step 1 finds
 * the library in the profile's list and asks the service about the card; if the PIN is available,
 * it emits authAndGetPin, and step 2 fetches the PIN after the authentication. Each step creates
 * its own service object, so the worker keeps nothing between them, and standard exceptions become
 * error texts.
 */
#include "src/qtgui/getadminpinworker.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <memory>
#include <stdexcept>

#include "src/qtgui/cardservicemanager.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/profileattr.h"

namespace {

// PKCS#11 text fields are padded with blanks and have no terminating zero, so the size must be
// passed and the padding trimmed: "1234" and twelve blanks become "1234".
QString fixedText(const CK_UTF8CHAR *text, int size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(text), size).trimmed();
}

// The profile's module list read here, without the context's message box
// (this is not the GUI thread): a failure comes back as the text to show.
bool profileLibraries(QString &libraries, QString &error) {
    OrvGuiCtx &context = guiCtx();
    // Having no profile counts as success with an empty list; step 1 then reports the library as
    // not found.
    if (!context.profile) return true;
    const int code = readProfileText(context.profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, libraries);
    if (code == 0) return true;
    error = QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\n(orvGetProfileAttr : ") +
            QString::number(code) + ")";
    return false;
}

}  // namespace

QString GetAdminPinWorker::idPrimeLibrary(const QString &libraries) {
    for (const QString &library : libraries.split(';', Qt::KeepEmptyParts))
        if (library.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive)) return library;
    return {};
}

void GetAdminPinWorker::adminPinOperationStep1(const CK_TOKEN_INFO *tokenInfo) {
    auto finish = [this](const QString &error) {
        emit showError(error);
        emit allWorkFinished();
        emit hideWait();
    };
    try {
        // Created inside the try block so that an exception from the constructor also reaches
        // showError.
        std::unique_ptr<CardServiceManager> service(new CardServiceManager());
        QString libraries, error;
        if (!profileLibraries(libraries, error)) {
            finish(error);
            return;
        }
        const QString library = idPrimeLibrary(libraries);
        if (library.isEmpty()) {
            finish(QObject::tr("Nie znaleziono biblioteki IdPrimePkcs11!") +
                   QObject::tr(". Proszę zainstalować oprogramowanie SAC ze strony ") +
                   caSoftwareLink());
            return;
        }
        if (!tokenInfo) {
            finish(QObject::tr("Wystąpił błąd podczas pobierania PIN'u!"));
            return;
        }
        const QString serialNumber = fixedText(tokenInfo->serialNumber, sizeof tokenInfo->serialNumber);
        const QString label = fixedText(tokenInfo->label, sizeof tokenInfo->label);
        if (service->checkAdminPinAvailable(library, serialNumber)) {
            // allWorkFinished is left out on this path because the work goes on with the
            // authentication and step 2.
            emit hideWait();
            emit authAndGetPin(library, label, serialNumber);
        } else {
            finish(QObject::tr("Wystąpił błąd podczas pobierania PIN'u!"));
        }
    } catch (const std::exception &e) {
        finish(QString::fromUtf8(e.what()));
    }
}

void GetAdminPinWorker::adminPinOperationStep2(QString serialNumber) {
    try {
        std::unique_ptr<CardServiceManager> service(new CardServiceManager());
        const QString adminPin = service->getAdminPinFromServer(serialNumber);
        emit hideWait();
        emit showAdminPin(adminPin);
    } catch (const std::exception &e) {
        emit hideWait();
        emit showError(QString::fromUtf8(e.what()));
    }
    // Reached after success and after a caught exception alike, so the end is announced once,
    // after the PIN or the error.
    emit allWorkFinished();
}
