#pragma once

// The renewal program's workflow object: one per start window, holding
// everything one renewal run needs (the service connector and the session,
// the old and the new carrier, the PINs typed during the run, the contact
// data and the certificate being renewed) and the steps of the run, each a
// modal dialog or a blocking call on the GUI thread. Failures the user must
// see travel as RecertificationException.
//
// Sources: recertificationmanager.cpp (state, reset, session, version and
// language), certificatesearch.cpp (finding the certificate),
// contractsigning.cpp and signedagreement.cpp (the application and its
// signatures), certificateinstall.cpp (installing, saving, registering),
// and the flow's files (card checks, main flow, resume).

#include <QByteArray>
#include <QString>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "libx509/certificate.h"
#include "src/qtgui/tokendescription.h"
#include "src/recert/connector/recertificationserviceconnector.h"

struct ORVctx;
class QWidget;
class SubPubKeyInfo;

class RecertificationManager {
public:
    RecertificationManager();
    ~RecertificationManager();
    RecertificationManager(const RecertificationManager &) = delete;
    RecertificationManager &operator=(const RecertificationManager &) = delete;

    // ---- state, session, version and language (recertificationmanager.cpp)

    // Ends a run: login flags, PINs, contact data, session and key ids
    // cleared (PINs wiped first), the GUI's PKCS#11 device unloaded, the
    // user certificate and keys of the GUI's engine context dropped. The
    // renewal code is kept.
    void reset();
    // Overwrites the spare PIN of the old (true) or the new card in place,
    // so that it and every shared copy read as zeros; the length stays.
    void wipePin(bool oldCard);
    // Decides qualified or not from the code, initialises the connector and
    // opens the session; false (with the server's text shown, or nothing
    // for an empty session id) when no session is open. A failing
    // connector initialisation throws.
    bool checkRecertificationCode(QString recertificationCode, QString pokCode);
    // The program's version against the server's minimum, asked once per run.
    bool checkApplicationVersion();
    // The run's language, the translated title and the server's dictionary.
    void setLanguage(const QString &code);
    // Runs one call of the renewal services off the window's thread under
    // the wait cursor, the start window disabled but repainting and
    // closable; what the call throws is thrown. The start window closed
    // before or during the call ends the run without a message (a
    // RecertificationException without text), once the call has ended.
    void askService(const std::function<void()> &call);
    // True once the start window of the run was closed.
    bool windowClosed() const;

    // ---- main flow and resume (the flow's files)

    void recertify();
    void recertifyWithAgreement();

    // ---- card model check, token selection, activation (the flow's files)

    bool cardIsSupported(QString *message, const QString &model, const QString &slotDescription,
                         time_t certificateEnd);
    bool selectToken(bool newCard);
    bool activateNewCard();
    void deleteOldCertificate(SignedCertificate &certificate);

    // ---- finding the certificate (certificatesearch.cpp)

    bool findAndCheckCertificate(std::string *keyId, bool checkCard, int beginning);
    // (found, message); the message is empty when found.
    std::pair<bool, QString> findCertificate(SignedCertificate *certificate, std::string *keyId,
                                             QString *slotDescription);
    bool findCertificateInTokens(ORVctx *context, std::string &keyId, QString &label, QString &slotDescription,
                                 std::vector<unsigned char> &certificateDer, QString &libraryPath,
                                 QString &serialNumber, QString &model, const QString &title, bool qualified);
    // *notYetValid must be false on entry.
    bool findCertificateForTokenOnServer(std::string *newCertificate, std::string *keyId, TokenDescription token,
                                         bool *notYetValid);
    bool findCertificateOnServerByKeys(TokenDescription *token, const std::string &keyId);

    // ---- the application and its signatures (contractsigning.cpp)

    bool showInsertCard(bool newCard);
    // Mode 1 signs with the new card; the flow passes 0.
    QByteArray signContract(const QByteArray &application, int mode);
    QByteArray signContractByNewCard(const QByteArray &application);
    // The temporary self-signed certificate of the new card's key, signed
    // through m_ctx. keyId holds at least 20 bytes.
    bool generateCACert(SignedCertificate &certificate, const std::string &keyId, SubPubKeyInfo &publicKey);
    bool getAndVerifyAgreement(QByteArray &agreement, QString &path, QByteArray &digest);
    // 0 "pl", 2 "uk", 3 "ru", 1 for anything else (case ignored).
    int languageVersionKey() const;

    // ---- installing, saving, registering (certificateinstall.cpp)

    // Card 0 the old card, 1 the new one; any other value returns at once.
    void loginToCard(int card);
    bool checkPinStatus();
    bool installCertificateFromServer(bool qualified);
    bool installCertificateOnToken(const std::string &certificateDer, const std::string &keyId,
                                   const TokenDescription &token);
    void saveCertToCard(SignedCertificate &certificate, int card);
    void registerCert(SignedCertificate &certificate);
    void replaceCertificate(SignedCertificate &oldCertificate, SignedCertificate &newCertificate);
    QString &saveCertificateToFile(QString &path);
    void startConfigurationApp(const QString &title);

    // The run's state, in this order. The window, the dialogs and the tests
    // read and set it directly.

    // The start window: parent of every dialog and box of the run.
    QWidget *m_mainWindow = nullptr;
    // Engine context of the new card's signature, cloned from the GUI's.
    ORVctx *m_ctx = nullptr;
    int m_maxAdditionalPeriod = 90;
    int m_foreignCaMaxAdditionalPeriod = 90;
    RecertificationServiceConnector m_serviceConnector;
    bool m_oldCardLoggedIn = false;
    bool m_newCardLoggedIn = false;
    bool m_newCardPin1LoggedIn = false;
    bool m_versionChecked = false;
    // The result of the first version check of this run.
    bool m_versionAccepted = false;
    QString m_recertificationCode;
    QString m_oldCardSparePin;
    QString m_oldCardPin;
    QString m_newCardSparePin;
    QString m_newCardPin;
    QString m_email;
    QString m_phoneNumber;
    QString m_installCode;
    // Empty: no session open.
    std::string m_sessionId;
    // 0 same card, 1 same remote-signature account, 2 new card, 3 new
    // remote-signature carrier.
    int m_recertType = 0;
    // 0 "WITHOUT_CHANGES", 1 "NEW_CARD", 2 "NEW_ZVERA".
    int m_carrierType = 0;
    int m_validPeriod = 0;  // months
    bool m_plusRemainingDays = false;
    bool m_exchangeCardProgram = false;
    bool m_isRecertForeignCa = false;
    bool m_hideDocumentNumber = false;
    bool m_restoreDocumentNumber = false;
    // 0 valid from now, otherwise from the end of the old certificate.
    int m_certificateBeginning = 0;
    // Owned by the connector's SOAP context.
    std::vector<RecertService::ns1__supportedCardModel *> m_supportedCards;
    QString m_language = QStringLiteral("pl");
    QString m_title;
    TokenDescription m_oldToken;
    std::string m_oldKeyId;  // raw CKA_ID bytes
    std::vector<unsigned char> m_oldCertificateDer;
    bool m_isZVera = false;
    TokenDescription m_newToken;
    std::vector<unsigned char> m_newCertificateDer;
    std::string m_newKeyId;
    bool m_newCarrierIsZVera = false;
    bool m_isQualified = true;
    SignedCertificate m_oldCertificate;

    // The warning with the install hint for a library that did not load
    // with `result` (no parent, rich text).
    void showLibraryInstallHint(const QString &libraryPath, int result);

private:
    // Drops m_ctx.
    void releaseSigningContext();
};
