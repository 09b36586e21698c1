#pragma once

// Streaming Base64 (RFC 4648 alphabet, "=" padding) for message bodies.

#include <cstdint>

#include "src/messages/mimecodec.h"

// Writes lines of 64 characters, each ended by CR LF; the last, shorter
// line is ended at the final call. Input is taken in blocks of 129 bytes
// and each block's text is written with one write; without `final` up to
// 128 bytes stay pending and lines continue across calls.
// Results: 0, MIME_READ_ERROR, MIME_WRITE_ERROR.
class EncodeBase64 : public EncodeBase {
public:
    EncodeBase64() = default;
    int encode(GenericFile *in, bool final, GenericFile *out) override;
    void reset() override;

private:
    static constexpr int kBlock = 129;

    std::uint8_t pending[kBlock];
    int pendingCount = 0;
    int column = 0;
};

// Reads Base64 text in blocks of 212 characters, skipping TAB, LF and CR.
// Padding does not end the text: a group may follow a padded one. At the
// final call an incomplete group is an error.
// Results: 0, MIME_READ_ERROR, MIME_WRITE_ERROR, MIME_BAD_ENCODING.
class DecodeBase64 : public DecodeBase {
public:
    DecodeBase64() = default;
    void reset() override;
    int decode(GenericFile *in, bool final, GenericFile *out) override;

private:
    static constexpr int kBlock = 212;

    char pending[kBlock];
    int pendingCount = 0;
    char quartet[4];
    int quartetCount = 0;
};

// True when a fresh DecodeBase64 accepts the `length` bytes at `data` (with
// `final`, the block must end on a complete group).
bool isBase64Text(const void *data, int length, bool final);
