/*
 * Reads, clears and fills the upper halves of the YMM registers on x86; elsewhere the queries
 * return false and the two changing functions do nothing.
 */
#include "testsupport/vector_state.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orvalis::test {

namespace {

#if defined(__x86_64__) || defined(__i386__)

std::uint64_t xgetbv(std::uint32_t index) {
    std::uint32_t eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(index));
    return (std::uint64_t{edx} << 32) | eax;
}

bool avxEnabled() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool osxsave = (c & (1u << 27)) != 0, avx = (c & (1u << 28)) != 0;
    // XGETBV is an invalid instruction unless the system has set OSXSAVE, so that bit is tested
    // first. 0x6 asks for both SSE and AVX state to be enabled.
    return osxsave && avx && (xgetbv(0) & 0x6) == 0x6;
}

bool xgetbv1Supported() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & (1u << 2)) != 0;
}

#endif

}  // namespace

bool upperVectorStateReadable() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool readable = avxEnabled() && xgetbv1Supported();
    return readable;
#else
    return false;
#endif
}

bool upperVectorStateInUse() {
#if defined(__x86_64__) || defined(__i386__)
    // XGETBV with index 1 reports the state components in use; bit 2 stands for the upper YMM
    // halves.
    return upperVectorStateReadable() && (xgetbv(1) & 0x4) != 0;
#else
    return false;
#endif
}

void clearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    if (avxEnabled()) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

void dirtyUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    // Comparing a register with itself sets all its bits, so the upper half is not zero
    // afterwards.
    if (avxEnabled()) __asm__ volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15", "memory");
#endif
}

}  // namespace orvalis::test
