#include "src/engine/orvrelease.h"

#include <cstddef>
#include <cstring>

#include "labasic/lasecure.h"
#include "libasn/asnbase.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/apicalltracer.h"

int orvDeleteBufferAPI(void *buffer, int length) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        if (!buffer || length < 0) return EORV_API_INV_PAR;
        auto *bytes = static_cast<unsigned char *>(buffer);
        laSecureZero(bytes, static_cast<std::size_t>(length));
        delete[] bytes;
        return 0;
    };
    return orvApiTracer.call(body, traceArg("buff", buffer), traceArg("len", length));
}

int orvDeleteObjectAPI(ASNobject *object) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        if (!object) return EORV_API_INV_PAR;
        delete object;
        return 0;
    };
    return orvApiTracer.call(body, traceArg("obj", traceAsData(object)));
}

void copyTextOut(char **out, const std::string &text) {
    if (!out) return;
    auto *copy = new unsigned char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *out = reinterpret_cast<char *>(copy);
}
