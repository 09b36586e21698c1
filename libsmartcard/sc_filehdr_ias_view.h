#pragma once

// The SDO structure of an IAS-ECC header's bytes, shared by the IAS header
// sources: it reads any header kind, since the card profile keeps its
// security environments as plain headers.

#include <cstdint>

class SCFileHeader;

struct IasSdoView {
    std::uint32_t tag = 0;                // the effective tag
    std::uint32_t classTag = 0;           // 0 when the header is no SDO
    const std::uint8_t *body = nullptr;   // the SDO's value
    std::uint32_t bodyLength = 0;
    // The SDO object inside the wrappers (offset and whole length in the
    // content); -1 when the template tag is the SDO tag itself.
    std::int64_t objectOffset = -1;
    std::uint32_t objectLength = 0;
};

IasSdoView iasSdoView(std::uint32_t templateTag, const std::uint8_t *content, std::uint32_t length);
IasSdoView iasSdoView(const SCFileHeader &header);

// The value of a top-level object with the tag, null when absent.
const std::uint8_t *iasFindTop(const std::uint8_t *bytes, std::uint32_t length, std::uint32_t tag,
                               std::uint32_t *valueLength);

// A part of the SDO (`partTag` A0 or the class's data tag): its value in
// the body, or the whole content of a header that holds that part alone.
const std::uint8_t *iasSdoPart(const SCFileHeader &header, std::uint32_t partTag, std::uint32_t *length);

// A big-endian value of at most four bytes.
std::uint32_t iasNumber(const std::uint8_t *bytes, std::uint32_t length);
