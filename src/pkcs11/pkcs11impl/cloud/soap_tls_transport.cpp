#include "cloud/soap_tls_transport.h"

#include <stdsoap2.h>

#include <cstdint>
#include <iterator>

#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tls_flat.h"

namespace quenzelcloud {

namespace {

// The suites offered, in this order.
constexpr std::uint32_t kSuites[] = {0x0035, 0xC023, 0xC024, 0xC027, 0xC028, 0x003C, 0x003D, 0x0067,
                                     0x006B, 0xC02B, 0xC02C, 0xC030, 0xC02F, 0x1301, 0x1302};
// Path validation of the server (2), no client certificate needed, the
// certificates in the report (1); TLS 1.2 and 1.3, the versions of the
// suites (the library enables none by itself).
constexpr int kOptions[] = {2, TLS_ALLOW_EMPTY_USER_CERT, 1, TLS_USE_VERSION_12, TLS_USE_VERSION_13};

constexpr SoapChannelSettings kSettings{"SoapTlsTransport",
                                        kSuites,
                                        static_cast<int>(std::size(kSuites)),
                                        kOptions,
                                        static_cast<int>(std::size(kOptions)),
                                        "ORVALIS wymaga bezpiecznego połączenia TLS!",
                                        true,
                                        false};

constexpr int kFailed = 99;

SoapTlsTransport *transportOf(struct soap *soap) {
    return soap ? static_cast<SoapTlsTransport *>(soap->user) : nullptr;
}

}  // namespace

SoapTlsTransport::SoapTlsTransport() : SoapTlsChannel(kSettings) {}

SoapTlsTransport::~SoapTlsTransport() = default;

void SoapTlsTransport::init(ORVctx *engineContext, struct soap *soap, bool tls) {
    attach(soap, engineContext, tls);
    // A silent service must not hold the caller for ever.
    const int timeout = soapTimeoutOf(engineContext ? engineContext->netManager.timeoutMs : kDefaultNetTimeoutMs);
    soap->connect_timeout = soap->send_timeout = soap->recv_timeout = timeout;
}

void SoapTlsTransport::install(struct soap *soap) {
    soap->fsend = sendHook;
    soap->frecv = receiveHook;
    soap->fclose = closeHook;
    soap->user = this;
}

int SoapTlsTransport::sendHook(struct soap *soap, const char *data, std::size_t length) {
    SoapTlsTransport *self = transportOf(soap);
    if (!self || !data) return kFailed;
    return self->send(soap, data, length);
}

std::size_t SoapTlsTransport::receiveHook(struct soap *soap, char *buffer, std::size_t capacity) {
    SoapTlsTransport *self = transportOf(soap);
    if (!self || !buffer) return 0;
    return self->recv(soap, buffer, capacity);
}

int SoapTlsTransport::closeHook(struct soap *soap) {
    SoapTlsTransport *self = transportOf(soap);
    if (!self) return kFailed;
    return self->close(soap);
}

}  // namespace quenzelcloud
