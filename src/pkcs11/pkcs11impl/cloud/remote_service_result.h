#pragma once

// What the remote service managers return: one integer per call, kept by
// the remote-token manager as its last error, and the proxy they run over.

#include <cstdint>

#include "src/remote/remoteproxy.h"

namespace quenzelcloud {

// 0 success; 1 the transport failed (TLS, tunnel, time-out: gSOAP status
// SOAP_SSL_ERROR) or a failure without a fault; 2 any other SOAP failure or
// a refused request; 4-29 the seal service's exception codes; 30-66 the
// sign-session service's error names.
using RemoteServiceResult = std::int32_t;

inline constexpr RemoteServiceResult kRemoteOk = 0;
inline constexpr RemoteServiceResult kRemoteTransportError = 1;
inline constexpr RemoteServiceResult kRemoteSoapError = 2;
// A seal exception without a known code.
inline constexpr RemoteServiceResult kRemoteSealUnknownError = 9;
// A seal login found no signed authentication token (nothing was sent).
inline constexpr RemoteServiceResult kRemoteNoAuthToken = 10;
// The seal service's WrongPswd and the sign-session service's WRONG_KEY_PSWD.
inline constexpr RemoteServiceResult kRemoteSealWrongPassword = 14;
inline constexpr RemoteServiceResult kRemoteSignWrongKeyPassword = 53;

// A proxy as the managers take it: empty host or a port of 0 or less means
// none. The password is wiped when the record goes.
using ProxySettings = ::RemoteProxy;

}  // namespace quenzelcloud
