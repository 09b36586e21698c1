#pragma once

// Key files of the SSH and Windows tools written from a key taken apart:
// the OpenSSH private key (plain or AES-256-CTR under bcrypt_pbkdf) and the
// RFC 4716 public key (SSH-2), the PuTTY private key (version 2, plain or
// AES-256-CBC under a passphrase), the SSH-1 private (plain or 3DES) and
// public key files, the DSS PRIVATEKEYBLOB of a DSA key, and the PVK file
// around a PRIVATEKEYBLOB (plain or RC4 under a password).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "src/TokenDesk/pintext.h"

class DSAPrivateKey;
class ECDomainParameters;
class ECPrivateKey;
class RSAPrivateKey;
class SubPubKeyInfo;

// The numbers of an RSA or EC key, big-endian without leading zeros (the EC
// point and private scalar as stored). The private members are empty for a
// public key.
struct SshKeyParts {
    enum Type { kNone, kRsa, kEc } type = kNone;
    std::vector<std::uint8_t> n, e;  // RSA public
    SecureBuffer d, p, q, coefficient;  // RSA private (coefficient = q^-1 mod p)
    std::string curve;                 // "nistp256", "nistp384", "nistp521"; empty: no SSH name
    std::vector<std::uint8_t> point;   // EC public point
    SecureBuffer scalar;               // EC private value
    bool hasPrivate = false;
};

// Taking a key apart: false when it lacks a number (an EC key with a curve
// without an SSH name still comes apart, with `curve` empty).
bool SshKeyPartsFromRsa(RSAPrivateKey &key, SshKeyParts &out);
bool SshKeyPartsFromEc(ECPrivateKey &key, SshKeyParts &out);
bool SshKeyPartsFromPublicKeyInfo(SubPubKeyInfo &info, SshKeyParts &out);

// The SSH name of a named curve ("nistp256", "nistp384", "nistp521");
// empty for any other.
std::string SshCurveName(ECDomainParameters &parameters);

// The SSH-2 algorithm name ("ssh-rsa", "ecdsa-sha2-nistp256"...); empty when
// the key has none.
std::string SshAlgorithmName(const SshKeyParts &key);
// The SSH-2 public key blob (RFC 4253 6.6, RFC 5656 3.1); empty without a name.
std::vector<std::uint8_t> SshPublicKeyBlob(const SshKeyParts &key);

// "---- BEGIN SSH2 PUBLIC KEY ----" with the comment header; empty without a name.
std::string Rfc4716PublicKey(const SshKeyParts &key, const std::string &comment);
// "-----BEGIN OPENSSH PRIVATE KEY-----"; with a passphrase AES-256-CTR under
// bcrypt_pbkdf of it over `salt` (kOpenSshSaltLength bytes) and
// kOpenSshKdfRounds rounds. `check` fills both check words. Empty without a
// name or private part. The caller wipes it.
inline constexpr std::size_t kOpenSshSaltLength = 16;
inline constexpr unsigned int kOpenSshKdfRounds = 16;
std::string OpenSshPrivateKey(const SshKeyParts &key, const std::string &comment, const std::string &passphrase,
                              std::uint32_t check, const std::uint8_t *salt);
// "PuTTY-User-Key-File-2", encrypted with AES-256-CBC when the passphrase is
// not empty. Empty without a name or private part. The caller wipes it.
std::string PuttyPrivateKey(const SshKeyParts &key, const std::string &comment, const std::string &passphrase);
// "SSH PRIVATE KEY FILE FORMAT 1.1" (RSA only), encrypted with the SSH-1
// 3DES under MD5 of the passphrase when one is given; `check` gives the two
// check bytes. Empty for any other key. The caller wipes it.
std::string Ssh1PrivateKey(const SshKeyParts &key, const std::string &comment, const std::string &passphrase,
                           std::uint16_t check);
// "bits exponent modulus comment" in decimal (RSA only); empty otherwise.
std::string Ssh1PublicKey(const SshKeyParts &key, const std::string &comment);

// The PRIVATEKEYBLOB of a DSA key: BLOBHEADER {7, 2, 0, CALG_DSS_SIGN},
// DSSPUBKEY "DSS2" with the bit length of p, then p, q, g and x
// little-endian in fields of p's length, 20, p's length and 20 bytes, and a
// DSSSEED without a seed (all 0xFF). Only a q of 160 bits fits; empty
// otherwise. The caller wipes it.
std::string DssPrivateKeyBlob(DSAPrivateKey &key);
// Whether the blob carries a key of these big-endian p and q.
bool DssBlobFits(const std::uint8_t *p, std::size_t pLength, const std::uint8_t *q, std::size_t qLength);

// A PVK file around a PRIVATEKEYBLOB: `keySpec` 1 AT_KEYEXCHANGE, 2
// AT_SIGNATURE; with a password the blob after its 8-byte header is RC4
// encrypted under the first 16 bytes of SHA-1(salt || password) (`salt`
// 16 bytes). Empty for a blob shorter than its header. The caller wipes it.
std::string PvkFile(const std::uint8_t *blob, std::size_t length, std::uint32_t keySpec, const std::string &password,
                    const std::uint8_t *salt);

// Decimal text of a big-endian magnitude ("0" for none).
std::string DecimalText(const std::uint8_t *magnitude, std::size_t length);
