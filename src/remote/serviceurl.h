#pragma once

// The address form the SOAP runtime is given for a service whose transport
// adds TLS itself: the runtime must see a plain "http://" address.

#include <string>

namespace remote {

// Rewrites "http://" or "https://", host, optional ":" port, path, query
// and fragment as "http://" host ":" port path (port 443 for "https", 80
// for "http" when none is given; query and fragment dropped). An address
// of another form (another or capitalised scheme, no host, a blank after
// the scheme) stays unchanged.
void parseServiceUrl(std::string &address);

}  // namespace remote
