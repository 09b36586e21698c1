#pragma once

// What CPExportKey and CPImportKey share: the blob header's fields, the
// codes and flags of the two calls, and little-endian 32-bit fields.

#include <cstddef>
#include <cstdint>

#include "cryptoapi/cryptoapitypes.h"

namespace csp {

inline constexpr orvalis::platform::DWORD kNteBadPublicKey = 0x80090015;
inline constexpr orvalis::platform::DWORD kCryptOaepFlag = 0x40;
inline constexpr orvalis::platform::DWORD kCryptUserProtectedFlag = 0x02;

// BLOBHEADER: bType, bVersion, reserved, aiKeyAlg.
inline constexpr std::size_t kBlobHeaderSize = 8;

// CALG_RSA_KEYX or CALG_RSA_SIGN.
inline bool isRsaKeyPairAlg(orvalis::platform::ALG_ID alg) { return alg == 0xA400 || alg == 0x2400; }

inline std::uint32_t blobDword(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void putBlobDword(std::uint8_t *p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace csp
