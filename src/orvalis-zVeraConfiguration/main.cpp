// orvalis_zVeraConfiguration: activates this computer as a device of the
// remote signature or seal service, installs renewed certificates and
// removes remote tokens.

#include <QApplication>

#include <string>

#include "platform/display/display.h"
#include "platform/display/programhelp.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/singleinstancemutex.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

namespace {

// The program's settings key and log, before the GUI context is first used.
const bool keyChosen = (GuiConfig::setProgramKey(kZVeraProgramKey), GuiLogger::setFileName(kZVeraLogFileName), true);

// The mutex marks a running instance from before main on.
SingleInstanceMutex instanceMark(kZVeraMutexName);

// What "--help" prints.
std::string programHelp() {
    return orvalis::platform::helpText(
        "orvalis_zVeraConfiguration",
        {{"bez argumentów", "okno konfiguracji podpisu i pieczęci zdalnej zVera / kLoma"}},
        "Inne argumenty program pomija.\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (orvalis::platform::answerHelp(argc, argv, programHelp())) return 0;
    if (!orvalis::platform::checkDisplay("orvalis_zVeraConfiguration", argc, argv))
        return orvalis::platform::kNoDisplayStatus;
    installXmlListVerifier();
    prepareZVeraApplication();
    QApplication application(argc, argv);
    // Closing the window ends the program: a key lookup left behind by the
    // close holds neither the process nor the instance mark.
    endProcessOnAbandonedCall(0);
    const int result = runZVeraConfiguration(instanceMark);
    guiCtx().deinit(false);
    return result;
}
