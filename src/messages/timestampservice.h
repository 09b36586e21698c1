#pragma once

// The timestamp client's helpers for the certification authority's own
// timestamp service, and the comparison of timestamp tokens.
//
// The service's settings are values of the engine's registry key
// (HKEY_LOCAL_MACHINE): "TsaDomain", the host-name fragment of the service's
// servers (REG_SZ; none or empty: no server is the service's),
// "TsaExcludedHost", the fragment of one of them that gets no derived
// credentials (REG_SZ, optional), "TsaExcludedIssuerName", a text that
// denies them to users whose certificate issuer's common name contains it
// (REG_SZ, optional), and "TsaSecret", the 25-byte credential-derivation
// secret (REG_BINARY).

#include <cstdint>
#include <string>

class SignedCertificate;
class TimeStampToken;
struct ORVctx;

inline constexpr const char *kTsaDomainValue = "TsaDomain";
inline constexpr const char *kTsaSecretValue = "TsaSecret";
inline constexpr const char *kTsaExcludedHostValue = "TsaExcludedHost";
inline constexpr const char *kTsaExcludedIssuerValue = "TsaExcludedIssuerName";
inline constexpr std::size_t kTsaSecretLength = 25;

// The text settings of the service; empty for those not configured.
struct CaTsaSettings {
    std::string domain;
    std::string excludedHost;
    std::string excludedIssuerName;
};
CaTsaSettings readCaTsaSettings();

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
