#pragma once

// The card manager's program in a test: application, services, document
// and the main window shown over the given PKCS#11 modules.

#include <QString>

#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"

namespace desktest {

struct DeskProgram {
    explicit DeskProgram(const QString &modules, TokendeskSettings settings = {})
        : module{modules, QString(), 0}, app(module, settings), services(app.GetSettings()), doc(module),
          frame(app, doc)
    {
        frame.resize(900, 600);
        frame.show();
        frame.Refresh();
    }
    CLeftView &tree() { return *frame.GetLeftView(); }
    CPropertiesView &details() { return *frame.GetDetailsView(); }

    ModuleConfiguration module;
    CTokendeskApp app;
    CTokendeskServices services;
    CTokendeskDoc doc;
    CMainFrame frame;
};

}  // namespace desktest
