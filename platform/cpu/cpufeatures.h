#pragma once

namespace orvalis::platform {

// Processor features that select optimised routines. Read once per process
// from CPUID (and XGETBV for the wide vector registers).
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
    bool bmi2 = false;
    bool adx = false;
};

const CpuFeatures& cpuFeatures();

}  // namespace orvalis::platform
