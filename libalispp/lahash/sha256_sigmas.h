#pragma once

#include <bit>
#include <cstdint>

namespace lasha256 {

namespace {

// The SHA-256 sigmas as rotations of rotations (e.g. Sigma1(x) =
// rotr(rotr(rotr(x, 14) ^ x, 5) ^ x, 6)): without RORX a rotation overwrites
// its operand, and the nested form needs fewer copies.
struct Sigmas {
    static std::uint32_t bigSigma0(std::uint32_t x) { return std::rotr(std::rotr(std::rotr(x, 9) ^ x, 11) ^ x, 2); }
    static std::uint32_t bigSigma1(std::uint32_t x) { return std::rotr(std::rotr(std::rotr(x, 14) ^ x, 5) ^ x, 6); }
    static std::uint32_t smallSigma0(std::uint32_t x) { return std::rotr(std::rotr(x, 11) ^ x, 7) ^ (x >> 3); }
    static std::uint32_t smallSigma1(std::uint32_t x) { return std::rotr(std::rotr(x, 2) ^ x, 17) ^ (x >> 10); }
};

}  // namespace

}  // namespace lasha256
