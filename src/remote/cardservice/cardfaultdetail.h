#pragma once

// The card service's fault detail. The runtime's one environment keeps a
// Fault's detail as literal XML (its dispatcher knows no CardService type);
// this reads that text into an ns1__WSRecertException.

#include "CardServiceCardEndpointSoapBindingProxy.h"

namespace CardService {

// Reads `detailXml`, whose first element is expected to be the service's
// WSRecertException, on a fresh context with `owner`'s namespace table; the
// result is copied into `owner` and lives as long as the objects of its last
// call. Namespace declarations the text lost to its enclosing elements are
// restored for the element's own prefix (bound to the service namespace).
// Returns SOAP_OK with `out` set, SOAP_NO_DATA for a missing or empty text,
// else the reading's gSOAP error (`out` null).
int readRecertException(struct soap *owner, const char *detailXml, ns1__WSRecertException *&out);

// The same for the Fault of the proxy's last call.
int readRecertException(CardEndpointSoapBindingProxy &proxy, ns1__WSRecertException *&out);

}  // namespace CardService
