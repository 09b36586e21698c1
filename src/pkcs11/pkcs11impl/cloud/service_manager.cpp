#include "cloud/service_manager.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "cloud/soap_tls_transport.h"
#include "labasic/lasecure.h"
#include "src/engine/soapendpoint.h"
#include "src/remote/soapruntime.h"
#include "stdsoap2.h"

namespace quenzelcloud {

namespace {

constexpr soap_mode kInputMode = SOAP_C_UTFSTRING | SOAP_IO_BUFFER;
constexpr soap_mode kOutputMode = SOAP_C_UTFSTRING | SOAP_XML_STRICT | SOAP_IO_BUFFER;
constexpr std::size_t kDetailMaxBytes = 1 << 20;
constexpr const char *kDetailWrapper = "detail";

bool isBlank(const char *text) {
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
    return true;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':';
}

using ParseHeader = int (*)(struct soap *, const char *, const char *);

// gSOAP's own HTTP header parser, the same for every context: taken from
// the first context it is asked with, before the manager replaces it.
ParseHeader gsoapParseHeader(struct soap *soap) {
    static const ParseHeader own = soap->fparsehdr;
    return own;
}

// Content-Length must be a decimal within the context's receive limit: for
// an HTTP error status gSOAP allocates the whole announced body before it
// reads any of it, so a service could make it allocate any size.
int parseHeader(struct soap *soap, const char *key, const char *value) {
    // The header names gSOAP takes for it (its own comparison: any case, "-"
    // matching any character).
    if (key && value && ::soap_tag_cmp(key, "Content-Length") == 0) {
        const char *p = value;
        while (*p == ' ' || *p == '\t') ++p;
        std::uint64_t length = 0;
        const char *digits = p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (length > (UINT64_MAX - 9) / 10) return SOAP_LENGTH;
            length = length * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        const bool decimal = p != digits;
        while (*p == ' ' || *p == '\t') ++p;
        if (!decimal || *p != '\0' || (soap->recv_maxlength && length > soap->recv_maxlength)) return SOAP_LENGTH;
    }
    return gsoapParseHeader(soap)(soap, key, value);
}

struct SoapContextRelease {
    void operator()(struct soap *soap) const {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
};

}  // namespace

std::string normaliseServiceAddress(const std::string &address, bool &tls) {
    return soapTlsEndpoint(address, tls, true);
}

ServiceManager::ServiceManager(ORVctx *engineContext, const char *address, const ProxySettings &proxy)
    : engineContext_(engineContext), transport_(std::make_unique<SoapTlsTransport>()), proxy_(proxy) {
    soap_ = soap_new();
    if (!soap_) throw std::runtime_error("soap. out of memory.");
    try {
        address_ = normaliseServiceAddress(address ? address : "", tls_);
        transport_->init(engineContext_, soap_, tls_);
    } catch (...) {
        soap_free(soap_);
        soap_ = nullptr;
        throw;
    }
    soap_set_imode(soap_, kInputMode);
    soap_set_omode(soap_, kOutputMode);
    gsoapParseHeader(soap_);
    soap_->fparsehdr = parseHeader;
    transport_->install(soap_);
    applyProxy();
}

ServiceManager::~ServiceManager() {
    if (soap_) {
        soap_destroy(soap_);
        soap_end(soap_);
        laSecureZero(soap_->buf, sizeof soap_->buf);
        soap_free(soap_);
    }
    address_.clear();
    proxy_.clear();
}

void ServiceManager::setProxy(const ProxySettings &proxy) {
    if (!proxy.host.empty() && proxy.port > 0)
        proxy_ = proxy;
    else
        proxy_.clear();
    applyProxy();
}

void ServiceManager::applyProxy() {
    if (!proxy_.host.empty() && proxy_.port > 0) {
        soap_->proxy_host = proxy_.host.c_str();
        soap_->proxy_port = proxy_.port;
        soap_->proxy_userid = proxy_.user.c_str();
        soap_->proxy_passwd = proxy_.password.c_str();
    } else {
        soap_->proxy_host = nullptr;
        soap_->proxy_port = 0;
        soap_->proxy_userid = nullptr;
        soap_->proxy_passwd = nullptr;
    }
}

void ServiceManager::beginCall() {
    soap_destroy(soap_);
    soap_end(soap_);
    soap_->fault = nullptr;
    soap_->header = nullptr;
    soap_->error = SOAP_OK;
}

void ServiceManager::endCall() {
    soap_destroy(soap_);
    soap_end(soap_);
    soap_->fault = nullptr;
    soap_->header = nullptr;
    laSecureZero(soap_->buf, sizeof soap_->buf);
}

RemoteServiceResult ServiceManager::statusResult(int status) {
    return status == SOAP_SSL_ERROR ? kRemoteTransportError : kRemoteSoapError;
}

RemoteServiceResult ServiceManager::mapFaultWithoutDetail(int status, std::string &receiver,
                                                          const char *&detail) const {
    detail = nullptr;
    if (!soap_->fault) return statusResult(status);
    const char *content = ::soap_fault_detail(soap_);
    if (isBlank(content)) {
        const char *text = ::soap_fault_string(soap_);
        receiver = std::string(text ? text : "") + " error_code=" + std::to_string(status);
        return statusResult(status);
    }
    detail = content;
    return -1;
}

bool ServiceManager::readDetailElement(struct soap *owner, const char *detailXml, const char *localName,
                                       const std::function<bool(struct soap *)> &read) {
    if (!detailXml) return false;
    const std::string_view xml(detailXml);
    if (xml.size() > kDetailMaxBytes) return false;
    // The first start tag and its name.
    std::size_t open = xml.find('<');
    while (open != std::string_view::npos && open + 1 < xml.size() &&
           (xml[open + 1] == '?' || xml[open + 1] == '!'))
        open = xml.find('<', open + 1);
    if (open == std::string_view::npos || open + 1 >= xml.size()) return false;
    std::size_t nameEnd = open + 1;
    while (nameEnd < xml.size() && isNameChar(xml[nameEnd])) ++nameEnd;
    const std::string_view name = xml.substr(open + 1, nameEnd - open - 1);
    const std::size_t colon = name.rfind(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    if (local != localName) return false;

    // The element under its local name (whatever prefix or namespace it had),
    // inside a wrapper that declares xsi and binds the element's old prefix,
    // which its children may still use.
    std::string element(xml.substr(open));
    element.replace(1, name.size(), local);
    if (!prefix.empty()) {
        const std::string closing = "</" + std::string(name);
        const std::size_t at = element.rfind(closing);
        if (at != std::string::npos) element.replace(at + 2, name.size(), local);
    }
    std::string wrapped = std::string("<") + kDetailWrapper +
                          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    if (!prefix.empty()) wrapped += " xmlns:" + std::string(prefix) + "=\"urn:detail\"";
    wrapped += ">" + element + "</" + kDetailWrapper + ">";

    std::unique_ptr<struct soap, SoapContextRelease> context(soap_new2(owner->imode, owner->omode));
    if (!context) return false;
    struct soap *soap = context.get();
    soap_set_namespaces(soap, owner->namespaces);
    soap->maxlevel = owner->maxlevel;
    remote::SoapMemoryTransport input(std::move(wrapped));
    input.attach(soap);
    soap->recv_maxlength = input.input.size();
    if (soap_begin_recv(soap) || soap_element_begin_in(soap, kDetailWrapper, 0, nullptr)) return false;
    return read(soap);
}

}  // namespace quenzelcloud
