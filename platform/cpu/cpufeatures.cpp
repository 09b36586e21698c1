#include "cpu/cpufeatures.h"

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orvalis::platform {
namespace {

constexpr const char *TIER_NAMES[] = {"portable", "adx", "avx2", "avx512"};

#if defined(__x86_64__) || defined(__i386__)
unsigned long long readXcr0() {
    unsigned int eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

CpuIdentity probeIdentity() {
    CpuIdentity id;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return id;
    // The vendor string is EBX, EDX, ECX: "GenuineIntel", "AuthenticAMD".
    if (ebx == 0x756E6547 && edx == 0x49656E69 && ecx == 0x6C65746E) id.vendor = CpuVendor::intel;
    if (ebx == 0x68747541 && edx == 0x69746E65 && ecx == 0x444D4163) id.vendor = CpuVendor::amd;
    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned int family = (eax >> 8) & 0xF, model = (eax >> 4) & 0xF;
    id.family = family == 0xF ? family + ((eax >> 20) & 0xFF) : family;
    id.model = family == 0x6 || family == 0xF ? model | (((eax >> 16) & 0xF) << 4) : model;
    return id;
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
        f.bmi1 = ebx & (1u << 3);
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
CpuIdentity probeIdentity() { return {}; }
CpuFeatures probe() { return {}; }
#endif

CpuTier tierFromEnvironment() {
    const char *value = std::getenv(CPU_TIER_VARIABLE);
    if (value == nullptr || *value == '\0') return CpuTier::avx512;
    if (const auto tier = parseCpuTier(value)) return *tier;
    std::fprintf(stderr, "%s=%s names no CPU tier; use portable, adx, avx2 or avx512\n", CPU_TIER_VARIABLE,
                 value);
    std::_Exit(2);  // inside the guard of a static: no exit handlers
}

}  // namespace

const char *cpuTierName(CpuTier tier) { return TIER_NAMES[static_cast<int>(tier)]; }

std::optional<CpuTier> parseCpuTier(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (name == TIER_NAMES[i]) return static_cast<CpuTier>(i);
    return std::nullopt;
}

CpuFeatures capCpuFeatures(const CpuFeatures &f, CpuTier tier) {
    CpuFeatures c;
    c.sse2 = f.sse2;  // the x86-64 baseline
    if (tier >= CpuTier::adx) {
        c.ssse3 = f.ssse3;
        c.sse41 = f.sse41;
        c.aesni = f.aesni;
        c.pclmulqdq = f.pclmulqdq;
        c.sha = f.sha;
        c.bmi1 = f.bmi1;
        c.bmi2 = f.bmi2;
        c.adx = f.adx;
    }
    if (tier >= CpuTier::avx2) {
        c.avx = f.avx;
        c.avx2 = f.avx2;
        c.vaes = f.vaes;
        c.vpclmulqdq = f.vpclmulqdq;
    }
    if (tier >= CpuTier::avx512) {
        c.avx512f = f.avx512f;
        c.avx512vl = f.avx512vl;
        c.avx512ifma = f.avx512ifma;
    }
    return c;
}

CpuTier cpuTierOf(const CpuFeatures &f) {
    if (f.avx512f && f.avx512vl && f.avx512ifma && f.avx2) return CpuTier::avx512;
    if (f.avx2) return CpuTier::avx2;
    if (f.bmi2 && f.adx) return CpuTier::adx;
    return CpuTier::portable;
}

const CpuFeatures &cpuFeatures() {
    static const CpuFeatures features = capCpuFeatures(probe(), tierFromEnvironment());
    return features;
}

CpuTier cpuTier() { return cpuTierOf(cpuFeatures()); }

const CpuIdentity &cpuIdentity() {
    static const CpuIdentity identity = probeIdentity();
    return identity;
}

}  // namespace orvalis::platform
