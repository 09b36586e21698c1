#include "src/qtgui/guiconfig.h"

#include "src/config/universalconfmgr.h"

GuiConfig::GuiConfig() : optionTree(std::make_unique<UniversalConfMgr>()) {}

GuiConfig::~GuiConfig() = default;
