#pragma once

// The client of the certification authority's card service, which keeps the
// administrator PIN (PUK) of the cards it issued. SOAP over the engine's own
// TLS: the runtime sees a plain "http://" endpoint and the SoapCryptCtx
// transport encrypts the connection and checks the server against the
// trust anchors of GuiCardServiceCertPath. Every failure is a
// std::runtime_error whose what() is a user-readable Polish text in UTF-8;
// callers show it unchanged.
//
// The object is the SOAP context itself (large): create it with new, use it
// for one short sequence of calls on one thread, delete it. The admin PIN
// lives only in the context's response data (wiped and released with the
// object) and in the returned text.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

#include <stdsoap2.h>

class SoapCryptCtx;
namespace CardService {
class CardEndpointSoapBindingProxy;
class CardServiceConfig;
}

class CardServiceConnector : public soap {
public:
    // Reads GuiCardHost, validates and rewrites it, prepares the GUI
    // context's TLS engine context and the proxy settings. Throws
    // std::runtime_error.
    CardServiceConnector();
    ~CardServiceConnector();
    CardServiceConnector(const CardServiceConnector &) = delete;
    CardServiceConnector &operator=(const CardServiceConnector &) = delete;

    // True when the service holds the card's admin PIN; every other outcome
    // throws ("Na serwerze nie ma PUK'u." for a negative or missing answer).
    bool checkAdminPinAvailable(const QByteArray &certificateDer, const QString &cardSerialNumber);
    // The admin PIN for the signed request `message` (possibly empty);
    // every other outcome throws.
    QString getAdminPin(const QString &cardSerialNumber, const QByteArray &message);

    // The endpoint after the rewrite.
    const std::string &serverAddress() const { return m_serverAddress; }
    // The transport encrypts (the setting did not begin with "http://").
    bool usesTls() const { return m_useTls; }

    // ---- the requests and the reading of the answers (cardserviceanswers.cpp, Qt Core only)
    // "scheme://host[:port]/path" as "http://host:port/path" (port 443 for
    // "https", else 80, when none is given); an address the pattern does
    // not match is returned unchanged. Query and fragment are dropped.
    static std::string rewriteServiceUrl(const std::string &address);
    // The user's text for a problem code of the service's fault detail.
    static QString problemCodeText(const std::string &code);
    // The DER certificate in Base64 on one line between the PEM markers,
    // without a final line feed.
    static std::string certificatePem(const QByteArray &certificateDer);
    // "Skontaktuj się z infolinią Dalmoro ..." with the helpline's contacts.
    static QString helplineText();
    // The two calls on `proxy`, whose context is ready to send (transport,
    // namespaces, modes): the request built and sent to `endpoint`, the
    // answer turned into the result or the std::runtime_error of the
    // operations above. `transportError` (may be null) is the transport's
    // text of a failure, logged only.
    static bool callCheckAdminPinAvailable(CardService::CardEndpointSoapBindingProxy &proxy, const char *endpoint,
                                           const QByteArray &certificateDer, const QString &cardSerialNumber,
                                           const std::string *transportError);
    static QString callGetAdminPin(CardService::CardEndpointSoapBindingProxy &proxy, const char *endpoint,
                                   const QString &cardSerialNumber, const QByteArray &message,
                                   const std::string *transportError);
    // The text of the proxy's last failed call: the first problem code of
    // the fault's detail, else the communication sentence with the helpline.
    static QString serverErrorText(CardService::CardEndpointSoapBindingProxy &proxy,
                                   const std::string *transportError);

private:
    void init();
    // Releases the SOAP data and closes the connection while the transport
    // still exists, then the transport and the proxy binding.
    void release();

    std::string m_serverAddress;
    std::unique_ptr<CardService::CardEndpointSoapBindingProxy> m_proxy;
    std::unique_ptr<SoapCryptCtx> m_soapCryptCtx;
    // The service's namespace table the context reads and writes with.
    std::unique_ptr<CardService::CardServiceConfig> m_config;
    // The strings the context's proxy fields point to.
    std::string m_proxyHost;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    bool m_useTls = false;
};
