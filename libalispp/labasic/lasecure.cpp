/*
 * Zeroes memory with stores the compiler must keep, and compares octet runs without stopping at
 * the first difference.
 */
#include "labasic/lasecure.h"

#include <cstring>

void laSecureZero(void *ptr, std::size_t octets) noexcept {
    if (ptr == nullptr || octets == 0) return;
    std::memset(ptr, 0, octets);
    // Keeps the stores: the compiler must assume the memory is read here.
    __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

bool laConstTimeEqual(const void *a, const void *b, std::size_t octets) noexcept {
    const volatile unsigned char *x = static_cast<const volatile unsigned char *>(a);
    const volatile unsigned char *y = static_cast<const volatile unsigned char *>(b);
    unsigned char diff = 0;
    // OR never clears a bit, so a mismatch at octet 0 survives to the end.
    for (std::size_t i = 0; i < octets; ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}
