#include "cpu/cpuroutines.h"

#include <array>

namespace orvalis::platform {
namespace {

// Measured with bench/ (ours beside OpenSSL, each routine on each tier).
//   AMD Zen 4 (EPYC, family 19h): RSA-2048 signing measured slower with the
//   IFMA pair than with the MULX/ADX rows, so the RSA halves stop at the
//   AVX2 tier. Zen 3 of the same family has no AVX-512, which the rule then
//   leaves as it is.
//   Intel Xeon (Ice Lake, family 6 model 6Ah), ours in operations per
//   second: RSA-2048 signing 1,940 with the IFMA pair, 920 with the MULX/ADX
//   rows, 670 portable; the P-256 generator 58k with the AVX2 table read,
//   51k with SSE2, 47k portable; a P-521 point 2,000 with MULX/ADX, 1,400
//   portable (since then P-521's fixed windows run in radix 2^58, the same
//   on every tier). Measured before the IFMA pair had its 512-bit products,
//   which were not measured there: the pair stays on 256-bit registers on
//   Intel (family 6), as on Zen 4, which splits each 512-bit operation in two.
//   AMD Zen 5 (EPYC, family 1Ah), one core, ours against the system's
//   OpenSSL 3 at about 4,200 signatures a second: RSA-2048 signing 5,300
//   with the pair's 512-bit products, 4,250 with its 256-bit ones (its CRT
//   exponentiations alone 5,850 and 4,500 a second). The P-256 generator in
//   operations per second, ours beside OpenSSL capped to the same tier: 195k
//   beside 185k with the AVX-512 table read, 197k beside 186k with the AVX2
//   blends (the two reads measure alike), 176k beside 158k with the SSE4.1
//   blends (adx tier), 162k beside 152k with SSE2 two entries a step
//   (portable). Every table read is at least as fast as the one below it.
constexpr CpuRoutineRule RULES[] = {
    {CpuVendor::amd, 0x19, 0x00, 0xFF, CpuOperation::rsaPrivate, CpuTier::avx2},
    {CpuVendor::amd, 0x19, 0x00, 0xFF, CpuOperation::rsaPrivate512, CpuTier::avx2},
    {CpuVendor::intel, 6, 0x00, 0xFF, CpuOperation::rsaPrivate512, CpuTier::avx2},
};

}  // namespace

CpuTier routineTierFor(const CpuIdentity &id, const CpuFeatures &f, CpuOperation operation) {
    CpuTier tier = cpuTierOf(f);
    for (const CpuRoutineRule &rule : RULES)
        if (rule.operation == operation && rule.vendor == id.vendor && rule.family == id.family &&
            rule.firstModel <= id.model && id.model <= rule.lastModel && rule.highest < tier)
            tier = rule.highest;
    return tier;
}

const CpuFeatures &routineFeatures(CpuOperation operation) {
    constexpr int COUNT = static_cast<int>(CpuOperation::tableSelect) + 1;
    static const std::array<CpuFeatures, COUNT> chosen = [] {
        const CpuFeatures &f = cpuFeatures();
        std::array<CpuFeatures, COUNT> features;
        for (int i = 0; i < COUNT; ++i) {
            // Capped only where a rule lowers the tier: a cap to the tier
            // of f may drop features above it that f has.
            const CpuTier tier = routineTierFor(cpuIdentity(), f, static_cast<CpuOperation>(i));
            features[i] = tier < cpuTierOf(f) ? capCpuFeatures(f, tier) : f;
        }
        return features;
    }();
    return chosen[static_cast<int>(operation)];
}

}  // namespace orvalis::platform
