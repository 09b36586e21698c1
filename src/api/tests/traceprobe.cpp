// A child process for the call-trace tests:
//   traceprobe <folder> <app|module|load:<library>> <scenario>
// It works in <folder>, sends the API call log to <folder>/api.log through a
// registry of its own (the test sets the logger's folder), picks the
// build (load: the library that picks it, the PKCS#11 module) and runs the
// scenario; counts go to standard output.
//   renderings  the traced functions with arguments of every declared kind
//   context     a context not started, started and inited
//   levels      results -1, 10 and 11 through one tracer
//   nested      orvInitExAPI, whose set-up calls other traced functions
//   lazy        a profile counting the reads of its name, "reads <n>"
//   fronts      the public fronts orvDeleteBuffer and orvReasonText
//   threads     four threads making their first calls at once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "registry/registry.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/core/enginebuild.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/orvrelease.h"

namespace {

// A memory profile whose name reads are counted; without a name its getter
// fails as for an unknown attribute.
class CountingProfile : public MemoryProfile {
public:
    explicit CountingProfile(const char *name) : name_(name) {}
    int getAttr(int id, void *out, unsigned *len) const override {
        if (id != ORVPROFILE_ATTR_NAME) return MemoryProfile::getAttr(id, out, len);
        ++reads;
        if (!name_) return 33;
        const unsigned size = static_cast<unsigned>(std::strlen(name_));
        if (out && *len >= size) std::memcpy(out, name_, size);
        *len = size;
        return 0;
    }
    mutable int reads = 0;

private:
    const char *name_;
};

std::uint8_t *buffer(int size) { return new std::uint8_t[static_cast<std::size_t>(size)]; }

void renderings() {
    orvDeleteBufferAPI(buffer(32), 32);
    orvDeleteBufferAPI(nullptr, -1);
    OrvProfile *none = orvCreateProfileAPI(2);
    OrvProfile *profile = orvCreateProfileAPI(ORVPROFILE_MEMORY);
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_NAME, "Profil Łódź", static_cast<int>(std::strlen("Profil Łódź")));
    // A text without its terminating zero is read up to its length only.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_USER1, unterminated, 3);
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_DB_PASS, "dbsecret", 8);
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_DB_PASS | ORVPROFILE_ATTR_FLAG_DEFAULT, "dbsecret", 8);
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_PKCS12_DATA, "keyfile", 7);
    orvAddProxyAPI(profile, "proxy.local", 3128, "jan", "proxysecret");
    orvAddProxyAPI(nullptr, nullptr, -1, nullptr, nullptr);
    orvSetUseSystemProxySettingsAPI(profile, 1);
    char *address = nullptr, *user = nullptr, *password = nullptr;
    int port = -7;
    std::uint8_t useSystem = 1;
    orvGetProxyAPI(profile, &address, &port, &user, &password, &useSystem);
    std::uint8_t notOne = 2;
    orvGetProxyAPI(profile, nullptr, nullptr, nullptr, nullptr, &notOne);
    orvDeleteBufferAPI(password, static_cast<int>(std::strlen(password)) + 1);
    int status = -5, reason = 123456;
    orvSignatureStatusAPI(nullptr, &status, nullptr, &reason);
    orvInstallRootAPI(nullptr, nullptr, 3, -1);
    unsigned length = 4000000000u;
    orvGetProfileAttrAPI(profile, ORVPROFILE_ATTR_NAME, nullptr, &length);
    int proxyPort = 0;
    orvGetProxyForUrlAPI(profile, "http://ocsp.local/", nullptr, &proxyPort, nullptr, nullptr);
    int count = 3;
    orvGetMessageSignatureCount(nullptr, &count);
    orvReasonTextAPI(-12345);
    orvErrorTextAPI(nullptr, 20);
    orvGetProfileFromCtxAPI(nullptr);
    CountingProfile nameless(nullptr);
    orvSetUseSystemProxySettingsAPI(&nameless, 0);
    orvDeleteObjectAPI(profile);
    orvDeleteObjectAPI(none);
    orvDeleteBufferAPI(address, 1);
    orvDeleteBufferAPI(user, 1);
}

void context() {
    ORVctx *fresh = new ORVctx;
    orvErrorTextAPI(fresh, 20);
    delete fresh;
    OrvProfile *profile = orvCreateProfileAPI(ORVPROFILE_MEMORY);
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_DB_TYPE, "w pamieci", 9);
    ORVctx *ctx = nullptr;
    if (orvInitExAPI(&ctx, profile) != 0) {
        std::printf("init failed\n");
        return;
    }
    orvErrorTextAPI(ctx, 20);
    const int authenticated = orvAuthenticateExAPI(ctx, 0);
    std::printf("authenticate %d\n", authenticated);
    orvErrorTextAPI(ctx, 20);
    orvDeinitAPI(ctx);
}

void levels() {
    ORV_API_TRACER("orvProbeLevelsAPI");
    for (const int result : {-1, 10, 11}) orvApiTracer.call([&] { return result; }, traceArg("kod", result));
    // A name without the suffix stays whole.
    const ApiCallTracer whole("orvProbe");
    whole.call([] { return 0; });
}

void nested() {
    OrvProfile *profile = orvCreateProfileAPI(ORVPROFILE_MEMORY);
    orvSetProfileAttrAPI(profile, ORVPROFILE_ATTR_DB_TYPE, "w pamieci", 9);
    ORVctx *ctx = nullptr;
    std::printf("init %d\n", orvInitExAPI(&ctx, profile));
    if (ctx) orvDeinitAPI(ctx);
}

void lazy() {
    CountingProfile profile("Liczony");
    orvSetUseSystemProxySettingsAPI(&profile, 1);
    orvAddProxyAPI(&profile, "proxy.local", 8080, "jan", "proxysecret");
    std::printf("reads %d\n", profile.reads);
}

void fronts() {
    orvDeleteBuffer(buffer(16), 16);
    orvReasonText(1);
}

void threads() {
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([i] {
            switch (i % 2) {
            case 0: orvDeleteBufferAPI(buffer(8), 8); break;
            default: orvReasonTextAPI(1); break;
            }
        });
    for (std::thread &worker : workers) worker.join();
}

bool useOwnRegistry(const std::string &folder) {
    using namespace orvalis::platform;
    ::setenv("ORVALIS_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
    RegistryKey key;
    return RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", key) == 0 &&
           key.setValue("LogOutput", registryDword(2)) == 0 &&
           key.setValue("LogFileName", registryString(folder + "/api.log")) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    const std::string folder = argv[1], build = argv[2], scenario = argv[3];
    if (!useOwnRegistry(folder) || ::chdir(folder.c_str()) != 0) return 3;
    if (build.rfind("load:", 0) == 0) {
        if (!::dlopen(build.c_str() + 5, RTLD_NOW | RTLD_LOCAL)) {
            std::fprintf(stderr, "%s\n", ::dlerror());
            return 4;
        }
    } else if (!setEngineBuild(build == "module" ? EngineBuild::Module : EngineBuild::Application)) {
        return 4;
    }
    if (scenario == "renderings") renderings();
    else if (scenario == "context") context();
    else if (scenario == "levels") levels();
    else if (scenario == "nested") nested();
    else if (scenario == "lazy") lazy();
    else if (scenario == "fronts") fronts();
    else if (scenario == "threads") threads();
    else return 5;
    return 0;
}
