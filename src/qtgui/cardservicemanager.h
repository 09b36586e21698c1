#pragma once

// The admin-PIN workflow over the card-service client: finds the card's
// qualified signature certificate through the GUI context's engine handle,
// makes the user authenticate with the signature PIN, signs a time-stamped
// request with the card's key and sends it to the service. No state of its
// own: callers create one object with new, call these, delete it. Every
// failure is a std::runtime_error with a Polish text shown unchanged.

#include <QByteArray>
#include <QString>

#include <ctime>
#include <string>

#include "src/qtgui/cardserviceconnector.h"

class CardServiceManager : public CardServiceConnector {
public:
    using CardServiceConnector::CardServiceConnector;
    using CardServiceConnector::checkAdminPinAvailable;
    using CardServiceConnector::getAdminPin;

    // Engine option that, while 1, accepts a signing certificate outside
    // its validity and skips building its path.
    static constexpr int kSkipCertificateChecksOption = 37;

    // Whether the service holds the admin PIN of the card whose qualified
    // signature certificate comes first in the engine's token order
    // (`libraryPath` is only logged; the serial goes to the service).
    // Any thread.
    bool checkAdminPinAvailable(const QString &libraryPath, const QString &cardSerialNumber);
    // GUI thread: loads the library, creates the engine context for the
    // card's "(Digital" token and asks the signature PIN. False when the
    // engine cannot start or the authentication fails; throws on a load
    // failure and "Anulowano operację." when the user cancels. Leaves the
    // wait cursor set; the caller restores it.
    bool authentication(const QString &libraryPath, const QString &tokenName);
    // After a successful authentication, on any thread: signs the request
    // and returns the admin PIN. The wait cursor is set on the GUI thread.
    QString getAdminPinFromServer(const QString &cardSerialNumber);
    // GUI thread: authentication and retrieval in one call, with a wait
    // dialog while the service is asked.
    QString getAdminPin(const QString &libraryPath, const QString &tokenName, const QString &cardSerialNumber);

    // The fixed start of the signed request (22 ASCII characters).
    static constexpr const char kRequestText[] = "GET_PIN2_REQUEST_TIME=";
    // Local time of `when` as "YYYY-MM-DDThh:mm:ss+hh:mm".
    static std::string requestTime(std::time_t when);
    // kRequestText followed by requestTime(when), ASCII.
    static QByteArray requestText(std::time_t when);
};

static_assert(sizeof CardServiceManager::kRequestText - 1 == 22);
