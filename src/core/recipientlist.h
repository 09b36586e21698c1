#pragma once

// The reading of recipient lists: the items of the text form and
// the binary descriptors, every read within the bytes given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "libx509/dn.h"

// Descriptor types.
inline constexpr int kDescriptorAttributes = 2;
inline constexpr int kDescriptorName = 3;
inline constexpr int kDescriptorCertificate = 4;
inline constexpr int kDescriptorIssuerAndSubject = 5;
inline constexpr int kDescriptorSubjectText = 6;

// Results of reading.
inline constexpr int kRecipientListRead = 0;
inline constexpr int kRecipientListUnreadable = 20;
inline constexpr int kRecipientListMemory = 100;

// The longest item of the text form.
inline constexpr std::size_t kMaxAddressLength = 255;

// One recipient of a descriptor.
struct RecipientDescriptor {
    int type = 0;
    DistinguishedName subject;
    DistinguishedName issuer;  // type 5
    SignedCertificate certificate;  // type 4
    // The bytes the descriptor takes, up to the next one.
    std::size_t size = 0;
};

// The descriptor at `data` (its leading 0 and type byte first) within
// `length` bytes: kRecipientListRead, kRecipientListUnreadable, kRecipientListMemory.
int readRecipientDescriptor(const std::uint8_t *data, std::size_t length, RecipientDescriptor &out);

// The non-empty items of the text form, spaces at both ends removed; the
// text ends at `length` or its first 0 byte.
std::vector<std::string> splitRecipientAddresses(const std::uint8_t *data, std::size_t length);

// The bytes of the recipient list at `list`: the text form up to its 0
// byte; the descriptor form up to and with its closing 0 and type byte 0, each
// descriptor stepped over by its own lengths (an unknown type ends the list
// there, for the reader to refuse). The caller vouches that the list is whole.
std::size_t recipientListLength(const std::uint8_t *list);
