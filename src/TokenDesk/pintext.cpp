/*
 * Turns a typed PIN into bytes in one of four entry modes and keeps the result in a buffer that is
 * zeroed before it is freed. ConvertPinText measures the text, picks the converter for the mode
 * and lets it write through a ByteSink, which stores the bytes or merely counts them. SecureBuffer
 * runs it twice, first with a null output to learn the size, then to fill an array of that size. A
 * failed conversion zeroes the output it was given, so no part of a PIN stays there.
 */
#include "src/TokenDesk/pintext.h"

#include <cstring>
#include <new>
#include <vector>

#include "libalispp/labasic/lasecure.h"
#include "platform/codepage/codepage.h"

namespace {

// A negative length means a terminated text. The count stops at kMaxPinTextLength + 1, so an
// overlong text yields 4097, which ConvertPinText rejects.
int TextLength(const char16_t *text, int length)
{
    if (text == nullptr)
        return 0;
    if (length >= 0)
        return length;
    int n = 0;
    while (n <= kMaxPinTextLength && text[n] != 0)
        ++n;
    return n;
}

// Writes one byte when it fits; counts it either way.
struct ByteSink {
    std::uint8_t *out;
    std::size_t size;
    std::size_t count = 0;
    bool overflow = false;
    void Put(std::uint8_t b)
    {
        // A null out makes this a pure count. Bytes past the end are dropped but still counted,
        // and the overflow flag makes Result return -2.
        if (out != nullptr) {
            if (count < size)
                out[count] = b;
            else
                overflow = true;
        }
        ++count;
    }
    int Result()
    {
        // Clears the whole buffer, because the first bytes were already stored when the overflow
        // showed.
        if (overflow) {
            laSecureZero(out, size);
            return -2;
        }
        return static_cast<int>(count);
    }
};

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IsHexSeparator(char16_t c)
{
    return c == u' ' || c == u':' || c == u',' || c == u'-' || c == u';';
}

// Each round takes the digits of one byte, then looks at what follows; the first boundary fixes
// the style for the rest. "1234" gives 12 34 and "12:3:45" gives 12 03 45, while "123", "12 34:56"
// and "12 345" fail.
int ConvertHex(ByteSink &sink, const char16_t *text, int n)
{
    // 0 not known yet, 1 unseparated pairs, else the separator.
    char16_t separator = 0;
    int i = 0;
    while (i < n) {
        const int high = HexDigit(text[i]);
        if (high < 0)
            return -1;
        ++i;
        if (i < n && HexDigit(text[i]) >= 0) {
            sink.Put(static_cast<std::uint8_t>(high * 16 + HexDigit(text[i])));
            ++i;
        } else {
            // A lone digit ends a group only where separators split them.
            if (i == n && separator <= 1)
                return -1;
            sink.Put(static_cast<std::uint8_t>(high));
        }
        if (i == n)
            break;
        const char16_t c = text[i];
        if (HexDigit(c) >= 0) {
            if (separator > 1)
                return -1;
            separator = 1;
            continue;
        }
        if (!IsHexSeparator(c) || separator == 1 || (separator != 0 && c != separator))
            return -1;
        separator = c;
        if (++i == n)
            return -1;  // a separator at the end
    }
    return 0;
}

int Base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// Gathers six bits a character and emits three bytes for four characters. A shorter rest stays in
// group and is written after the loop.
int ConvertBase64(ByteSink &sink, const char16_t *text, int n)
{
    std::uint32_t group = 0;
    int inGroup = 0;
    int padding = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= 128)
            return -1;
        if (c == u'=') {
            ++padding;
            continue;
        }
        if (padding != 0)
            return -1;  // only "=" after a "="
        const int v = Base64Value(c);
        if (v < 0)
            return -1;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++inGroup == 4) {
            sink.Put(static_cast<std::uint8_t>(group >> 16));
            sink.Put(static_cast<std::uint8_t>(group >> 8));
            sink.Put(static_cast<std::uint8_t>(group));
            group = 0;
            inGroup = 0;
        }
    }
    // A short final group counts as padded; its padding must not run past
    // a whole group.
    if (inGroup == 1)
        return -1;
    // Padding has nothing to fill after whole groups: "QUJD=" fails, and so does a lone "=".
    if (inGroup == 0 && padding != 0)
        return -1;
    // Missing padding is accepted, excess is not: "QQ", "QQ=" and "QQ==" pass, "QQ===" fails.
    if (inGroup != 0 && padding > 4 - inGroup)
        return -1;
    // Two characters carry 12 bits, three carry 18; the lowest 4 or 2 bits are dropped, whatever
    // they hold. "QQ" is 16 and 16, so group is 1040 and 1040 >> 4 gives the byte 65.
    if (inGroup == 2) {
        sink.Put(static_cast<std::uint8_t>(group >> 4));
    } else if (inGroup == 3) {
        sink.Put(static_cast<std::uint8_t>(group >> 10));
        sink.Put(static_cast<std::uint8_t>(group >> 2));
    }
    return 0;
}

int ConvertUtf8(ByteSink &sink, const char16_t *text, int n)
{
    for (int i = 0; i < n; ++i) {
        std::uint32_t cp = text[i];
        // A high surrogate must be followed by a low one, and the pair becomes one code point:
        // D83D DE00 gives 1F600, written as F0 9F 98 80. An unpaired half has no valid UTF-8 form
        // and fails the text.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return -1;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return -1;
        }
        if (cp < 0x80) {
            sink.Put(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            sink.Put(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
            sink.Put(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            sink.Put(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
            sink.Put(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            sink.Put(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            sink.Put(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
            sink.Put(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            sink.Put(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            sink.Put(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }
    return 0;
}

int ConvertAnsi(ByteSink &sink, const char16_t *text, int n)
{
    // One character at a time, so that the code page's default "?" is told
    // apart from a typed one.
    for (int i = 0; i < n; ++i) {
        const char16_t unit = text[i];
        // Half of a surrogate pair is no character of its own, so it cannot map to one byte.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return -1;
        char byte = 0;
        if (orvalis::platform::utf16ToAnsi(&unit, 1, &byte, 1) != 1)
            return -1;
        if (byte == '?' && unit != u'?')
            return -1;
        sink.Put(static_cast<std::uint8_t>(byte));
    }
    return 0;
}

}  // namespace

int ConvertPinText(std::uint32_t mode, std::uint8_t *out, std::size_t size, const char16_t *text, int length)
{
    const int n = TextLength(text, length);
    // Both cases give 0, so a caller that must tell them apart checks the mode itself, as
    // SetFromPinText does.
    if (n == 0 || mode > PinEntryBase64)
        return 0;
    if (n > kMaxPinTextLength)
        return -1;
    ByteSink sink{out, size};
    int rc = 0;
    switch (mode) {
    case PinEntryUtf8: rc = ConvertUtf8(sink, text, n); break;
    case PinEntryAnsi: rc = ConvertAnsi(sink, text, n); break;
    case PinEntryHex: rc = ConvertHex(sink, text, n); break;
    // Stands for base64 alone, since greater modes have returned above.
    default: rc = ConvertBase64(sink, text, n); break;
    }
    if (rc != 0) {
        // The converters write as they go, so an invalid character late in the text leaves earlier
        // bytes in out.
        if (out != nullptr)
            laSecureZero(out, size);
        return -1;
    }
    return sink.Result();
}

int ConvertPinText(std::uint32_t mode, std::uint8_t *out, std::size_t size, const CString &text)
{
    // Passes the length along, so a null character inside the text reaches the converter and does
    // not end the text.
    return ConvertPinText(mode, out, size, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

// Builds the new bytes completely before touching the old ones, which is why every failure leaves
// the contents as they were. An empty text clears the buffer and succeeds before the mode is
// looked at.
bool SecureBuffer::SetFromPinText(std::uint32_t mode, const char16_t *text, int length)
{
    const int n = TextLength(text, length);
    if (n == 0) {
        Clear();
        return true;
    }
    const int needed = ConvertPinText(mode, nullptr, 0, text, n);
    // A count of 0 for a text that is not empty comes from an unknown mode, which must not pass as
    // an empty PIN.
    if (needed < 0 || (needed == 0 && mode > PinEntryBase64))
        return false;
    auto *bytes = new (std::nothrow) std::uint8_t[needed > 0 ? needed : 1];
    if (bytes == nullptr)
        return false;
    if (ConvertPinText(mode, bytes, static_cast<std::size_t>(needed), text, n) != needed) {
        laSecureZero(bytes, static_cast<std::size_t>(needed));
        delete[] bytes;
        return false;
    }
    Clear();
    m_data = bytes;
    m_length = static_cast<std::size_t>(needed);
    return true;
}

bool SecureBuffer::SetFromPinText(std::uint32_t mode, const CString &text)
{
    return SetFromPinText(mode, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

// Copies before clearing, so bytes may point into this buffer's own data, and a throwing
// allocation leaves the old contents in place. Length 0 leaves a null pointer.
void SecureBuffer::Assign(const void *bytes, std::size_t length)
{
    auto *copy = length != 0 ? new std::uint8_t[length] : nullptr;
    if (length != 0)
        std::memcpy(copy, bytes, length);
    Clear();
    m_data = copy;
    m_length = length;
}

// Needs m_length to be the allocated size, as it decides how much is zeroed. Resetting both fields
// lets the destructor or another Clear run afterwards without freeing twice.
void SecureBuffer::Clear()
{
    if (m_data != nullptr) {
        laSecureZero(m_data, m_length);
        delete[] m_data;
    }
    m_data = nullptr;
    m_length = 0;
}

// Zeroing has to come before clear(), which would let go of the characters while they are still
// readable. The size is in 16-bit units, so five characters zero ten bytes.
void WipeText(CString &text)
{
    if (text.isEmpty())
        return;
    // data() detaches a shared text first; the copy that others hold stays.
    laSecureZero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}
