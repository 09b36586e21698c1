#pragma once

// The controls of our Tirva device library (trvsim, at TRVSIM_LIBRARY): the
// library loaded as the engine's device library and its state reset.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "src/keydevices/trvlib.h"
#include "testsupport/hex.h"

namespace orvalis::test {

struct TirvaSimulator {
    TirvaSimulator() {
        EXPECT_EQ(loadTirvaLibrary(TRVSIM_LIBRARY), 0);
        void *handle = dlopen(TRVSIM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        set = reinterpret_cast<void (*)(const char *, std::int32_t)>(dlsym(handle, "trvsimSet"));
        count = reinterpret_cast<std::int32_t (*)(const char *)>(dlsym(handle, "trvsimCount"));
        data = reinterpret_cast<std::int32_t (*)(const char *, std::uint8_t *, std::int32_t)>(
            dlsym(handle, "trvsimData"));
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "trvsimReset"));
        reset();
        dlclose(handle);
    }
    // The bytes the simulator kept under `name`.
    Bytes kept(const char *name) const {
        Bytes out(static_cast<std::size_t>(data(name, nullptr, 0)));
        data(name, out.data(), static_cast<std::int32_t>(out.size()));
        return out;
    }
    // Waits up to five seconds for the count of `name` to reach `wanted`.
    bool countReaches(const char *name, std::int32_t wanted) const {
        for (int i = 0; i < 500 && count(name) < wanted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count(name) >= wanted;
    }
    void (*set)(const char *, std::int32_t) = nullptr;
    std::int32_t (*count)(const char *) = nullptr;
    std::int32_t (*data)(const char *, std::uint8_t *, std::int32_t) = nullptr;
    void (*reset)() = nullptr;
};

}  // namespace orvalis::test
