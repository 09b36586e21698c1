#pragma once

#include <cstdint>

// A byte string for big-endian numbers and key material. Every release or
// reallocation first overwrites the whole storage with zeros. An empty
// buffer reads as the single byte 00 (Data, Size 1).
class SCByteBuffer {
public:
    SCByteBuffer() = default;
    SCByteBuffer(const SCByteBuffer &other);
    // A copy of the other's value, without its leading 00 bytes when
    // `stripLeadingZeros` is set.
    SCByteBuffer(const SCByteBuffer &other, bool stripLeadingZeros);
    SCByteBuffer(SCByteBuffer &&other) noexcept;
    SCByteBuffer &operator=(const SCByteBuffer &other);
    SCByteBuffer &operator=(SCByteBuffer &&other) noexcept;
    ~SCByteBuffer();

    // Copies `n` bytes (which may lie inside this buffer); false, with the
    // buffer unchanged, when no memory is left.
    bool Assign(const std::uint8_t *bytes, std::uint32_t n);
    // Assign without the leading 00 bytes of `bytes`.
    bool AssignStripped(const std::uint8_t *bytes, std::uint32_t n);
    // Sets the size to `n`. Beyond the capacity a zeroed storage replaces the
    // old one, with `keep` holding the old value right-aligned; false, with
    // the buffer unchanged, when no memory is left.
    bool Resize(std::uint32_t n, bool keep);
    // Resize, then the storage to write the `n` bytes into (null on failure
    // or for n = 0).
    std::uint8_t *ResizeData(std::uint32_t n, bool keep);

    const std::uint8_t *Data() const;
    std::uint32_t Size() const;
    // The value without its leading 00 bytes (at least one byte).
    const std::uint8_t *StrippedData() const;
    std::uint32_t StrippedSize() const;
    bool IsZero() const;
    // Wipes and frees the storage; the size becomes 0.
    void Clear();

private:
    std::uint8_t *m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};
