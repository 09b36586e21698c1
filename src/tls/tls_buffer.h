#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/tls/tls_iostatus.h"

namespace TLSAPI {

using ByteVector = std::vector<std::uint8_t>;

// A 24-bit unsigned value held least significant byte first.
struct Uint24 {
    std::uint8_t bytes[3] = {0, 0, 0};
    void set(std::uint32_t value);
    std::uint32_t get() const;
};

// A 16-bit value held least significant byte first, as readUint16 stores it.
struct Uint16 {
    std::uint8_t bytes[2] = {0, 0};
    std::uint16_t get() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
};

// Buffered input with a read position; the unread bytes run from the
// position to the end. Readers never throw on short input: they report
// IO_NEED_MORE_DATA and leave the position alone.
class InputBuffer {
public:
    InputBuffer();

    void append(const std::uint8_t *bytes, std::size_t count);
    void append(const ByteVector &bytes);

    // Throws std::range_error when `position` is not below the buffered size.
    void setPosition(std::size_t position);
    std::size_t getPosition() const { return position; }
    std::size_t size() const { return data.size(); }
    std::size_t remaining() const { return data.size() - position; }
    const std::uint8_t *current() const { return data.data() + position; }

    IOStatus readBytes(std::size_t count, std::uint8_t *destination, std::size_t *missing = nullptr);
    IOStatus readBytes(std::size_t count, ByteVector &destination, std::size_t *missing = nullptr);
    IOStatus readByte(std::uint8_t &out);
    IOStatus readUint16(Uint16 &out, std::size_t *missing = nullptr);
    IOStatus readUint24(Uint24 &out, std::size_t *missing = nullptr);

private:
    void compact(std::size_t incoming);

    std::size_t position = 0;
    ByteVector data;
};

// Output primitives of every codec. Growth doubles the needed size (plus
// one) so that a stream of appends does not reallocate each time.
void reserve(ByteVector &out, std::size_t extra);
void appendBytes(ByteVector &out, const std::uint8_t *bytes, std::size_t count);
void appendVector(ByteVector &out, const ByteVector &bytes);
// Appends `count` bytes from the last to the first: a little-endian integer
// goes out in network order.
void appendReversed(ByteVector &out, const std::uint8_t *bytes, std::size_t count);
void appendUint16(ByteVector &out, std::uint16_t value);
void appendUint32(ByteVector &out, std::uint32_t value);
// A big-endian 32-bit value; IO_NEED_MORE_DATA when fewer than 4 bytes remain.
IOStatus readUint32(InputBuffer &in, std::uint32_t &value);

}  // namespace TLSAPI
