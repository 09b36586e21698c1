#pragma once

#include "libsmartcard/sc_bytebuffer.h"

#include <cstdint>

// Diffie-Hellman domain parameters of a card: prime P, subgroup order Q and
// generator G, big-endian.
class SCDhParams {
public:
    SCByteBuffer P;
    SCByteBuffer Q;
    SCByteBuffer G;
};

// The Diffie-Hellman set-up a secure-messaging context was keyed from, kept
// so that the channel can be re-established with fresh session keys.
class SCDhSetupData {
public:
    SCByteBuffer P;
    SCByteBuffer Q;
    SCByteBuffer G;
    std::int32_t hash = 0;         // the key-derivation hash
    std::int32_t dhParamRef = 255; // the card's reference of P, Q and G (low byte)
};
