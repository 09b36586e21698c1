#include "libsmartcard/sc_smalg_bytes.h"

#include <new>

void scSetOwnedBytes(SCSecretBytes &dst, const std::uint8_t *src, std::size_t len) {
    if (len == 0) {
        dst.Clear();
        return;
    }
    if (!dst.Assign(src, len)) throw std::bad_alloc();
}
