#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Protocol bits of a card model (the PC/SC protocol values).
constexpr unsigned long SCSIM_PROTOCOL_T0 = 0x1;
constexpr unsigned long SCSIM_PROTOCOL_T1 = 0x2;

// A card played by the simulator (or served to vpcd): its ATR, its
// protocols and its answers to command APDUs.
class ScSimCard {
public:
    virtual ~ScSimCard() = default;
    virtual std::vector<std::uint8_t> Atr() const = 0;
    virtual unsigned long Protocols() const = 0;
    // Power-on or reset: the card's volatile state is lost.
    virtual void Reset() = 0;
    // One command APDU in, its response (data, SW1, SW2) out.
    virtual std::vector<std::uint8_t> Transmit(const std::uint8_t *apdu, std::size_t length) = 0;
};
