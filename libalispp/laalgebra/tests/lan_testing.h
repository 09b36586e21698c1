#pragma once

// Helpers shared by the number tests: LaN <-> BIGNUM, operands of many
// shapes, and a scripted random bit generator.

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "laalgebra/lanumbers/lan.h"
#include "larbg/larbg.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/random_data.h"

namespace orvalis::test {

// Through the word array, so that the oracle does not lean on LaN's own octet conversion.
inline Bn toBn(const LaN &n) {
    const LaWordLen words = n.getWordLen();
    Bytes be(std::size_t{words} * LA_WORD_OCTETS);
    for (LaWordLen i = 0; i < words; ++i) {
        LaWord w = n.getWords()[i];
        for (unsigned int k = 0; k < LA_WORD_OCTETS; ++k, w >>= 8)
            be[be.size() - 1 - (std::size_t{i} * LA_WORD_OCTETS + k)] = static_cast<std::uint8_t>(w);
    }
    return Bn(be);
}

inline std::vector<LaWord> wordsOf(const Bn &b, std::size_t minWords = 1) {
    const Bytes be = b.bytes();
    std::vector<LaWord> words((be.size() + LA_WORD_OCTETS - 1) / LA_WORD_OCTETS);
    if (words.size() < minWords) words.resize(minWords);
    for (std::size_t k = 0; k < be.size(); ++k)
        words[k / LA_WORD_OCTETS] |= static_cast<LaWord>(be[be.size() - 1 - k]) << (8 * (k % LA_WORD_OCTETS));
    return words;
}

inline LaN toLaN(const Bn &b) {
    const std::vector<LaWord> words = wordsOf(b);
    return LaN(words.data(), static_cast<unsigned int>(words.size()));
}

inline Bn bnOfWords(const LaWord *w, std::size_t n) {
    Bytes be(n * LA_WORD_OCTETS);
    for (std::size_t i = 0; i < n; ++i) {
        LaWord x = w[i];
        for (unsigned int k = 0; k < LA_WORD_OCTETS; ++k, x >>= 8)
            be[be.size() - 1 - (i * LA_WORD_OCTETS + k)] = static_cast<std::uint8_t>(x);
    }
    return Bn(be);
}

// Normal form: at least one word, no zero top word unless the value is zero.
inline ::testing::AssertionResult isNormal(const LaN &n) {
    if (n.getWordLen() == 0) return ::testing::AssertionFailure() << "no words";
    if (n.getWordLen() > 1 && n.getWords()[n.getWordLen() - 1] == 0)
        return ::testing::AssertionFailure() << "zero top word at len " << n.getWordLen();
    return ::testing::AssertionSuccess();
}

// Bit lengths around the word boundaries and the usual key and field sizes.
inline const std::vector<int> &sizeClasses() {
    static const std::vector<int> sizes = {1,   2,   31,  63,  64,  65,  127,  128,  129,  191,  192,  193,
                                           255, 256, 257, 383, 384, 448, 511,  512,  513,  521,  575,  576,
                                           768, 1023, 1024, 1025, 1088, 2047, 2048, 3072, 4096, 8192};
    return sizes;
}

// An operand of exactly `bits` bits: mostly random, sometimes all ones, a
// power of two, or words alternating between all ones and zero, which
// exercise carries, borrows and quotient corrections.
inline Bn operand(TestRandom &rng, int bits) {
    switch (rng.uniform(0, 7)) {
        case 0:
            return Bn::powerOfTwo(bits) - Bn(1);
        case 1:
            return Bn::powerOfTwo(bits - 1);
        case 2: {
            std::vector<LaWord> w((static_cast<std::size_t>(bits) + LA_WORD_BITS - 1) / LA_WORD_BITS);
            for (std::size_t i = 0; i < w.size(); ++i) w[i] = i % 2 == 0 ? ~LaWord{0} : 0;
            const unsigned int topBits = static_cast<unsigned int>(bits - 1) % LA_WORD_BITS;
            w.back() &= (LaWord{2} << topBits) - 1;
            w.back() |= LaWord{1} << topBits;
            return bnOfWords(w.data(), w.size());
        }
        default:
            return Bn::randomBits(rng, bits, true);
    }
}

// A generator that hands out a fixed script of octets (repeating it) and
// counts the calls and octets drawn.
class ScriptedRbg : public LaRbg {
public:
    explicit ScriptedRbg(Bytes script) : script_(std::move(script)) {}

    void init(const LaOctet *, unsigned int) override {}
    void reinit(const LaOctet *, unsigned int) override {}
    void uninit() override {}
    void fillOctets(LaOctet *dst, unsigned int dstLen) override {
        ++calls;
        for (unsigned int i = 0; i < dstLen; ++i, ++octets) dst[i] = script_[octets % script_.size()];
    }
    unsigned int getMinSeedOctets() const override { return 0; }
    unsigned int getMaxSeedOctets() const override { return 0; }
    unsigned int getStepSeedOctets() const override { return 0; }
    const char *getName() const override { return "scripted"; }

    std::size_t calls = 0;
    std::size_t octets = 0;

private:
    Bytes script_;
};

}  // namespace orvalis::test
