#pragma once

#include "labasic/lacommon/lawordmem.h"
#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"

class LaRbg;

// Multi-precision natural number: base-2^W digits, least significant word
// first. Normal form: len >= 1 and the top word is non-zero unless len = 1
// (zero is one zero word). Words from len up to the capacity are not part of
// the value. Copies are deep; the digits are wiped when the buffer is freed.
// Every throw of this class happens before the number changes.
class LaN {
public:
    // Zero, one word.
    LaN();
    LaN(const LaN &n);
    // The words of `w`, normalised.
    LaN(const LaWordMem &w);
    // `words` (at least 1) words: word 0 = value, the others 0; kept at that
    // width (not normalised) so that the caller can fill it and normalise().
    LaN(unsigned int value, unsigned int words);
    // The same for an int value (taken as unsigned); keeps LaN(0, words) unambiguous.
    LaN(int value, unsigned int words) : LaN(static_cast<unsigned int>(value), words) {}
    // Decimal, "0x" hexadecimal or '0'-prefixed octal text; characters are
    // not validated. A null text is zero.
    LaN(const char *text);
    // Big-endian octet string (first octet most significant); `order` must
    // be 0 (the only reading). An empty string is zero.
    LaN(const LaOctet *oct, unsigned int len, int order);
    // `count` words, least significant first, normalised; 0 words is zero.
    LaN(const LaWord *w, unsigned int count);
    virtual ~LaN();

    LaN &operator=(const LaN &n);
    LaN &operator=(unsigned int a);
    void setOctets(const LaOctet *oct, unsigned int len);

    // Word i for i < len; LaAccessException otherwise.
    LaWord &operator[](unsigned int i);

    // Raw digits for the word-array layer: word 0 and the value's word count.
    const LaWord *getWords() const noexcept { return w; }
    LaWord *getWords() noexcept { return w; }
    LaWordLen getWordLen() const noexcept { return len; }
    // Drops zero top words (after filling a number made by LaN(value, words)).
    void normalise() noexcept;

    unsigned int getBitLen() const;    // 1 for zero
    unsigned int getOctetLen() const;  // 0 for zero
    unsigned int getUInt() const;      // low 32 bits
    bool isEven() const;

    // Big-endian octets, minimal length (zero is one 0x00 octet); with
    // `leftPad` zero-filled on the left to exactly `size`. Returns the count
    // written, or 0 (nothing written) when `size` is too small.
    unsigned int getOctets(LaOctet *oct, unsigned int size, bool leftPad) const;
    unsigned int getOctets(LaOctet *oct, unsigned int size) const;
    // Decimal text.
    LaConvASCII asConvASCII() const;

    // Uniform in [0, bound) (zero for bound <= 1), by rejection sampling.
    void setRandom(const LaN &bound, LaRbg &rbg);
    // Uniform below 2^bits.
    void setRandomBits(unsigned int bits, LaRbg &rbg);

    // Comparison.
    bool operator==(const LaN &n) const;
    bool operator==(unsigned int a) const;
    bool operator!=(const LaN &n) const;
    bool operator!=(unsigned int a) const;
    bool operator<(const LaN &n) const;
    bool operator<(unsigned int a) const;
    bool operator>(const LaN &n) const;
    bool operator>(unsigned int a) const;
    bool operator<=(unsigned int a) const;
    bool operator>=(const LaN &n) const;

    // Arithmetic; subtraction below zero throws LaRevException, division and
    // remainder by zero LaDivByZeroException (0 / 0 is 0).
    LaN &operator++(int i);
    LaN &operator--(int i);
    LaN &operator+=(const LaN &n);
    LaN &operator+=(unsigned int a);
    LaN &operator-=(const LaN &n);
    LaN &operator-=(unsigned int n);
    LaN &operator*=(const LaN &n);
    LaN &operator*=(unsigned int a);
    LaN &operator<<=(unsigned int bits);
    LaN &operator>>=(unsigned int bits);
    LaN &operator/=(const LaN &n);
    LaN &operator/=(int a);
    LaN &operator%=(const LaN &n);
    // True when this number divides n.
    bool operator|(const LaN &n) const;
    // Jacobi symbol (this | n), the Kronecker symbol for even n.
    int jacobi(const LaN &n) const;

    // Primality and number-theoretic functions.
    bool isProbablePrime(LaRbg *rbg) const;
    bool millerRabin(const LaN *bases, int count) const;
    bool isSpecialCurvePrime() const;
    void toNaf(int *digits) const;

private:
    // Grows the buffer to at least `n` words, keeping the value; new words are zero.
    void reserve(LaWordLen n);
    // Replaces the buffer by `buf` of `words` words holding a value of `used` words.
    void adopt(LaWordMem &buf, LaWordLen words, LaWordLen used);
    // Sets the value from `count` words, normalised, reusing the buffer when it fits.
    void assignWordArray(const LaWord *src, LaWordLen count);
    void fillRandomWords(LaWordLen count, LaRbg &rbg);
    void parseDecimal(const char *text, unsigned int n);
    void parseHex(const char *digits, unsigned int n);
    void parseOctal(const char *digits, unsigned int n);

    LaWordMem v;       // the digits; its word count is the capacity
    LaWordLen len;     // words forming the value, 1 <= len <= cap
    LaWordLen cap;     // word count of v (LaWordMem keeps it private)
    LaWord *w;         // word 0 of v
};

LaN operator+(const LaN &a, const LaN &b);
LaN operator+(const LaN &a, unsigned int b);
LaN operator-(const LaN &a, const LaN &b);
LaN operator-(const LaN &a, unsigned int b);
LaN operator*(const LaN &a, const LaN &b);
LaN operator*(unsigned int a, const LaN &b);
LaN operator<<(const LaN &a, unsigned int bits);
LaN operator>>(const LaN &a, unsigned int bits);
LaN operator/(const LaN &a, const LaN &b);
LaN operator/(const LaN &a, int b);
LaN operator%(const LaN &a, const LaN &b);
LaN operator%(const LaN &a, int b);
// n > a.
bool operator<(unsigned int a, const LaN &n);
// a^e with e taken as unsigned 32-bit; a^0 = 1.
LaN power(const LaN &a, int e);
LaN gcd(const LaN &a, const LaN &b);
