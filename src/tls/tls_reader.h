#pragma once

#include <cstdint>
#include <memory>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_messages.h"

namespace TLSAPI {

class TLSKeyServices;

// Cuts one complete handshake message out of `in` and parses it into the
// class its type and the negotiated `version` call for. IO_NEED_MORE_DATA
// (position unchanged) until the whole message is buffered; a body that
// does not parse is IO_DECODE_ERROR or its decoder's status. On IO_OK the
// caller owns `out`. `negotiatedVersion` is held by the messages that read
// it at each use (CertificateRequest, ServerKeyExchange, CertificateVerify)
// and must outlive them.
IOStatus readHandshakeMessage(std::uint8_t keyExchange, int hashType, TLSKeyServices *context,
                              const std::uint16_t *negotiatedVersion, std::uint32_t option7, InputBuffer &in,
                              std::unique_ptr<HandshakeMsg> &out);

// The name of a handshake type for the logs.
const char *handshakeTypeName(std::uint8_t type);

}  // namespace TLSAPI
