// The Montgomery columns unrolled at 24 and 25 words.

#include "laalgebra/lanumbers/kernels_columns_unrolled.h"

namespace lakernels {

template FixedColumns fixedColumnsOf<24, false>();
template FixedColumns fixedColumnsOf<24, true>();

}  // namespace lakernels
