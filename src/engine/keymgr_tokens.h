#pragma once

// The tokens of a PKCS#11 module as one key search sees them: their
// identities, the certificates and public keys read from them, and the
// signing and decryption keys found on them.

#include <cstdint>
#include <memory>
#include <vector>

#include "pkcs11.h"

class SignedCertificate;

// A key identifier (CKA_ID) with the certificate filed under it.
struct TokenKeyPair {
    std::vector<std::uint8_t> keyId;
    std::shared_ptr<SignedCertificate> certificate;
};

// An object read from a token: its CKA_ID and, for a certificate, its CKA_VALUE.
struct TokenObject {
    CK_OBJECT_HANDLE handle = 0;
    std::vector<std::uint8_t> id;
    std::vector<std::uint8_t> value;
};

// One token found by KeyManager::enumerateTokens.
struct PKCS11TokenItemManager {
    static constexpr int kSigning = 0;
    static constexpr int kDecryption = 1;

    // The side's pairs whose certificate is not a self-signed CA certificate.
    int keyAndCertsCount(int side) const;
    bool hasKeyId(int side, const std::vector<std::uint8_t> &keyId) const;
    std::vector<TokenKeyPair> &pairs(int side) { return side == kSigning ? signingPairs : decryptionPairs; }
    const std::vector<TokenKeyPair> &pairs(int side) const {
        return side == kSigning ? signingPairs : decryptionPairs;
    }

    std::uint8_t certificatesRead = 0;
    std::uint8_t publicKeysRead = 0;
    std::uint8_t holdsSigningKey = 0;
    std::uint8_t holdsDecryptionKey = 0;
    std::uint8_t signingKeyHasCertificate = 0;
    std::uint8_t decryptionKeyHasCertificate = 0;
    std::uint8_t reserved[3] = {};
    // The token label (32 characters) and serial number (16), blank-padded.
    char identity[48] = {};
    char label[32] = {};
    char slotDescription[64] = {};
    // The token's model, blank-padded.
    char model[16] = {};
    std::int32_t slotIndex = -1;
    std::vector<TokenKeyPair> signingPairs;
    std::vector<TokenKeyPair> decryptionPairs;
    std::uint8_t protectedAuthPath = 0;
    std::vector<TokenObject> certificateObjects;
    std::vector<TokenObject> publicKeyObjects;
};

// Whether `identity` (a 32-character label, optionally followed by a
// 16-character serial number) names the token of `info`; blanks and zero
// bytes at both ends are not compared.
bool tokenIdentityMatches(const char *identity, std::size_t length, const CK_TOKEN_INFO &info);

// A CA certificate (basicConstraints cA) whose signature verifies with its own key.
bool isSelfSignedCa(SignedCertificate &certificate);
