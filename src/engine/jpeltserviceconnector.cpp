#include "src/engine/jpeltserviceconnector.h"

#include <exception>
#include <sstream>
#include <stdexcept>
#include <vector>

// The environment's fault types first: the service's stub leaves them out.
#include "envH.h"

#include "SealServiceSignServiceSoapBindingProxy.h"
#include "labasic/lasecure.h"
#include "libutils/src/filelogger.h"
#include "src/core/enginebuild.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/soapendpoint.h"
#include "src/remote/sealservice/sealserviceconfig.h"

namespace {

void logInfo(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogInfo)) fileLogger->info(line.c_str());
}
void logError(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogError)) fileLogger->error(line.c_str());
}

}  // namespace

// The service context with what lives on it: the transport hooked into
// it, the proxy object calling through it with the namespace table and
// default endpoint of its configuration, and the proxy strings the
// context's proxy fields point to.
struct JPeltServiceConnector::Service {
    ~Service() { finish(); }

    // Releases what the calls read and the context's own state, then the
    // transport whose close function the context may still call.
    void finish() {
        soap_destroy(&context);
        soap_end(&context);
        soap_done(&context);
        transport.reset();
    }

    struct soap context;
    std::unique_ptr<SoapCryptCtx> transport;
    std::unique_ptr<SealService::SealServiceConfig> config;
    std::unique_ptr<SealService::SignServiceSoapBindingProxy> proxy;
    RemoteProxy applied;
};

JPeltServiceConnector::JPeltServiceConnector() {
    logInfo("JPeltServiceConnector::JPeltServiceConnector BEGIN");
    service_ = std::make_unique<Service>();
    logInfo("JPeltServiceConnector::JPeltServiceConnector END");
}

JPeltServiceConnector::~JPeltServiceConnector() = default;

void JPeltServiceConnector::init(ORVctx *accountCtx, const std::string &address, const RemoteProxy &proxy) {
    logInfo("JPeltServiceConnector::init BEGIN");
    accountCtx_ = accountCtx;
    proxy_ = proxy;
    bool tls = false;
    std::string endpoint = soapTlsEndpoint(address, tls);
    Service &service = *service_;
    service.finish();
    soap_init(&service.context);
    service.transport = std::make_unique<SoapCryptCtx>(&service.context, accountCtx, tls);
    soap_set_imode(&service.context, SOAP_C_UTFSTRING | SOAP_IO_BUFFER);
    // The module asks for no persistent connection.
    soap_set_omode(&service.context, SOAP_C_UTFSTRING | SOAP_XML_STRICT | SOAP_IO_BUFFER |
                                         (isModuleBuild() ? 0 : SOAP_IO_KEEPALIVE));
    service.context.user = service.transport.get();
    service.context.fclose = SoapCryptCtx::cryptClose;
    service.context.fsend = SoapCryptCtx::cryptSend;
    service.context.frecv = SoapCryptCtx::cryptRecv;
    applyProxy();
    address_ = std::move(endpoint);
    tls_ = tls;
    auto config = std::make_unique<SealService::SealServiceConfig>();
    auto fresh = std::make_unique<SealService::SignServiceSoapBindingProxy>(&service.context);
    fresh->soap_endpoint = address_.c_str();
    config->apply(*fresh);
    service.proxy = std::move(fresh);
    service.config = std::move(config);
}

void JPeltServiceConnector::setConnectTimeout(std::int32_t value) {
    if (service_->proxy) service_->context.connect_timeout = value;
}

std::int32_t JPeltServiceConnector::connectTimeout() const { return service_->context.connect_timeout; }

SoapCryptCtx *JPeltServiceConnector::transport() const { return service_->transport.get(); }

void JPeltServiceConnector::setProxy(const std::string &host, std::int32_t port, const std::string &user,
                                     const std::string &password) {
    proxy_.assign(host, port, user, password);
    applyProxy();
}

void JPeltServiceConnector::applyProxy() {
    if (proxy_.host.empty() || proxy_.port <= 0) return;
    Service &service = *service_;
    service.applied = proxy_;
    service.context.proxy_host = service.applied.host.c_str();
    service.context.proxy_port = service.applied.port;
    service.context.proxy_userid = service.applied.user.c_str();
    service.context.proxy_passwd = service.applied.password.c_str();
}

namespace {

// Releases what one sign call read and wipes its secrets on every way out;
// a call left by an exception also closes its connection.
struct SignCallCleanup {
    ~SignCallCleanup() {
        if (std::uncaught_exceptions() > exceptionsAtStart) soap_closesock(&context);
        if (proxy) proxy->destroy();
        laSecureZero(context.buf, sizeof context.buf);
        laSecureZero(session.data(), session.size());
        laSecureZero(password.data(), password.size());
    }
    struct soap &context;
    SealService::SignServiceSoapBindingProxy *proxy;
    std::string &session;
    std::string &password;
    const int exceptionsAtStart = std::uncaught_exceptions();
};

}  // namespace

int JPeltServiceConnector::sign(std::string &out, const std::string &session, const std::string &password,
                                const std::uint8_t *digestInfo, int length) {
    logInfo("JPeltServiceConnector::sign. BEGIN");
    const bool module = isModuleBuild();
    int result = kTransportFailure;
    // The module sends no account password.
    std::string sessionCopy = session, passwordCopy = module ? std::string() : password;
    std::vector<std::uint8_t> digest;
    // Without its transport (an init that failed on it) nothing is sent.
    SealService::SignServiceSoapBindingProxy *proxy = service_->transport ? service_->proxy.get() : nullptr;
    bool endLine = true;
    const auto call = [&] {
        if (digestInfo && length > 0) digest.assign(digestInfo, digestInfo + length);
        if (!proxy) return;
        SealService::ns1__CSSignDigest request;
        request.soap_default(&service_->context);
        request.sessionId = sessionCopy;
        if (!passwordCopy.empty()) request.password = &passwordCopy;
        request.hash.__ptr = digest.data();
        request.hash.__size = static_cast<int>(digest.size());
        SealService::ns1__CSSignDigestResponse response;
        response.soap_default(&service_->context);
        const int code = proxy->CSSignDigest(&request, response);
        laSecureZero(request.sessionId.data(), request.sessionId.size());
        if (code != SOAP_OK) {
            logError("JPeltServiceConnector::sign Error ret: " + std::to_string(code));
            result = reportSoapError(*proxy, code);
        } else if (response.return_) {
            const SealService::xsd__base64Binary &value = *response.return_;
            if (value.__ptr && value.__size > 0)
                out.assign(reinterpret_cast<const char *>(value.__ptr), static_cast<std::size_t>(value.__size));
            else
                out.clear();
            result = kSigned;
            logInfo("JPeltServiceConnector::sign  Success. SignedData size: " + std::to_string(out.size()));
        } else {
            result = kNoSignature;
            // The module returns at once.
            endLine = !module;
        }
    };
    {
        SignCallCleanup cleanup{service_->context, proxy, sessionCopy, passwordCopy};
        if (module) {
            // The transport's exceptions go to the caller.
            call();
        } else {
            try {
                call();
            } catch (const std::exception &e) {
                logError(std::string("JPeltServiceConnector::sign Exception: ") + e.what());
                result = kInternalFailure;
            } catch (...) {
                logError("JPeltServiceConnector::sign Unknown exception");
                result = kInternalFailure;
            }
        }
    }
    if (!endLine) return result;
    if (module)
        logInfo("JPeltServiceConnector::sign. END. ");
    else
        logInfo("JPeltServiceConnector::sign. END. return: " + std::to_string(result));
    return result;
}

int JPeltServiceConnector::reportSoapError(SealService::SignServiceSoapBindingProxy &proxy, int code) {
    const bool module = isModuleBuild();
    // The module names a TLS failure; the application returns at once.
    const auto transportFailure = [&] {
        if (code == SOAP_SSL_ERROR)
            logError("JPeltServiceConnector TLS Protocol error");
        else
            logError("JPeltServiceConnector soap error " + std::to_string(code));
        return kTransportFailure;
    };
    if (code == SOAP_SSL_ERROR && !module) return kTransportFailure;
    // Only a fault read from the answer counts: the runtime records its own
    // failures (a refused connection) as faults as well.
    const ::SOAP_ENV__Fault *fault = proxy.soap_fault();
    if (code != SOAP_FAULT || !fault) return module ? transportFailure() : kTransportFailure;
    const char *detail = proxy.soap_fault_detail();
    if (!detail) return transportFailure();
    // A SOAP 1.2 fault carries its detail elsewhere.
    if (!fault->detail) return kInternalFailure;
    return readFaultDetail(detail);
}

int JPeltServiceConnector::readFaultDetail(const char *detail) {
    if (!detail) return kInternalFailure;
    std::istringstream in{std::string(detail)};
    struct soap reader(SOAP_C_UTFSTRING | SOAP_XML_IGNORENS, SOAP_C_UTFSTRING | SOAP_XML_IGNORENS);
    reader.is = &in;
    SealService::ns1__WSSignException exception;
    exception.soap_default(&reader);
    int result = kInternalFailure;
    if (soap_begin_recv(&reader) == SOAP_OK && exception.soap_get(&reader, "WSSignException", nullptr) &&
        exception.code)
        result = static_cast<int>(*exception.code) + 1;
    soap_destroy(&reader);
    soap_end(&reader);
    return result;
}
