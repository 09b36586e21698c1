#pragma once

// The timestamp client's helpers for the certification authority's own
// timestamp service, and the comparison of timestamp tokens.
//
// The service's settings are values of the engine's registry key
// (HKEY_LOCAL_MACHINE): "TsaDomain", the service's domain (REG_SZ), and
// "TsaSecret", the 25-byte credential-derivation secret (REG_BINARY).

#include <cstdint>
#include <string>

class SignedCertificate;
class TimeStampToken;
struct ORVctx;

inline constexpr const char *kTsaDomainValue = "TsaDomain";
inline constexpr const char *kTsaSecretValue = "TsaSecret";
inline constexpr std::size_t kTsaSecretLength = 25;

// SHA-256 of `text` as 64 lower-case hexadecimal digits; std::runtime_error
// "orvHashMem error: <code> - <text>" when hashing fails.
std::string sha256Hex(const std::string &text);

// 0 and the address of the first configured timestamp server that contains
// the domain setting; EORV_TS_ALL_SERVERS_FAIL when none does (or the domain
// is not configured), EORV_API_INV_PAR after 32 servers without a hit.
std::int32_t findCaTimeStampServer(ORVctx *context, std::string &address);

// The service's login and password for a signer's certificate: 0, or
// EORV_API_INV_PAR for a null certificate. std::runtime_error when the
// secret setting is missing or not 25 bytes long, or hashing fails.
std::int32_t deriveTsaCredentials(SignedCertificate *certificate, std::string &login, std::string &password);

// The same object, or equal policy, imprint, serial number and generation time.
bool timeStampTokensEqual(const TimeStampToken &a, const TimeStampToken &b);
