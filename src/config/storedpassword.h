#pragma once

// The cipher of server and proxy passwords kept in profile stores: Base64 of
// a 16-byte IV and the AES-128-CBC (PKCS#7) ciphertext, in lines of 64
// characters separated by CR LF. The key is the machine setting
// StoredPasswordKey (16 bytes, REG_BINARY, engine key); without it the
// built-in default of storedpassword.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char *kStoredPasswordKeyValue = "StoredPasswordKey";

// The key in force. A setting that is not 16 bytes of REG_BINARY throws
// std::runtime_error rather than falling back to the default.
std::array<std::uint8_t, 16> storedPasswordKey();

// `lineLength` 0 writes the Base64 text on one line.
std::string encryptStoredPassword(const std::string &clear, std::size_t lineLength = 64);
// Throws on text that is not Base64, a length that is not an IV and whole
// blocks, and bad padding.
std::string decryptStoredPassword(const std::string &stored);
