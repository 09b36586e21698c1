#pragma once

// The real provider behind the wrapper: loaded with dlopen at the first
// forwarded call, its 25 CP* exports bound by name.

#include <cstdint>
#include <string>

namespace cspwrapper {

// The table order: 23 required functions (alphabetical), then the two optional ones.
enum CspFunction : int {
    FN_CPAcquireContext,
    FN_CPCreateHash,
    FN_CPDecrypt,
    FN_CPDeriveKey,
    FN_CPDestroyHash,
    FN_CPDestroyKey,
    FN_CPEncrypt,
    FN_CPExportKey,
    FN_CPGenKey,
    FN_CPGenRandom,
    FN_CPGetHashParam,
    FN_CPGetKeyParam,
    FN_CPGetProvParam,
    FN_CPGetUserKey,
    FN_CPHashData,
    FN_CPHashSessionKey,
    FN_CPImportKey,
    FN_CPReleaseContext,
    FN_CPSetHashParam,
    FN_CPSetKeyParam,
    FN_CPSetProvParam,
    FN_CPSignHash,
    FN_CPVerifySignature,
    FN_CPDuplicateHash,
    FN_CPDuplicateKey,
    kCspFunctionCount,
    kRequiredCspFunctions = FN_CPDuplicateHash,
};
extern const char *const kCspFunctionNames[kCspFunctionCount];
// CPHashData is optional as well, as for the dispatcher: a provider without
// it is bound, and the call answers ERROR_CALL_NOT_IMPLEMENTED.
bool isOptionalCspFunction(CspFunction which);

class CspLibrary {
public:
    CspLibrary() = default;
    ~CspLibrary();
    CspLibrary(const CspLibrary &) = delete;
    CspLibrary &operator=(const CspLibrary &) = delete;

    bool load(const char *path);
    void unload();
    void *getFunc(const char *name);
    int bindFunctions();
    void clearFunctions();

    // The bound function, null when not bound.
    void *function(CspFunction which) const { return functions_[which]; }
    template <typename Fn>
    Fn function(CspFunction which) const {
        return reinterpret_cast<Fn>(functions_[which]);
    }

    std::int64_t lastLoadAttempt = 0;
    std::string libraryPath;
    void *module = nullptr;
    std::string lastErrorText;
    std::uint32_t lastError = 0;
    std::int32_t bindStatus = -1;

private:
    void *functions_[kCspFunctionCount] = {};
};

// The one instance; its members change under the settings lock.
CspLibrary &theCspLibrary();

// libraryPath of theCspLibrary, read under the settings lock.
std::string loadedCspLibraryPath();
// The loaded path, else the configured library, else the bare default name.
std::string cspLibraryDisplayName();

// Re-reads the settings, reopens the log when needed and makes sure the real
// provider is loaded; false with the last error set otherwise.
bool prepareCall();

// The clock of the retry, in seconds; monotonic unless a test sets its own
// (null: back to the monotonic clock).
using WrapperClock = std::int64_t (*)();
void setWrapperClock(WrapperClock clock);
std::int64_t wrapperNow();

// Loads nothing further and forgets the loaded provider's state, the log and
// the settings: the wrapper as after loading (tests).
void resetWrapperForTest();

}  // namespace cspwrapper
