// The Montgomery columns unrolled at 33 words (a 32-word modulus extended by a zero word).

#include "laalgebra/lanumbers/kernels_columns_unrolled.h"

namespace lakernels {

template FixedColumns fixedColumnsOf<32, true>();

}  // namespace lakernels
