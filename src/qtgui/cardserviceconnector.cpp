#include "src/qtgui/cardserviceconnector.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <stdexcept>

// The environment's fault types first: the service's stub leaves them out.
#include "envH.h"

#include "CardServiceCardEndpointSoapBindingProxy.h"
#include "labasic/lasecure.h"
#include "src/engine/soapcryptctx.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretwipe.h"
#include "src/remote/cardservice/cardserviceconfig.h"

namespace {

constexpr const char *kLogName = "CardServiceConnector";

void logInfo(const std::string &text) { GuiLogger::instance().info(text.c_str(), kLogName); }

[[noreturn]] void fail(const char *text) { throw std::runtime_error(QObject::tr(text).toStdString()); }

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

CardServiceConnector::CardServiceConnector() : soap() {
    m_serverAddress.clear();
    m_proxy = std::make_unique<CardService::CardEndpointSoapBindingProxy>(static_cast<struct soap *>(this));
    logInfo("CardServiceConnector::CardServiceConnector BEGIN");
    try {
        init();
    } catch (...) {
        release();
        throw;
    }
}

CardServiceConnector::~CardServiceConnector() { release(); }

void CardServiceConnector::release() {
    soap_destroy(this);
    soap_end(this);
    laSecureZero(buf, sizeof buf);
    if (m_soapCryptCtx) {
        soap_force_closesock(this);
        // The context's own close, at its end, must not reach the transport.
        user = nullptr;
        m_soapCryptCtx.reset();
    }
    m_proxy.reset();
    proxy_host = proxy_userid = proxy_passwd = nullptr;
    laSecureWipe(m_proxyPassword);
    m_proxyHost.clear();
    m_proxyUser.clear();
    m_serverAddress.clear();
}

void CardServiceConnector::init() {
    OrvGuiCtx &context = guiCtx();
    if (context.guiConfig) m_serverAddress = context.guiConfig->GuiCardHost.toStdString();
    if (m_serverAddress.empty()) fail(QT_TRANSLATE_NOOP("QObject", "Konfiguracja: Brak zdefiniowanego adresu serwera."));
    if (!startsWith(m_serverAddress, "http://") && !startsWith(m_serverAddress, "https://"))
        fail(QT_TRANSLATE_NOOP("QObject", "Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie."));
    m_useTls = !startsWith(m_serverAddress, "http://");
    m_serverAddress = rewriteServiceUrl(m_serverAddress);
    logInfo("CardServiceConnector server address: " + m_serverAddress);

    // Preparing the TLS context may show a message box, which only the GUI
    // thread may: elsewhere it must be ready already.
    QCoreApplication *application = QCoreApplication::instance();
    const bool guiThread = !application || QThread::currentThread() == application->thread();
    if (!(guiThread || context.tlsReady) || !context.initOrvTls())
        fail(QT_TRANSLATE_NOOP("QObject", "Błąd inicjowania kontekstu TLS."));
    m_soapCryptCtx = std::make_unique<SoapCryptCtx>(this, context.tlsCtx, m_useTls);
    m_config = std::make_unique<CardService::CardServiceConfig>();
    // The proxy's binding installed the generated table: the configured one
    // goes over it, then the modes (strict only for what is written).
    m_config->apply(*m_proxy);
    soap_set_imode(this, SOAP_C_UTFSTRING);
    soap_set_omode(this, SOAP_C_UTFSTRING | SOAP_IO_BUFFER | SOAP_XML_STRICT);
    user = m_soapCryptCtx.get();
    fclose = SoapCryptCtx::cryptClose;
    fsend = SoapCryptCtx::cryptSend;
    frecv = SoapCryptCtx::cryptRecv;

    QString host, proxyUser, password;
    int port = 0;
    if (!OVGuiUtils::proxyForUrl(QString::fromStdString(m_serverAddress), host, port, proxyUser, password))
        fail(QT_TRANSLATE_NOOP("QObject", "Konfiguracja: Błąd podczas odczytu ustawień proxy."));
    m_proxyHost = host.toStdString();
    m_proxyUser = proxyUser.toStdString();
    m_proxyPassword = password.toStdString();
    wipeSecret(password);
    proxy_port = port;
    if (!m_proxyHost.empty()) {
        proxy_host = m_proxyHost.c_str();
        proxy_userid = m_proxyUser.c_str();
        proxy_passwd = m_proxyPassword.c_str();
    }

    m_proxy->soap_endpoint = m_serverAddress.c_str();
    logInfo("CardServiceConnector::CardServiceConnector END");
}

bool CardServiceConnector::checkAdminPinAvailable(const QByteArray &certificateDer, const QString &cardSerialNumber) {
    return callCheckAdminPinAvailable(*m_proxy, m_serverAddress.c_str(), certificateDer, cardSerialNumber,
                                      &m_soapCryptCtx->lastError);
}

QString CardServiceConnector::getAdminPin(const QString &cardSerialNumber, const QByteArray &message) {
    return callGetAdminPin(*m_proxy, m_serverAddress.c_str(), cardSerialNumber, message, &m_soapCryptCtx->lastError);
}
