// The Montgomery columns unrolled at 16 and 17 words.

#include "laalgebra/lanumbers/kernels_columns_unrolled.h"

namespace lakernels {

template FixedColumns fixedColumnsOf<16, false>();
template FixedColumns fixedColumnsOf<16, true>();

}  // namespace lakernels
