// The Montgomery columns unrolled at 48 words.

#include "laalgebra/lanumbers/kernels_columns_unrolled.h"

namespace lakernels {

template FixedColumns fixedColumnsOf<48, false>();

}  // namespace lakernels
