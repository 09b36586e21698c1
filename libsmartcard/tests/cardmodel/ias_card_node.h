#pragma once

// The parts of the IAS-ECC card model its sources share.

#include "libsmartcard/tests/cardmodel/ias_card.h"

#include <string>

namespace orvalis::test {

// An ISO/IEC 7816-4 secure-messaging session of the applet.
struct IasCard::Session {
    IsoSmCardSide::Scheme scheme;
    Bytes macKey, encKey, ssc;
};

// The device-authentication environment of MSE SET C1 A4.
struct IasCard::Authentication {
    std::uint32_t algorithm = 0;
    std::uint8_t keyRef = 0;
    bool aes = false;
    std::string hash;               // the KDF's OpenSSL digest name
    std::size_t sessionKeyLength = 16;
    std::size_t block = 8;          // challenge and MAC length
};

namespace ias {

using Bytes = IasCard::Bytes;
using Reply = IasCard::Reply;
using cardapdu::status;

// A BER-TLV object (tags of up to three bytes, lengths of up to 65535).
Bytes tlv(std::uint32_t tag, const Bytes &value);
// One object of `bytes` at `pos`: its tag and value; false when malformed.
bool readTlv(const Bytes &bytes, std::size_t &pos, std::uint32_t &tag, Bytes &value);
// The value of a top-level object with the tag; false when absent.
bool findTag(const Bytes &content, std::uint32_t tag, Bytes &value);
// Replaces or appends a top-level object.
void setTag(Bytes &content, std::uint32_t tag, const Bytes &value);
// `length` bytes of hash(z || counter) || hash(z || counter + 1) || ...
Bytes kdf(const std::string &hash, const Bytes &z, std::uint32_t counter, std::size_t length);

}  // namespace ias

}  // namespace orvalis::test
