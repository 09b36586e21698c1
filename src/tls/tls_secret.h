#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "labasic/lasecure.h"

namespace TLSAPI {

// Allocator that wipes its storage before handing it back, so that key
// material kept in a vector never outlives its owner in freed memory.
template <class T>
struct TLSWipingAllocator {
    using value_type = T;
    TLSWipingAllocator() noexcept = default;
    template <class U>
    TLSWipingAllocator(const TLSWipingAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T *p, std::size_t n) noexcept {
        laSecureZero(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const TLSWipingAllocator<U> &) const noexcept { return true; }
};

// Secret bytes: keys, IVs, traffic secrets.
using TLSSecretBytes = std::vector<std::uint8_t, TLSWipingAllocator<std::uint8_t>>;

// Whether a key in use still equals `key`, compared in constant time; an
// empty key in use is never equal (nothing is keyed yet).
inline bool tlsSameKey(const TLSSecretBytes &inUse, const TLSSecretBytes &key) noexcept {
    return !inUse.empty() && inUse.size() == key.size() && laConstTimeEqual(inUse.data(), key.data(), key.size());
}

}  // namespace TLSAPI
