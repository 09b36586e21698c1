#pragma once

#include <cstdint>
#include <vector>

#include "labasic/lasecure.h"

// Wipes a byte vector (its whole capacity) when the scope ends.
class WipeGuard {
public:
    explicit WipeGuard(std::vector<std::uint8_t> &bytes) : bytes(bytes) {}
    WipeGuard(const WipeGuard &) = delete;
    WipeGuard &operator=(const WipeGuard &) = delete;
    ~WipeGuard() { wipe(bytes); }

    static void wipe(std::vector<std::uint8_t> &v) noexcept {
        v.resize(v.capacity());
        if (!v.empty()) laSecureZero(v.data(), v.size());
        v.clear();
    }

private:
    std::vector<std::uint8_t> &bytes;
};
