#include "src/TokenDesk/textconv.h"

#include "libutils/src/hexcodec.h"
#include "libutils/src/utfcodec.h"

#include <cstring>
#include <limits>
#include <stdexcept>

CString EmptyCString()
{
    return CString(QLatin1String(""));
}

CString CStringFromUtf8(const char *utf8, int length)
{
    if (utf8 == nullptr || length == 0)
        return EmptyCString();
    if (length < 0) {
        const std::size_t n = std::strlen(utf8);
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return EmptyCString();
        length = static_cast<int>(n);
        if (length == 0)
            return EmptyCString();
    }
    std::u16string wide;
    if (!utf8ToWide(utf8, length, wide) || wide.empty())
        return EmptyCString();
    return CString(reinterpret_cast<const QChar *>(wide.data()), static_cast<int>(wide.size()));
}

CString Utf8ToCString(const char *utf8, int length)
{
    return CStringFromUtf8(utf8, length);
}

CString CStringFromWide(const char16_t *wide, int length)
{
    if (wide == nullptr || length == 0)
        return EmptyCString();
    if (length < 0) {
        std::size_t n = 0;
        while (wide[n] != 0 && n < static_cast<std::size_t>(std::numeric_limits<int>::max()))
            ++n;
        length = static_cast<int>(n);
        if (length == 0)
            return EmptyCString();
    }
    return CString(reinterpret_cast<const QChar *>(wide), length);
}

std::string CStringToUtf8(const char16_t *wide, int length)
{
    if (wide == nullptr)
        return {};
    std::size_t n = 0;
    if (length < 0) {
        while (wide[n] != 0)
            ++n;
    } else {
        n = static_cast<std::size_t>(length);
    }
    std::string out;
    out.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= n || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF)
                throw std::runtime_error("Nie można skonwertować napisu");
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            throw std::runtime_error("Nie można skonwertować napisu");
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string CStringToUtf8(const CString &text)
{
    if (text.isEmpty())
        return {};
    return CStringToUtf8(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

std::string ToUtf8String(const CString &text)
{
    return CStringToUtf8(text);
}

CString Utf8BytesToCString(const void *bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return EmptyCString();
    const char *text = static_cast<const char *>(bytes);
    const void *zero = std::memchr(text, 0, static_cast<std::size_t>(length));
    if (zero != nullptr)
        length = static_cast<int>(static_cast<const char *>(zero) - text);
    return CStringFromUtf8(text, length);
}

CString WithoutTrailingBlanks(CString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

std::string BytesToHexString(const void *bytes, std::size_t count, const char *separator)
{
    std::string out;
    if (bytes == nullptr || count == 0)
        return out;
    // binaryToHex counts in 32 bits: longer runs go in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    for (std::size_t at = 0; at < count; at += kPiece) {
        if (at > 0 && separator != nullptr)
            out += separator;
        std::string piece;
        const std::size_t n = count - at < kPiece ? count - at : kPiece;
        binaryToHexString(p + at, static_cast<std::int32_t>(n), separator, piece);
        out += piece;
    }
    return out;
}

CString BytesToHexCString(const void *bytes, std::size_t count, const char *separator)
{
    const std::string text = BytesToHexString(bytes, count, separator);
    return CStringFromUtf8(text.data(), static_cast<int>(text.size()));
}

void HexText(const void *bytes, std::size_t count, CString &out, const char *separator)
{
    out = BytesToHexCString(bytes, count, separator);
}
