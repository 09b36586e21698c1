#pragma once

#include "libsmartcard/sc_bytebuffer.h"

#include <cstdint>

class LaDhGFpKeyDomain;
class LaRbgDss32;

// Diffie-Hellman domain parameters of a card: prime P, subgroup order Q and
// generator G, big-endian.
class SCDhParams {
public:
    // Bits of P without its leading zero bits; 0 when P is zero.
    std::uint32_t GetPBits() const;
    // P, Q and G into `domain`, which is then taken as valid: the values are
    // the caller's (the library throws on values it cannot use).
    void LoadDomain(LaDhGFpKeyDomain &domain) const;
    // A new key pair in the domain, both values without leading 00 bytes.
    // Without `rbg` a freshly seeded generator is used. False on any failure.
    bool GenerateDhKeyPair(SCByteBuffer &privateOut, SCByteBuffer &publicOut, LaRbgDss32 *rbg) const;
    // Z = peerPublic ^ privateKey mod P without leading 00 bytes; false when
    // the library refuses (a peer value outside 1 < y < P - 1 among others).
    bool ComputeDhSharedSecret(const SCByteBuffer &privateKey, const SCByteBuffer &peerPublic,
                               SCByteBuffer &secretOut) const;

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
