#include "src/core/enginebuild.h"

#include <atomic>

namespace {

// 0 while open; constant-initialised, so a setter running before the
// library's dynamic initialisers finds it ready.
constexpr int kOpen = 0;
constexpr int kApplication = 1;
constexpr int kModule = 2;
std::atomic<int> g_build{kOpen};

int codeOf(EngineBuild build) { return build == EngineBuild::Module ? kModule : kApplication; }

}  // namespace

EngineBuild engineBuild() {
    int value = g_build.load(std::memory_order_acquire);
    if (value == kOpen) {
        g_build.compare_exchange_strong(value, kApplication, std::memory_order_acq_rel);
        value = g_build.load(std::memory_order_acquire);
    }
    return value == kModule ? EngineBuild::Module : EngineBuild::Application;
}

bool setEngineBuild(EngineBuild build) {
    int expected = kOpen;
    const int wanted = codeOf(build);
    return g_build.compare_exchange_strong(expected, wanted, std::memory_order_acq_rel) || expected == wanted;
}
