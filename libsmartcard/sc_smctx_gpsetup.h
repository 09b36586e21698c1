#pragma once

#include <cstdint>

#include "libsmartcard/sc_status.h"

// The host side of the GlobalPlatform secure channel set-up (SCP01, SCP02):
// key diversification, session keys, cryptograms. Static and session keys
// are 16-byte two-key triple-DES keys; challenges and cryptograms 8 bytes
// (the SCP02 card challenge 6 bytes, its sequence counter 2).

// Diversification methods.
constexpr int SC_GP_DIVERSIFY_EMV_CPS11 = 1;
constexpr int SC_GP_DIVERSIFY_VISA2 = 2;

// Diversification key identifiers.
constexpr int SC_GP_KEY_ENC = 1;
constexpr int SC_GP_KEY_MAC = 2;
constexpr int SC_GP_KEY_DEK = 3;

// The INITIALIZE UPDATE response: key diversification data, key
// information, card challenge (SCP02: sequence counter and challenge),
// card cryptogram.
constexpr std::uint32_t SC_GP_INIT_UPDATE_LENGTH = 28;

// A key derived from the master key with the 10-byte key diversification data.
bool scGpDiversifyKey(int method, const std::uint8_t *kdd, int keyId, const std::uint8_t *masterKey,
                      std::uint8_t *out16);
// The three keys; the encryption key and DEK come from the MAC-or-base key
// when not given.
bool scGpDiversifyKeySet(int method, const std::uint8_t *kdd, const std::uint8_t *macOrBaseKey,
                         const std::uint8_t *encKey, const std::uint8_t *dek, std::uint8_t *outMac,
                         std::uint8_t *outEnc, std::uint8_t *outDek);

bool scGpScp01SessionKey(const std::uint8_t *cardChallenge, const std::uint8_t *hostChallenge,
                         const std::uint8_t *staticKey, std::uint8_t *out16);
bool scGpScp01CardCryptogram(const std::uint8_t *sEnc, const std::uint8_t *cardChallenge,
                             const std::uint8_t *hostChallenge, std::uint8_t *out8);
bool scGpScp01HostCryptogram(const std::uint8_t *sEnc, const std::uint8_t *cardChallenge,
                             const std::uint8_t *hostChallenge, std::uint8_t *out8);

// Session key of a 2-byte derivation constant.
void scGpScp02SessionKey(const std::uint8_t *constant, const std::uint8_t *sequenceCounter,
                         const std::uint8_t *staticKey, std::uint8_t *out16);
bool scGpScp02CardCryptogram(const std::uint8_t *sEnc, const std::uint8_t *sequenceCounter,
                             const std::uint8_t *cardChallenge6, const std::uint8_t *hostChallenge,
                             std::uint8_t *out8);
bool scGpScp02HostCryptogram(const std::uint8_t *sEnc, const std::uint8_t *sequenceCounter,
                             const std::uint8_t *cardChallenge6, const std::uint8_t *hostChallenge,
                             std::uint8_t *out8);

// What one key set gives when it produces the card's cryptogram; wiped on release.
struct SCGpSession {
    SCGpSession() = default;
    SCGpSession(const SCGpSession &) = delete;
    SCGpSession &operator=(const SCGpSession &) = delete;
    ~SCGpSession();

    std::uint8_t macKey[16];  // SCP01 S-MAC, SCP02 C-MAC key
    std::uint8_t encKey[16];  // S-ENC
    std::uint8_t dekKey[16];  // SCP02 DEK session key
    std::uint8_t rMacKey[16]; // SCP02 R-MAC key
    std::uint8_t hostCryptogram[8];
    std::uint8_t cMac[8];     // of EXTERNAL AUTHENTICATE
};

// One key set against the INITIALIZE UPDATE response: 0 with the session,
// SC_E_CRYPT_ERROR when the card cryptogram differs.
ScStatus scGpScp01Authenticate(const std::uint8_t *initUpdateResponse, const std::uint8_t *hostChallenge,
                               const std::uint8_t *staticEncKey, const std::uint8_t *staticMacKey, int level,
                               SCGpSession *session);
ScStatus scGpScp02Authenticate(const std::uint8_t *initUpdateResponse, const std::uint8_t *hostChallenge,
                               const std::uint8_t *staticMacOrBaseKey, const std::uint8_t *staticEncKey,
                               const std::uint8_t *staticDek, int level, int impl, SCGpSession *session);
