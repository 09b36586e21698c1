/*
 * Decodes UTF-8 one character at a time and writes each as one or two UTF-16 units. The lead byte
 * sets the number of further bytes and the smallest value that this length may carry. The decoded
 * value is checked before it is written.
 */
#include "testsupport/utf16.h"

#include <stdexcept>

namespace orvalis::test {

std::u16string utf16FromUtf8(const std::string &utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            c = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            c = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            c = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            throw std::invalid_argument("not UTF-8");
        }
        // The bytes left include the lead byte: E2 needs two more, so 2 bytes left are too few.
        if (utf8.size() - i <= static_cast<std::size_t>(extra)) throw std::invalid_argument("truncated UTF-8");
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) throw std::invalid_argument("not UTF-8");
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, values past Unicode and surrogates: E0 80 80 gives 0, below the
        // minimum 0x800.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) throw std::invalid_argument("not UTF-8");
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give D83D, its low ten 0x200
            // give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace orvalis::test
