/*
 * Answers a code with a constant text or, when the text must be built, from a buffer each thread
 * has for itself, which that thread's next built text overwrites.
 */
#include "src/base/resulttext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/base/errortable.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"

namespace {

thread_local char threadText[kResultTextSize];

}  // namespace

char *copyResultText(char *out, const std::string &text) {
    std::memset(out, 0, kResultTextSize);
    // At most 511 bytes land in the zeroed buffer, so its last byte stays zero.
    std::memcpy(out, text.data(), std::min(text.size(), kResultTextSize - 1));
    return out;
}

char *unknownCodeText(char *out, int code) {
    std::memset(out, 0, kResultTextSize);
    std::snprintf(out, kResultTextSize, "Nieznany kod błędu %d !!!", code);
    return out;
}

const char *resultCodeText(int code) {
    try {
        const ErrorTableEntry *row = findErrorEntry(code);
        // Tested before the switch, so the last-error text is taken only for a code that has a
        // row.
        if (!row) return unknownCodeText(threadText, code);
        switch (code) {
        case EORV_TRV_LIB:
        case EORV_TRV_DLL_FNC_LOAD_ERR: return copyResultText(threadText, LastErrorText::instance().take());
        case EORV_TRV: return "Urządzenie Vardex Tirva zwróciło błąd";
        default: return row->message;
        }
    } catch (...) {
        return nullptr;
    }
}
