// The Tirva device library's binding: loaded once per process, never unloaded.

#include "src/keydevices/trvlib.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "libutils/src/vidid.h"
#include "src/base/lasterrortext.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/trvlib.cpp";
}  // namespace

namespace {

std::mutex bindMutex;
// Tells whether `table` may be read; it goes from false to true once and is not reset.
std::atomic<bool> bound{false};
TirvaFunctions table;

// Stores the dlsym result even when it is null, so a missing entry leaves its slot null.
template <class Fn>
bool bindOne(void *module, const char *name, Fn &slot, std::string &message) {
    slot = reinterpret_cast<Fn>(dlsym(module, name));
    if (slot != nullptr) return true;
    message = std::string("Nie znaleziono funkcji: ") + name;
    return false;
}

}  // namespace

// Expands to one check per entry point and returns at the first missing one; the slots after it
// keep what they held, null in a fresh table.
int bindTirvaFunctions(void *module, TirvaFunctions &functions, std::string &message) {
#define TIRVA_BIND(name, type) \
    if (!bindOne(module, #name, functions.name, message)) return TIRVA_FUNCTION_MISSING;
    TIRVA_ENTRY_POINTS(TIRVA_BIND)
#undef TIRVA_BIND
    return 0;
}

int loadTirvaLibrary(const char *path) {
    if (bound.load(std::memory_order_acquire)) return 0;
    const std::lock_guard<std::mutex> lock(bindMutex);
    // Another thread may have finished binding while this one waited; the mutex already gives the
    // ordering, so a relaxed load is enough.
    if (bound.load(std::memory_order_relaxed)) return 0;
    const std::string file = path != nullptr && *path != '\0' ? path : "trv.so";
    // Never closed: the library stays loaded for the life of the process.
    void *module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        LastErrorText::instance().set(("Nie znaleziono biblioteki urządzenia Tirva: " + file).c_str());
        return TIRVA_LIB_NOT_FOUND;
    }
    std::string message;
    // A failure may leave `table` partly filled, but `bound` stays false, so tirvaFunctions does
    // not hand it out and the next attempt overwrites it.
    if (bindTirvaFunctions(module, table, message) != 0) {
        message += " w bibliotece urzadzenia Tirva:  " + file;
        LastErrorText::instance().set(message.c_str());
        return TIRVA_FUNCTION_MISSING;
    }
    // Stored last: the release pairs with the acquire loads, so a thread that sees true also sees
    // the filled table.
    bound.store(true, std::memory_order_release);
    return 0;
}

const TirvaFunctions &tirvaFunctions() {
    VIDID_UNIT_ASSERT_TEXT(bound.load(std::memory_order_acquire), "Tirva library bound");
    return table;
}
