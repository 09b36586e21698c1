#pragma once

#include "labasic/lasecure.h"

#include <cstddef>
#include <cstdint>

// A fixed byte array for keys, seeds and cryptograms, wiped when it goes.
template <std::size_t N>
struct SCWipedArray {
    SCWipedArray() = default;
    SCWipedArray(const SCWipedArray &) = delete;
    SCWipedArray &operator=(const SCWipedArray &) = delete;
    ~SCWipedArray() { laSecureZero(bytes, N); }

    std::uint8_t bytes[N] = {};
};
