#pragma once

// For routines on 256- and 512-bit registers: a scope guard whose end
// clears the upper halves of the vector registers (VZEROUPPER), so that the
// legacy-SSE code run after the scope pays no state transition. The
// compiler places VZEROUPPER by itself only when it optimises fully (not at
// -O1) and not before every jump out of a function; the guard does it at
// every level. Put it in the scope that holds the wide code, ending before
// any call into code compiled for 128-bit registers.

#if defined(__x86_64__) || defined(__i386__)

class LaUpperVectorsCleared {
public:
    LaUpperVectorsCleared() = default;
    LaUpperVectorsCleared(const LaUpperVectorsCleared &) = delete;
    LaUpperVectorsCleared &operator=(const LaUpperVectorsCleared &) = delete;
    __attribute__((target("avx"), always_inline)) inline ~LaUpperVectorsCleared() { __builtin_ia32_vzeroupper(); }
};

#endif
