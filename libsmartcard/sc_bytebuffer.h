#pragma once

#include <cstdint>

// A byte string for big-endian numbers and key material. Every release or
// reallocation first overwrites the whole storage with zeros. An empty
// buffer reads as the single byte 00 (Data, Size 1).
class SCByteBuffer {
public:
    SCByteBuffer() = default;
    SCByteBuffer(const SCByteBuffer &other);
    SCByteBuffer(SCByteBuffer &&other) noexcept;
    SCByteBuffer &operator=(const SCByteBuffer &other);
    SCByteBuffer &operator=(SCByteBuffer &&other) noexcept;
    ~SCByteBuffer();

    // Copies `n` bytes (which may lie inside this buffer); false, with the
    // buffer unchanged, when no memory is left.
    bool Assign(const std::uint8_t *bytes, std::uint32_t n);

    const std::uint8_t *Data() const;
    std::uint32_t Size() const;
    bool IsZero() const;
    // Wipes and frees the storage; the size becomes 0.
    void Clear();

private:
    std::uint8_t *m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};
