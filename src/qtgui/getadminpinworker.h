#pragma once

// The card service's two steps of the administrator-PIN download, run on the
// diagnostics window's admin-PIN thread. The worker touches no widget and no
// member of the window: it talks to the GUI thread only through its signals.

#include <QObject>
#include <QString>

#include "src/pkcs11/include/pkcs11.h"

class GetAdminPinWorker : public QObject {
    Q_OBJECT
public:
    // The first entry of the ';'-separated list that contains
    // "IDPrimePKCS11" (any case); empty when none does.
    static QString idPrimeLibrary(const QString &libraries);

signals:
    void allWorkFinished();
    void hideWait();
    void showError(QString error);
    void showAdminPin(QString adminPin);
    void authAndGetPin(QString idPrimeLib, QString tokenName, QString serialNumber);

public slots:
    // Asks the service whether it holds the PIN of the token's card.
    void adminPinOperationStep1(const CK_TOKEN_INFO *tokenInfo);
    // After the authentication on the GUI thread: downloads the PIN.
    void adminPinOperationStep2(QString serialNumber);
};
