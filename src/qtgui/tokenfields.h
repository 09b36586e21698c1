#pragma once

// The texts of CK_TOKEN_INFO and CK_SLOT_INFO fields (blank-padded UTF-8)
// and the token criteria of the Pkcs11Utils lookups. Internal to
// Pkcs11Utils' sources.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "src/qtgui/tokendescription.h"

namespace tokenfields {

// Trimmed at both ends.
inline QString trimmed(const CK_UTF8CHAR *bytes, std::size_t width) {
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), static_cast<int>(width)).trimmed();
}

// Trailing blanks removed (what the token tree shows).
inline QString withoutTrailingBlanks(const CK_UTF8CHAR *bytes, std::size_t width) {
    std::size_t length = width;
    while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\0')) --length;
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), static_cast<int>(length));
}

// Each non-empty criterion equal to the token's value.
inline bool meets(const TokenDescription &token, const TokenDescription &wanted) {
    const auto ok = [](const QString &criterion, const QString &value) {
        return criterion.isEmpty() || criterion == value;
    };
    return ok(wanted.label, token.label) && ok(wanted.serialNumber, token.serialNumber) &&
           ok(wanted.manufacturer, token.manufacturer) && ok(wanted.slotDescription, token.slotDescription) &&
           ok(wanted.model, token.model);
}

inline bool noCriteria(const TokenDescription &wanted) {
    return wanted.label.isEmpty() && wanted.serialNumber.isEmpty() && wanted.manufacturer.isEmpty() &&
           wanted.slotDescription.isEmpty() && wanted.model.isEmpty();
}

// A certificate object's CKA_VALUE as a certificate; false when it does not decode.
inline bool decodeCertificate(const std::vector<std::uint8_t> &der, CK_ULONG length, SignedCertificate &certificate) {
    if (der.empty() || length == 0 || length > der.size()) return false;
    try {
        return certificate.readFrom(der.data(), static_cast<int>(length), 0) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace tokenfields
