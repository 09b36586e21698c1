/*
 * Draws the 32 hello bytes from the key services' generator, reduces its result codes to 0, 1 or 2
 * with an error text, and moves the bytes to and from message buffers.
 */
#include "src/tls/tls_random.h"

#include <cstring>
#include <stdexcept>

#include "src/base/resulttext.h"
#include "src/tls/tls_keyservices.h"

namespace TLSAPI {

int Random::generate(std::string &errorText) {
    // Without a context the code is 20, which takes the failure path: the reason comes from
    // resultCodeText and the result is 2.
    const int code = context ? context->rbgFill(bytes, sizeof bytes) : 20;
    // Any code up to 10 is success and leaves errorText untouched.
    if (code <= 10) return 0;
    std::string reason;
    if (context) reason = context->resultText(code);
    else if (const char *text = resultCodeText(code)) reason = text;
    if (code == 39) {
        errorText = "Random::generate. orvRbgFill error: EORV_TRV: " + reason;
        return 2;
    }
    if (code == 31) {
        errorText = "Random::generate. orvRbgFill error: EORV_SEED_NOT_PRES: " + reason;
        return 1;
    }
    errorText = "Random::generate. orvRbgFill error: " + reason;
    return 2;
}

int Random::read(InputBuffer &reader) { return reader.readBytes(sizeof bytes, bytes) == IO_OK ? 0 : 1; }

void Random::write(std::uint8_t *dst, std::size_t len) const {
    if (len != sizeof bytes) throw std::range_error("Random::write: invalid buffer length");
    std::memcpy(dst, bytes, sizeof bytes);
}

void Random::append(ByteVector &out) const { appendBytes(out, bytes, sizeof bytes); }

}  // namespace TLSAPI
