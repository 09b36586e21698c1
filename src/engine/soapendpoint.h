#pragma once

// The endpoint a gSOAP client under the engine's TLS transport is given:
// the transport adds TLS, so gSOAP sees the plain scheme.

#include <string>

// "https://host/path" becomes "http://host:443/path" with `tls` set; an
// address with ":<digits>/" anywhere keeps its port. With `schemeAnyCase`
// the scheme is recognised in any letter case (and written "http://").
// Other addresses are returned unchanged with `tls` cleared. Throws
// std::runtime_error "invalid address" for a TLS address that names no
// port and has no '/' after its host.
std::string soapTlsEndpoint(const std::string &address, bool &tls, bool schemeAnyCase = false);
