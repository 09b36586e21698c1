#pragma once

// bcrypt_pbkdf, the key derivation of OpenSSH's encrypted private keys:
// SHA-512 and the expensive key schedule of Blowfish (eksblowfish) over
// rounds, the output bytes spread over the key as the OpenSSH format does.

#include <cstddef>
#include <cstdint>

// Fills `key` (1 to 1024 bytes) from the password and salt; false for a
// zero round count, an empty salt or a key length out of range.
bool BcryptPbkdf(const std::uint8_t *password, std::size_t passwordLength, const std::uint8_t *salt,
                 std::size_t saltLength, std::uint8_t *key, std::size_t keyLength, unsigned int rounds);
