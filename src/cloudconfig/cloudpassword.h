#pragma once

// The proxy password of the remote-token file (PASS): Base64, on one line,
// of a random 16-byte IV and the AES-128-CBC (PKCS#7) ciphertext under the
// suite's stored-password key.

#include <string>

// An empty password gives the empty text.
std::string encryptCloudPassword(const std::string &clear);
// CR, LF and blanks are skipped; an empty value gives the empty password.
// Throws std::runtime_error on a value that does not decrypt.
std::string decryptCloudPassword(const std::string &stored);
