// The module runs the engine's module build: fixed by an ELF constructor of
// high priority, before the module's other constructors and any engine call.

#include "src/core/enginebuild.h"

namespace {

__attribute__((constructor(101))) void selectModuleEngineBuild() { setEngineBuild(EngineBuild::Module); }

}  // namespace
