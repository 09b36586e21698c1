#include "src/base/resulttext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/api/orvresultcodes.h"
#include "src/base/errortable.h"
#include "src/base/lasterrortext.h"

namespace {

constexpr std::size_t kTextBufferSize = 512;

thread_local char threadText[kTextBufferSize];

}  // namespace

const char *resultCodeText(int code) {
    try {
        const ErrorTableEntry *row = findErrorEntry(code);
        if (!row) {
            std::memset(threadText, 0, kTextBufferSize);
            std::snprintf(threadText, kTextBufferSize, "Nieznany kod błędu %d !!!", code);
            return threadText;
        }
        switch (code) {
        case EORV_TRV_LIB:
        case EORV_TRV_DLL_FNC_LOAD_ERR: {
            std::string text;
            LastErrorText::instance().get(text);
            LastErrorText::instance().set("");
            std::memset(threadText, 0, kTextBufferSize);
            std::memcpy(threadText, text.data(), std::min(text.size(), kTextBufferSize - 1));
            return threadText;
        }
        case EORV_TRV: return "Urządzenie Vardex Tirva zwróciło błąd";
        default: return row->message;
        }
    } catch (...) {
        return nullptr;
    }
}
