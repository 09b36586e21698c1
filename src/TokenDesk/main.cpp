// tokendesk-x64: the card manager. Options: --module <paths> (several
// separated by "|", tried in order), --params <text> (the module's
// initialisation parameters), --help (the switches, no window).

#include "platform/display/display.h"
#include "platform/display/programhelp.h"
#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // The switches are printed without a display or a window.
    if (orvalis::platform::answerHelp(argc, argv, TokendeskHelp()))
        return 0;
    if (!orvalis::platform::checkDisplay("tokendesk-x64", argc, argv))
        return orvalis::platform::kNoDisplayStatus;
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tokendesk-x64"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvex TokenDesk"));
    std::vector<std::string> arguments;
    for (const QString &arg : QApplication::arguments().mid(1))
        arguments.push_back(arg.toStdString());
    ModuleConfiguration module;
    std::string error;
    if (!ReadModuleConfiguration(arguments, module, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), TokendeskHelp().c_str());
        return 2;
    }
    CTokendeskApp app(module, TokendeskSettings::Read());
    CTokendeskServices services(app.GetSettings());
    tokendesk::SetConfiguredCspName(app.GetCspName());
    CTokendeskDoc doc(module);
    CMainFrame frame(app, doc);
    frame.show();
    frame.Refresh();
    return QApplication::exec();
}
