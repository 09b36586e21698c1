// A child process for the build tests: runs its arguments as steps, one
// output line each.
//   read          "read application" or "read module"
//   set-app       "set-app ok" or "set-app refused"
//   set-module    "set-module ok" or "set-module refused"
//   load:<path>   dlopen the library: "load ok" or "load failed"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "src/engine/enginebuild.h"

namespace {

const char *setResult(bool ok) { return ok ? "ok" : "refused"; }

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "read") {
            std::printf("read %s\n", engineBuild() == EngineBuild::Module ? "module" : "application");
        } else if (step == "set-app") {
            std::printf("set-app %s\n", setResult(setEngineBuild(EngineBuild::Application)));
        } else if (step == "set-module") {
            std::printf("set-module %s\n", setResult(setEngineBuild(EngineBuild::Module)));
        } else if (step.rfind("load:", 0) == 0) {
            void *library = ::dlopen(step.c_str() + 5, RTLD_NOW | RTLD_LOCAL);
            std::printf("load %s\n", library ? "ok" : "failed");
            if (!library) std::fprintf(stderr, "%s\n", ::dlerror());
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
    }
    return 0;
}
