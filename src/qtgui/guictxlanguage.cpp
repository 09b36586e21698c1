#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"

QString OrvGuiCtx::guiLanguage() const { return guiConfig ? guiConfig->language : QString(); }
