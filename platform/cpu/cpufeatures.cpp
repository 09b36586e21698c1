#include "cpu/cpufeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orvalis::platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
unsigned long long readXcr0() {
    unsigned int eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

CpuFeatures probe() {
    CpuFeatures f;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return f;
    const unsigned int maxLeaf = eax;

    __cpuid(1, eax, ebx, ecx, edx);
    f.sse2 = edx & (1u << 26);
    f.ssse3 = ecx & (1u << 9);
    f.sse41 = ecx & (1u << 19);
    f.pclmulqdq = ecx & (1u << 1);
    f.aesni = ecx & (1u << 25);
    const bool osxsave = ecx & (1u << 27);
    const bool avxCpu = ecx & (1u << 28);
    const unsigned long long xcr0 = osxsave ? readXcr0() : 0;
    const bool ymmState = (xcr0 & 0x6) == 0x6;
    const bool zmmState = (xcr0 & 0xE6) == 0xE6;
    f.avx = avxCpu && ymmState;

    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        f.avx2 = f.avx && (ebx & (1u << 5));
        f.bmi2 = ebx & (1u << 8);
        f.adx = ebx & (1u << 19);
        f.sha = ebx & (1u << 29);
        f.avx512f = zmmState && (ebx & (1u << 16));
        f.avx512vl = zmmState && (ebx & (1u << 31));
        f.avx512ifma = zmmState && (ebx & (1u << 21));
        f.vaes = f.avx && (ecx & (1u << 9));
        f.vpclmulqdq = f.avx && (ecx & (1u << 10));
    }
    return f;
}
#else
CpuFeatures probe() { return {}; }
#endif

}  // namespace

const CpuFeatures& cpuFeatures() {
    static const CpuFeatures features = probe();
    return features;
}

}  // namespace orvalis::platform
