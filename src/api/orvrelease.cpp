/*
 * Takes back byte buffers and ASN.1 objects that a caller is done with, wiping buffers first
 * because delete[] alone would leave their bytes in freed memory.
 */
#include "src/api/orvrelease.h"

#include <cstddef>

#include "labasic/lasecure.h"
#include "libasn/asnbase.h"
#include "src/api/orvresultcodes.h"

int orvDeleteBuffer(void *buffer, int length) {
    if (!buffer || length < 0) return EORV_API_INV_PAR;
    auto *bytes = static_cast<unsigned char *>(buffer);
    laSecureZero(bytes, static_cast<std::size_t>(length));
    delete[] bytes;
    return 0;
}

int orvDeleteObject(ASNobject *object) {
    if (!object) return EORV_API_INV_PAR;
    delete object;
    return 0;
}
