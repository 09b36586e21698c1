#include "src/engine/soapcryptctx.h"

#include <stdsoap2.h>

#include <iterator>

#include "src/core/enginebuild.h"
#include "src/engine/tls_flat.h"

namespace {

// The suites of the SOAP services, most preferred first; all TLS 1.2.
constexpr std::uint32_t kSoapSuites[] = {0x0035, 0x0039, 0x003D, 0x006B, 0xC013, 0xC028, 0xC014};
// TLS 1.2 is the version the suites serve.
constexpr int kSoapOptions[] = {2, TLS_ALLOW_EMPTY_USER_CERT, 1, TLS_USE_VERSION_12};

constexpr SoapChannelSettings kSettings{
    "SoapCryptCtx", kSoapSuites,  static_cast<int>(std::size(kSoapSuites)), kSoapOptions,
    static_cast<int>(std::size(kSoapOptions)), "Orvalis wymaga bezpiecznego połączenia TLS!", false, true};

constexpr int kFailed = 99;

SoapCryptCtx *ownerOf(struct soap *soap) { return soap ? static_cast<SoapCryptCtx *>(soap->user) : nullptr; }

}  // namespace

SoapCryptCtx::SoapCryptCtx(struct soap *soap, ORVctx *context, bool withTls)
    : SoapTlsChannel(kSettings, isModuleBuild()) {
    attach(soap, context, withTls);
}

int SoapCryptCtx::cryptSend(struct soap *soap, const char *data, std::size_t length) {
    SoapCryptCtx *self = ownerOf(soap);
    if (!self || !data) return kFailed;
    // The module's transport sends no empty block.
    if (length == 0 && isModuleBuild()) return kFailed;
    return self->send(soap, data, length);
}

std::size_t SoapCryptCtx::cryptRecv(struct soap *soap, char *buffer, std::size_t size) {
    SoapCryptCtx *self = ownerOf(soap);
    // Nothing is delivered without a buffer or transport.
    if (!self || !buffer) return 0;
    return self->recv(soap, buffer, size);
}

int SoapCryptCtx::cryptClose(struct soap *soap) {
    SoapCryptCtx *self = ownerOf(soap);
    if (!self) return kFailed;
    return self->close(soap);
}
