#pragma once

// The controls of the fault-injecting shim module (P11SHIM_MODULE names its
// file): faults and texts set through its p11shim* exports, call counts.

#include <dlfcn.h>

namespace orvalis::test {

// The shim's controls, from the copy the device loaded.
struct Shim {
    explicit Shim(const char *path = P11SHIM_MODULE) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        set = reinterpret_cast<void (*)(const char *, unsigned long)>(dlsym(handle, "p11shimSet"));
        text = reinterpret_cast<void (*)(const char *, const char *)>(dlsym(handle, "p11shimText"));
        count = reinterpret_cast<unsigned long (*)(const char *)>(dlsym(handle, "p11shimCount"));
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "p11shimReset"));
        recorded = reinterpret_cast<const char *(*)(const char *)>(dlsym(handle, "p11shimRecorded"));
        reset();
    }
    ~Shim() {
        reset();
        dlclose(handle);
    }
    void *handle;
    void (*set)(const char *, unsigned long);
    void (*text)(const char *, const char *);
    unsigned long (*count)(const char *);
    void (*reset)();
    const char *(*recorded)(const char *);
};

}  // namespace orvalis::test
