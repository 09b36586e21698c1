#pragma once

// The routine each operation runs on this processor. A routine of a higher
// tier is not faster on every processor, so one table of measured entries
// (maker, family, models → the highest tier per operation) lowers the tier
// an operation takes its routine from. A processor the table does not name
// for an operation takes its maker's default: the lowest tier any named
// processor of that maker took for it (the highest tier when none did), so
// that it never runs a routine that measured slower than the one below it
// on a processor of its kind; only a maker without any entry takes the
// lowest tier any maker's processors took. ORVALIS_CPU_TIER caps it as it
// caps every other routine, and neither entries nor defaults raise it.

#include <span>

#include "cpu/cpufeatures.h"

namespace orvalis::platform {

// Operations that have routines of more than one tier.
enum class CpuOperation {
    rsaPrivate,     // the two halves of an RSA private operation: AVX-512 IFMA side by side, else Montgomery rows
    rsaPrivate512,  // the IFMA pair's products on 512-bit registers (avx512), else on 256-bit ones
    montgomery,     // Montgomery products of general moduli: MULX/ADX rows, else portable
    p256,           // P-256 field products and point formulas: MULX/ADX, else portable
    p521,           // P-521 field products and point formulas: MULX/ADX, else portable (not the fixed windows)
    tableSelect,    // masked reads of precomputed tables: AVX-512, AVX2, SSE4.1 (eight-word entries), else SSE2
    aes,            // AES bulk modes and GCM: VAES and the stitched GCM on 512-bit registers (avx512),
                    // on 256-bit ones (avx2), else AES-NI with PCLMULQDQ (adx), else tables
};

// One measured entry: on processors of `vendor` and `family` with a model
// in [firstModel, lastModel], `operation` takes its routine from `highest`
// or below.
struct CpuRoutineRule {
    CpuVendor vendor;
    unsigned int family, firstModel, lastModel;
    CpuOperation operation;
    CpuTier highest;
};

// The highest tier `rules` give `operation` on `id`: the lowest of the
// entries naming `id`, else its maker's default over `rules`.
CpuTier highestRoutineTier(std::span<const CpuRoutineRule> rules, const CpuIdentity &id, CpuOperation operation);

// The tier whose routine `operation` runs on processor `id` with the
// features `f` (already capped): the tier of `f`, lowered by the entries
// naming `id`, or by its maker's default when none does.
CpuTier routineTierFor(const CpuIdentity &id, const CpuFeatures &f, CpuOperation operation);

// The features of `f` that the routine of `operation` may use on `id`: `f`
// without those of the tiers above the highest one the entries or the
// maker's default give it (never a feature `f` lacks).
CpuFeatures routineFeaturesFor(const CpuIdentity &id, const CpuFeatures &f, CpuOperation operation);

// routineFeaturesFor(cpuIdentity(), cpuFeatures(), operation), once per
// process.
const CpuFeatures &routineFeatures(CpuOperation operation);

}  // namespace orvalis::platform
