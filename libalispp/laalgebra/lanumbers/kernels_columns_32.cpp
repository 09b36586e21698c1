// The Montgomery columns unrolled at 32 words.

#include "laalgebra/lanumbers/kernels_columns_unrolled.h"

namespace lakernels {

template FixedColumns fixedColumnsOf<32, false>();

}  // namespace lakernels
