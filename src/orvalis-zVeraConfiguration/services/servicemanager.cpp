/*
 * Sets up and tears down the gSOAP context that a derived manager's proxy borrows, and turns
 * failed calls into result codes and texts. The constructor rewrites the address, creates the
 * transport and hooks it into the context's send, receive and close callbacks, so calls made
 * through the proxy travel over it. The fault helpers read the record in the context and therefore
 * have to run before the proxy's data is destroyed. The destructor undoes the set-up in an order
 * that keeps the transport alive until the socket is closed.
 */
#include "src/orvalis-zVeraConfiguration/services/servicemanager.h"

#include <cctype>
#include <stdexcept>

// The environment's fault types.
#include "envH.h"

#include "labasic/lasecure.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/soaptlschannel.h"
#include "src/orvalis-zVeraConfiguration/services/servicelog.h"
#include "src/remote/servererrors.h"

using namespace zveralog;

namespace {

// Strict XML is set for output only. An answer that lacks a required element can therefore still
// be read, leaving a null pointer that the managers test for and report through missingResult.
constexpr soap_mode kInputMode = SOAP_IO_BUFFER | SOAP_C_UTFSTRING;
constexpr soap_mode kOutputMode = SOAP_IO_BUFFER | SOAP_C_UTFSTRING | SOAP_XML_STRICT;

bool startsWithIgnoringCase(const std::string &text, const char *prefix) {
    std::size_t i = 0;
    // Only the text is lowered, so the prefix must be given in lower case. The cast matters
    // because tolower is undefined for negative char values.
    for (; prefix[i]; ++i)
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

// A ':', one or more digits and a '/' anywhere in the text.
bool hasPortBeforeSlash(const std::string &text) {
    for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // The colon of the scheme has no digit after it and is passed over; in a text ending in
        // ":8443" the digits count for nothing, because the slash is missing.
        if (end > at + 1 && end < text.size() && text[end] == '/') return true;
    }
    return false;
}

}  // namespace

std::string ServiceManager::rewriteAddress(const std::string &address, bool &tls) {
    tls = false;
    // The scheme is compared ignoring case (RFC 3986): "HTTPS://" is TLS too.
    if (address.size() < 8 || !startsWithIgnoringCase(address, "https://")) return address;
    std::string rewritten = "http://" + address.substr(8);
    tls = true;
    if (hasPortBeforeSlash(rewritten)) return rewritten;
    // The third slash ends the host. For host "a" and path "/ws" the slashes stand at 5, 6 and 8,
    // so ":443" goes in at 8.
    std::size_t slash = std::string::npos;
    for (int seen = 0; seen < 3; ++seen) {
        slash = rewritten.find('/', slash == std::string::npos ? 0 : slash + 1);
        if (slash == std::string::npos) throw std::runtime_error("invalid address");
    }
    rewritten.insert(slash, ":443");
    return rewritten;
}

ServiceManager::ServiceManager(ORVctx *context, const char *address, const ProxySettings &proxy) : orvCtx(context) {
    soap_init(&soapCtx);
    info("ServiceManager init");
    proxyHost = proxy.host;
    proxyPort = proxy.port;
    proxyUser = proxy.user;
    proxyPassword = proxy.password;
    try {
        url = rewriteAddress(address ? address : "", useTls);
        cryptCtx = std::make_unique<SoapCryptCtx>(&soapCtx, orvCtx, useTls);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the password copy
        // and the context are cleaned up here.
        laSecureZero(proxyPassword.data(), proxyPassword.size());
        soap_done(&soapCtx);
        throw;
    }
    soap_set_imode(&soapCtx, kInputMode);
    soap_set_omode(&soapCtx, kOutputMode);
    // gSOAP passes its callbacks the context, and this field lets them reach the transport from
    // it.
    soapCtx.user = cryptCtx.get();
    soapCtx.fclose = SoapCryptCtx::cryptClose;
    soapCtx.fsend = SoapCryptCtx::cryptSend;
    soapCtx.frecv = SoapCryptCtx::cryptRecv;
    // A service that never answers ends the call after the engine's network
    // time-out instead of holding the program.
    const int timeout = soapTimeoutOf(orvCtx ? orvCtx->netManager.timeoutMs : kDefaultNetTimeoutMs);
    soapCtx.connect_timeout = soapCtx.send_timeout = soapCtx.recv_timeout = timeout;
    if (!proxyHost.empty() && proxyPort > 0) {
        info("ServiceManager:: Proxy port: " + std::to_string(proxyPort));
        info("ServiceManager:: Proxy host: " + proxyHost);
        // gSOAP stores these pointers without copying the text, which is why the settings were
        // first copied into members that live as long as the context.
        soapCtx.proxy_host = proxyHost.c_str();
        soapCtx.proxy_port = proxyPort;
        soapCtx.proxy_userid = proxyUser.c_str();
        soapCtx.proxy_passwd = proxyPassword.c_str();
    }
}

ServiceManager::~ServiceManager() {
    soap_destroy(&soapCtx);
    soap_end(&soapCtx);
    // The transport closes its TLS session and the socket while the
    // context still knows them.
    soap_force_closesock(&soapCtx);
    soapCtx.proxy_host = soapCtx.proxy_userid = soapCtx.proxy_passwd = nullptr;
    laSecureZero(proxyPassword.data(), proxyPassword.size());
    // The close callback needs the transport, so it is freed only after the socket is closed; the
    // pointer to it is cleared before soap_done.
    cryptCtx.reset();
    soapCtx.user = nullptr;
    soap_done(&soapCtx);
}

std::string ServiceManager::transportError() const { return cryptCtx ? cryptCtx->lastError : std::string(); }

const char *ServiceManager::detailText(struct soap *soap) {
    const SOAP_ENV__Fault *fault = soap->fault;
    if (!fault) return nullptr;
    // SOAP 1.1 faults carry their detail in the first field, SOAP 1.2 faults in the second. The
    // returned text belongs to the context.
    const SOAP_ENV__Detail *detail = fault->detail ? fault->detail : fault->SOAP_ENV__Detail;
    return detail ? detail->__any : nullptr;
}

const char *ServiceManager::faultString(struct soap *soap) {
    const SOAP_ENV__Fault *fault = soap->fault;
    if (!fault) return nullptr;
    if (soap->version == 2 && fault->SOAP_ENV__Reason) return fault->SOAP_ENV__Reason->SOAP_ENV__Text;
    return fault->faultstring;
}

int ServiceManager::faultWithoutDetail(struct soap *soap, std::string *errorText) {
    // This fills in the record's fault string from the error code, so it must come before the
    // string is read.
    soap_set_fault(soap);
    if (errorText) {
        const char *text = faultString(soap);
        *errorText = text ? text : "";
    }
    // The context is a parameter, so the comparison makes sure that the TLS error belongs to this
    // manager's own transport before 1 is returned.
    return soap->error == SOAP_SSL_ERROR && cryptCtx && soap->user == cryptCtx.get() ? 1 : 2;
}

bool ServiceManager::appendServerError(const char *detail, std::string *errorText, const std::string &name) {
    error(detail);
    const std::vector<ServiceErrorEntry> errors = parseServiceErrors(detail);
    if (errors.empty()) return false;
    // Only the first error's code is used, and it is appended: serviceErrorText can match it only
    // if the text was empty before.
    if (errorText) errorText->append(errors.front().code);
    error(name + "::processFault error code: " + errors.front().code);
    error(name + "::processFault error message: " + errors.front().message);
    return true;
}

void ServiceManager::appendReturnCode(struct soap *soap, std::string &errorText, const char *label) const {
    // With label Z_VERA_KEYS and error 7 this adds "[Z_VERA_KEYS SERVER RETURN CODE:7]" after
    // whatever the text already holds.
    errorText.append("[").append(label).append(" SERVER RETURN CODE:").append(std::to_string(soap->error)).append("]");
    const std::string transport = transportError();
    if (!transport.empty()) errorText.append("\nLast soapCryptCtx error : ").append(transport);
}

int ServiceManager::missingResult(std::string *errorText, const std::string &what) {
    error(what);
    if (errorText) *errorText = what;
    return 2;
}
