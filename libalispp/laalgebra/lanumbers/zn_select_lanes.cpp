// The masked table reads whose masks come from a 64-bit lane compare: on
// 256-bit registers (AVX2) and on 128-bit ones (SSE4.1).

#include "laalgebra/lanumbers/zn_select.h"

#if defined(__x86_64__)

namespace laselect {

__attribute__((target("avx2"))) void selectEntryAvx2(LaWord *out, const LaWord *table, unsigned int entries,
                                                     LaWordLen len, unsigned int index) {
    selectEntryBy<Vector4, true>(out, table, entries, len, index);
}

__attribute__((target("sse4.1"))) void selectEntrySse41(LaWord *out, const LaWord *table, unsigned int entries,
                                                       LaWordLen len, unsigned int index) {
    selectEntryBy<Vector2, true>(out, table, entries, len, index);
}

}  // namespace laselect

#endif
