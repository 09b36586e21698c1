#include <cstring>

#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

namespace {

// Value of a decimal or octal character: its code minus that of '0' (not validated).
LaWord digitValue(char c) { return static_cast<LaWord>(static_cast<unsigned char>(c)) - '0'; }

LaWord hexValue(char c) {
    const unsigned int code = static_cast<unsigned char>(c);
    if (code >= 'a') return (code - 87) & 0xF;
    if (code >= 'A') return (code - 55) & 0xF;
    return code & 0xF;
}

// Octal characters per chunk: the most that fit in a word below its top bit.
constexpr unsigned int kOctalChunk = (LA_WORD_BITS - 1) / 3;

}  // namespace

LaN::LaN(const char *text) : v(1), len(1), cap(1), w(v + 0) {
    w[0] = 0;
    if (text == nullptr) return;
    const std::size_t length = std::strlen(text);
    const unsigned int n = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(length);
    if (n == 0 || (n == 1 && text[0] == '0')) return;
    if (text[0] != '0')
        parseDecimal(text, n);
    else if (text[1] == 'x')
        parseHex(text + 2, n);
    else
        parseOctal(text + 1, n);
    normalise();
}

// Two characters per pass: value = value * 10^k + chunk.
void LaN::parseDecimal(const char *text, unsigned int n) {
    reserve(static_cast<LaWordLen>(4 * std::size_t{n} / LA_WORD_BITS + 1));
    for (unsigned int i = 0; i < n; i += 2) {
        const bool pair = i + 1 < n;
        const LaWord chunk = pair ? digitValue(text[i]) * 10 + digitValue(text[i + 1]) : digitValue(text[i]);
        LaWord carry = chunk;
        for (LaWordLen j = 0; j < len; ++j) w[j] = mulAddWord(w[j], pair ? 100 : 10, &carry);
        if (carry != 0) {
            reserve(len + 1);
            w[len++] = carry;
        }
    }
}

// `digits` follow the "0x" prefix; n counts the whole text.
void LaN::parseHex(const char *digits, unsigned int n) {
    unsigned int count = n - 2;
    while (count > 0 && *digits == '0') {
        ++digits;
        --count;
    }
    if (count == 0) return;
    constexpr unsigned int perWord = LA_WORD_BITS / 4;
    const LaWordLen words = (count + perWord - 1) / perWord;
    reserve(words > 4 * n / LA_WORD_BITS + 1 ? words : 4 * n / LA_WORD_BITS + 1);
    zeroWords(w, words);
    for (unsigned int k = 0; k < count; ++k)
        w[k / perWord] |= hexValue(digits[count - 1 - k]) << (4 * (k % perWord));
    len = words;
}

// `digits` follow the leading '0'; n counts the whole text.
void LaN::parseOctal(const char *digits, unsigned int n) {
    reserve(static_cast<LaWordLen>(3 * std::size_t{n} / LA_WORD_BITS + 1));
    const unsigned int count = n - 1;
    for (unsigned int i = 0; i < count; i += kOctalChunk) {
        const unsigned int k = count - i < kOctalChunk ? count - i : kOctalChunk;
        LaWord chunk = 0;
        for (unsigned int j = 0; j < k; ++j) chunk = (chunk * 8) ^ digitValue(digits[i + j]);
        const unsigned int bits = 3 * k;
        if ((w[len - 1] >> (LA_WORD_BITS - bits)) != 0) {
            reserve(len + 1);
            w[len++] = 0;
        }
        shlWords(w, len, bits);
        w[0] ^= chunk;
    }
}
