#pragma once

// Whether the identifier of a signer or recipient (RFC 5652 5.3 and 6.2.1:
// issuerAndSerialNumber or subjectKeyIdentifier) names the holder of a
// certificate.

#include <cstdint>
#include <vector>

#include "libasn/asnocstr.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"

// True when `identifier` equals the certificate's subjectKeyIdentifier
// extension or `keyIdentifier` (the holder's own identifier of the key;
// empty: none). An empty identifier names nobody.
bool keyIdentifierNames(ASNoctstr &identifier, SignedCertificate &certificate,
                        const std::vector<std::uint8_t> &keyIdentifier = {});

// True when `id` holds the certificate's issuer and serial number.
bool issuerAndSerialNames(IssuerAndSerialNumber &id, SignedCertificate &certificate);
