// The masked table read on 128-bit registers with the SSE4.1 64-bit compare.

#include "laalgebra/lanumbers/zn_select.h"

#if defined(__x86_64__)

namespace laselect {

__attribute__((target("sse4.1"))) void selectEntrySse41(LaWord *out, const LaWord *table, unsigned int entries,
                                                       LaWordLen len, unsigned int index) {
    selectEntryBy<Vector2, true>(out, table, entries, len, index);
}

}  // namespace laselect

#endif
