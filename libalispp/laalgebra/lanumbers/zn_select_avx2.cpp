// The masked table read on 256-bit registers.

#include "laalgebra/lanumbers/zn_select.h"

#if defined(__x86_64__)

namespace laselect {

__attribute__((target("avx2"))) void selectEntryAvx2(LaWord *out, const LaWord *table, unsigned int entries,
                                                     LaWordLen len, unsigned int index) {
    selectEntryBy<Vector4>(out, table, entries, len, index);
}

}  // namespace laselect

#endif
