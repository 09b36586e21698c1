// orvalis_activator: activates a newly delivered card from its activation code.

#include <QApplication>

#include "platform/display/display.h"
#include "src/activator/activatorstartup.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/guiconfig.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

namespace {

// The program's settings key, before the GUI context is first used.
const bool keyChosen = (GuiConfig::setProgramKey(kActivatorProgramKey), true);

// The mutex marks a running instance from before main on.
SingleInstanceMutex instanceMark(kActivatorMutexName);

}  // namespace

int main(int argc, char **argv) {
    if (!orvalis::platform::checkDisplay("orvalis_activator", argc, argv))
        return orvalis::platform::kNoDisplayStatus;
    installXmlListVerifier();
    prepareActivatorApplication();
    QApplication application(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLatin1(argv[i]);
    const int result = runActivator(arguments, instanceMark);
    guiCtx().deinit(false);
    return result;
}
