#pragma once

// Helpers shared by the revocation manager's OCSP files.

#include <cstdint>
#include <string>
#include <vector>

#include "libx509/x509time.h"

class ASNgenTime;
class SignedCertificate;

namespace revmgrocsp {

// The digest `hashAlgo` (engine number) of `data`; false for a digest the
// engine does not know.
bool digestOf(const std::uint8_t *data, std::size_t length, std::int32_t hashAlgo, std::vector<std::uint8_t> &out);
// The digest of the subjectPublicKey BIT STRING contents of `cert`, without
// the unused-bits octet.
bool publicKeyDigest(SignedCertificate &cert, std::int32_t hashAlgo, std::vector<std::uint8_t> &out);

// A GeneralizedTime as an X.509 time (fraction kept).
X509time toX509Time(const ASNgenTime &time);
// Whole seconds since 1970 UTC.
std::int64_t wholeSeconds(const ASNgenTime &time);

// Log lines at their level, when the logger admits it.
void logInfo(const std::string &line);
void logWarning(const std::string &line);
void logError(const std::string &line);

}  // namespace revmgrocsp
