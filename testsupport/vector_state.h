#pragma once

// The upper halves of the vector registers (YMM/ZMM beyond the low 128
// bits) as XGETBV(1) reports them: in use until a VZEROUPPER. A routine on
// 256- or 512-bit registers that returns with them in use makes the
// legacy-SSE code after it pay a state transition.

namespace orvalis::test {

// Whether this processor reports the state (XGETBV with ECX = 1 and AVX).
bool upperVectorStateReadable();
// Bit 2 of XGETBV(1); false where the state is not readable.
bool upperVectorStateInUse();
// VZEROUPPER, and a write of a full YMM register; no-ops without AVX.
void clearUpperVectorState();
void dirtyUpperVectorState();

}  // namespace orvalis::test
