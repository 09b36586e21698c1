#pragma once

// What session-key encryption and decryption share: the key layout of the
// Tirva device's DES variants and the steps of an EC key agreement with
// software keys.

#include <cstdint>
#include <vector>

#include "src/engine/keymanager.h"

// Reorders the 8-byte parts of a key of `family` (4 and 5: 3, 2, 1; 6: 1,
// 4, 3, 2, 5); other families are left as they are. Its own inverse.
void tirvaKeyLayout(std::uint8_t *key, int family);

// The three AES key-wrap identifiers.
bool isAesKeyWrap(const ASNobjectId &algorithm);

// The ECDH secret of `own` and the point `peer` read on own's named curve
// `curve` into `secret`: 0, EKM_MEM, 68 (a point or key that does not serve).
int ecdhSecret(ECPrivateKey &own, const ASNobjectId &curve, ECPublicKey &peer, std::vector<std::uint8_t> &secret);

// `length` bytes of key-encryption key from `secret` by the derivation of
// `data`: the secret itself (kind 0), HKDF without other information (3),
// MGF1 or KDF2 over the DER of `data.sharedInfo` (1, 2). Crypto-library
// exceptions pass through (another kind is its not-implemented one).
void deriveKeyEncryptionKey(const std::vector<std::uint8_t> &secret, const SesKeyData &data, std::uint32_t length,
                            std::vector<std::uint8_t> &out);

// The DER of the record; empty when it does not encode.
std::vector<std::uint8_t> sharedInfoDer(const SesKeyData &data);

