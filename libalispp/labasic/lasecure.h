#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

// Zeroes memory in a way the optimiser may not remove.
void laSecureZero(void *ptr, std::size_t octets) noexcept;

// Zeroes the whole storage of `text` (its capacity, not only its size) and
// empties it; the storage stays allocated.
template <class Char, class Traits, class Allocator>
void laSecureWipe(std::basic_string<Char, Traits, Allocator> &text) noexcept {
    // Within the capacity: no allocation, hence no throw.
    text.resize(text.capacity());
    laSecureZero(text.data(), text.size() * sizeof(Char));
    text.clear();
}

// The same for a vector of plain values.
template <class T, class Allocator>
    requires std::is_trivially_copyable_v<T>
void laSecureWipe(std::vector<T, Allocator> &values) noexcept {
    values.resize(values.capacity());
    laSecureZero(values.data(), values.size() * sizeof(T));
    values.clear();
}

// Compares two octet runs in time that depends only on their length.
bool laConstTimeEqual(const void *a, const void *b, std::size_t octets) noexcept;
