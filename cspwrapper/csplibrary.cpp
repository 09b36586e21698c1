#include "cspwrapper/csplibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "cspwrapper/lasterrors.h"
#include "cspwrapper/objmap.h"
#include "cspwrapper/wrapperidentity.h"
#include "cspwrapper/wrapperlog.h"
#include "cspwrapper/wrappersettings.h"
#include "lasterror/lasterror.h"

namespace cspwrapper {

using orvalis::platform::GetLastError;
using orvalis::platform::SetLastError;

namespace {

constexpr std::uint32_t kModNotFound = 126;
constexpr std::uint32_t kProcNotFound = 127;
constexpr std::uint32_t kBadExeFormat = 193;
constexpr std::uint32_t kProviderDllFail = 0x8009001D;

std::atomic<SetLastErrorFn> callerFn{nullptr};
std::atomic<WrapperClock> testClock{nullptr};

std::int64_t monotonicSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The loader's reason as a code: a file that is not there (or a library it
// needs that is not) 126, anything else a bad image.
std::uint32_t loadErrorCode(const char *reason) {
    return reason && std::strstr(reason, "No such file") ? kModNotFound : kBadExeFormat;
}

}  // namespace

void setWrapperLastError(std::uint32_t code) {
    SetLastError(code);
    if (SetLastErrorFn fn = callerFn.load()) fn(code);
}
void rememberCallerSetLastError(SetLastErrorFn fn) {
    if (fn) callerFn = fn;
}
SetLastErrorFn callerSetLastError() { return callerFn.load(); }

void setWrapperClock(WrapperClock clock) { testClock = clock; }
std::int64_t wrapperNow() {
    WrapperClock clock = testClock.load();
    return clock ? clock() : monotonicSeconds();
}

const char *const kCspFunctionNames[kCspFunctionCount] = {
    "CPAcquireContext", "CPCreateHash",   "CPDecrypt",       "CPDeriveKey",      "CPDestroyHash",
    "CPDestroyKey",     "CPEncrypt",      "CPExportKey",     "CPGenKey",         "CPGenRandom",
    "CPGetHashParam",   "CPGetKeyParam",  "CPGetProvParam",  "CPGetUserKey",     "CPHashData",
    "CPHashSessionKey", "CPImportKey",    "CPReleaseContext", "CPSetHashParam",  "CPSetKeyParam",
    "CPSetProvParam",   "CPSignHash",     "CPVerifySignature", "CPDuplicateHash", "CPDuplicateKey",
};

bool isOptionalCspFunction(CspFunction which) {
    return which == FN_CPHashData || which == FN_CPDuplicateHash || which == FN_CPDuplicateKey;
}

CspLibrary::~CspLibrary() { unload(); }

void CspLibrary::clearFunctions() {
    for (void *&fn : functions_) fn = nullptr;
}

void *CspLibrary::getFunc(const char *name) {
    static constexpr const char *kFunction = "CspLibrary::getFunc";
    if (module) {
        dlerror();
        void *fn = dlsym(module, name);
        if (fn) return fn;
        const char *reason = dlerror();
        lastError = kProcNotFound;
        SetLastError(lastError);
        lastErrorText = reason ? reason : orvalis::platform::systemErrorText(lastError);
        WrapperLog::message(LOG_FUNC_WARN, kFunction, "function '%s' not found in '%s': %s", name,
                            libraryPath.c_str(), lastErrorText.c_str());
        return nullptr;
    }
    lastErrorText = (libraryPath.empty() ? std::string("<brak biblioteki>") : libraryPath) +
                    ": Biblioteka nie załadowana!";
    WrapperLog::message(LOG_FUNC_ERROR, kFunction, "function %s not found: %s", name, lastErrorText.c_str());
    return nullptr;
}

int CspLibrary::bindFunctions() {
    static constexpr const char *kFunction = "CspLibrary::bindFunctions";
    WrapperLog::message(LOG_FUNC_START, kFunction, "binding functions");
    SetLastError(0);
    for (int i = 0; i < kCspFunctionCount; ++i) functions_[i] = getFunc(kCspFunctionNames[i]);
    lastError = GetLastError();
    for (int i = 0; i < kRequiredCspFunctions; ++i) {
        if (!functions_[i] && !isOptionalCspFunction(static_cast<CspFunction>(i))) {
            WrapperLog::message(LOG_FUNC_ERROR, kFunction, "required symbols not found");
            return 2;
        }
    }
    if (!functions_[FN_CPDuplicateHash] || !functions_[FN_CPDuplicateKey] || !functions_[FN_CPHashData]) {
        WrapperLog::message(LOG_FUNC_WARN, kFunction, "optional symbols not found");
        return 1;
    }
    WrapperLog::message(LOG_FUNC_END, kFunction, "CSP symbols loaded successfully.");
    return 0;
}

bool CspLibrary::load(const char *path) {
    static constexpr const char *kFunction = "CspLibrary::load";
    WrapperLog::message(LOG_FUNC_START, kFunction, "loading CSP library '%s'", path ? path : "<null>");
    if (!path || !*path) {
        WrapperLog::message(LOG_FUNC_ERROR, kFunction, "library path not specified");
        return false;
    }
    if (module && libraryPath == path) {
        WrapperLog::message(LOG_FUNC_END, kFunction, "no library path change detected - library is already loaded");
        return true;
    }
    if (module) unload();
    // A '\' separates folders as '/' does.
    std::string native = path;
    for (char &c : native)
        if (c == '\\') c = '/';
    dlerror();
    void *handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string reason;
    if (handle) {
        module = handle;
        libraryPath = path;
        bindStatus = bindFunctions();
        if (bindStatus != 2) {
            WrapperLog::message(LOG_FUNC_END, kFunction, "CSP library loaded successfully");
            return true;
        }
        lastError = GetLastError();
        reason = lastErrorText;
        unload();
    } else {
        const char *text = dlerror();
        reason = text ? text : "";
        lastError = loadErrorCode(text);
    }
    bindStatus = 2;
    SetLastError(lastError);
    lastErrorText = reason.empty() ? orvalis::platform::systemErrorText(lastError) : reason;
    WrapperLog::message(LOG_FUNC_ERROR, kFunction, "error loading library '%s': %s", path, lastErrorText.c_str());
    return false;
}

void CspLibrary::unload() {
    if (module) {
        WrapperLog::message(LOG_INFO, "CspLibrary::unload", "unloading library '%s'",
                            libraryPath.empty() ? "<brak biblioteki>" : libraryPath.c_str());
        dlclose(module);
    }
    module = nullptr;
    clearFunctions();
    bindStatus = -1;
    lastErrorText.clear();
}

CspLibrary &theCspLibrary() {
    // Never destroyed: the real provider stays loaded until the process ends,
    // so that no handle it gave out points into an unloaded library.
    static CspLibrary *library = new CspLibrary;
    return *library;
}

std::string loadedCspLibraryPath() {
    std::lock_guard<std::recursive_mutex> guard(theWrapperSettings.lock());
    return theCspLibrary().libraryPath;
}

namespace {
bool loadForCall();

// The folder of the default log file (~/log), made 0700 when it is missing;
// a folder that "LogFileName" names is never made.
void makeDefaultLogFolder(const std::string &pathname) {
    const std::string folder = directoryOf(pathname);
    if (folder.empty()) return;
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
}
}  // namespace

std::string cspLibraryDisplayName() {
    std::lock_guard<std::recursive_mutex> guard(theWrapperSettings.lock());
    if (!theCspLibrary().libraryPath.empty()) return theCspLibrary().libraryPath;
    std::string configured = theWrapperSettings.getCspLibrary();
    return configured.empty() ? std::string(kBareCspLibraryName) : configured;
}

bool prepareCall() {
    // A call that goes on finds the last error as the caller left it.
    const std::uint32_t callersError = GetLastError();
    const bool ready = loadForCall();
    if (ready) SetLastError(callersError);
    return ready;
}

namespace {

bool loadForCall() {
    std::lock_guard<std::recursive_mutex> guard(theWrapperSettings.lock());
    const std::string oldPathname = theWrapperSettings.getLogPathname();
    const std::int32_t oldLevel = theWrapperSettings.getLogLevel();
    readWrapperSettings();
    const std::string pathname = theWrapperSettings.getLogPathname();
    const std::int32_t level = theWrapperSettings.getLogLevel();
    if (pathname != oldPathname || (oldLevel == 0 && level != 0)) {
        if (level != 0 && theWrapperSettings.isDefaultLogFileName()) makeDefaultLogFolder(pathname);
        WrapperLog::open(pathname.c_str(), level);
        writeLogHeader();
    } else {
        WrapperLog::setLevel(level);
    }
    CspLibrary &library = theCspLibrary();
    std::string path = theWrapperSettings.getCspLibrary();
    if (path.empty()) path = kBareCspLibraryName;
    if (library.bindStatus == 2 && (library.lastError == kModNotFound || library.lastError == kProcNotFound)) {
        const std::int64_t now = wrapperNow();
        if (library.lastLoadAttempt == 0 || library.lastLoadAttempt > now || now - library.lastLoadAttempt > 5) {
            library.lastLoadAttempt = now;
            if (library.load(path.c_str())) return true;
        }
    } else if (library.bindStatus == -1) {
        library.lastLoadAttempt = wrapperNow();
        if (library.load(path.c_str())) return true;
    }
    if (library.module) return true;
    std::uint32_t code = library.lastError;
    if (code == 0 || code == kModNotFound || code == kProcNotFound) code = kProviderDllFail;
    setWrapperLastError(code);
    return false;
}

}  // namespace

void resetWrapperForTest() {
    std::lock_guard<std::recursive_mutex> guard(theWrapperSettings.lock());
    WrapperLog::open(nullptr, 0);
    CspLibrary &library = theCspLibrary();
    library.unload();
    library.libraryPath.clear();
    library.lastError = 0;
    library.lastLoadAttempt = 0;
    theWrapperSettings.reset();
    theObjMap().clear();
    theObjMap().setCountersForTest(0, 0, 0);
}

}  // namespace cspwrapper
