#pragma once

// Typed PINs to bytes: the four entry modes of a PIN edit and the buffer
// that holds a converted PIN and wipes it.

#include <cstddef>
#include <cstdint>

#include "src/TokenDesk/textconv.h"

// Entry modes of a PIN edit.
enum PinEntryMode : std::uint32_t {
    PinEntryUtf8 = 0,
    PinEntryAnsi = 1,  // the ANSI code page (platform/codepage), one byte each
    PinEntryHex = 2,
    PinEntryBase64 = 3,
};

// Longest text converted (characters); a longer one is not valid.
inline constexpr int kMaxPinTextLength = 4096;

// Converts `length` UTF-16 units of `text` (-1: up to the terminator) in
// `mode` into `out` (null: only counts). The number of bytes; 0 for an empty
// text or an unknown mode; -1 when the text is not valid in the mode; -2
// when `size` is too small (nothing is left in `out` then).
// Hex: digit pairs, optionally separated by one and the same character of
// " :,-;" throughout; a single digit before a separator is one byte.
// Base64: characters below 128, nothing but "=" after a "=", a short final
// group taken as padded.
int ConvertPinText(std::uint32_t mode, std::uint8_t *out, std::size_t size, const char16_t *text, int length = -1);
int ConvertPinText(std::uint32_t mode, std::uint8_t *out, std::size_t size, const CString &text);

// Owned bytes that are zero-filled before they are freed or replaced.
class SecureBuffer {
public:
    SecureBuffer() = default;
    ~SecureBuffer() { Clear(); }
    SecureBuffer(const SecureBuffer &) = delete;
    SecureBuffer &operator=(const SecureBuffer &) = delete;

    // Replaces the contents by the converted PIN (an empty text gives zero
    // bytes); false with the contents unchanged when the text does not
    // convert.
    bool SetFromPinText(std::uint32_t mode, const char16_t *text, int length = -1);
    bool SetFromPinText(std::uint32_t mode, const CString &text);
    // Replaces the contents by a copy of the bytes.
    void Assign(const void *bytes, std::size_t length);
    void Clear();

    const std::uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }

private:
    std::uint8_t *m_data = nullptr;
    std::size_t m_length = 0;
};

// Zero-fills the text's characters in place (the text keeps its length
// until it is cleared).
void WipeText(CString &text);
