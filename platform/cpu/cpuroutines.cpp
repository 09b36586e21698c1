#include "cpu/cpuroutines.h"

#include <array>

namespace orvalis::platform {
namespace {

// Measured with bench/ (ours beside OpenSSL, each routine on each tier). An
// entry names the processors measured and the tier each operation measured
// best at among those the processor has; an operation without an entry for
// a processor takes its maker's default (routineTierFor).
//   AMD Zen 4 (EPYC, family 19h): RSA-2048 signing measured slower with the
//   IFMA pair than with the MULX/ADX rows, so the RSA halves stop at the
//   AVX2 tier. Zen 3 of the same family has no AVX-512, which the entries
//   then leave as it is.
//   Intel Xeon (Ice Lake, family 6 model 6Ah), ours in operations per
//   second: RSA-2048 signing 1,940 with the IFMA pair, 920 with the MULX/ADX
//   rows, 670 portable; the P-256 generator 58k with the AVX2 table read,
//   51k with SSE2, 47k portable; a P-521 point 2,000 with MULX/ADX, 1,400
//   portable (since then P-521's fixed windows run in radix 2^58, the same
//   on every tier).
//   Intel Xeon with AVX-512 IFMA, VBMI2, VAES, VPCLMULQDQ, SHA and ADX
//   ("Intel(R) Xeon(R) Processor @ 2.80GHz", family 6), one core, ours
//   against OpenSSL capped to the same tier (avx512 / avx2 / adx): AES-256-GCM
//   on 16 KiB 5.3 GB/s with 512-bit VAES counter mode and the GHASH beside it
//   (1.04 of OpenSSL), 8.0 GB/s with the 256-bit stitched GCM (1.56; 1.37 on
//   AES-NI), which held AES at the AVX2 tier until the 512-bit set had a
//   stitched GCM of its own; the P-256 generator 0.80 of
//   OpenSSL with the AVX-512 table read, 0.84 with the AVX2 one, 0.93 with
//   SSE4.1 blends (ours 103k to 109k a second, OpenSSL 113k to 130k, its
//   own read AVX2 on both upper tiers): the AVX2 read is the faster there, so
//   the table reads stop at the AVX2 tier; RSA-2048 signing 0.96 to 0.98 of
//   OpenSSL with the IFMA pair on 256-bit registers, the pair's 512-bit
//   products slower still, so the pair stays on 256-bit registers on Intel
//   (family 6), as on Zen 4, which splits each 512-bit operation in two.
//   AMD Zen 5 (EPYC, family 1Ah), one core, ours against the system's
//   OpenSSL 3 at about 4,200 signatures a second: RSA-2048 signing 5,300
//   with the pair's 512-bit products, 4,250 with its 256-bit ones (its CRT
//   exponentiations alone 5,850 and 4,500 a second). The P-256 generator in
//   operations per second, ours beside OpenSSL capped to the same tier: 195k
//   beside 185k with the AVX-512 table read, 197k beside 186k with the AVX2
//   blends (the two reads measure alike), 176k beside 158k with the SSE4.1
//   blends (adx tier), 162k beside 152k with SSE2 two entries a step
//   (portable). Every table read is at least as fast as the one below it.
//   AES on 16 KiB, ours capped to avx512 and to avx2 in alternating runs
//   (medians of seven), in GB/s: CBC decryption 47.7 and 24.6 (AES-128),
//   32.6 and 17.3 (AES-256); counter mode 48.7 and 25.5, 35.8 and 17.9; ECB
//   (AES-256) 30.8 and 9.5; GCM 20.5 and 14.3, 19.1 and 12.4 with the
//   stitched GCM of each set (the 256-bit one beside the 512-bit modes gave
//   12.5 for AES-256). No entry lowers AES.
constexpr CpuRoutineRule RULES[] = {
    {CpuVendor::amd, 0x19, 0x00, 0xFF, CpuOperation::rsaPrivate, CpuTier::avx2},
    {CpuVendor::amd, 0x19, 0x00, 0xFF, CpuOperation::rsaPrivate512, CpuTier::avx2},
    {CpuVendor::amd, 0x1A, 0x00, 0xFF, CpuOperation::rsaPrivate, CpuTier::avx512},
    {CpuVendor::amd, 0x1A, 0x00, 0xFF, CpuOperation::rsaPrivate512, CpuTier::avx512},
    {CpuVendor::amd, 0x1A, 0x00, 0xFF, CpuOperation::tableSelect, CpuTier::avx512},
    {CpuVendor::intel, 6, 0x00, 0xFF, CpuOperation::rsaPrivate, CpuTier::avx512},
    {CpuVendor::intel, 6, 0x00, 0xFF, CpuOperation::rsaPrivate512, CpuTier::avx2},
    {CpuVendor::intel, 6, 0x00, 0xFF, CpuOperation::tableSelect, CpuTier::avx2},
};

constexpr bool names(const CpuRoutineRule &rule, const CpuIdentity &id) {
    return rule.vendor == id.vendor && rule.family == id.family && rule.firstModel <= id.model &&
           id.model <= rule.lastModel;
}

// The lowest tier that the entries for `operation` give processors of
// `vendor`, the highest tier when none does: its routines measured faster
// tier by tier wherever they were measured. A maker without any entry
// takes the lowest tier that any maker's entries give `operation`.
CpuTier makerDefault(std::span<const CpuRoutineRule> rules, CpuVendor vendor, CpuOperation operation) {
    CpuTier own = CpuTier::avx512, any = CpuTier::avx512;
    bool entered = false;
    for (const CpuRoutineRule &rule : rules) {
        if (rule.vendor == vendor) entered = true;
        if (rule.operation != operation) continue;
        if (rule.highest < any) any = rule.highest;
        if (rule.vendor == vendor && rule.highest < own) own = rule.highest;
    }
    return entered ? own : any;
}

}  // namespace

CpuTier highestRoutineTier(std::span<const CpuRoutineRule> rules, const CpuIdentity &id, CpuOperation operation) {
    CpuTier highest = CpuTier::avx512;
    bool named = false;
    for (const CpuRoutineRule &rule : rules)
        if (rule.operation == operation && names(rule, id)) {
            named = true;
            if (rule.highest < highest) highest = rule.highest;
        }
    return named ? highest : makerDefault(rules, id.vendor, operation);
}

CpuTier routineTierFor(const CpuIdentity &id, const CpuFeatures &f, CpuOperation operation) {
    const CpuTier highest = highestRoutineTier(RULES, id, operation), tier = cpuTierOf(f);
    return highest < tier ? highest : tier;
}

CpuFeatures routineFeaturesFor(const CpuIdentity &id, const CpuFeatures &f, CpuOperation operation) {
    // Capped to the highest tier itself, not to the tier of f: a processor
    // below a tier may still have some of its features (AVX-512F without
    // IFMA), which only a lowered tier takes away.
    const CpuTier highest = highestRoutineTier(RULES, id, operation);
    return highest < CpuTier::avx512 ? capCpuFeatures(f, highest) : f;
}

const CpuFeatures &routineFeatures(CpuOperation operation) {
    constexpr int COUNT = static_cast<int>(CpuOperation::aes) + 1;
    static const std::array<CpuFeatures, COUNT> chosen = [] {
        std::array<CpuFeatures, COUNT> features;
        for (int i = 0; i < COUNT; ++i)
            features[i] = routineFeaturesFor(cpuIdentity(), cpuFeatures(), static_cast<CpuOperation>(i));
        return features;
    }();
    return chosen[static_cast<int>(operation)];
}

}  // namespace orvalis::platform
