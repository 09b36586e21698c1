#pragma once

// One certificate found on a token, with the slot and token it lies on. A
// value: it owns all its members and is copied freely; other code identifies
// a record by the address of its `certificate` member.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "libx509/certificate.h"

struct CertificateDesc {
    // Blank-padded as the PKCS#11 library reports them, not terminated.
    std::array<char, 64> slotDescription{};
    std::array<char, 32> manufacturerId{};
    std::array<char, 32> tokenLabel{};
    // The certificate object's CKA_ID.
    std::string id;
    std::vector<std::uint8_t> certificateDer;
    // As the engine delivers it: the terminating zero byte is counted.
    std::string libraryPath;
    // Not filled by the token search (zero).
    std::array<char, 16> tokenModel{};
    std::array<char, 16> tokenSerialNumber{};
    SignedCertificate certificate;
};
