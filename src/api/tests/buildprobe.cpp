// A child process for the build tests: runs its arguments as steps, one
// output line each.
//   read             "read application" or "read module"
//   set-app          "set-app ok" or "set-app refused"
//   set-module       "set-module ok" or "set-module refused"
//   load:<path>      dlopen the library: "load ok" or "load failed"
//   throw:<fn>:<kind>  the attribute getter or setter (fn get, set) of a
//                    profile throws an exception of <kind> (api, api-silent,
//                    vidid, alloc, std, foreign) or, for code99, the getter
//                    reports an unknown code
//   nomem:<fn>[:<n>] the first (n-th) allocation inside API function <fn> fails
//   context:<fn>     orvReloadDeviceAPI (reload) on a context that
//                    orvInitEx did not set up, orvInstallRootAPI
//                    (installroot) on one with a broken tag
//   create:<kind>    orvCreateProfileAPI(<kind>)
//   libinfo          orvLibraryInfoAPI with buffers too short, exact and large
// The API steps print "<step> <result> <last-error text>", the text "-"
// when the call left it unchanged.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvexception.h"
#include "src/core/enginebuild.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/orvrelease.h"

namespace {

// Allocations until the failing one, 0 when none is to fail.
std::atomic<int> g_allocationsUntilFailure{0};

bool failThisAllocation() {
    int left = g_allocationsUntilFailure.load();
    while (left > 0 && !g_allocationsUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

}  // namespace

// GCC cannot see that every form below allocates with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// One-shot allocation failure for the nomem steps; every form that the
// sanitiser would otherwise serve is replaced, so that pairs match.
void *operator new(std::size_t size) {
    if (failThisAllocation()) throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (failThisAllocation()) return nullptr;
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr const char kSentinel[] = "probe: untouched";
// Longer than any inline string: copying it allocates.
const std::string kLongText(64, 'p');

// A profile whose attribute getter or setter fails in the way it is told.
class FailingProfile : public MemoryProfile {
public:
    std::string kind;
    bool failGet = false;

    using MemoryProfile::setAttr;
    int setAttr(int id, const void *data, int len) override {
        if (!failGet) fail();
        return MemoryProfile::setAttr(id, data, len);
    }
    int getAttr(int id, void *out, unsigned *len) const override {
        if (failGet) {
            if (kind == "code99") return 99;
            fail();
        }
        return MemoryProfile::getAttr(id, out, len);
    }

private:
    void fail() const {
        if (kind == "api") throw OrvApiException(57, "probe: api failure");
        if (kind == "api-silent") throw OrvApiException(58);
        if (kind == "vidid") throw VididException("probe: assertion");
        if (kind == "alloc") throw std::bad_alloc();
        if (kind == "std") throw std::runtime_error("probe: standard failure");
        if (kind == "foreign") throw 7;
    }
};

void report(const std::string &step, const std::string &result) {
    std::string text = LastErrorText::instance().take();
    if (text == kSentinel) text = "-";
    std::replace(text.begin(), text.end(), '\n', '|');
    std::printf("%s %s %s\n", step.c_str(), result.c_str(), text.c_str());
}

// Field `index` of a step "a:b:c", empty when the step has fewer.
std::string field(const std::string &step, int index) {
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        begin = step.find(':', begin);
        if (begin == std::string::npos) return {};
        ++begin;
    }
    return step.substr(begin, step.find(':', begin) - begin);
}

int throwStep(const std::string &fn, const std::string &kind) {
    FailingProfile profile;
    profile.kind = kind;
    profile.failGet = fn == "get";
    if (profile.failGet) {
        char buffer[32];
        unsigned length = sizeof buffer;
        return orvGetProfileAttrAPI(&profile, 0, buffer, &length);
    }
    return orvSetProfileAttrAPI(&profile, 0, "name", 4);
}

// The API call of a nomem step, with the allocation failure armed just before it.
int nomemStep(const std::string &fn, int nth, ORVctx *context) {
    MemoryProfile profile;
    profile.setProxy(kLongText.c_str(), 8080, kLongText.c_str(), "pass");
    char *address = nullptr, *user = nullptr, *password = nullptr;
    int port = 0;
    std::uint8_t system = 0;
    int result = -1;
    g_allocationsUntilFailure = nth;
    if (fn == "addproxy")
        result = orvAddProxyAPI(&profile, kLongText.c_str(), 3128, nullptr, nullptr);
    else if (fn == "getproxy")
        result = orvGetProxyAPI(&profile, &address, &port, &user, &password, &system);
    else if (fn == "proxyforurl")
        result = orvGetProxyForUrlAPIImpl(&profile, "http://example.invalid/", &address, &port, &user, &password);
    else if (fn == "configlib")
        result = orvSetConfigPkcsLibAPI(context, kLongText.c_str());
    else if (fn == "usesystem")
        result = orvSetUseSystemProxySettingsAPI(&profile, 1);
    g_allocationsUntilFailure = 0;
    for (char *text : {address, user, password})
        if (text) orvDeleteBufferAPI(text, static_cast<int>(std::strlen(text)));
    return result;
}

void libraryInfoStep() {
    std::vector<char> large(512, 'x');
    const int onLarge = orvLibraryInfoAPI(large.data(), static_cast<int>(large.size()));
    const std::string text = large.data();
    std::vector<char> exact(text.size(), 'x');
    const int onExact = orvLibraryInfoAPI(exact.data(), static_cast<int>(exact.size()));
    const bool exactUntouched = exact == std::vector<char>(text.size(), 'x');
    std::vector<char> fits(text.size() + 1, 'x');
    const int onFits = orvLibraryInfoAPI(fits.data(), static_cast<int>(fits.size()));
    std::printf("libinfo %d %d %s %d %s %d %d [%s]\n", onLarge, onExact, exactUntouched ? "untouched" : "written",
                onFits, std::string(fits.data()) == text ? "same" : "differs", orvLibraryInfoAPI(nullptr, 100),
                orvLibraryInfoAPI(large.data(), 0), text.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    ORVctx *context = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        LastErrorText::instance().set(kSentinel);
        if (step == "read") {
            std::printf("read %s\n", engineBuild() == EngineBuild::Module ? "module" : "application");
        } else if (step == "set-app") {
            std::printf("set-app %s\n", setEngineBuild(EngineBuild::Application) ? "ok" : "refused");
        } else if (step == "set-module") {
            std::printf("set-module %s\n", setEngineBuild(EngineBuild::Module) ? "ok" : "refused");
        } else if (step.rfind("load:", 0) == 0) {
            void *library = ::dlopen(step.c_str() + 5, RTLD_NOW | RTLD_LOCAL);
            std::printf("load %s\n", library ? "ok" : "failed");
            if (!library) std::fprintf(stderr, "%s\n", ::dlerror());
        } else if (step.rfind("throw:", 0) == 0) {
            report(step, std::to_string(throwStep(field(step, 1), field(step, 2))));
        } else if (step.rfind("nomem:", 0) == 0) {
            if (!context && orvInitExAPI(&context, orvCreateProfileAPI(ORVPROFILE_MEMORY)) != 0) {
                std::fprintf(stderr, "no engine context\n");
                return 2;
            }
            LastErrorText::instance().set(kSentinel);
            const std::string nth = field(step, 2);
            report(step, std::to_string(nomemStep(field(step, 1), nth.empty() ? 1 : std::atoi(nth.c_str()), context)));
        } else if (step.rfind("context:", 0) == 0) {
            ORVctx bare;
            int result = -1;
            if (field(step, 1) == "reload") {
                result = orvReloadDeviceAPI(&bare);
            } else {
                // A broken tag: the context check throws.
                bare.tag[0] ^= 1;
                result = orvInstallRootAPI(&bare, nullptr, 1, 0);
                bare.tag[0] ^= 1;
            }
            report(step, std::to_string(result));
        } else if (step.rfind("create:", 0) == 0) {
            const bool failing = field(step, 2) == "nomem";
            g_allocationsUntilFailure = failing ? 1 : 0;
            OrvProfile *profile = orvCreateProfileAPI(std::atoi(field(step, 1).c_str()));
            g_allocationsUntilFailure = 0;
            report(step, profile ? "profile" : "null");
            if (profile) orvDeleteObjectAPI(profile);
        } else if (step == "libinfo") {
            libraryInfoStep();
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    if (context) orvDeinitAPI(context);
    return 0;
}
