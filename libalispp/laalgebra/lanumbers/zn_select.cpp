#include "laalgebra/lanumbers/zn_select.h"

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/znexp.h"

namespace {

using SelectRoutine = void (*)(LaWord *, const LaWord *, unsigned int, LaWordLen, unsigned int);

// Two words per step: SSE2 on every x86-64 processor.
void selectEntryVector2(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index) {
    laselect::selectEntryBy<laselect::Vector2>(out, table, entries, len, index);
}

SelectRoutine selectRoutine() {
#if defined(__x86_64__)
    if (orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::tableSelect).avx512f)
        return laselect::selectEntryAvx512;
    if (orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::tableSelect).avx2)
        return laselect::selectEntryAvx2;
    if (orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::tableSelect).sse41)
        return laselect::selectEntrySse41;
#endif
    return selectEntryVector2;
}

}  // namespace

void laSelectEntry(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index) {
    static const SelectRoutine routine = selectRoutine();
    routine(out, table, entries, len, index);
}
