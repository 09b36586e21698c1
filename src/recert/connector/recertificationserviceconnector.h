#pragma once

// The renewal program's one gateway to the certification authority's
// renewal service and certificate download service: one SOAP context that
// both generated proxies share, its traffic carried by the engine's TLS
// transport (SoapCryptCtx) through the configured HTTP proxy. init() binds
// everything from the GUI settings; the operations then run one at a time
// (the renewal manager runs them off the GUI thread), and every failure is
// a RecertificationException with the user's text. What the services
// answered stays in the SOAP context until the connector is destroyed:
// pointers the operations hand out (supported card models) live as long.

#include <QObject>
#include <QString>

#include <stdsoap2.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The environment's fault types first: the services' stubs leave them out.
#include "envH.h"

#include "CertificateServiceCertificateEndpointSoapBindingProxy.h"
#include "RecertServiceRecertEndpointSoapBindingProxy.h"
#include "src/recert/connector/recertdata.h"
#include "src/recert/connector/recertificationexception.h"
#include "src/recert/connector/servererrors.h"

class QWidget;
class SoapCryptCtx;
namespace RecertService {
class RecertServiceConfig;
}
namespace CertificateService {
class CertificateServiceConfig;
}

// Keys in byte order, the values as the service sent them.
using RecertDictionary = std::map<std::string, QString>;

class RecertificationServiceConnector : public QObject {
    Q_OBJECT
public:
    RecertificationServiceConnector();
    ~RecertificationServiceConnector() override;
    RecertificationServiceConnector(const RecertificationServiceConnector &) = delete;
    RecertificationServiceConnector &operator=(const RecertificationServiceConnector &) = delete;

    // The addresses of the qualified (true) or non-qualified service, the
    // transport and the proxy; again before the operations of another kind.
    // Configuration errors throw RecertificationException, a failing TLS
    // client set-up std::runtime_error.
    void init(bool isQualService);

    // Language 0 Polish, 1 English, 2 Ukrainian, 3 Russian (others Polish).
    // The calling thread keeps processing events while the task runs,
    // `busy` (the asking window, may be null) disabled meanwhile.
    RecertDictionary downloadDictionary(int language, QWidget *busy = nullptr);
    QString dictionaryText(bool foreignCa) const;
    // Carrier type 0 WITHOUT_CHANGES, 1 NEW_CARD, 2 NEW_ZVERA; valid period
    // in months. Returns the session id.
    std::string openSession(const std::string &recertCode, const std::string &partnerName, int &carrierType,
                            int &validPeriod, bool &plusRemainingDays, bool &cardExchangeProgram,
                            bool &isRecertForeignCA, bool &hideDocumentNumber, bool &restoreDocumentNumber);
    void getRecertificationParameters(std::string &minVersion, int &maxAdditionalPeriod,
                                      int &foreignCaMaxAdditionalPeriod);
    // The card models in the answer's order; they live in the context.
    std::vector<RecertService::ns1__supportedCardModel *> getSupportedCards();
    // Dates "%d-%m-%Y" in UTC.
    std::vector<NewDnEntry> getNewDn(bool fromNow, const QByteArray &oldCertificateDer, const std::string &code,
                                     std::string &notBefore, std::string &notAfter);
    // Period choice 0: from now. Empty for the non-qualified service.
    QByteArray prepareAgreement(const std::string &sessionId, const std::string &cardSerialNumber,
                                const QByteArray &publicKey, int periodChoice, int language);
    // True unless the application's certificate is valid from now.
    bool getRecertificationContractData(const QByteArray &digest);
    // True with the issued certificate when completed, false while the
    // verification is in progress.
    bool recertify(std::string &newCertificatePem, const std::string &sessionId, const QByteArray &signedAgreement,
                   const std::vector<MarketingAgreement> &marketingAgreements, const std::string &email,
                   const std::string &installZVeraCode, const std::string &phoneNumber);
    std::string getTransportCode(const std::string &sessionId);
    std::string getNewCertificate(const QByteArray &oldCertificateDer);
    std::string getNewCertificateByPublicKey(const std::string &cardSerialNumber, const std::string &publicKey);

    // The user's text for the failed call of either service.
    QString processRecertFault();
    QString processCertificateFault();
    QString serverErrorText(const RecertServerError &error) const;
    // "Błąd podczas komunikacji z serwerem. " and the help line.
    static QString communicationText();
    // "-----BEGIN CERTIFICATE-----\n" Base64 "\n-----END CERTIFICATE-----".
    static std::string certificatePem(const QByteArray &der);

    const std::string &serverAddressRecert() const { return m_serverAddressRecert; }
    const std::string &serverAddressCertificate() const { return m_serverAddressCertificate; }
    bool usesTls() const { return m_useTls; }
    struct soap *soapContext() const { return m_soap; }

    int recertDaysBeforeEndCrtValid = 0;
    int maxContractFileSize = 0;

protected:
    // How long downloadDictionary waits for its task.
    std::chrono::milliseconds dictionaryWait = std::chrono::seconds(3000);

private:
    void releaseTransport();
    // Before each service call: the transport's last error cleared; without
    // a finished init the communication text is thrown.
    void beginCall();
    RecertDictionary dictionaryTask(int language);
    [[noreturn]] void failRecert(const char *operation, const char *errorLine, bool endLine);
    [[noreturn]] void failCertificate(const char *operation);

    struct soap *m_soap = nullptr;
    std::string m_serverAddressRecert;
    std::string m_serverAddressCertificate;
    std::string m_proxyHost;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    bool isQualService = false;
    bool m_useTls = false;
    bool m_initialised = false;
    RecertDictionary m_dictionary;
    std::unique_ptr<RecertService::RecertServiceConfig> m_recertConfig;
    std::unique_ptr<CertificateService::CertificateServiceConfig> m_certificateConfig;
    RecertService::RecertEndpointSoapBindingProxy m_soapProxyRecert;
    CertificateService::CertificateEndpointSoapBindingProxy m_soapProxyCertificate;
    std::unique_ptr<SoapCryptCtx> m_soapCryptCtx;
    // The runtime's own socket callbacks, put back before a new transport.
    int (*m_plainSend)(struct soap *, const char *, std::size_t) = nullptr;
    std::size_t (*m_plainRecv)(struct soap *, char *, std::size_t) = nullptr;
    int (*m_plainClose)(struct soap *) = nullptr;
};
