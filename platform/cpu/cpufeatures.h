#pragma once

#include <optional>
#include <string_view>

namespace orvalis::platform {

// Processor features that select optimised routines. Read once per process
// from CPUID (and XGETBV for the wide vector registers), then capped to the
// tier named by ORVALIS_CPU_TIER when that is set.
struct CpuFeatures {
    bool sse2 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool avx = false;
    bool avx2 = false;
    bool aesni = false;
    bool pclmulqdq = false;
    bool sha = false;
    bool vaes = false;
    bool vpclmulqdq = false;
    bool avx512f = false;
    bool avx512vl = false;
    bool avx512ifma = false;
    bool bmi1 = false;
    bool bmi2 = false;
    bool adx = false;
};

// The maker and model of the processor (CPUID leaves 0 and 1): the family
// and model with their extended fields added, as the makers number them.
enum class CpuVendor { other, intel, amd };
struct CpuIdentity {
    CpuVendor vendor = CpuVendor::other;
    unsigned int family = 0;
    unsigned int model = 0;
};

// Families of routines, each including the ones below it:
//   portable  no processor-specific routine
//   adx       BMI1/BMI2/ADX, AES-NI, PCLMULQDQ, the SHA extension (128-bit registers)
//   avx2      AVX2 with VAES and VPCLMULQDQ on 256-bit registers
//   avx512    AVX-512 (F, VL, IFMA) and 512-bit VAES/VPCLMULQDQ
enum class CpuTier { portable, adx, avx2, avx512 };

// The environment variable that caps the tier of a process.
inline constexpr const char *CPU_TIER_VARIABLE = "ORVALIS_CPU_TIER";

const char *cpuTierName(CpuTier tier);
std::optional<CpuTier> parseCpuTier(std::string_view name);

// The features of `f` that `tier` allows; never adds one.
CpuFeatures capCpuFeatures(const CpuFeatures &f, CpuTier tier);
// The highest tier whose typical features `f` has.
CpuTier cpuTierOf(const CpuFeatures &f);

// The features of this process (probed, capped); a value of ORVALIS_CPU_TIER
// that names no tier stops the process with a message on stderr.
const CpuFeatures &cpuFeatures();
// The tier of this process: the processor's, capped by ORVALIS_CPU_TIER.
CpuTier cpuTier();
// The processor of this process (never capped).
const CpuIdentity &cpuIdentity();

}  // namespace orvalis::platform
