#pragma once

#include <cstdint>

#include "libsmartcard/sc_status.h"

class SCSmCtx;

// The plain command exchange below secure messaging (the card's transmit
// with length correction).
class SCApduTransport {
public:
    virtual ~SCApduTransport() = default;
    // Sends CLA INS P1 P2 with `lc` data bytes expecting `le` response bytes
    // (0: none). `*responseLen` holds the capacity of `response` on entry and
    // the received length on return (null: no response data expected); the
    // card's status word goes to *sw. Returns the transport status.
    virtual ScStatus Transmit(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                              const std::uint8_t *data, std::uint32_t lc, std::uint32_t le, std::uint8_t *response,
                              std::uint32_t *responseLen, std::uint16_t *sw) = 0;
};

// The outcome of an exchange besides its status.
struct SCSmReply {
    std::uint16_t sw = 0;       // the last status word; the inner one when the response carried it
    std::uint16_t innerSw = 0;  // the status word inside the protected response, 0 when none
    bool verified = false;      // response data arrived and passed the secure-messaging check
};

// One command under the card's context: a fresh challenge as SSC where the
// implementation asks for it, protection, the exchange, GET RESPONSE chaining
// on 61xx (bounded by 0xFFFF bytes and ended by an answer without data), and
// the check and unwrapping of the response into `response`. Without a keyed,
// active context the command goes plain. A failed response check suspends the
// context and gives SC_E_SECURE_MESSAGING_CORRUPTED.
ScStatus scSmTransmit(SCSmCtx *ctx, SCApduTransport &transport, std::uint8_t cla, std::uint8_t ins,
                      std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint32_t lc,
                      std::uint8_t *response, std::uint32_t *responseLen, SCSmReply *reply);
