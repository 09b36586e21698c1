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
//   portable (since then its fixed windows run in radix 2^58, the same on
//   every tier). Every operation is fastest on its highest tier: no rule.
constexpr CpuRoutineRule RULES[] = {
    {CpuVendor::amd, 0x19, 0x00, 0xFF, CpuOperation::rsaPrivate, CpuTier::avx2},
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
