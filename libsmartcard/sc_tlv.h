#pragma once

#include <cstddef>
#include <cstdint>

// BER-TLV (ISO/IEC 7816-4, X.690 basic encoding) and compact-TLV objects.
// A tag is the tag's bytes in order without leading zero bytes (5F 20 is
// 0x5F20), at most 4 bytes; 0 is no tag. Readers return 0 (or null) for
// malformed or truncated input and never read past the available length.

constexpr std::uint32_t SC_BER_INDEFINITE = 0xFFFFFFFFu;
constexpr int SC_BER_FORM_DEFINITE = 0;
constexpr int SC_BER_FORM_INDEFINITE = 2;

constexpr std::uint32_t SC_BER_CLASS_UNIVERSAL = 0x00;
constexpr std::uint32_t SC_BER_CLASS_APPLICATION = 0x40;
constexpr std::uint32_t SC_BER_CLASS_CONTEXT = 0x80;
constexpr std::uint32_t SC_BER_CLASS_PRIVATE = 0xC0;

// Header length (tag and length bytes); `length` gets SC_BER_INDEFINITE for 80.
std::size_t berParseHeader(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                           std::uint32_t *length);

// Total length of the first object; an indefinite object may nest further
// indefinite objects `depth` levels deep. Outputs may be null.
std::size_t berMeasureTlv(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                          std::size_t *headerLength, std::size_t *valueLength, int *form, int depth);
std::size_t berMeasureTlv20(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                            std::size_t *headerLength, std::size_t *valueLength, int *form);

// Total length of the first object; `value` points behind its header.
std::size_t berGetValue(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                        const std::uint8_t **value, std::size_t *valueLength);

// First object with the tag's class and number, searching constructed
// objects `depth` levels down; null when absent or on malformed input.
const std::uint8_t *berFindTlv(const std::uint8_t *buffer, std::size_t length, std::uint32_t tag,
                               std::size_t *headerLength, std::size_t *valueLength, int *form,
                               int depth);

// Total length of an INTEGER-like object (tag 02 unless `tag` is given);
// the value has its leading zero bytes skipped, keeping at least one. A
// constructed tag gives 1.
std::size_t berReadInteger(const std::uint8_t *bytes, std::size_t length, std::uint32_t *tag,
                           const std::uint8_t **value, std::size_t *valueLength);

std::uint32_t berTagClass(std::uint32_t tag);
std::uint32_t berTagNumber(std::uint32_t tag);
bool berTagIsConstructed(std::uint32_t tag);

// Writers return the bytes written, or needed when `out` is null; 0 for an
// invalid request or too little room.
std::size_t berEncodeTag(std::uint32_t tag, std::uint8_t *out, std::size_t room);
std::size_t berEncodeLength(std::uint32_t length, std::uint8_t *out, std::size_t room);
std::size_t berEncodeHeader(std::uint32_t tag, std::uint32_t length, std::uint8_t *out,
                            std::size_t room);
std::size_t berEncodeTlv(std::uint32_t tag, const std::uint8_t *value, std::uint32_t valueLength,
                         std::uint8_t *out, std::size_t room);
std::size_t berHeaderSize(std::uint32_t tag, std::uint32_t length);
std::size_t berTlvSize(std::uint32_t tag, std::uint32_t length);
// Tag for a number (up to 2097151) of a class (SC_BER_CLASS_*); 0 when too large.
std::uint32_t berMakeTag(std::uint32_t number, std::uint32_t tagClass, bool constructed);

// Compact-TLV (header byte: tag in the high nibble, length in the low one).
const std::uint8_t *compactTlvFind(const std::uint8_t *bytes, std::size_t length,
                                   unsigned tagNumber, std::size_t *valueLength);
bool compactTlvHeader(const std::uint8_t *bytes, std::size_t available, unsigned *tag,
                      std::size_t *length);
