#pragma once

#include <cstddef>
#include <cstdint>

// A secret byte string (key values, cipher work data). The storage holds one
// byte more than the length, set to 00; every release or replacement wipes
// the old bytes first. Without memory the object is left empty (null, 0).
class SCSecretBytes {
public:
    SCSecretBytes() noexcept = default;
    // Copies `bytes`, or zero-fills when `bytes` is null.
    SCSecretBytes(const std::uint8_t *bytes, std::uint64_t length) noexcept;
    SCSecretBytes(const SCSecretBytes &other) noexcept;
    SCSecretBytes(SCSecretBytes &&other) noexcept;
    SCSecretBytes &operator=(const SCSecretBytes &other) noexcept;
    SCSecretBytes &operator=(SCSecretBytes &&other) noexcept;
    ~SCSecretBytes();

    void Clear() noexcept;
    // Reuses the storage when the length is unchanged; false without memory.
    bool Assign(const std::uint8_t *bytes, std::uint64_t length) noexcept;
    // New storage of `length` bytes unless already that long; with `keep` the
    // old bytes are copied and the rest zero-filled. Null without memory.
    std::uint8_t *Resize(std::uint64_t length, bool keep) noexcept;

    std::uint8_t *Data() noexcept { return m_data; }
    const std::uint8_t *Data() const noexcept { return m_data; }
    std::uint64_t Length() const noexcept { return m_length; }

private:
    static std::uint8_t *allocate(std::uint64_t length) noexcept;

    std::uint8_t *m_data = nullptr;
    std::uint64_t m_length = 0;
};
