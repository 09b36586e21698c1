#pragma once

// Log lines for the values of the parameter calls: the END lines of the Get
// calls and the detail lines the Set calls write before they are forwarded.
// PINs and private key values never reach the log, only their lengths. The
// decoders read the buffers only within the lengths the provider reported
// and never change them.

#include <cstddef>
#include <cstdint>

namespace cspwrapper {

// True when a NUL lies within the first n bytes.
bool isTerminatedWithin(const void *buffer, std::size_t n);

// Whether the bytes are exactly one RSA public key blob: BLOBHEADER of a
// PUBLICKEYBLOB, RSAPUBKEY "RSA1" and a modulus of its bit length, nothing
// after it. Only such a blob is dumped; any other key blob may hold secrets.
bool isPublicKeyBlob(const std::uint8_t *blob, std::size_t length);

// Whether a provider parameter carries a PIN (read or written).
bool isPinProvParam(std::uint32_t param);

// After a successful CPGetProvParam / CPGetHashParam.
void logGetProvParamEnd(const char *function, std::uint32_t param, const std::uint8_t *pbData,
                        const std::uint32_t *pcbDataLen, std::uint32_t flags);
void logGetHashParamEnd(const char *function, std::uintptr_t hHash, std::uint32_t param, const std::uint8_t *pbData,
                        const std::uint32_t *pcbDataLen);
// After CPGetKeyParam whatever its result (the salt length is kept from a
// failure with ERROR_MORE_DATA as well); writes the END line on success.
void logGetKeyParamEnd(const char *function, std::uintptr_t hKey, std::uint32_t param, const std::uint8_t *pbData,
                       const std::uint32_t *pcbDataLen, bool succeeded, std::uint32_t error);

// Before the Set calls; only with the setting LogUnsafeParameters on.
void logSetProvParamDetails(const char *function, std::uint32_t param, const std::uint8_t *pbData);
void logSetKeyParamDetails(const char *function, std::uintptr_t hKey, std::uint32_t param, const std::uint8_t *pbData);
void logSetHashParamDetails(const char *function, std::uintptr_t hHash, std::uint32_t param,
                            const std::uint8_t *pbData);

}  // namespace cspwrapper
