#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t SC_PROTOCOL_T0 = 0x10000;
constexpr std::uint32_t SC_PROTOCOL_T1 = 0x20000;

// Reads an answer-to-reset (ISO/IEC 7816-3). Gives the historical bytes
// (null when there are none), the protocols announced by TD bytes that are
// followed by a further TD byte (SC_PROTOCOL_*), and the bit rate at the
// 3.5712 MHz default clock from TA1 (0 when TA1 is absent or reserved).
// Outputs may be null. False for a malformed or truncated ATR.
bool parseAtr(const std::uint8_t *atr, std::size_t length, const std::uint8_t **historical,
              std::size_t *historicalCount, std::uint32_t *protocols, std::uint32_t *bitRate);
