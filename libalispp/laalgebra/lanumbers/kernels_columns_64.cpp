// The Montgomery columns unrolled at 64 words.

#include "laalgebra/lanumbers/kernels_columns_unrolled.h"

namespace lakernels {

template FixedColumns fixedColumnsOf<64, false>();

}  // namespace lakernels
