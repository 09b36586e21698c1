#pragma once

// RC4 (ARCFOUR) over a caller-owned state, for the cipher kind 4 of old key
// files. Encryption and decryption are the same operation.

#include <array>
#include <cstddef>
#include <cstdint>

// Bytes 0-255 the permutation, 256 the index i, 257 the index j, 258 the
// marker set to 1 by the key schedule.
constexpr std::size_t kRc4StateSize = 259;
using Rc4State = std::array<std::uint8_t, kRc4StateSize>;

// Sets (and wipes) all bytes to 0.
void Rc4Clear(Rc4State &state);

// The key schedule; a key longer than 256 bytes uses its first 256. False,
// with the state cleared, for an empty or null key.
bool Rc4SetKey(Rc4State &state, const std::uint8_t *key, std::size_t keyLength);

// XORs `length` input bytes with the key stream into `output`, continuing the
// stream kept in the state. Input and output may be the same buffer. False,
// nothing written, when the state has no key.
bool Rc4Process(Rc4State &state, const std::uint8_t *input, std::size_t length, std::uint8_t *output);

bool Rc4ProcessInPlace(Rc4State &state, std::uint8_t *buffer, std::size_t length);
