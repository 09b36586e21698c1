// Puts the CPU tier of this run (the processor's, capped by ORVALIS_CPU_TIER)
// into the context of the results.

#include <benchmark/benchmark.h>

#include "cpu/cpufeatures.h"

namespace {

const bool TIER_NOTED = [] {
    benchmark::AddCustomContext("cpu_tier", orvalis::platform::cpuTierName(orvalis::platform::cpuTier()));
    return true;
}();

}  // namespace
