/*
 * Implements the byte buffers under the TLS codecs: a reader that consumes buffered input, and
 * append functions that extend an output vector. The wire is big-endian while Uint16 and Uint24
 * hold the least significant byte first, so readers swap on the way in and appendReversed() swaps
 * on the way out. The multi-byte readers go through readBytes(), which checks the length before it
 * moves the position, so a short read can be repeated after more input is appended.
 */
#include "src/tls/tls_buffer.h"

#include <cstring>
#include <stdexcept>

namespace TLSAPI {

namespace {

constexpr std::size_t INITIAL_RESERVE = 0x9000;
constexpr std::size_t COMPACT_THRESHOLD = 147457;

// Reserves 2n + 1 bytes once n reaches the capacity. A new InputBuffer holds 36864 bytes, so a
// first append of 40000 reserves 80001.
void growFor(ByteVector &out, std::size_t newSize) {
    if (newSize >= out.capacity()) out.reserve(2 * newSize + 1);
}

}  // namespace

// Keeps the low 24 bits: 0x00010203 is stored as 03 02 01.
void Uint24::set(std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
}

std::uint32_t Uint24::get() const {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16);
}

InputBuffer::InputBuffer() { data.reserve(INITIAL_RESERVE); }

// Drops bytes already read. A fully read buffer is emptied at once; otherwise the unread tail
// moves to the front only when the size would reach the threshold, which spares a move on each
// append. With 140000 bytes buffered, 130000 read and 10000 incoming, 10000 remain and the
// position becomes 0. Positions and current() pointers taken earlier are then stale.
void InputBuffer::compact(std::size_t incoming) {
    if (position == 0) return;
    if (position >= data.size()) {
        data.clear();
        position = 0;
    } else if (data.size() + incoming >= COMPACT_THRESHOLD) {
        data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(position));
        position = 0;
    }
}

void InputBuffer::append(const std::uint8_t *bytes, std::size_t count) {
    compact(count);
    if (count == 0) return;
    growFor(data, data.size() + count);
    data.insert(data.end(), bytes, bytes + count);
}

void InputBuffer::append(const ByteVector &bytes) { append(bytes.data(), bytes.size()); }

void InputBuffer::setPosition(std::size_t newPosition) {
    if (newPosition >= data.size()) throw std::range_error("InputBuffer: index out of range");
    position = newPosition;
}

IOStatus InputBuffer::readBytes(std::size_t count, std::uint8_t *destination, std::size_t *missing) {
    if (count > remaining()) {
        // Tells the caller how many more bytes to fetch: 5 wanted with 2 left gives 3. It is not
        // written on success.
        if (missing) *missing = count - remaining();
        return IO_NEED_MORE_DATA;
    }
    if (count) std::memcpy(destination, data.data() + position, count);
    position += count;
    return IO_OK;
}

IOStatus InputBuffer::readBytes(std::size_t count, ByteVector &destination, std::size_t *missing) {
    if (count > remaining()) {
        if (missing) *missing = count - remaining();
        return IO_NEED_MORE_DATA;
    }
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(position);
    // Adds to the destination instead of replacing it, so callers that reuse a vector clear it
    // first.
    destination.insert(destination.end(), first, first + static_cast<std::ptrdiff_t>(count));
    position += count;
    return IO_OK;
}

IOStatus InputBuffer::readByte(std::uint8_t &out) {
    if (remaining() == 0) return IO_NEED_MORE_DATA;
    out = data[position++];
    return IO_OK;
}

IOStatus InputBuffer::readUint16(Uint16 &out, std::size_t *missing) {
    std::uint8_t wire[2];
    const IOStatus status = readBytes(2, wire, missing);
    if (status != IO_OK) return status;
    // Wire bytes 01 02 become {02, 01}, and get() returns 0x0102.
    out.bytes[0] = wire[1];
    out.bytes[1] = wire[0];
    return IO_OK;
}

IOStatus InputBuffer::readUint24(Uint24 &out, std::size_t *missing) {
    std::uint8_t wire[3];
    const IOStatus status = readBytes(3, wire, missing);
    if (status != IO_OK) return status;
    out.bytes[0] = wire[2];
    out.bytes[1] = wire[1];
    out.bytes[2] = wire[0];
    return IO_OK;
}

void reserve(ByteVector &out, std::size_t extra) {
    const std::size_t sum = out.size() + extra;
    if (sum >= out.capacity()) out.reserve(2 * sum + 1);
}

void appendBytes(ByteVector &out, const std::uint8_t *bytes, std::size_t count) {
    if (count == 0) return;
    growFor(out, out.size() + count);
    out.insert(out.end(), bytes, bytes + count);
}

void appendVector(ByteVector &out, const ByteVector &bytes) { appendBytes(out, bytes.data(), bytes.size()); }

void appendReversed(ByteVector &out, const std::uint8_t *bytes, std::size_t count) {
    growFor(out, out.size() + count);
    // The index stays one above the byte read, because an unsigned counter cannot go below 0 to
    // end the loop.
    for (std::size_t i = count; i > 0; --i) out.push_back(bytes[i - 1]);
}

void appendUint16(ByteVector &out, std::uint16_t value) {
    const std::uint8_t wire[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    appendBytes(out, wire, 2);
}

void appendUint32(ByteVector &out, std::uint32_t value) {
    appendUint16(out, static_cast<std::uint16_t>(value >> 16));
    appendUint16(out, static_cast<std::uint16_t>(value));
}

IOStatus readUint32(InputBuffer &in, std::uint32_t &value) {
    std::uint8_t wire[4];
    if (in.readBytes(4, wire) != IO_OK) return IO_NEED_MORE_DATA;
    value = static_cast<std::uint32_t>(wire[0]) << 24 | static_cast<std::uint32_t>(wire[1]) << 16 |
            static_cast<std::uint32_t>(wire[2]) << 8 | wire[3];
    return IO_OK;
}

}  // namespace TLSAPI
