#pragma once

#include <cstddef>

// Zeroes memory in a way the optimiser may not remove.
void laSecureZero(void *ptr, std::size_t octets) noexcept;

// Compares two octet runs in time that depends only on their length.
bool laConstTimeEqual(const void *a, const void *b, std::size_t octets) noexcept;
