/*
 * Sets up and tears down the single gSOAP context that both service proxies share, and turns a
 * failed call into text for the user. init() works from the GUI settings through addresses, TLS
 * transport, time-outs and HTTP proxy to the two service proxies. The context and proxies keep raw
 * pointers into this object's strings and its SoapCryptCtx, so releaseTransport() must detach the
 * transport before those are replaced or destroyed. After a failed call the fault methods read the
 * matching proxy's fault and pass it to faultReport(), which prefers a server error's text and
 * falls back on the general communication text.
 */
#include "src/recert/connector/recertificationserviceconnector.h"

#include <QByteArray>

#include "labasic/lasecure.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/soapcryptctx.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/helpline.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretwipe.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/services/recertserviceconfig.h"
#include "src/remote/serviceurl.h"

using namespace recertlog;

namespace {

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

RecertificationServiceConnector::RecertificationServiceConnector() : m_soap(soap_new()) {
    if (!m_soap) throw std::bad_alloc();
    // Saved before init() can overwrite them; releaseTransport() puts these three back.
    m_plainSend = m_soap->fsend;
    m_plainRecv = m_soap->frecv;
    m_plainClose = m_soap->fclose;
}

RecertificationServiceConnector::~RecertificationServiceConnector() {
    // Everything the answers left, while the transport can still close.
    soap_destroy(m_soap);
    // Comes after soap_destroy(), which deletes the deserialised C++ objects; soap_end() then
    // frees the remaining managed data.
    soap_end(m_soap);
    releaseTransport();
    m_dictionary.clear();
    // Has to be last, because releaseTransport() still closes the socket and writes to the
    // context's fields.
    soap_free(m_soap);
}

// Runs at each init() and in the destructor. Before the first successful set-up there is no
// SoapCryptCtx, so just the fields are reset.
void RecertificationServiceConnector::releaseTransport() {
    if (m_soapCryptCtx) {
        // The socket is closed while fclose and user still belong to the SoapCryptCtx. Resetting
        // the object first would leave user dangling for the close callback.
        soap_force_closesock(m_soap);
        m_soap->user = nullptr;
        m_soapCryptCtx.reset();
    }
    m_soap->fsend = m_plainSend;
    m_soap->frecv = m_plainRecv;
    m_soap->fclose = m_plainClose;
    // These pointers refer to the buffers of the three proxy strings, so they are cleared before
    // the strings are wiped and emptied.
    m_soap->proxy_host = m_soap->proxy_userid = m_soap->proxy_passwd = nullptr;
    m_soap->proxy_port = 0;
    laSecureWipe(m_proxyPassword);
    m_proxyHost.clear();
    m_proxyUser.clear();
}

void RecertificationServiceConnector::init(bool qualified) {
    info("RecertificationServiceConnector::init. BEGIN");
    parameters(std::string("RecertificationServiceConnector::init. isQualService: ") + (qualified ? "true" : "false"));
    OrvGuiCtx &context = guiCtx();
    GuiConfig *config = context.guiConfig.get();
    m_serverAddressRecert.clear();
    if (config)
        m_serverAddressRecert = (qualified ? config->GuiRecertificationHost : config->GuiRecertificationHostNonQual)
                                    .toStdString();
    isQualService = qualified;
    // From here to the end of init() any exception leaves the connector not ready, even if an
    // earlier init() had succeeded.
    m_initialised = false;
    // The context starts afresh; what earlier answers left stays in it.
    releaseTransport();
    // Passing the current flags as the ones to clear removes every bit, so nothing from an earlier
    // init() mixes with the flags set below.
    soap_clr_imode(m_soap, m_soap->imode);
    soap_clr_omode(m_soap, m_soap->omode);
    m_soap->connect_timeout = m_soap->send_timeout = m_soap->recv_timeout = m_soap->accept_timeout = 0;

    if (m_serverAddressRecert.empty())
        throw RecertificationException(tr("Konfiguracja: Brak zdefiniowanego adresu serwera recertyfikacji ."));
    if (!startsWith(m_serverAddressRecert, "http://") && !startsWith(m_serverAddressRecert, "https://"))
        throw RecertificationException(tr("Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie."));
    // One decision for both services.
    m_useTls = !startsWith(m_serverAddressRecert, "http://");
    remote::parseServiceUrl(m_serverAddressRecert);
    info("RecertificationServiceConnector::init. m_serverAddressRecert: " + m_serverAddressRecert);

    if (!context.initOrvTls()) throw RecertificationException(tr("Błąd inicjowania kontekstu TLS."));
    m_soapCryptCtx = std::make_unique<SoapCryptCtx>(m_soap, context.tlsCtx, m_useTls);
    // With SOAP_C_UTFSTRING plain strings carry UTF-8 in both directions, which is what
    // QString::fromStdString() expects.
    soap_set_imode(m_soap, SOAP_IO_BUFFER | SOAP_C_UTFSTRING);
    soap_set_omode(m_soap, SOAP_IO_BUFFER | SOAP_C_UTFSTRING | SOAP_XML_STRICT);
    // A silent service must not freeze the program: the engine's network
    // time-out (downloadDictionary sets its own).
    const int timeout = soapTimeoutOf(context.tlsCtx ? context.tlsCtx->netManager.timeoutMs : 0);
    m_soap->connect_timeout = m_soap->send_timeout = m_soap->recv_timeout = m_soap->accept_timeout = timeout;
    m_soap->user = m_soapCryptCtx.get();
    m_soap->fsend = SoapCryptCtx::cryptSend;
    m_soap->frecv = SoapCryptCtx::cryptRecv;
    m_soap->fclose = SoapCryptCtx::cryptClose;

    QString host, user, password;
    int port = 0;
    if (!OVGuiUtils::proxyForUrl(QString::fromStdString(m_serverAddressRecert), host, port, user, password))
        throw RecertificationException(tr("Konfiguracja: Błąd podczas odczytu ustawień proxy."));
    m_proxyHost = host.toStdString();
    m_proxyUser = user.toStdString();
    // The context needs the password for as long as the transport lives, so it moves to a member
    // that releaseTransport() wipes; the QString copy is wiped at once.
    m_proxyPassword = password.toStdString();
    wipeSecret(password);
    m_soap->proxy_port = port;
    // Without a host the three pointers stay null from releaseTransport(), and the context
    // connects directly.
    if (!m_proxyHost.empty()) {
        m_soap->proxy_host = m_proxyHost.c_str();
        m_soap->proxy_userid = m_proxyUser.c_str();
        m_soap->proxy_passwd = m_proxyPassword.c_str();
    }

    m_soapProxyRecert = RecertService::RecertEndpointSoapBindingProxy(m_soap);
    // The new namespace table goes in before the one it replaces goes.
    auto recertConfig = std::make_unique<RecertService::RecertServiceConfig>();
    recertConfig->apply(m_soapProxyRecert);
    m_recertConfig = std::move(recertConfig);
    // A raw pointer into the member string, which must therefore stay unchanged until the next
    // init().
    m_soapProxyRecert.soap_endpoint = m_serverAddressRecert.c_str();

    // This address gets no check of its own: an empty one passes init().
    m_serverAddressCertificate.clear();
    if (config)
        m_serverAddressCertificate = (qualified ? config->GuiRecertificationHostCertificateService
                                                : config->GuiRecertificationHostNonQualCertificateService)
                                         .toStdString();
    remote::parseServiceUrl(m_serverAddressCertificate);
    info("RecertificationServiceConnector::init. m_serverAddressCertificate: " + m_serverAddressCertificate);
    m_soapProxyCertificate = CertificateService::CertificateEndpointSoapBindingProxy(m_soap);
    auto certificateConfig = std::make_unique<CertificateService::CertificateServiceConfig>();
    certificateConfig->apply(m_soapProxyCertificate);
    m_certificateConfig = std::move(certificateConfig);
    m_soapProxyCertificate.soap_endpoint = m_serverAddressCertificate.c_str();
    m_initialised = true;
    info("RecertificationServiceConnector::init. END");
}

QString RecertificationServiceConnector::communicationText() {
    return tr("Błąd podczas komunikacji z serwerem.") + " " + helplineHint();
}

// The Base64 stays on one line, without wrapping. The bytes 30 03 02 01 01, for example, give
// "MAMCAQE=" between the two marker lines.
std::string RecertificationServiceConnector::certificatePem(const QByteArray &der) {
    return "-----BEGIN CERTIFICATE-----\n" + der.toBase64().toStdString() + "\n-----END CERTIFICATE-----";
}

// Any code but OPERATION_ERROR is looked up in the downloaded dictionary; an unknown code, or no
// download yet, gives an empty string that tells the caller to use another text. For
// OPERATION_ERROR the server's message is appended without a separator, unless it merely repeats
// the code; then the help line follows.
QString RecertificationServiceConnector::serverErrorText(const RecertServerError &serverError) const {
    if (serverError.code != "OPERATION_ERROR") {
        const auto entry = m_dictionary.find(serverError.code);
        return entry == m_dictionary.end() ? QString() : entry->second;
    }
    if (serverError.message != "OPERATION_ERROR")
        return tr("Wystąpił błąd podczas certyfikacji!") + QString::fromStdString(serverError.message);
    return tr("Wystąpił błąd podczas certyfikacji!") + " " + helplineHint();
}

namespace {

// The detail's server errors turned into the user's text; the
// communication text when none gives one.
QString faultReport(const RecertificationServiceConnector &connector, SOAP_ENV__Fault *fault, const char *noFaultLine) {
    if (fault && fault->detail && fault->detail->__any) {
        const std::string detail = fault->detail->__any;
        error(detail);
        const std::vector<RecertServerError> errors = parseServerErrors(detail);
        if (!errors.empty()) {
            // The first error of the list decides; an empty text falls through to the
            // communication text below.
            const QString text = connector.serverErrorText(errors.front());
            if (!text.isEmpty()) return text;
        }
    }
    if (fault)
        error(std::string("RecertificationServiceConnector:error code: ") + (fault->faultstring ? fault->faultstring : ""));
    else
        error(noFaultLine);
    return RecertificationServiceConnector::communicationText();
}

}  // namespace

QString RecertificationServiceConnector::processRecertFault() {
    SOAP_ENV__Fault *fault = m_soapProxyRecert.soap_fault();
    if (fault)
        error(std::string("RecertificationServiceConnector:error. m_soapProxyRecert.soap_fault()->faultstring:") +
              (fault->faultstring ? fault->faultstring : ""));
    else
        error("RecertificationServiceConnector:error. m_soapProxyRecert.soap_fault() is NULL");
    // A transport error takes precedence: the fault's detail is not examined then.
    if (m_soapCryptCtx && !m_soapCryptCtx->lastError.empty()) {
        error("RecertificationServiceConnector: m_soapCryptCtx.errorText(): " + m_soapCryptCtx->lastError);
        return communicationText();
    }
    return faultReport(*this, fault, "RecertificationServiceConnector:error soap_fault is NULL");
}

// Here a transport error is logged but does not decide the text, which still comes from the fault.
QString RecertificationServiceConnector::processCertificateFault() {
    SOAP_ENV__Fault *fault = m_soapProxyCertificate.soap_fault();
    if (m_soapCryptCtx && !m_soapCryptCtx->lastError.empty())
        error("RecertificationServiceConnector: m_soapCryptCtx.errorText(): " + m_soapCryptCtx->lastError);
    return faultReport(*this, fault, "RecertificationServiceConnector:errorm_soapProxyCertificate.soap_fault() is NULL");
}
