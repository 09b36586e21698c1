// orvalis_activator: activates a newly delivered card from its activation code.

#include "src/activator/activatorstartup.h"
#include "src/qtgui/guiconfig.h"

namespace {

// The program's settings key, before the GUI context is first used.
const bool keyChosen = (GuiConfig::setProgramKey(kActivatorProgramKey), true);

// The mutex marks a running instance from before main on.
SingleInstanceMutex instanceMark(kActivatorMutexName);

}  // namespace

int main(int argc, char **argv) { return runActivator(argc, argv, instanceMark); }
