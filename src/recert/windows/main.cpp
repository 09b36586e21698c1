// orvalis_recert: renews a certificate on a card, a new card or a remote
// signature account, and installs one that waits on the server.

#include <QApplication>

#include <string>

#include "platform/display/display.h"
#include "platform/display/programhelp.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/recert/windows/recertstartup.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

namespace {

// The program's settings key, before the GUI context is first used.
const bool keyChosen = (GuiConfig::setProgramKey(kRecertProgramKey), true);

// Marks a running instance from before main on.
SingleInstanceMutex instanceMark(kRecertMutexName);

// What "--help" prints.
std::string programHelp()
{
    return orvalis::platform::helpText("orvalis_recert", {{"bez argumentów", "okno odnowienia certyfikatu"}},
                                       "Inne argumenty program pomija.\n");
}

}  // namespace

int main(int argc, char **argv)
{
    if (orvalis::platform::answerHelp(argc, argv, programHelp())) return 0;
    if (!orvalis::platform::checkDisplay("orvalis_recert", argc, argv))
        return orvalis::platform::kNoDisplayStatus;
    installXmlListVerifier();
    prepareRecertApplication();
    QApplication application(argc, argv);
    // The run ends with the start window: a service call left behind by its
    // close holds neither the process nor the instance mark.
    endProcessOnAbandonedCall(0);
    return runRecert(instanceMark);
}
