#pragma once

// The routine each operation runs on this processor. A routine of a higher
// tier is not faster on every processor, so one table of measured rules
// (maker, family, models → the highest tier per operation) lowers the tier
// an operation takes its routine from; ORVALIS_CPU_TIER caps it as it caps
// every other routine, and no rule raises it.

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
};

// One measured rule: on processors of `vendor` and `family` with a model in
// [firstModel, lastModel], `operation` takes its routine from `highest` or
// below.
struct CpuRoutineRule {
    CpuVendor vendor;
    unsigned int family, firstModel, lastModel;
    CpuOperation operation;
    CpuTier highest;
};

// The tier whose routine `operation` runs on processor `id` with the
// features `f` (already capped): the tier of `f`, lowered by the rules.
CpuTier routineTierFor(const CpuIdentity &id, const CpuFeatures &f, CpuOperation operation);

// The features the routine of `operation` may use in this process: those of
// cpuFeatures(), capped to routineTierFor(cpuIdentity(), cpuFeatures(),
// operation) where a rule lowers the tier.
const CpuFeatures &routineFeatures(CpuOperation operation);

}  // namespace orvalis::platform
