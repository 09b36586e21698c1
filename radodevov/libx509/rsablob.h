#pragma once

// CryptoAPI RSA key blobs: PUBLICKEYBLOB and PRIVATEKEYBLOB (an 8-byte
// BLOBHEADER, then RSAPUBKEY "RSA1"/"RSA2", bit length, public exponent and
// the numbers, all little-endian) read into and written from the PKCS#1
// key structures. Readers never read past the given length and answer 0
// for anything short or malformed.

#include <cstddef>
#include <cstdint>

#include "libasn/asnint.h"
#include "libx509/rsaprvkey.h"
#include "libx509/rsapukey.h"

// BLOBHEADER bType values and RSAPUBKEY magics.
inline constexpr std::uint8_t kPublicKeyBlob = 6;
inline constexpr std::uint8_t kPrivateKeyBlob = 7;
inline constexpr std::uint32_t kRsa1Magic = 0x31415352;  // "RSA1"
inline constexpr std::uint32_t kRsa2Magic = 0x32415352;  // "RSA2"

// A PUBLICKEYBLOB or the public part of a PRIVATEKEYBLOB: bytes consumed
// (body + 8), or 0.
std::size_t readRsaPublicKeyBlob(const std::uint8_t *blob, std::size_t length, RSAPublicKey &key);
// RSAPUBKEY ("RSA1" or "RSA2") and the modulus: k + 12 bytes, or 0.
std::size_t readRsaPublicKeyBody(const std::uint8_t *data, std::size_t length, RSAPublicKey &key);
// A PRIVATEKEYBLOB: body + 8 bytes, or 0.
std::size_t readRsaPrivateKeyBlob(const std::uint8_t *blob, std::size_t length, RSAPrivateKey &key);
// "RSA2" with the eight numbers (k even): 9k/2 + 12 bytes, or 0.
std::size_t readRsaPrivateKeyBody(const std::uint8_t *data, std::size_t length, RSAPrivateKey &key);

// The RSA2 body of a key whose bit length is a multiple of 16: with a null
// output the size is stored and 1 returned; with a short one the size is
// stored and 0 returned; else the size is written and returned. -1 for an
// incomplete key or a number that does not fit its field.
int writeRsaPrivateKeyBody(RSAPrivateKey &key, std::uint8_t *out, std::uint32_t &length);
// BLOBHEADER {7, 2, 0, algId} and the body: as above with 8 more bytes.
int writeRsaPrivateKeyBlob(RSAPrivateKey &key, std::uint8_t *out, std::uint32_t &length, std::uint32_t algId);

// The integer's significant bytes, least significant first, into `width`
// bytes when they fit, the rest zero-filled when asked; returns the count
// of significant bytes (0 for zero).
std::size_t writeLittleEndianInteger(ASNinteger &value, std::uint8_t *out, std::size_t width, bool zeroFill);
// The bit length of an integer's magnitude; 0 for zero.
std::uint32_t integerBitLength(ASNinteger &value);

void reverseBytes(std::uint8_t *buffer, std::size_t length);
void copyReversed(const std::uint8_t *source, std::uint8_t *destination, std::size_t length);
