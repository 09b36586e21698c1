#pragma once

// How many calendar days (UTC) a certificate has left before it expires.

#include <cstdint>
#include <string>

// Fewer days than this left: the user is warned before signing.
inline constexpr int kExpiryWarningDays = 16;

// The day number of the certificate's notAfter minus that of `now` (seconds
// since the epoch), both UTC dates; -1 when the DER does not decode or
// notAfter is not after `now`.
int daysUntilExpiry(const std::string &certificateDer, std::int64_t now);
// The same at the present moment.
int daysUntilExpiry(const std::string &certificateDer);
