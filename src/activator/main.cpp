// orvalis_activator: activates a newly delivered card from its activation code.

#include <QApplication>

#include <string>

#include "platform/display/display.h"
#include "platform/display/programhelp.h"
#include "src/activator/activatorstartup.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/guiconfig.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

namespace {

// The program's settings key, before the GUI context is first used.
const bool keyChosen = (GuiConfig::setProgramKey(kActivatorProgramKey), true);

// The mutex marks a running instance from before main on.
SingleInstanceMutex instanceMark(kActivatorMutexName);

// What "--help" prints.
std::string programHelp() {
    return orvalis::platform::helpText("orvalis_activator [plik z kodem aktywacyjnym]",
                                       {{"bez argumentów", "okno aktywacji karty"},
                                        {"plik", "okno aktywacji z kodem aktywacyjnym z pliku (.cac)"}});
}

}  // namespace

int main(int argc, char **argv) {
    if (orvalis::platform::answerHelp(argc, argv, programHelp())) return 0;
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
