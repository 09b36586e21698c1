/*
 * Encodes and decodes one key-share entry and passes its curve and point on to the ECDH
 * parameters; bareGroup must be set before read or write, as it decides whether key fields are on
 * the wire.
 */
#include "src/tls/tls_keyshare.h"

#include <stdexcept>

#include "src/tls/tls_keyexchange.h"

namespace TLSAPI {

void TLS13KeyShare::setDomain(std::uint16_t namedGroup) {
    const LaGeneralDsaKeyDomain *curve = tlsCurveDomain(namedGroup);
    if (!curve) throw std::runtime_error("TLS13KeyShare::setDomain unknown EC algorithm");
    group = namedGroup;
    domain = curve;
}

IOStatus TLS13KeyShare::read(InputBuffer &in) {
    Uint16 code;
    if (in.readUint16(code) != IO_OK) return IO_NEED_MORE_DATA;
    group = code.get();
    // An unknown group is no error here: domain becomes null, the key bytes are still consumed,
    // and toECDHParameters refuses the entry later.
    domain = tlsCurveDomain(group);
    keyExchange.clear();
    if (bareGroup) return IO_OK;
    Uint16 keyLength;
    if (in.readUint16(keyLength) != IO_OK) return IO_NEED_MORE_DATA;
    if (keyLength.get() == 0) return IO_INVALID_LENGTH;
    return in.readBytes(keyLength.get(), keyExchange);
}

void TLS13KeyShare::write(ByteVector &out) const {
    appendUint16(out, group);
    if (bareGroup) return;
    appendUint16(out, static_cast<std::uint16_t>(keyExchange.size()));
    appendVector(out, keyExchange);
}

IOStatus TLS13KeyShare::toECDHParameters(TLSECParameters &params, ByteVector &point) const {
    // Both checks precede the first assignment, so a refused entry leaves params and point
    // unchanged.
    if (!tlsCurveDomain(group) || keyExchange.size() > 255) return IO_DECODE_ERROR;
    params.setDomain(group);
    point = keyExchange;
    return IO_OK;
}

}  // namespace TLSAPI
