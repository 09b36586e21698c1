#pragma once

// Recognising a CMS message from the head of its DER or BER encoding,
// without decoding it.

#include <cstddef>
#include <cstdint>

// The most bytes of a stream the probe looks at.
inline constexpr std::size_t kCmsProbeLimit = 8192000;

struct CmsProbe {
    // 1 enveloped or signed-and-enveloped data, 2 signed data.
    int type = 0;
    // The content is not inside the message.
    bool detached = false;
};

// True for a ContentInfo of enveloped, signed-and-enveloped or signed data,
// or for bare signed data, whose elements up to the content lie in `data`.
bool probeCms(const std::uint8_t *data, std::size_t size, CmsProbe &out);

// The first 512 bytes of `data` (all of it when shorter, none when empty)
// are Base64 characters, CR, LF or blanks.
bool looksLikeBase64(const std::uint8_t *data, std::size_t size);

// What the DER OBJECT IDENTIFIER at the start of `data` (at most `size`
// bytes) names: `none` when no well-formed identifier lies there.
enum class CmsContentType { none, other, envelopedData, signedData };
CmsContentType decodeContentType(const std::uint8_t *data, std::size_t size);
