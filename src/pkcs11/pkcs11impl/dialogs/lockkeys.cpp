#include "src/pkcs11/pkcs11impl/dialogs/lockkeys.h"

#include <dlfcn.h>

#include <mutex>

namespace {

std::function<bool(LockKey)> &Probe()
{
    static std::function<bool(LockKey)> probe;
    return probe;
}

// The X keyboard indicators (bit 0 Caps Lock, bit 2 Scroll Lock); false
// without an X display.
bool XIndicator(unsigned bit)
{
    using OpenDisplay = void *(*)(const char *);
    using GetIndicatorState = int (*)(void *, unsigned, unsigned *);
    static std::once_flag once;
    static void *display = nullptr;
    static GetIndicatorState getState = nullptr;
    std::call_once(once, [] {
        void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!x11)
            return;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        getState = reinterpret_cast<GetIndicatorState>(dlsym(x11, "XkbGetIndicatorState"));
        if (open && getState)
            display = open(nullptr);
    });
    unsigned state = 0;
    const unsigned coreKeyboard = 0x100;
    return display && getState(display, coreKeyboard, &state) == 0 && (state >> bit & 1);
}

}  // namespace

bool LockKeyOn(LockKey key)
{
    if (Probe())
        return Probe()(key);
    return XIndicator(key == LockKey::CapsLock ? 0 : 2);
}

void SetLockKeyProbe(std::function<bool(LockKey)> probe)
{
    Probe() = std::move(probe);
}
