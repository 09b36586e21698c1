#include "src/qtgui/guiconfig.h"

GuiConfig::GuiConfig() = default;

GuiConfig::~GuiConfig() = default;
