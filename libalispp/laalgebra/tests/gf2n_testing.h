#pragma once

// Helpers shared by the binary-field and binary-curve tests: conversions
// between OpenSSL polynomials and word arrays or elements, and the field
// polynomials the tests run on.

#include <string>
#include <vector>

#include "laalgebra/lagf2n/lagf2n.h"
#include "laalgebra/lagf2n/lagf2nfield.h"
#include "testsupport/gf2m_oracle.h"

namespace orvalis::test {

// Exactly `w` words of b, least significant first (b must fit).
inline std::vector<LaWord> wordsOf(const Bn &b, unsigned int w) {
    const Bytes be = b.bytes();
    std::vector<LaWord> words(w);
    for (std::size_t k = 0; k < be.size(); ++k)
        words.at(k / LA_WORD_OCTETS) |= static_cast<LaWord>(be[be.size() - 1 - k]) << (8 * (k % LA_WORD_OCTETS));
    return words;
}

inline Bn bnOfWords(const LaWord *words, unsigned int w) {
    Bytes be(std::size_t{w} * LA_WORD_OCTETS);
    for (unsigned int i = 0; i < w; ++i)
        for (unsigned int k = 0; k < LA_WORD_OCTETS; ++k)
            be[be.size() - 1 - (std::size_t{i} * LA_WORD_OCTETS + k)] = static_cast<std::uint8_t>(words[i] >> (8 * k));
    return Bn(be);
}

inline LaGF2nField fieldOf(const Bn &f) {
    const Bytes be = f.bytes();
    return LaGF2nField(be.data(), static_cast<unsigned int>(be.size()));
}

// The element of `field` with value a, set through its words.
inline LaGF2n elementOf(const LaGF2nField &field, const Bn &a) {
    LaGF2n g(&field);
    const std::vector<LaWord> words = wordsOf(a, field.getWordLen());
    g.set(words.data(), static_cast<unsigned int>(words.size()));
    return g;
}

inline Bn bnOf(const LaGF2n &g) { return bnOfWords(g.getWords(), g.getWordLen()); }

struct FieldPolynomial {
    const char *name;
    std::vector<int> exponents;  // highest first
    Bn poly() const { return gf2mPoly(exponents); }
};

// The field polynomials of the published binary curves.
inline const std::vector<FieldPolynomial> &standardFields() {
    static const std::vector<FieldPolynomial> fields = {
        {"GF(2^113)", {113, 9, 0}},         {"GF(2^131)", {131, 8, 3, 2, 0}},
        {"GF(2^163)", {163, 7, 6, 3, 0}},   {"GF(2^233)", {233, 74, 0}},
        {"GF(2^283)", {283, 12, 7, 5, 0}},  {"GF(2^409)", {409, 87, 0}},
        {"GF(2^571)", {571, 10, 5, 2, 0}},
    };
    return fields;
}

// Irreducible polynomials of other lengths, even degrees among them.
inline const std::vector<FieldPolynomial> &otherIrreducibleFields() {
    static const std::vector<FieldPolynomial> fields = {
        {"GF(2^64)", {64, 4, 3, 1, 0}},      {"GF(2^128)", {128, 7, 2, 1, 0}},
        {"GF(2^350)", {350, 53, 0}},         {"GF(2^480)", {480, 15, 9, 6, 0}},
        {"GF(2^800)", {800, 9, 7, 1, 0}},    {"GF(2^1100)", {1100, 35, 0}},
    };
    return fields;
}

inline std::string describe(const Bn &f) { return "f = 0x" + f.hex(); }

}  // namespace orvalis::test
