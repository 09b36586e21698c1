#pragma once

// The program's main window over the softhsm2 module as a start makes it,
// shown at a fixed place and size with its tree filled.

#include <QString>

#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "testsupport/softhsm.h"

struct DeskWindow {
    ModuleConfiguration module{QString::fromUtf8(orvalis::test::kSoftHsmModule), QString(), 0};
    CTokendeskApp app{module, TokendeskSettings{}};
    CTokendeskServices services{app.GetSettings()};
    CTokendeskDoc doc{module};
    CMainFrame frame{app, doc};

    DeskWindow() {
        frame.resize(960, 640);
        frame.move(10, 10);
        frame.show();
        frame.Refresh();
    }
    CLeftView &tree() { return *frame.GetLeftView(); }
};
