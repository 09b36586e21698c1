#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"

// Compression of `count` consecutive 64-octet blocks into the chaining words.
using LaShaCompressFn = void (*)(std::uint32_t *state, const LaOctet *blocks, std::size_t count);

// Whether the processor has the SHA extensions (with the SSSE3 and SSE4.1
// instructions their routines also use).
bool laShaExtSupported();
// Whether the processor has SSE2 (every x86-64 one).
bool laShaSse2Supported();

// One process-wide routine pointer per algorithm. It starts at a selector
// that, on the first call, stores the portable routine (or the SSE2 one,
// where the algorithm has one and the processor SSE2) or, when the processor
// has the SHA extensions, the accelerated one, then runs it. Racing first
// calls each store a valid routine with the same results.
template <LaShaCompressFn Portable, LaShaCompressFn ShaExt, LaShaCompressFn Sse2 = Portable>
class LaShaDispatch {
public:
    static void compress(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
        routine.load(std::memory_order_relaxed)(state, blocks, count);
    }

    // For tests: runs every following call through `fn`; null returns to
    // the automatic choice.
    static void force(LaShaCompressFn fn) { routine.store(fn ? fn : &select, std::memory_order_relaxed); }

private:
    static void select(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
        routine.store(laShaSse2Supported() ? Sse2 : Portable, std::memory_order_relaxed);
        if (laShaExtSupported()) routine.store(ShaExt, std::memory_order_relaxed);
        compress(state, blocks, count);
    }

    static inline std::atomic<LaShaCompressFn> routine{&select};
};
